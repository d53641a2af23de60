// Test support: the real zelmar_mcp program as a child process, fed raw lines on its standard
// input and read line by line on its standard output (its standard error goes to a file).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "solve_runner/test_support.hpp"

namespace zelmar::testing {

// Writes `text` as the file `name` in `folder` and returns its path.
inline std::string write_file(const ScratchDir& folder, const std::string& name,
                              const std::string& text) {
  std::ofstream(folder.file(name), std::ios::binary) << text;
  return folder.file(name);
}

struct SessionOptions {
  std::vector<std::string> args;                         // after the program
  std::vector<std::pair<std::string, std::string>> env;  // set in the child
  std::optional<std::string> cwd;
};

class McpSession {
 public:
  explicit McpSession(const std::string& program, const SessionOptions& options = {}) {
    err_path_ = err_folder_.file("stderr.txt");
    int in_pipe[2], out_pipe[2];
    if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ == 0) {
      int err_fd = ::open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(in_pipe[0], 0);
      ::dup2(out_pipe[1], 1);
      ::dup2(err_fd, 2);
      if (options.cwd && ::chdir(options.cwd->c_str()) != 0) ::_exit(126);
      for (const auto& [k, v] : options.env) ::setenv(k.c_str(), v.c_str(), 1);
      std::vector<std::string> argv{program};
      argv.insert(argv.end(), options.args.begin(), options.args.end());
      std::vector<char*> raw;
      raw.reserve(argv.size() + 1);
      for (auto& a : argv) raw.push_back(a.data());
      raw.push_back(nullptr);
      ::execv(raw[0], raw.data());
      ::_exit(127);
    }
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    in_ = in_pipe[1];
    out_ = out_pipe[0];
  }
  ~McpSession() {
    close_input();
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  McpSession(const McpSession&) = delete;
  McpSession& operator=(const McpSession&) = delete;

  pid_t pid() const { return pid_; }
  // The server's standard input, as the test writes it (for a client that floods it).
  int input_fd() const { return in_; }

  // Writes raw bytes (no line end added); false when the server no longer reads.
  bool send_raw(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(in_, bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
  bool send(const nlohmann::json& message) { return send_raw(message.dump() + "\n"); }

  // The next line of standard output, or none at the end of output or after `timeout` seconds.
  std::optional<std::string> read_line(double timeout = 120.0) {
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(static_cast<long>(timeout * 1000));
    for (;;) {
      if (std::size_t nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd fd{out_, POLLIN, 0};
      int rc = ::poll(&fd, 1, static_cast<int>(left.count()));
      if (rc < 0 && errno == EINTR) continue;
      if (rc <= 0) return std::nullopt;
      char chunk[65536];
      ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // The next message, parsed; a test failure (thrown) when none comes or it is not JSON.
  nlohmann::json read_message(double timeout = 120.0) {
    std::optional<std::string> line = read_line(timeout);
    if (!line) throw std::runtime_error("no message from the server; stderr: " + stderr_text());
    return nlohmann::json::parse(*line);
  }

  // Sends a request and returns the server's response to it.
  nlohmann::json request(const nlohmann::json& message, double timeout = 120.0) {
    send(message);
    return read_message(timeout);
  }

  // The handshake of the legacy era.
  nlohmann::json initialize(const std::string& version = "2025-11-25") {
    nlohmann::json reply =
        request({{"jsonrpc", "2.0"},
                 {"id", "init"},
                 {"method", "initialize"},
                 {"params",
                  {{"protocolVersion", version},
                   {"capabilities", nlohmann::json::object()},
                   {"clientInfo", {{"name", "zelmar-tests"}, {"version", "1"}}}}}});
    send({{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}});
    return reply;
  }

  // tools/call of the legacy era; returns the result member (or the whole reply on an error).
  nlohmann::json call_tool(const std::string& name, const nlohmann::json& arguments,
                           double timeout = 120.0) {
    nlohmann::json reply = request({{"jsonrpc", "2.0"},
                                    {"id", ++next_id_},
                                    {"method", "tools/call"},
                                    {"params", {{"name", name}, {"arguments", arguments}}}},
                                   timeout);
    return reply.contains("result") ? reply["result"] : reply;
  }

  void close_input() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
  }

  // Waits for the exit; the exit status, or -1 when it did not end within `timeout` seconds (or
  // was killed by a signal: see exit_signal).
  int wait_exit(double timeout = 30.0) {
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(static_cast<long>(timeout * 1000));
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        exited_ = true;
        if (WIFSIGNALED(status)) exit_signal_ = WTERMSIG(status);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      ::usleep(10000);
    }
    return -1;
  }
  int exit_signal() const { return exit_signal_; }

  std::string stderr_text() const {
    std::ifstream in(err_path_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

 private:
  ScratchDir err_folder_;
  std::string err_path_;
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  bool exited_ = false;
  int exit_signal_ = 0;
  int next_id_ = 0;
  std::string buffer_;
};

// The text of the first content block of a tool result.
inline std::string first_text(const nlohmann::json& result) {
  if (!result.contains("content") || result["content"].empty()) return "";
  return result["content"][0].value("text", "");
}

}  // namespace zelmar::testing
