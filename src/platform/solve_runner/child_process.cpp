#include "platform/solve_runner/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <thread>

#include "platform/files/beneath_root.hpp"
#include "platform/files/text_file.hpp"
#include "shared_types/errors.hpp"

namespace zelmar::platform::detail {

namespace {

using Clock = std::chrono::steady_clock;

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

// The environment for the child: ours without the variables `drop` names, with each entry of
// `defaults` ("NAME=value") whose name ours does not set.
std::vector<char*> child_environment(const std::function<bool(std::string_view)>& drop,
                                     const std::vector<std::string>& defaults) {
  std::vector<char*> env;
  std::vector<bool> set_already(defaults.size(), false);
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view entry(*e);
    std::string_view name = entry.substr(0, entry.find('='));
    for (std::size_t i = 0; i < defaults.size(); ++i)
      if (std::string_view(defaults[i]).substr(0, defaults[i].find('=')) == name)
        set_already[i] = true;
    if (drop && drop(name)) continue;
    env.push_back(*e);
  }
  for (std::size_t i = 0; i < defaults.size(); ++i)
    if (!set_already[i]) env.push_back(const_cast<char*>(defaults[i].c_str()));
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
                         const std::function<bool(std::string_view)>& drop_variable,
                         const std::vector<std::string>& default_variables) {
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
  // The child reports a failed exec through this pipe; a successful exec closes it.
  int exec_fds[2];
  if (::pipe2(exec_fds, O_CLOEXEC) != 0)
    throw OSError(std::string("pipe: ") + std::strerror(errno));
  FdCloser exec_read{exec_fds[0]};
  FdCloser exec_write{exec_fds[1]};

  // Everything the child needs is made before the fork: after it, the child may only make
  // system calls (another thread may hold the allocator's lock).
  std::vector<char*> cargv;
  cargv.reserve(argv.size() + 1);
  for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  std::vector<char*> env = child_environment(drop_variable, default_variables);
  const pid_t parent = ::getpid();

  // No handler of ours may run in the child between the fork and the exec.
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The signals this process catches get their default action back (exec would do that, but
    // one could arrive before it), and so do those a host commonly ignores (an ignored
    // disposition would otherwise survive exec).
    for (int sig = 1; sig < NSIG; ++sig) {
      struct sigaction current {};
      if (::sigaction(sig, nullptr, &current) != 0) continue;
      const bool ignored_by_host = sig == SIGPIPE || sig == SIGXFSZ;
      if (current.sa_handler == SIG_DFL || (current.sa_handler == SIG_IGN && !ignored_by_host))
        continue;
      struct sigaction dfl {};
      dfl.sa_handler = SIG_DFL;
      ::sigaction(sig, &dfl, nullptr);
    }
    if (own_group) ::setpgid(0, 0);
    // The child dies with the thread that started it, however that ends (SIGKILL included), so
    // that no solver runs on with no one to read its result. The parent may have died before the
    // request took effect: then the child was handed to another process and ends at once.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
    int in = with_input ? in_fds[1] : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(fds[1], 1) < 0 || ::dup2(fds[1], 2) < 0) {
      int e = errno;
      ssize_t ignored = ::write(exec_fds[1], &e, sizeof e);
      (void)ignored;
      ::_exit(127);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(cargv[0], cargv.data(), env.data());
    int e = errno;
    ssize_t ignored = ::write(exec_fds[1], &e, sizeof e);
    (void)ignored;
    ::_exit(127);
  }
  const int fork_errno = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (pid < 0) throw_os_error(fork_errno, argv[0]);
  // Either side may set the group first: kill(-pid) works from here on.
  if (own_group) ::setpgid(pid, pid);
  ::close(exec_write.fd);
  exec_write.fd = -1;
  int exec_errno = 0;
  ssize_t got;
  while ((got = ::read(exec_read.fd, &exec_errno, sizeof exec_errno)) < 0 && errno == EINTR) {
  }
  if (got == static_cast<ssize_t>(sizeof exec_errno)) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    throw_os_error(exec_errno, argv[0]);
  }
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

namespace {

// The janitor's work, in a forked child of a process that may have other threads: system calls
// only. Reads paths (each ends with a NUL; "-PATH" takes PATH back) until the host's end of the
// pipe closes, then removes each path still held: a folder with its files, or a file. The host's
// interpreter may still be writing for a moment after the host died, so a folder that is not
// empty yet is tried again a few times.
constexpr int kJanitorPaths = 16;
char g_janitor_paths[kJanitorPaths][PATH_MAX];
char g_janitor_pending[PATH_MAX];

void remove_watched(const char* path) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
      // A file (a temporary being written), or nothing: the host removed or renamed it.
      if (errno == ENOTDIR) ::unlink(path);
      return;
    }
    alignas(8) char entries[4096];
    for (;;) {
      long n = ::syscall(SYS_getdents64, dir, entries, sizeof entries);
      if (n <= 0) break;
      for (long off = 0; off < n;) {
        struct Entry {
          std::uint64_t ino;
          std::int64_t off;
          unsigned short reclen;
          unsigned char type;
          char name[1];
        };
        const auto* e = reinterpret_cast<const Entry*>(entries + off);
        const char* name = e->name;
        if (!(name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))))
          ::unlinkat(dir, name, 0);
        off += e->reclen;
      }
    }
    ::close(dir);
    if (::rmdir(path) == 0 || errno == ENOENT) return;
    struct timespec pause = {0, 20'000'000};  // 20 ms
    ::nanosleep(&pause, nullptr);
  }
}

[[noreturn]] void run_janitor(int in) {
  char buf[PATH_MAX];
  std::size_t have = 0;  // bytes of the message being read
  for (;;) {
    ssize_t got = ::read(in, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t k = 0; k < got; ++k) {
      if (buf[k] != '\0') {
        if (have < sizeof g_janitor_pending) g_janitor_pending[have++] = buf[k];
        continue;
      }
      if (have > 1 && g_janitor_pending[0] == '-' && have - 1 < PATH_MAX) {
        g_janitor_pending[have] = '\0';
        for (auto& held : g_janitor_paths)
          if (std::strcmp(held, g_janitor_pending + 1) == 0) held[0] = '\0';
      } else if (have > 0 && g_janitor_pending[0] == '/' && have < PATH_MAX) {
        // A free place, else the oldest (the first) gives way.
        int at = 0;
        for (int i = 0; i < kJanitorPaths; ++i) {
          if (g_janitor_paths[i][0] == '\0') {
            at = i;
            break;
          }
        }
        std::memcpy(g_janitor_paths[at], g_janitor_pending, have);
        g_janitor_paths[at][have] = '\0';
      }
      have = 0;
    }
  }
  for (const auto& held : g_janitor_paths)
    if (held[0] != '\0') remove_watched(held);
  ::_exit(0);
}

}  // namespace

FolderJanitor::FolderJanitor() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Alone with the pipe: no descriptor of the host (its output pipes above all) is held open.
    if (::dup2(fds[0], 0) < 0) ::_exit(0);
    if (::syscall(SYS_close_range, 1U, ~0U, 0U) != 0)
      for (int fd = 1; fd < 65536; ++fd) ::close(fd);
    for (int sig = 1; sig < NSIG; ++sig) {
      if (sig == SIGKILL || sig == SIGSTOP) continue;
      struct sigaction action {};
      const bool terminal = sig == SIGINT || sig == SIGTERM || sig == SIGHUP || sig == SIGQUIT ||
                            sig == SIGTSTP || sig == SIGTTIN || sig == SIGTTOU || sig == SIGPIPE;
      action.sa_handler = terminal ? SIG_IGN : SIG_DFL;
      ::sigaction(sig, &action, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    run_janitor(0);
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::close(fds[0]);
  if (pid < 0) {
    ::close(fds[1]);
    return;
  }
  pid_ = pid;
  pipe_ = fds[1];
  // A janitor that is stopped or slow must never hold up this process: a path it has no room
  // for is not sent.
  ::fcntl(pipe_, F_SETFL, ::fcntl(pipe_, F_GETFL) | O_NONBLOCK);
}

FolderJanitor::~FolderJanitor() {
  if (pipe_ >= 0) ::close(pipe_);
  if (pid_ <= 0) return;
  // Once the pipe is closed the janitor finds the folder gone and ends at once, and is reaped
  // here so that nothing of the run outlives it. A janitor that is stopped (or does not end
  // within a moment) is not waited for: it would hold up the result and every stop; it is reaped
  // whenever it ends.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG | WUNTRACED);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || (r == pid_ && !WIFSTOPPED(status))) return;
    if (r == pid_ || std::chrono::steady_clock::now() >= until) break;
    struct timespec pause = {0, 1'000'000};  // 1 ms
    ::nanosleep(&pause, nullptr);
  }
  const pid_t pid = pid_;
  std::thread([pid] {
    int ended = 0;
    while (::waitpid(pid, &ended, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

void FolderJanitor::watch(const std::string& folder) {
  if (pipe_ < 0 || folder.empty() || folder.size() >= PATH_MAX || folder[0] != '/') return;
  // A path of less than PIPE_BUF bytes goes in whole or not at all; a piece of a longer one is
  // never taken for a path (only a path ended by its zero byte counts).
  write_fully(pipe_, folder + '\0');
}

void watch_temporaries_for_kills() {
  static FolderJanitor janitor;
  static FolderJanitor* const held = &janitor;
  set_temporary_notices([](const std::string& path) { held->watch(path); },
                        [](const std::string& path) { held->forget(path); });
}

void FolderJanitor::forget(const std::string& folder) {
  if (pipe_ < 0 || folder.empty() || folder.size() + 1 >= PATH_MAX || folder[0] != '/') return;
  write_fully(pipe_, '-' + folder + '\0');
}

std::string make_watched_folder(FolderJanitor& janitor, const std::string& base,
                                const std::string& prefix) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::error_code ec;
  const std::string absolute_base = std::filesystem::absolute(base, ec).string();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix;
    for (int k = 0; k < 6; ++k) name += kLetters[random() % (sizeof kLetters - 1)];
    std::string path = (std::filesystem::path(base) / name).string();
    const std::string told = ec ? path : (std::filesystem::path(absolute_base) / name).string();
    // Told before it exists: a SIGKILL between the two leaves nothing for the janitor to find,
    // rather than a folder that nobody removes.
    janitor.watch(told);
    if (::mkdir(path.c_str(), 0700) == 0) return path;
    const int err = errno;
    // Someone else's folder (or none): not ours to remove.
    janitor.forget(told);
    if (err != EEXIST)
      throw_os_error(err, (std::filesystem::path(base) / prefix).string() + "XXXXXX");
  }
  throw_os_error(EEXIST, (std::filesystem::path(base) / prefix).string() + "XXXXXX");
}

bool send_input(StartedChild& child, std::string_view bytes) {
  if (child.input < 0) return false;
  const bool ok = send_fully(child.input, bytes) == 0;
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
        // SIGQUIT would make the interpreter dump its core; SIGTERM ends it as well.
        ::kill(target, sig == SIGQUIT ? SIGTERM : sig);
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

}  // namespace zelmar::platform::detail
