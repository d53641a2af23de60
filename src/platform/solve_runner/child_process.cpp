#include "platform/solve_runner/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include "platform/files/text_file.hpp"
#include "shared_types/errors.hpp"

namespace zelmar::platform::detail {

namespace {

using Clock = std::chrono::steady_clock;

// Owns the spawn attributes and file actions for the length of one spawn.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// Milliseconds until `deadline`, capped at `cap`; 0 when it has passed.
int millis_left(const std::optional<Clock::time_point>& deadline, int cap) {
  if (!deadline) return cap;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
  if (left.count() <= 0) return 0;
  return static_cast<int>(std::min<long long>(left.count(), cap));
}

// The earlier of two optional times.
std::optional<Clock::time_point> earlier(const std::optional<Clock::time_point>& a,
                                         const std::optional<Clock::time_point>& b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// The environment for the child: ours without the variables `drop` names.
std::vector<char*> child_environment(const std::function<bool(std::string_view)>& drop) {
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view entry(*e);
    std::string_view name = entry.substr(0, entry.find('='));
    if (drop && drop(name)) continue;
    env.push_back(*e);
  }
  env.push_back(nullptr);
  return env;
}

// Reads what the pipe holds now; false at end of file.
bool drain(int fd, const std::function<void(std::string_view)>& sink) {
  char buf[1 << 16];
  for (;;) {
    ssize_t got = ::read(fd, buf, sizeof buf);
    if (got > 0) {
      sink(std::string_view(buf, static_cast<std::size_t>(got)));
      continue;
    }
    if (got == 0) return false;
    if (errno == EINTR) continue;
    return true;  // EAGAIN: nothing more for now
  }
}

}  // namespace

std::string describe_wait_status(int wait_status) {
  if (WIFEXITED(wait_status))
    return "exited with status " + std::to_string(WEXITSTATUS(wait_status));
  if (WIFSIGNALED(wait_status)) {
    int sig = WTERMSIG(wait_status);
    const char* name = ::strsignal(sig);
    return "was killed by signal " + std::to_string(sig) +
           (name ? std::string(" (") + name + ")" : "");
  }
  return "ended with wait status " + std::to_string(wait_status);
}

StartedChild::StartedChild(StartedChild&& o) noexcept
    : pid(o.pid), own_group(o.own_group), output(o.output), input(o.input) {
  o.pid = o.output = o.input = -1;
}

StartedChild& StartedChild::operator=(StartedChild&& o) noexcept {
  if (this != &o) {
    this->~StartedChild();
    pid = o.pid;
    own_group = o.own_group;
    output = o.output;
    input = o.input;
    o.pid = o.output = o.input = -1;
  }
  return *this;
}

StartedChild::~StartedChild() {
  if (pid > 0) {
    ::kill(own_group ? -pid : pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (output >= 0) ::close(output);
  if (input >= 0) ::close(input);
}

StartedChild start_child(const std::vector<std::string>& argv, bool with_input, bool own_group,
                         const std::function<bool(std::string_view)>& drop_variable) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw OSError(std::string("pipe: ") + std::strerror(errno));
  FdCloser read_end{fds[0]};
  FdCloser write_end{fds[1]};
  // Standard input as one end of a stream socket: sending to a child that has gone fails with
  // EPIPE under MSG_NOSIGNAL instead of raising SIGPIPE in the host.
  int in_fds[2] = {-1, -1};
  if (with_input && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in_fds) != 0)
    throw OSError(std::string("socketpair: ") + std::strerror(errno));
  FdCloser in_ours{in_fds[0]};
  FdCloser in_theirs{in_fds[1]};

  SpawnSetup setup;
  if (with_input)
    posix_spawn_file_actions_adddup2(&setup.actions, in_fds[1], 0);
  else
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&setup.actions, fds[1], 2);
  // The child starts with no blocked signals and with the default actions for the signals a host
  // commonly ignores (an ignored disposition would otherwise survive exec).
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigmask(&setup.attr, &none);
  posix_spawnattr_setsigdefault(&setup.attr, &defaults);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (own_group) {
    posix_spawnattr_setpgroup(&setup.attr, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&setup.attr, flags);

  std::vector<char*> cargv;
  cargv.reserve(argv.size() + 1);
  for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  std::vector<char*> env = child_environment(drop_variable);

  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, cargv[0], &setup.actions, &setup.attr, cargv.data(), env.data());
  if (rc != 0) throw_os_error(rc, argv[0]);
  StartedChild child;
  child.pid = pid;
  child.own_group = own_group;
  child.output = read_end.fd;
  read_end.fd = -1;
  if (with_input) {
    child.input = in_ours.fd;
    in_ours.fd = -1;
  }
  ::fcntl(child.output, F_SETFL, ::fcntl(child.output, F_GETFL) | O_NONBLOCK);
  return child;
}

bool send_input(StartedChild& child, std::string_view bytes) {
  if (child.input < 0) return false;
  bool ok = true;
  while (!bytes.empty()) {
    ssize_t put = ::send(child.input, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (put < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  ::close(child.input);
  child.input = -1;
  return ok;
}

ChildOutcome wait_child(StartedChild& child, const std::function<void(std::string_view)>& sink,
                        const ChildControl& control, const std::function<bool()>& finished) {
  const pid_t pid = child.pid;
  const int out = child.output;
  const pid_t target = child.own_group ? -pid : pid;
  ChildOutcome outcome;
  // After a stop request: when what is left of the child is killed.
  std::optional<Clock::time_point> kill_at;
  auto end_now = [&] {
    ::kill(target, SIGKILL);
    while (::waitpid(pid, &outcome.wait_status, 0) < 0 && errno == EINTR) {
    }
    child.pid = -1;
  };
  bool eof = false;
  int pause_ms = 1;
  for (;;) {
    pid_t r = ::waitpid(pid, &outcome.wait_status, WNOHANG);
    if (r == pid) {
      child.pid = -1;
      // Whatever is still in the pipe; a grandchild that keeps it open does not hold us up.
      if (!eof) drain(out, sink);
      break;
    }
    const Clock::time_point now = Clock::now();
    if (control.deadline && now >= *control.deadline && outcome.stopped_by == 0) {
      end_now();
      if (!eof) drain(out, sink);
      outcome.timed_out = true;
      break;
    }
    if (kill_at && now >= *kill_at) {
      end_now();
      if (!eof) drain(out, sink);
      break;
    }
    if (outcome.stopped_by == 0 && control.stop_requested) {
      if (int sig = control.stop_requested(); sig != 0) {
        outcome.stopped_by = sig;
        ::kill(target, sig);
        kill_at = Clock::now() + control.grace;
      }
    }
    if (eof && outcome.stopped_by == 0 && finished && finished()) {
      const pid_t running = pid;
      child.pid = -1;
      std::thread([running] {
        int status = 0;
        while (::waitpid(running, &status, 0) < 0 && errno == EINTR) {
        }
      }).detach();
      outcome.left_running = true;
      break;
    }
    // Wake for output, and at least every 50 ms to look at the child and the stop request.
    const std::optional<Clock::time_point> next = earlier(control.deadline, kill_at);
    if (eof) {
      // The child closed its output but runs on: poll its state with growing pauses.
      int ms = millis_left(next, pause_ms);
      ::usleep(static_cast<useconds_t>(ms) * 1000);
      pause_ms = std::min(pause_ms * 2, 50);
      continue;
    }
    pollfd p{out, POLLIN, 0};
    int ready = ::poll(&p, 1, millis_left(next, 50));
    if (ready < 0 && errno != EINTR) throw OSError(std::string("poll: ") + std::strerror(errno));
    if (ready > 0) eof = !drain(out, sink);
  }
  return outcome;
}

ChildOutcome run_child(const std::vector<std::string>& argv,
                       const std::function<void(std::string_view)>& sink,
                       const ChildControl& control,
                       const std::function<bool(std::string_view)>& drop_variable) {
  StartedChild child = start_child(argv, false, control.own_group, drop_variable);
  return wait_child(child, sink, control);
}

}  // namespace zelmar::platform::detail
