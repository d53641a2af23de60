/*
 * Sends text to descriptor 1 or 2 through one shared writer whose nonzero result is an errno
 * value; only standard output turns it into an exception.
 */
#include "zelmar_cli/output.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/files/text_file.hpp"
#include "shared_types/errors.hpp"

namespace zelmar::cli {

void write_stdout(std::string_view text) {
  int err = platform::write_fully(1, text);
  if (err != 0) throw OSError("[Errno " + std::to_string(err) + "] " + std::strerror(err));
}

void write_stderr(std::string_view text) noexcept { platform::write_fully(2, text); }

}  // namespace zelmar::cli
