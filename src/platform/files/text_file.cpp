/*
 * Reads whole files into strings and writes strings out in full, turning failed system calls into
 * exceptions. A read opens and checks the file in read_file_bytes, collects its bytes in read_all,
 * and then passes through the UTF-8 check and newline conversion that the chosen entry point adds.
 * Writes to files and sockets share one loop that reports an errno instead of throwing; write_all
 * turns that errno into an exception. No state is kept between calls.
 */
#include "platform/files/text_file.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/utf8.hpp"

namespace zelmar::platform {

void throw_os_error(int err, const std::string& path) {
  std::string message =
      "[Errno " + std::to_string(err) + "] " + std::strerror(err) + ": " + py_str_repr(path);
  if (err == ENOENT) throw FileNotFoundError(message);
  throw OSError(message);
}

namespace {

[[noreturn]] void too_large(const std::string& path, std::size_t max_bytes) {
  // The shift turns bytes into whole MiB: 536870912 >> 20 prints as 512.
  throw OSError("[Errno " + std::to_string(EFBIG) + "] " + std::strerror(EFBIG) + ": " +
                py_str_repr(path) + " (more than " + std::to_string(max_bytes >> 20) +
                " MiB; a model or data file may hold at most that)");
}

}  // namespace

std::string read_file_bytes(const std::string& path, std::size_t max_bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw_os_error(errno, path);
  FdGuard guard(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw_os_error(errno, path);
  // open() succeeds on a folder; reading it is what fails, as in Python.
  if (S_ISDIR(st.st_mode)) throw_os_error(EISDIR, path);
  // Only a regular file's st_size is compared here, to refuse it before any read; pipes and
  // devices are held to the bound by read_all as their bytes arrive.
  if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > max_bytes)
    too_large(path, max_bytes);
  return read_all(fd, path, S_ISREG(st.st_mode) ? st.st_size : 0, max_bytes);
}

std::string read_source_file(const std::string& path) {
  return universal_newlines(read_file_bytes(path, MAX_SOURCE_FILE_BYTES));
}

std::string read_text_file(const std::string& path, std::size_t max_bytes) {
  return text_from_bytes(read_file_bytes(path, max_bytes));
}

std::string text_from_bytes(std::string bytes) {
  std::string fault = utf8_fault(bytes);
  if (!fault.empty()) throw UnicodeDecodeError(fault);
  return universal_newlines(std::move(bytes));
}

std::string universal_newlines(std::string bytes) {
  if (bytes.find('\r') == std::string::npos) return bytes;
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      text += '\n';
      // Skips the "\n" of a "\r\n" pair so that it yields one newline: "a\r\n\rb" becomes
      // "a\n\nb".
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      text += bytes[i];
    }
  }
  return text;
}

void write_text_file(const std::string& path, const std::string& text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw_os_error(errno, path);
  FdGuard guard(fd);
  write_all(fd, text, path);
  // Closed by hand because the guard's destructor drops the result of close; if write_all throws,
  // the guard still closes the descriptor.
  if (guard.close_now() != 0) throw_os_error(errno, path);
}

std::string read_all(int fd, const std::string& path, long long size_hint, std::size_t max_bytes) {
  std::string bytes;
  // The hint only saves reallocations. The loop runs until read returns 0, so a file that grew or
  // shrank since fstat is still read to its actual end.
  if (size_hint > 0 && static_cast<std::uint64_t>(size_hint) <= max_bytes)
    bytes.reserve(static_cast<std::size_t>(size_hint));
  char buf[1 << 16];
  for (;;) {
    ssize_t got = ::read(fd, buf, sizeof buf);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw_os_error(errno, path);
    }
    if (got == 0) break;
    // A device or a growing file need not end: stop at the bound, not at the memory's end.
    if (static_cast<std::size_t>(got) > max_bytes - bytes.size()) too_large(path, max_bytes);
    // Appending only after the check keeps bytes.size() at or below max_bytes, so the subtraction
    // above cannot wrap: with a bound of 10 and 8 held, 3 more are refused.
    bytes.append(buf, static_cast<std::size_t>(got));
  }
  return bytes;
}

namespace {

// The one loop behind write_fully and send_fully; `put` is write(2) or send(2).
template <class Put>
int put_fully(std::string_view bytes, Put put) noexcept {
  while (!bytes.empty()) {
    const ssize_t done = put(bytes.data(), bytes.size());
    if (done < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Without this, a put that accepts nothing would leave the view unchanged and the loop would
    // never end.
    if (done == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
  return 0;
}

}  // namespace

int write_fully(int fd, std::string_view bytes) noexcept {
  return put_fully(bytes, [fd](const char* p, std::size_t n) { return ::write(fd, p, n); });
}

int send_fully(int socket, std::string_view bytes) noexcept {
  return put_fully(
      bytes, [socket](const char* p, std::size_t n) { return ::send(socket, p, n, MSG_NOSIGNAL); });
}

void write_all(int fd, const std::string& text, const std::string& path) {
  if (int err = write_fully(fd, text); err != 0) throw_os_error(err, path);
}

}  // namespace zelmar::platform
