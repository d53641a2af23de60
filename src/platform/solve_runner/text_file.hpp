// Whole-file text reading and writing with Python's open() semantics: strict UTF-8, universal
// newlines on reading, and OSError texts in Python's form ("[Errno 2] No such file or directory:
// 'm.mod'"), so that front ends can print them after their fixed prefixes.
#pragma once

#include <string>

namespace zelmar::platform {

// The whole file as UTF-8 text; "\r\n" and lone "\r" become "\n", a byte-order mark is kept.
// Raises FileNotFoundError or OSError when the file cannot be read (a folder included) and
// UnicodeDecodeError when its bytes are not strict UTF-8.
std::string read_text_file(const std::string& path);

// The whole file as it is, byte for byte; the same errors as read_text_file except decoding.
std::string read_file_bytes(const std::string& path);

// Creates or empties the file and writes exactly `text`; creates no missing folder. Raises
// FileNotFoundError or OSError on failure.
void write_text_file(const std::string& path, const std::string& text);

// The OSError (FileNotFoundError for ENOENT) that Python raises for `err` on `path`.
[[noreturn]] void throw_os_error(int err, const std::string& path);

}  // namespace zelmar::platform
