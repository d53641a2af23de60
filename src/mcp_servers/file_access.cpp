#include "mcp_servers/file_access.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/files/text_file.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"

namespace zelmar::mcp_servers {

namespace {

// "a FIFO", "a folder", ... for an entry that is not a regular file.
const char* kind_of(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

[[noreturn]] void refuse_kind(const std::string& path, mode_t mode) {
  if (S_ISDIR(mode)) platform::throw_os_error(EISDIR, path);
  throw OSError("Not a regular file: " + py_str_repr(path) + " is " + kind_of(mode));
}

}  // namespace

std::optional<std::string> real_path(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

std::string program_path(const char* argv0) {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return argv0;
  return std::string(buf, static_cast<std::size_t>(n));
}

bool lies_inside(const std::string& real, const std::string& root) {
  return real == root || (real.compare(0, root.size(), root) == 0 &&
                          (root == "/" || (real.size() > root.size() && real[root.size()] == '/')));
}

std::string path_text(const std::string& path) {
  std::size_t leading = 0;
  while (leading < path.size() && path[leading] == '/') ++leading;
  std::string out = leading == 2 ? "//" : leading > 0 ? "/" : "";
  const std::size_t root_length = out.size();
  for (std::size_t i = leading; i < path.size();) {
    std::size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string_view part(path.data() + i, j - i);
    if (!part.empty() && part != ".") {
      if (out.size() > root_length) out += '/';
      out += part;
    }
    i = j + 1;
  }
  return out.empty() ? "." : out;
}

FileAccess::FileAccess(std::optional<std::string> root) {
  if (!root) return;
  struct stat st {};
  if (::stat(root->c_str(), &st) != 0) platform::throw_os_error(errno, *root);
  if (!S_ISDIR(st.st_mode)) platform::throw_os_error(ENOTDIR, *root);
  root_ = real_path(*root);
  if (!root_) platform::throw_os_error(errno, *root);
}

void FileAccess::check_readable_file(const std::string& path) const {
  // The system would read the name only up to the NUL: another file than the one named.
  if (path.find('\0') != std::string::npos) throw ValueError("embedded null byte");
  // What the name is comes first: a device or a FIFO must not even be opened.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) platform::throw_os_error(errno, path);
  if (!S_ISREG(st.st_mode)) refuse_kind(path, st.st_mode);
  if (root_) {
    std::optional<std::string> real = real_path(path);
    if (!real) platform::throw_os_error(errno, path);
    if (!lies_inside(*real, *root_))
      throw OSError("Access denied: " + py_str_repr(path) + " lies outside the root folder " +
                    py_str_repr(*root_));
  }
  // Readable, and still a regular file now that it is open (O_NONBLOCK: even a name swapped for a
  // FIFO since the check cannot block here).
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) platform::throw_os_error(errno, path);
  struct stat opened {};
  int rc = ::fstat(fd, &opened);
  int err = errno;
  ::close(fd);
  if (rc != 0) platform::throw_os_error(err, path);
  if (!S_ISREG(opened.st_mode)) refuse_kind(path, opened.st_mode);
}

}  // namespace zelmar::mcp_servers
