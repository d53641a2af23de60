// Test support: runs the real Python interpreter over a batch of samples, so that our text forms
// can be compared with CPython's byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared_types/value.hpp"

namespace zelmar::testing {

// The interpreter the differential tests compare against.
constexpr const char* kPython = "/usr/bin/python3";

// Runs `script` with sys.argv[1] naming a file that holds `input` and sys.argv[2] naming the file
// the script writes its answer to; returns that answer. Fails the test (and returns "") when the
// script does not exit with 0.
std::string run_python(const std::string& script, const std::string& input);

// Lower-case hex of bytes, and back.
std::string to_hex(std::string_view bytes);
std::string from_hex(std::string_view hex);

// Splits text at '\n' (a trailing newline gives no empty last line).
std::vector<std::string> split_lines(const std::string& text);

// Python source to put in front of every check script: the error handler 'zelmar', which decodes
// bytes as our UTF-8 handling does (an encoded surrogate gives that surrogate, any other invalid
// byte b gives U+DC00+b), and decode_value(line) for encode_value's lines.
extern const char* const kPyPrelude;

// A Value written as one line of prefix tokens that decode_value turns back into the same Python
// object: N T F i<int> f<hex of the double's
// bits> s<hex of UTF-8> L<n> U<n> (tuple) D<n> followed by n items (n key/value pairs for D).
std::string encode_value(const Value& v);

}  // namespace zelmar::testing
