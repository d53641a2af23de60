// The stdio loop: messages are read one per line from a file descriptor and answered one per line
// on another. A line longer than the message bound is never held whole: once past the bound its
// bytes are dropped up to the line end and the client gets one error for it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/mcp/server.hpp"
#include "shared_types/errors.hpp"

namespace zelmar::platform::mcp {

namespace {

// Writes all of `text`; false when the reader has gone.
bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

int FastMCP::run() {
  // A client that stops reading makes writes fail (the loop then ends) instead of killing us.
  std::signal(SIGPIPE, SIG_IGN);
  // Protocol messages go to a private copy of standard output; standard output itself then
  // points at standard error, so no library, log or child process can write a stray line into
  // the protocol stream.
  int protocol_fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (protocol_fd < 0)
    throw OSError("cannot duplicate standard output: " + std::string(std::strerror(errno)));
  ::dup2(STDERR_FILENO, STDOUT_FILENO);
  int status = run(STDIN_FILENO, protocol_fd);
  ::close(protocol_fd);
  return status;
}

int FastMCP::run(int in_fd, int out_fd) {
  const std::size_t limit = options_.max_message_bytes;
  std::string line;
  bool skipping = false;  // inside a line that passed the bound
  char buffer[1 << 16];
  auto answer = [&](std::string_view message) {
    std::optional<std::string> reply = handle_message(message);
    return !reply || write_all(out_fd, *reply + "\n");
  };
  for (;;) {
    ssize_t n = ::read(in_fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (n == 0) break;
    std::string_view chunk(buffer, static_cast<std::size_t>(n));
    while (!chunk.empty()) {
      std::size_t end = chunk.find('\n');
      std::string_view piece = chunk.substr(0, end);
      if (!skipping && line.size() + piece.size() > limit) {
        skipping = true;
        line.clear();
        line.shrink_to_fit();
        if (!write_all(out_fd, oversized_message_response() + "\n")) return 0;
      }
      if (!skipping) line.append(piece);
      if (end == std::string_view::npos) break;
      chunk.remove_prefix(end + 1);
      if (!skipping && !answer(line)) return 0;
      skipping = false;
      line.clear();
    }
  }
  // A last message without its line end is still answered.
  if (!skipping && !line.empty()) answer(line);
  return 0;
}

}  // namespace zelmar::platform::mcp
