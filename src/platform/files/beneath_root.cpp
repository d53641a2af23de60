#include "platform/files/beneath_root.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

namespace zelmar::platform {

namespace {

// As many links as the kernel follows on one path before it says ELOOP.
constexpr int kMaxLinks = 40;
// Fresh starts of a walk whose last part was swapped for a link between two of our steps.
constexpr int kMaxRetries = 8;

constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW;

// Holds back, for its lifetime, the stop signals (Ctrl-C, SIGTERM, a closed terminal, Ctrl-\)
// that would end the program at once and leave the temporary of a replacement behind. A signal
// that arrives meanwhile ends the program as it would have, once the temporary is renamed or
// removed. A signal the host handles or ignores is left alone: the host goes on, and so does
// the replacement, which cleans up after itself on every failure.
class StopSignalsHeld {
 public:
  StopSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      struct sigaction current {};
      if (::sigaction(sig, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
          current.sa_handler == SIG_DFL)
        sigaddset(&held, sig);
    }
    held_ = ::pthread_sigmask(SIG_BLOCK, &held, &before_) == 0;
  }
  ~StopSignalsHeld() {
    if (held_) ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

 private:
  sigset_t before_{};
  bool held_ = false;
};

// Whether openat2 answered on this system (an old kernel or a seccomp filter says ENOSYS/EPERM).
std::atomic<bool> g_openat2_missing{false};

std::deque<std::string> split_parts(const std::string& path) {
  std::deque<std::string> parts;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    if (j > i) parts.emplace_back(path, i, j - i);
    i = j + 1;
  }
  return parts;
}

int duplicate(int fd, const std::string& shown) {
  int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) throw_os_error(errno, shown);
  return copy;
}

// One walk from the root to the last part of a path, each step an openat of one name that never
// follows a link; a link is read and its text put in its place, as the kernel would, except that
// it must stay below the root.
class Walk {
 public:
  Walk(const RootFolder& root, const std::string& shown) : root_(root), shown_(shown) {}

  PlaceBeneath run(const std::string& rel) {
    if (!rel.empty() && rel[0] == '/')
      restart_at_absolute(rel);
    else
      parts_ = split_parts(rel);
    std::string last = ".";
    bool last_from_link = false;
    std::optional<struct stat> status;
    int swaps = 0;
    while (!parts_.empty()) {
      std::string part = std::move(parts_.front());
      parts_.pop_front();
      const bool final_part = parts_.empty();
      if (part == "." || part == "..") {
        if (part == ".." && !climb()) throw EscapesRoot(shown_ + " leads above the root folder");
        if (final_part) last = ".";
        continue;
      }
      struct stat st {};
      if (::fstatat(current(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT && final_part) {
          last = part;
          status.reset();
          break;
        }
        throw_os_error(errno, shown_);
      }
      if (S_ISLNK(st.st_mode)) {
        follow_link(part);
        if (final_part) last_from_link = true;
        continue;
      }
      if (final_part) {
        last = part;
        status = st;
        break;
      }
      if (!S_ISDIR(st.st_mode)) throw_os_error(ENOTDIR, shown_);
      int fd = ::openat(current(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) {
        // Swapped for a link or a file since fstatat: look at the same part again.
        if ((errno == ELOOP || errno == ENOTDIR) && ++swaps <= kMaxRetries) {
          parts_.push_front(std::move(part));
          continue;
        }
        throw_os_error(errno, shown_);
      }
      folders_.emplace_back(fd);
    }
    if (last == "." && status == std::nullopt) {
      struct stat st {};
      if (::fstat(current(), &st) == 0) status = st;
    }
    PlaceBeneath place;
    place.folder = FdGuard(duplicate(current(), shown_));
    place.name = last;
    place.status = status;
    place.through_link = last_from_link;
    return place;
  }

 private:
  int current() const { return folders_.empty() ? root_.fd() : folders_.back().get(); }

  bool climb() {
    if (folders_.empty()) return false;
    folders_.pop_back();
    return true;
  }

  void restart_at_absolute(const std::string& path) {
    const std::string& base = root_.path();
    std::string rest;
    if (path == base) {
      rest = "";
    } else if (base == "/") {
      rest = path.substr(1);
    } else if (path.compare(0, base.size(), base) == 0 && path.size() > base.size() &&
               path[base.size()] == '/') {
      rest = path.substr(base.size() + 1);
    } else {
      throw EscapesRoot(shown_ + " leads to " + path + ", outside the root folder");
    }
    folders_.clear();
    std::deque<std::string> parts = split_parts(rest);
    parts.insert(parts.end(), parts_.begin(), parts_.end());
    parts_ = std::move(parts);
  }

  void follow_link(const std::string& name) {
    if (++links_ > kMaxLinks) throw_os_error(ELOOP, shown_);
    char buf[PATH_MAX];
    ssize_t n = ::readlinkat(current(), name.c_str(), buf, sizeof buf);
    if (n < 0) throw_os_error(errno, shown_);
    if (static_cast<std::size_t>(n) >= sizeof buf) throw_os_error(ENAMETOOLONG, shown_);
    std::string target(buf, static_cast<std::size_t>(n));
    if (target.empty()) throw_os_error(ENOENT, shown_);
    if (target[0] == '/') {
      restart_at_absolute(target);
      return;
    }
    std::deque<std::string> parts = split_parts(target);
    parts.insert(parts.end(), parts_.begin(), parts_.end());
    parts_ = std::move(parts);
  }

  const RootFolder& root_;
  const std::string& shown_;
  std::vector<FdGuard> folders_;  // the folders below the root that the walk stands in
  std::deque<std::string> parts_;
  int links_ = 0;
};

std::string random_suffix() {
  unsigned char bytes[6];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

std::string parent_of(const std::string& path) {
  std::size_t cut = path.rfind('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : path.substr(0, cut);
}

std::string name_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

RootFolder::RootFolder(const std::string& path) {
  int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw_os_error(errno, path);
  fd_ = std::make_shared<FdGuard>(fd);
  // The real path of the folder just opened, not of whatever has the name by now.
  char buf[PATH_MAX];
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
  if (n > 0 && buf[0] == '/') {
    path_.assign(buf, static_cast<std::size_t>(n));
    return;
  }
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) throw_os_error(errno, path);
  path_ = real.get();
}

int RootFolder::fd() const { return fd_->get(); }

PlaceBeneath locate_beneath(const RootFolder& root, const std::string& rel,
                            const std::string& shown) {
  return Walk(root, shown).run(rel);
}

OpenedBeneath open_beneath_by_walk(const RootFolder& root, const std::string& rel,
                                   const std::string& shown) {
  for (int attempt = 0;; ++attempt) {
    PlaceBeneath place = locate_beneath(root, rel, shown);
    if (!place.status) throw_os_error(ENOENT, shown);
    int fd = ::openat(place.folder.get(), place.name.c_str(), kReadFlags);
    if (fd >= 0) return {FdGuard(fd), place.name};
    // ELOOP: the last part became a link after the walk looked at it; walk again.
    if (errno != ELOOP || attempt >= kMaxRetries) throw_os_error(errno, shown);
  }
}

OpenedBeneath open_beneath(const RootFolder& root, const std::string& rel,
                           const std::string& shown) {
  // A name below the root's real path is taken relative to the root; any other absolute name is
  // for the walk to refuse.
  std::optional<std::string> relative;
  if (rel.empty() || rel[0] != '/') {
    relative = rel;
  } else if (rel == root.path()) {
    relative = ".";
  } else if (rel.compare(0, root.path().size(), root.path()) == 0) {
    std::size_t from = root.path() == "/" ? 1 : root.path().size() + 1;
    if (root.path() == "/" || (rel.size() > root.path().size() && rel[root.path().size()] == '/'))
      relative = rel.substr(from);
  }
  if (relative && !relative->empty() && !g_openat2_missing.load(std::memory_order_relaxed)) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(kReadFlags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    long fd = ::syscall(SYS_openat2, root.fd(), relative->c_str(), &how, sizeof how);
    if (fd >= 0) {
      std::string name = name_of("/" + *relative);
      return {FdGuard(static_cast<int>(fd)), name.empty() ? "." : name};
    }
    const int err = errno;
    if (err == ENOSYS || err == EPERM || err == EINVAL || err == E2BIG) {
      g_openat2_missing.store(true, std::memory_order_relaxed);
    } else if (err != ELOOP && err != EXDEV && err != EAGAIN) {
      // ELOOP: a link on the way, EXDEV: ".." above the root, EAGAIN: a rename raced the
      // lookup. The walk below says which, or follows the link; any other answer stands.
      throw_os_error(err, shown);
    }
  }
  return open_beneath_by_walk(root, rel, shown);
}

namespace {

std::atomic<TemporaryNotice> g_watch_temporary{nullptr};
std::atomic<TemporaryNotice> g_forget_temporary{nullptr};

// The real path of an open folder, or "" when it has none to give.
std::string folder_path(int folder) {
  char buf[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(folder);
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
  if (n <= 0 || buf[0] != '/') return "";
  return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace

void set_temporary_notices(TemporaryNotice watch, TemporaryNotice forget) {
  g_watch_temporary.store(watch);
  g_forget_temporary.store(forget);
}

void replace_in_folder(int folder, const std::string& name, const std::string& text,
                       std::optional<mode_t> mode, const std::string& shown) {
  // Declared first, so that it ends last: after the temporary is renamed, or removed.
  StopSignalsHeld held;
  const TemporaryNotice watch = g_watch_temporary.load();
  const TemporaryNotice forget = g_forget_temporary.load();
  const std::string where = watch && forget ? folder_path(folder) : "";
  // Told before it exists: a kill while it is written leaves nothing the helper does not know.
  std::string told;
  auto take_back = [&] {
    if (!told.empty()) forget(told);
    told.clear();
  };
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = "." + name + ".zelmar-" + random_suffix();
    if (!where.empty()) {
      told = (where == "/" ? "" : where) + "/" + temporary;
      watch(told);
    }
    fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  0666);
    if (fd < 0) {
      // Not made, or someone else's: not for the helper to remove.
      const int err = errno;
      take_back();
      if (err != EEXIST || attempt >= kMaxRetries) throw_os_error(err, shown);
    }
  }
  FdGuard guard(fd);
  try {
    write_all(fd, text, shown);
    if (mode && ::fchmod(fd, *mode) != 0) throw_os_error(errno, shown);
    if (::fsync(fd) != 0) throw_os_error(errno, shown);
    if (guard.close_now() != 0) throw_os_error(errno, shown);
    if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0)
      throw_os_error(errno, shown);
  } catch (...) {
    ::unlinkat(folder, temporary.c_str(), 0);
    take_back();
    throw;
  }
  take_back();
}

void replace_text_file(const std::string& path, const std::string& text) {
  std::string target = path;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // The file the link names is replaced; the link stays. A link to nothing is written as
    // open() would, creating the file it names.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) {
      write_text_file(path, text);
      return;
    }
    target = real.get();
  }
  std::optional<mode_t> mode;
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      write_text_file(path, text);
      return;
    }
    // A file we may not write stays as it is, as open() would leave it, though its folder
    // would let a rename replace it.
    if (::access(target.c_str(), W_OK) != 0) throw_os_error(errno, path);
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    throw_os_error(errno, path);
  }
  FdGuard folder(::open(parent_of(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) throw_os_error(errno, path);
  // A file that may be written in a folder that may not be: no temporary can stand beside it,
  // and refusing what open() allows would break the write.
  if (mode && ::faccessat(folder.get(), ".", W_OK, AT_EACCESS) != 0) {
    write_text_file(target, text);
    return;
  }
  replace_in_folder(folder.get(), name_of(target), text, mode, path);
}

}  // namespace zelmar::platform
