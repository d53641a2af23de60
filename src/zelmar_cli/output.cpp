#include "zelmar_cli/output.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "shared_types/errors.hpp"

namespace zelmar::cli {

namespace {

// Writes all of `text`; the errno of the first failure, or 0.
int write_all(int fd, std::string_view text) noexcept {
  while (!text.empty()) {
    ssize_t put = ::write(fd, text.data(), text.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text.remove_prefix(static_cast<std::size_t>(put));
  }
  return 0;
}

}  // namespace

void write_stdout(std::string_view text) {
  int err = write_all(1, text);
  if (err != 0) throw OSError("[Errno " + std::to_string(err) + "] " + std::strerror(err));
}

void write_stderr(std::string_view text) noexcept { write_all(2, text); }

}  // namespace zelmar::cli
