// Whole-file text reading and writing with Python's open() semantics: strict UTF-8, universal
// newlines on reading, and OSError texts in Python's form ("[Errno 2] No such file or directory:
// 'm.mod'"), so that front ends can print them after their fixed prefixes.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelmar::platform {

// The most bytes a model or data file may hold: far above any model that fits in memory, and low
// enough that a name like /dev/zero fails in a moment instead of filling the machine's memory.
inline constexpr std::size_t MAX_SOURCE_FILE_BYTES = std::size_t{512} << 20;

// The whole file as UTF-8 text; "\r\n" and lone "\r" become "\n", a byte-order mark is kept.
// Raises FileNotFoundError or OSError when the file cannot be read (a folder included) or holds
// more than `max_bytes` (then before reading more), and UnicodeDecodeError when its bytes are not
// strict UTF-8.
std::string read_text_file(const std::string& path, std::size_t max_bytes = SIZE_MAX);

// A model or data file, at most MAX_SOURCE_FILE_BYTES, its line ends made "\n" as read_text_file
// makes them, but its bytes not decoded: the compiler refuses bytes that are not UTF-8 with their
// place in the file (check_source_utf8), which a decoding error here could not show.
std::string read_source_file(const std::string& path);

// The whole file as it is, byte for byte; the same errors as read_text_file except decoding.
std::string read_file_bytes(const std::string& path, std::size_t max_bytes = SIZE_MAX);

// The text of a file's bytes as read_text_file makes it; UnicodeDecodeError when they are not
// strict UTF-8.
std::string text_from_bytes(std::string bytes);

// `bytes` with "\r\n" and lone "\r" made "\n", whatever else they hold.
std::string universal_newlines(std::string bytes);

// Creates or empties the file and writes exactly `text`; creates no missing folder. Raises
// FileNotFoundError or OSError on failure.
void write_text_file(const std::string& path, const std::string& text);

// Closes a descriptor on every way out.
class FdGuard {
 public:
  explicit FdGuard(int fd = -1) : fd_(fd) {}
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  FdGuard(FdGuard&& other) noexcept : fd_(other.release()) {}
  FdGuard& operator=(FdGuard&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.release();
    }
    return *this;
  }
  ~FdGuard() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Hands the descriptor over; the guard holds none afterwards.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now and reports the result (a failed close can mean lost data on write).
  int close_now() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

// Every byte left in `fd`, unchanged; OSError naming `path` when reading fails or when there are
// more than `max_bytes`. `size_hint`: the expected size, when known.
std::string read_all(int fd, const std::string& path, long long size_hint = 0,
                     std::size_t max_bytes = SIZE_MAX);

// Writes all of `text` to `fd`; OSError naming `path` when writing fails.
void write_all(int fd, const std::string& text, const std::string& path);

// Writes all of `bytes` to `fd` with write(2), again after an interrupted call and after a short
// write; the errno of the first failure (EIO when nothing could be written), or 0.
int write_fully(int fd, std::string_view bytes) noexcept;

// The same for a connected socket, with send(2) and MSG_NOSIGNAL: a peer that has gone is the
// error EPIPE, not a SIGPIPE that ends the process.
int send_fully(int socket, std::string_view bytes) noexcept;

// The OSError (FileNotFoundError for ENOENT) that Python raises for `err` on `path`.
[[noreturn]] void throw_os_error(int err, const std::string& path);

}  // namespace zelmar::platform
