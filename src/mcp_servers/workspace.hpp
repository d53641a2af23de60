// The files that the generative tools may touch: model files (".mod") and data files (".dat")
// inside one workspace root folder. A client names them by paths relative to the root or by
// absolute paths inside it; ".." is refused outright, and links are followed only while they stay
// inside the root. A file is written only as a regular file of its own: never through a link (a
// symbolic link in its place, or a file with other hard links), never into a folder outside.
#pragma once

#include <string>

namespace zelmar::mcp_servers {

// The environment variable that names the workspace root when no --root option is given.
inline constexpr const char* WORKSPACE_ENVIRONMENT_VARIABLE = "ORVANE_MCP_ROOT";

class Workspace {
 public:
  // `root` must be an existing folder (OSError otherwise); it is held by its real path.
  explicit Workspace(const std::string& root);

  const std::string& root() const { return root_; }

  // The absolute path (below the root's real path) at which the file that the argument `name`
  // names by `path` may be created or replaced. Raises ValueError for a NUL byte or a name that
  // does not end with `extension`; OSError "Access denied: ..." for a ".." component, a folder
  // outside the root, a symbolic link or a file with other hard links in its place;
  // FileNotFoundError when its folder does not exist; OSError for a folder or a FIFO in its place.
  std::string writable_path(const char* name, const std::string& path, const char* extension) const;

  // The bytes of the existing regular file that the argument `name` names by `path`; the same
  // refusals as writable_path, except that a link is followed when it (and the file it leads to)
  // stays inside the root.
  std::string read_file(const char* name, const std::string& path, const char* extension) const;

  // Creates or replaces the file at `target` (a path from writable_path) with `content`. The
  // checks are made again on the opened folder and file, so a link put in place since then is
  // refused rather than followed.
  void write_file(const std::string& target, const std::string& content) const;

 private:
  // `path` checked and made absolute (not resolved).
  std::string absolute(const char* name, const std::string& path, const char* extension) const;
  [[noreturn]] void refuse_outside(const std::string& path) const;

  std::string root_;
};

}  // namespace zelmar::mcp_servers
