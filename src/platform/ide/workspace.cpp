#include "workspace.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <system_error>

#include "access_token.hpp"
#include "shared_types/utf8.hpp"

namespace zelmar::platform::ide {
namespace fs = std::filesystem;

namespace {

// Bounds of the file listing, so that an IDE started in a large home folder still answers fast.
constexpr int kListMaxDepth = 8;
constexpr std::size_t kListMaxEntries = 20000;

constexpr std::initializer_list<const char*> kOpenable = {".mod", ".dat"};
constexpr std::initializer_list<const char*> kSavable = {".mod", ".dat", ".py"};

bool has_extension(const fs::path& p, std::initializer_list<const char*> exts) {
  const std::string ext = p.extension().string();
  return std::any_of(exts.begin(), exts.end(), [&](const char* e) { return ext == e; });
}

std::string quoted(const std::string& rel) { return "'" + rel + "'"; }

std::string os_error(const std::string& what, const std::string& rel) {
  return what + " " + quoted(rel) + ": " + std::strerror(errno);
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace

Workspace::Workspace(const fs::path& root) {
  std::error_code ec;
  root_ = fs::canonical(root, ec);
  if (ec || !fs::is_directory(root_, ec))
    throw WorkspaceError(500, "The IDE's folder is not a directory: " + root.string());
}

bool Workspace::contains(const fs::path& p) const {
  auto [r, q] = std::mismatch(root_.begin(), root_.end(), p.begin(), p.end());
  return r == root_.end();
}

fs::path Workspace::checked_relative(const std::string& rel) const {
  if (rel.empty()) throw WorkspaceError(400, "No file name given.");
  if (rel.find('\0') != std::string::npos) throw WorkspaceError(400, "Invalid file name.");
  const std::string outside = quoted(rel) + " is outside the IDE's folder " + root_.string() + ".";
  fs::path p(rel);
  if (p.is_absolute() || p.has_root_path()) throw WorkspaceError(403, outside);
  for (const auto& part : p)
    if (part == "..") throw WorkspaceError(403, outside);
  if (!p.has_filename()) throw WorkspaceError(400, "Not a file name: " + quoted(rel) + ".");
  return p.lexically_normal();
}

std::vector<std::string> Workspace::list_files() const {
  std::vector<std::string> out;
  std::error_code ec;
  fs::recursive_directory_iterator it(root_, fs::directory_options::skip_permission_denied, ec);
  std::size_t seen = 0;
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (++seen > kListMaxEntries) break;
    const fs::directory_entry& entry = *it;
    std::error_code sec;
    const bool is_dir = entry.is_directory(sec);
    if (entry.path().filename().string().front() == '.') {
      if (is_dir) it.disable_recursion_pending();
      continue;
    }
    if (is_dir) {
      if (it.depth() + 1 >= kListMaxDepth) it.disable_recursion_pending();
      continue;
    }
    if (!has_extension(entry.path(), kOpenable) || !entry.is_regular_file(sec)) continue;
    if (entry.is_symlink(sec)) {
      fs::path target = fs::canonical(entry.path(), sec);
      if (sec || !contains(target)) continue;
    }
    out.push_back(entry.path().lexically_relative(root_).generic_string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string Workspace::read_text(const std::string& rel) const {
  const fs::path p = checked_relative(rel);
  if (!has_extension(p, kOpenable))
    throw WorkspaceError(400, "Only .mod and .dat files can be opened: " + quoted(rel) + ".");
  std::error_code ec;
  const fs::path full = fs::canonical(root_ / p, ec);
  if (ec) throw WorkspaceError(404, "No such file: " + quoted(rel) + ".");
  if (!contains(full))
    throw WorkspaceError(403, quoted(rel) + " is outside the IDE's folder " + root_.string() + ".");
  if (!has_extension(full, kOpenable))
    throw WorkspaceError(400, "Only .mod and .dat files can be opened: " + quoted(rel) + ".");

  // The path is canonical now; O_NOFOLLOW refuses a link put in its place since.
  FileDescriptor fd(::open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) throw WorkspaceError(403, os_error("Cannot open", rel));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw WorkspaceError(500, os_error("Cannot read", rel));
  if (!S_ISREG(st.st_mode)) throw WorkspaceError(400, quoted(rel) + " is not a regular file.");
  if (static_cast<std::size_t>(st.st_size) > MAX_FILE_BYTES)
    throw WorkspaceError(413, quoted(rel) + " is larger than 64 MiB.");
  std::string text;
  text.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < text.size()) {
    ssize_t r = ::read(fd.get(), text.data() + got, text.size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw WorkspaceError(500, os_error("Cannot read", rel));
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  text.resize(got);
  if (!utf8_valid(text)) throw WorkspaceError(415, quoted(rel) + " is not UTF-8 text.");
  return text;
}

void Workspace::write_text(const std::string& rel, const std::string& text) const {
  const fs::path p = checked_relative(rel);
  const std::string outside = quoted(rel) + " is outside the IDE's folder " + root_.string() + ".";
  if (!has_extension(p, kSavable))
    throw WorkspaceError(400, "Only .mod, .dat and .py files can be saved: " + quoted(rel) + ".");
  if (text.size() > MAX_FILE_BYTES)
    throw WorkspaceError(413, "The text for " + quoted(rel) + " is larger than 64 MiB.");
  if (!utf8_valid(text))
    throw WorkspaceError(400, "The text for " + quoted(rel) + " is not UTF-8.");

  std::error_code ec;
  const fs::path folder = fs::canonical(root_ / p.parent_path(), ec);
  if (ec || !fs::is_directory(folder, ec))
    throw WorkspaceError(404, "No such folder for " + quoted(rel) + ".");
  if (!contains(folder)) throw WorkspaceError(403, outside);

  fs::path target = folder / p.filename();
  bool existing = false;
  mode_t mode = 0;
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      // Saving through a link writes the file it names, which must be inside too; a dangling
      // link could name any place, so it is refused.
      target = fs::canonical(target, ec);
      if (ec || !contains(target)) throw WorkspaceError(403, outside);
      if (::stat(target.c_str(), &st) != 0) throw WorkspaceError(403, outside);
      if (!has_extension(target, kSavable))
        throw WorkspaceError(400,
                             "Only .mod, .dat and .py files can be saved: " + quoted(rel) + ".");
    }
    if (!S_ISREG(st.st_mode)) throw WorkspaceError(400, quoted(rel) + " is not a regular file.");
    existing = true;
    mode = st.st_mode & 07777;
  }

  // Write a sibling and rename it over the target: readers see the old or the new text, never
  // a part, and a full disk leaves the old file as it was.
  const fs::path tmp =
      target.parent_path() / ("." + target.filename().string() + ".zelmar-" + random_hex(6));
  FileDescriptor fd(
      ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (fd.get() < 0) throw WorkspaceError(500, os_error("Cannot save", rel));
  bool ok = write_all(fd.get(), text) && (!existing || ::fchmod(fd.get(), mode) == 0) &&
            ::fsync(fd.get()) == 0;
  int saved_errno = errno;
  ok = ::close(fd.release()) == 0 && ok;
  if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) {
    ok = false;
    saved_errno = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    errno = saved_errno;
    throw WorkspaceError(500, os_error("Cannot save", rel));
  }
}

}  // namespace zelmar::platform::ide
