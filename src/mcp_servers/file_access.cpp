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
  // An empty name is no folder: it must not quietly mean "no root".
  if (root->empty()) platform::throw_os_error(ENOENT, *root);
  struct stat st {};
  if (::stat(root->c_str(), &st) != 0) platform::throw_os_error(errno, *root);
  if (!S_ISDIR(st.st_mode)) platform::throw_os_error(ENOTDIR, *root);
  folder_.emplace(*root);
  root_ = folder_->path();
}

std::string FileAccess::read_text(const std::string& path) const {
  // The system would read the name only up to the NUL: another file than the one named.
  if (path.find('\0') != std::string::npos) throw ValueError("embedded null byte");
  // What the name is comes first: a device or a FIFO is refused before anything opens it.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) platform::throw_os_error(errno, path);
  if (!S_ISREG(st.st_mode)) refuse_kind(path, st.st_mode);
  platform::FdGuard fd;
  if (folder_) {
    fd = open_inside_root(path);
  } else {
    fd = platform::FdGuard(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) platform::throw_os_error(errno, path);
  }
  // What was opened is what counts (O_NONBLOCK: a name swapped for a FIFO since the check opens
  // without blocking, and is refused here).
  if (::fstat(fd.get(), &st) != 0) platform::throw_os_error(errno, path);
  if (!S_ISREG(st.st_mode)) refuse_kind(path, st.st_mode);
  return platform::universal_newlines(
      platform::read_all(fd.get(), path, st.st_size, platform::MAX_SOURCE_FILE_BYTES));
}

platform::FdGuard FileAccess::open_inside_root(const std::string& path) const {
  const std::string& root = *root_;
  auto refuse_outside = [&]() -> platform::FdGuard {
    throw OSError("Access denied: " + py_str_repr(path) + " lies outside the root folder " +
                  py_str_repr(root));
  };
  std::string absolute = path;
  if (path.empty() || path[0] != '/') {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) platform::throw_os_error(errno, path);
    absolute = std::string(cwd) + "/" + path;
  }
  // Named below the root's real path: walked from the root. Named another way (through a link to
  // the root, say): the place it resolves to now, walked from the root all the same, so that a
  // swap since cannot lead outside.
  if (!lies_inside(absolute, root)) {
    std::optional<std::string> real = real_path(absolute);
    if (!real) platform::throw_os_error(errno, path);
    if (!lies_inside(*real, root)) return refuse_outside();
    absolute = *real;
  }
  try {
    return std::move(platform::open_beneath(*folder_, absolute, path).fd);
  } catch (const platform::EscapesRoot&) {
    return refuse_outside();
  }
}

}  // namespace zelmar::mcp_servers
