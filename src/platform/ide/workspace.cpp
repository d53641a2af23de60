/*
 * Lists, reads and writes model files below one folder, turning refused or failed opens and saves
 * into WorkspaceError with an HTTP status. A request first passes the textual checks of
 * checked_relative and an extension check, then open_beneath or locate_beneath resolves the path
 * from the held folder, and the name reached is checked again. The listing instead walks root_ by
 * path and filters links with contains. The methods are const and keep nothing between requests
 * beyond the root and its open folder.
 */
#include "workspace.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <system_error>

#include "platform/compiler/opl_compiler.hpp"
#include "platform/files/text_file.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/utf8.hpp"

namespace zelmar::platform::ide {
namespace fs = std::filesystem;

namespace {

// Bounds of the file listing, so that an IDE started in a large home folder still answers fast.
constexpr int kListMaxDepth = 8;
constexpr std::size_t kListMaxEntries = 20000;

constexpr std::initializer_list<const char*> kOpenable = {".mod", ".dat"};
constexpr std::initializer_list<const char*> kSavable = {".mod", ".dat", ".py"};

// The match is exact and case-sensitive: "a.mod" passes, "a.MOD" does not, and neither does a file
// named just ".mod", whose extension is empty.
bool has_extension(const fs::path& p, std::initializer_list<const char*> exts) {
  const std::string ext = p.extension().string();
  return std::any_of(exts.begin(), exts.end(), [&](const char* e) { return ext == e; });
}

std::string quoted(const std::string& rel) { return "'" + rel + "'"; }

// Reads errno, so call it straight after the failing system call, before another call can change
// it.
std::string os_error(const std::string& what, const std::string& rel) {
  return what + " " + quoted(rel) + ": " + std::strerror(errno);
}

// The folder the IDE serves, held open; WorkspaceError when it is no directory.
RootFolder open_root(const fs::path& root) {
  std::error_code ec;
  if (!fs::is_directory(root, ec))
    throw WorkspaceError(500, "The IDE's folder is not a directory: " + root.string());
  try {
    return RootFolder(root.string());
  } catch (const OSError&) {
    throw WorkspaceError(500, "The IDE's folder is not a directory: " + root.string());
  }
}

}  // namespace

// root_ is declared before folder_ and so initialised first; it can take its path only in the
// body, once folder_ is open.
Workspace::Workspace(const fs::path& root) : folder_(open_root(root)) { root_ = folder_.path(); }

// Compares whole path components, not characters: with root /a/work, /a/work/x.mod is inside and
// /a/workshop/x.mod is not, as "workshop" differs from "work".
bool Workspace::contains(const fs::path& p) const {
  auto [r, q] = std::mismatch(root_.begin(), root_.end(), p.begin(), p.end());
  return r == root_.end();
}

fs::path Workspace::checked_relative(const std::string& rel) const {
  if (rel.empty()) throw WorkspaceError(400, "No file name given.");
  // System calls end a path at a NUL: "x.txt\0.mod" would pass the extension check yet name x.txt.
  if (rel.find('\0') != std::string::npos) throw WorkspaceError(400, "Invalid file name.");
  const std::string outside = quoted(rel) + " is outside the IDE's folder " + root_.string() + ".";
  fs::path p(rel);
  if (p.is_absolute() || p.has_root_path()) throw WorkspaceError(403, outside);
  // Tested before normalising, which would fold "a/../b.mod" to "b.mod" and hide the ".." part.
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
    // Folders, hidden entries and other file types count too, so the 20001st entry ends the walk
    // and the files found so far are returned; an iteration error ends it likewise.
    if (++seen > kListMaxEntries) break;
    const fs::directory_entry& entry = *it;
    std::error_code sec;
    const bool is_dir = entry.is_directory(sec);
    if (entry.path().filename().string().front() == '.') {
      // A bare continue would still descend into the hidden folder on the next increment.
      if (is_dir) it.disable_recursion_pending();
      continue;
    }
    if (is_dir) {
      // Entries directly under the root have depth 0, so a folder at depth 7 is not entered (7 + 1
      // >= 8); a listed file lies at most seven folders down.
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
  OpenedBeneath opened;
  try {
    opened = open_beneath(folder_, p.string(), rel);
  } catch (const EscapesRoot&) {
    throw WorkspaceError(403, quoted(rel) + " is outside the IDE's folder " + root_.string() + ".");
  } catch (const FileNotFoundError&) {
    throw WorkspaceError(404, "No such file: " + quoted(rel) + ".");
  } catch (const OSError& e) {
    throw WorkspaceError(403, "Cannot open " + quoted(rel) + ": " + e.what());
  }
  // A followed link can end at a file with another name, so the extension is tested on the name
  // reached too.
  if (!has_extension(opened.name, kOpenable))
    throw WorkspaceError(400, "Only .mod and .dat files can be opened: " + quoted(rel) + ".");
  const int fd = opened.fd.get();
  struct stat st {};
  // Size and type come from the open descriptor, so they describe the file being read even if its
  // name is now given to another.
  if (::fstat(fd, &st) != 0) throw WorkspaceError(500, os_error("Cannot read", rel));
  if (!S_ISREG(st.st_mode)) throw WorkspaceError(400, quoted(rel) + " is not a regular file.");
  if (static_cast<std::size_t>(st.st_size) > MAX_FILE_BYTES)
    throw WorkspaceError(413, quoted(rel) + " is larger than 64 MiB.");
  std::string text;
  text.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  // A read may return fewer bytes than asked or be interrupted, hence the loop. Zero means the
  // file shrank since fstat, and the text is cut to what was got; bytes added since are not read.
  while (got < text.size()) {
    ssize_t r = ::read(fd, text.data() + got, text.size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw WorkspaceError(500, os_error("Cannot read", rel));
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  text.resize(got);
  if (!utf8_valid(text)) {
    // Shown as the compiler shows a fault of the file: where its first such byte stands.
    try {
      // Line ends are normalised only for the position in the message; the text returned keeps its
      // own.
      check_source_utf8(universal_newlines(text),
                        has_extension(opened.name, {".dat"}) ? "Data error" : "Model error", rel);
    } catch (const SemanticError& e) {
      throw WorkspaceError(415, e.what());
    }
    throw WorkspaceError(415, quoted(rel) + " is not UTF-8 text.");
  }
  return text;
}

void Workspace::write_text(const std::string& rel, const std::string& text) const {
  const fs::path p = checked_relative(rel);
  const std::string outside = quoted(rel) + " is outside the IDE's folder " + root_.string() + ".";
  const std::string only_savable =
      "Only .mod, .dat and .py files can be saved: " + quoted(rel) + ".";
  if (!has_extension(p, kSavable)) throw WorkspaceError(400, only_savable);
  if (text.size() > MAX_FILE_BYTES)
    throw WorkspaceError(413, "The text for " + quoted(rel) + " is larger than 64 MiB.");
  if (!utf8_valid(text))
    throw WorkspaceError(400, "The text for " + quoted(rel) + " is not UTF-8.");

  PlaceBeneath place;
  try {
    place = locate_beneath(folder_, p.string(), rel);
  } catch (const EscapesRoot&) {
    throw WorkspaceError(403, outside);
  } catch (const FileNotFoundError&) {
    throw WorkspaceError(404, "No such folder for " + quoted(rel) + ".");
  } catch (const OSError& e) {
    throw WorkspaceError(403, "Cannot save " + quoted(rel) + ": " + e.what());
  }
  // Saving through a link writes the file it names, which must be a savable file inside too; a
  // link to nothing could be meant to name any place, so it is refused.
  if (!has_extension(place.name, kSavable)) throw WorkspaceError(400, only_savable);
  // Stays empty for a new file. For an existing one the mask drops the file type and keeps the
  // permission bits: 0100644 becomes 0644.
  std::optional<mode_t> mode;
  if (place.status) {
    if (!S_ISREG(place.status->st_mode))
      throw WorkspaceError(400, quoted(rel) + " is not a regular file.");
    mode = place.status->st_mode & 07777;
  } else if (place.through_link) {
    throw WorkspaceError(403, outside);
  }
  try {
    replace_in_folder(place.folder.get(), place.name, text, mode, rel);
  } catch (const OSError& e) {
    throw WorkspaceError(500, "Cannot save " + quoted(rel) + ": " + e.what());
  }
}

}  // namespace zelmar::platform::ide
