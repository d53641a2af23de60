/*
 * Reads and writes whole files through POSIX descriptors, reporting failures with Python's
 * exception types and wording. Reading text goes from read_file_bytes through read_all to the
 * UTF-8 check and then to line-ending conversion; writing goes through write_all. Those two loops
 * work on a descriptor the caller has opened and do not close it themselves.
 */
#include "platform/solve_runner/text_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"

namespace zelmar::platform {

namespace {

// The first strict-UTF-8 fault in `bytes` as Python's decoder words it, or "" when there is none.
std::string utf8_fault(const std::string& bytes) {
  const std::size_t n = bytes.size();
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  // `end` is exclusive: 5 and 7 print as "position 5-6", while a span of one byte prints that
  // byte's value instead.
  auto report = [&](std::size_t start, std::size_t end, const char* reason) {
    char buf[160];
    if (end - start == 1) {
      std::snprintf(buf, sizeof buf, "'utf-8' codec can't decode byte 0x%02x in position %zu: %s",
                    at(start), start, reason);
    } else {
      std::snprintf(buf, sizeof buf, "'utf-8' codec can't decode bytes in position %zu-%zu: %s",
                    start, end - 1, reason);
    }
    return std::string(buf);
  };
  std::size_t i = 0;
  while (i < n) {
    unsigned char b0 = at(i);
    if (b0 < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      len = 3;
      // After E0 a lower second byte would be an overlong form, and after ED a higher one would
      // encode a surrogate.
      if (b0 == 0xE0) lo = 0xA0;
      if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      len = 4;
      // Below 90 the form would again be overlong; above 8F after F4 it would pass U+10FFFF.
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;
    } else {
      return report(i, i + 1, "invalid start byte");
    }
    for (std::size_t k = 1; k < len; ++k) {
      if (i + k >= n) return report(i, n, "unexpected end of data");
      unsigned char b = at(i + k);
      bool ok = (k == 1) ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
      // The offending byte stays outside the span: for E2 41 only E2 is reported, since 41 may
      // start a character of its own.
      if (!ok) return report(i, i + k, "invalid continuation byte");
    }
    i += len;
  }
  return {};
}

}  // namespace

// The code comes in as an argument because building the message could change errno.
void throw_os_error(int err, const std::string& path) {
  std::string message =
      "[Errno " + std::to_string(err) + "] " + std::strerror(err) + ": " + py_str_repr(path);
  if (err == ENOENT) throw FileNotFoundError(message);
  throw OSError(message);
}

std::string read_file_bytes(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw_os_error(errno, path);
  FdGuard guard(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw_os_error(errno, path);
  // open() succeeds on a folder; reading it is what fails, as in Python.
  if (S_ISDIR(st.st_mode)) throw_os_error(EISDIR, path);
  return read_all(fd, path, S_ISREG(st.st_mode) ? st.st_size : 0);
}

std::string read_text_file(const std::string& path) {
  std::string bytes = read_file_bytes(path);
  std::string fault = utf8_fault(bytes);
  if (!fault.empty()) throw UnicodeDecodeError(fault);
  // Line endings are converted only after the check, so fault positions count the file's own
  // bytes. "a\r\nb\rc" becomes "a\nb\nc".
  if (bytes.find('\r') == std::string::npos) return bytes;
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      text += '\n';
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      text += bytes[i];
    }
  }
  return text;
}

// An existing file is emptied on opening, so a failure midway leaves it incomplete.
void write_text_file(const std::string& path, const std::string& text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw_os_error(errno, path);
  FdGuard guard(fd);
  write_all(fd, text, path);
  // Some file systems report a failed write only on closing, so that result counts too.
  if (guard.close_now() != 0) throw_os_error(errno, path);
}

std::string read_all(int fd, const std::string& path, long long size_hint) {
  std::string bytes;
  // The size only saves reallocations; reading goes on until end of file, so a pipe or a file that
  // grows is still read whole.
  if (size_hint > 0) bytes.reserve(static_cast<std::size_t>(size_hint));
  char buf[1 << 16];
  for (;;) {
    ssize_t got = ::read(fd, buf, sizeof buf);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw_os_error(errno, path);
    }
    if (got == 0) break;
    bytes.append(buf, static_cast<std::size_t>(got));
  }
  return bytes;
}

void write_all(int fd, const std::string& text, const std::string& path) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t put = ::write(fd, p, left);
    if (put < 0) {
      if (errno == EINTR) continue;
      throw_os_error(errno, path);
    }
    // write may take less than asked: if 4 of 10 bytes go out, the next pass starts at the fifth
    // with 6 left.
    p += put;
    left -= static_cast<std::size_t>(put);
  }
}

}  // namespace zelmar::platform
