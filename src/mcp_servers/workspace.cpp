#include "mcp_servers/workspace.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>

#include "mcp_servers/file_access.hpp"
#include "platform/files/text_file.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"

namespace zelmar::mcp_servers {

namespace {

// Where an open descriptor really leads, as the kernel sees it (no link left unresolved).
std::optional<std::string> opened_path(int fd) {
  char buf[PATH_MAX];
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
  if (n <= 0) return std::nullopt;
  return std::string(buf, static_cast<std::size_t>(n));
}

std::string parent_of(const std::string& absolute) {
  std::size_t cut = absolute.rfind('/');
  return cut == 0 ? "/" : absolute.substr(0, cut);
}

std::string name_of(const std::string& absolute) {
  return absolute.substr(absolute.rfind('/') + 1);
}

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() > tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// What may stand where a file is written or read: a regular file with no other hard link.
void check_entry(const std::string& path, const struct stat& st, bool writing) {
  if (S_ISLNK(st.st_mode))
    throw OSError("Access denied: " + py_str_repr(path) +
                  " is a symbolic link; generated files are never written through a link");
  if (S_ISDIR(st.st_mode)) platform::throw_os_error(EISDIR, path);
  if (!S_ISREG(st.st_mode)) throw OSError("Not a regular file: " + py_str_repr(path));
  if (writing && st.st_nlink > 1)
    throw OSError("Access denied: " + py_str_repr(path) +
                  " has other hard links; generated files are never written through a link");
}

}  // namespace

Workspace::Workspace(const std::string& root) {
  struct stat st {};
  if (::stat(root.c_str(), &st) != 0) platform::throw_os_error(errno, root);
  if (!S_ISDIR(st.st_mode)) platform::throw_os_error(ENOTDIR, root);
  std::optional<std::string> real = real_path(root);
  if (!real) platform::throw_os_error(errno, root);
  root_ = *real;
}

void Workspace::refuse_outside(const std::string& path) const {
  throw OSError("Access denied: " + py_str_repr(path) + " lies outside the workspace root " +
                py_str_repr(root_));
}

std::string Workspace::absolute(const char* name, const std::string& path,
                                const char* extension) const {
  // The system would read the name only up to the NUL: another file than the one named.
  if (path.find('\0') != std::string::npos) throw ValueError("embedded null byte");
  std::string text = path_text(path);
  if (!ends_with(name_of("/" + text), extension))
    throw ValueError(std::string(name) + " must name a " + extension + " file, not " +
                     py_str_repr(path));
  if (text == ".." || text.rfind("../", 0) == 0 || text.find("/../") != std::string::npos ||
      ends_with(text, "/.."))
    throw OSError("Access denied: " + py_str_repr(path) +
                  " goes up with '..'; name files inside the workspace root " + py_str_repr(root_));
  return text[0] == '/' ? text : (root_ == "/" ? "/" : root_ + "/") + text;
}

std::string Workspace::writable_path(const char* name, const std::string& path,
                                     const char* extension) const {
  std::string full = absolute(name, path, extension);
  std::optional<std::string> folder = real_path(parent_of(full));
  if (!folder) platform::throw_os_error(errno, path);
  if (!lies_inside(*folder, root_)) refuse_outside(path);
  std::string target = (*folder == "/" ? "" : *folder) + "/" + name_of(full);
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) {
    check_entry(path, st, true);
  } else if (errno != ENOENT) {
    platform::throw_os_error(errno, path);
  }
  return target;
}

std::string Workspace::read_file(const char* name, const std::string& path,
                                 const char* extension) const {
  std::string full = absolute(name, path, extension);
  // What the name is comes first: a device or a FIFO must not even be opened.
  struct stat st {};
  if (::stat(full.c_str(), &st) != 0) platform::throw_os_error(errno, path);
  check_entry(path, st, false);
  std::optional<std::string> real = real_path(full);
  if (!real) platform::throw_os_error(errno, path);
  if (!lies_inside(*real, root_)) refuse_outside(path);
  // The resolved name opened without following a link, and checked again once open: a link or
  // a FIFO put in its place since cannot lead the read elsewhere or block it.
  platform::FdGuard fd(
      ::open(real->c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) platform::throw_os_error(errno, path);
  std::optional<std::string> opened = opened_path(fd.get());
  if (!opened || !lies_inside(*opened, root_)) refuse_outside(path);
  if (::fstat(fd.get(), &st) != 0) platform::throw_os_error(errno, path);
  check_entry(path, st, false);
  return platform::read_all(fd.get(), path, st.st_size);
}

void Workspace::write_file(const std::string& target, const std::string& content) const {
  platform::FdGuard folder(::open(parent_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) platform::throw_os_error(errno, target);
  std::optional<std::string> where = opened_path(folder.get());
  if (!where || !lies_inside(*where, root_)) refuse_outside(target);
  platform::FdGuard fd(::openat(folder.get(), name_of(target).c_str(),
                                O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                                0666));
  if (fd.get() < 0) {
    int err = errno;
    struct stat st {};
    if (err == ELOOP &&
        ::fstatat(folder.get(), name_of(target).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
      check_entry(target, st, true);
    platform::throw_os_error(err, target);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) platform::throw_os_error(errno, target);
  check_entry(target, st, true);
  if (::ftruncate(fd.get(), 0) != 0) platform::throw_os_error(errno, target);
  platform::write_all(fd.get(), content, target);
  if (fd.close_now() != 0) platform::throw_os_error(errno, target);
}

}  // namespace zelmar::mcp_servers
