// Test support: runs a program as a child process and collects its exit code and both output
// streams separately.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelmar::testing {

struct ProgramRun {
  int exit_code = -1;  // -1 when killed by a signal
  int signal = 0;      // the signal that ended it, 0 otherwise
  std::string out;     // standard output
  std::string err;     // standard error
  bool timed_out = false;
};

struct RunOptions {
  std::optional<std::string> cwd;                        // unset: ours
  double timeout_seconds = 60.0;                         // then the child is killed
  std::vector<std::pair<std::string, std::string>> env;  // set in the child
  std::optional<std::pair<double, int>> signal_after;    // (seconds, signal) to send once
  // When set, the seconds of signal_after count from when this text first shows on the child's
  // stdout or stderr (a busy machine can take seconds to start an interpreter).
  std::string signal_after_text;
  bool own_process_group = false;  // the child leads a new group; signal_after reaches all of it
};

// Runs argv[0] (a path) with argv, stdin from /dev/null. Safe to call from several threads at
// once: the child only makes system calls between fork and exec.
inline ProgramRun run_program(const std::vector<std::string>& argv,
                              const RunOptions& options = {}) {
  const auto& cwd = options.cwd;
  ProgramRun run;
  // Everything the child needs is built before the fork.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Our environment with options.env set on top, a later entry of a name winning.
  std::vector<std::string> env_text;
  auto set_by_options = [&options](std::string_view entry, std::size_t from) {
    for (std::size_t i = from; i < options.env.size(); ++i) {
      const std::string& k = options.env[i].first;
      if (entry.size() > k.size() && entry.substr(0, k.size()) == k && entry[k.size()] == '=')
        return true;
    }
    return false;
  };
  for (char** e = environ; *e; ++e)
    if (!set_by_options(*e, 0)) env_text.emplace_back(*e);
  for (std::size_t i = 0; i < options.env.size(); ++i) {
    std::string entry = options.env[i].first + "=" + options.env[i].second;
    if (!set_by_options(entry, i + 1)) env_text.push_back(std::move(entry));
  }
  std::vector<char*> envp;
  envp.reserve(env_text.size() + 1);
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  int out_pipe[2], err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) return run;
  pid_t pid = ::fork();
  if (pid > 0 && options.own_process_group) ::setpgid(pid, pid);  // no race with the first signal
  if (pid == 0) {
    int null_fd = ::open("/dev/null", O_RDONLY);
    ::dup2(null_fd, 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    if (options.own_process_group) ::setpgid(0, 0);
    if (cwd && ::chdir(cwd->c_str()) != 0) ::_exit(126);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  if (pid < 0) {
    for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) ::close(fd);
    return run;
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  using Clock = std::chrono::steady_clock;
  auto after = [](double seconds) {
    return Clock::now() +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  };
  auto deadline = after(options.timeout_seconds);
  bool signal_pending = options.signal_after.has_value();
  bool waiting_for_text = signal_pending && !options.signal_after_text.empty();
  Clock::time_point signal_at =
      signal_pending && !waiting_for_text ? after(options.signal_after->first) : deadline;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open_count = 2;
  while (open_count > 0) {
    if (signal_pending && Clock::now() >= signal_at) {
      ::kill(options.own_process_group ? -pid : pid, options.signal_after->second);
      signal_pending = false;
    }
    auto until = signal_pending ? std::min(signal_at, deadline) : deadline;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0 && signal_pending) continue;
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      run.timed_out = true;
      break;
    }
    int ready = ::poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buf[65536];
      ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
      if (got > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(got));
        if (waiting_for_text && sinks[i]->find(options.signal_after_text) != std::string::npos) {
          waiting_for_text = false;
          signal_at = after(options.signal_after->first);
        }
      } else if (got == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) ::close(f.fd);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

}  // namespace zelmar::testing
