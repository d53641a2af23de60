#include "platform/solve_runner/run_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "shared_types/errors.hpp"

namespace zelmar::platform::detail {

namespace {

// The piece read between two looks for a stop: a fraction of a second even from a slow disk.
constexpr std::size_t kPiece = std::size_t{16} << 20;

// What a file of the run folder is, when it is no regular file.
const char* kind_of(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

std::string errno_text(int err) {
  return "[Errno " + std::to_string(err) + "] " + std::strerror(err);
}

}  // namespace

RuntimeError unreadable_result(const std::string& detail) {
  return RuntimeError("the solver script's result could not be read back (" + detail + ")");
}

RunFiles::RunFiles(RootFolder folder, std::function<void()> check_stop)
    : folder_(std::move(folder)), check_stop_(std::move(check_stop)) {}

bool RunFiles::has(const std::string& name) const {
  struct stat st {};
  return ::fstatat(folder_.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

void RunFiles::remove(const std::string& name) const { ::unlinkat(folder_.fd(), name.c_str(), 0); }

RunFile RunFiles::open(const std::string& name) const {
  // One name of the folder itself: O_NOFOLLOW refuses a link in its place, and without blocking
  // a FIFO or a device opens at once, to be refused below.
  const int fd = ::openat(folder_.fd(), name.c_str(),
                          O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // A link (ELOOP) or a socket (ENXIO) is named as what it is.
    const int err = errno;
    struct stat st {};
    if (::fstatat(folder_.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(st.st_mode))
      throw unreadable_result(name + " is " + kind_of(st.st_mode));
    throw unreadable_result(name + ": " + errno_text(err));
  }
  RunFile file{FdGuard(fd), name, 0};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw unreadable_result(name + ": " + errno_text(errno));
  if (!S_ISREG(st.st_mode)) throw unreadable_result(name + " is " + kind_of(st.st_mode));
  file.size = static_cast<std::uint64_t>(st.st_size);
  return file;
}

void RunFiles::read(const RunFile& file, std::uint64_t offset, std::size_t count,
                    std::string& out) const {
  out.resize(count);
  std::size_t done = 0;
  while (done < count) {
    if (check_stop_) check_stop_();
    const std::size_t piece = std::min(kPiece, count - done);
    const ssize_t got =
        ::pread(file.fd.get(), out.data() + done, piece, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw unreadable_result(file.name + ": " + errno_text(errno));
    if (got == 0) {
      throw unreadable_result(file.name + " ended " + std::to_string(count - done) +
                              " bytes early");
    }
    done += static_cast<std::size_t>(got);
  }
  if (check_stop_) check_stop_();
}

std::string RunFiles::read_exactly(const std::string& name, std::uint64_t size,
                                   const std::string& wrong_size) const {
  const RunFile file = open(name);
  if (file.size != size)
    throw unreadable_result(name + " holds " + std::to_string(file.size) + " bytes, " + wrong_size);
  std::string bytes;
  read(file, 0, static_cast<std::size_t>(size), bytes);
  return bytes;
}

}  // namespace zelmar::platform::detail
