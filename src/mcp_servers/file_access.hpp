// What the file tools of the MCP servers may read: regular files only (a folder, a device, a FIFO
// or a socket is refused, and nothing blocks on opening one), and, when the server is given a root
// folder, only files inside it. A file is opened once and its text read from that descriptor, so
// a name swapped for another file, a link or a FIFO after the checks cannot change what is read.
#pragma once

#include <optional>
#include <string>

#include "platform/files/beneath_root.hpp"

namespace zelmar::mcp_servers {

// The environment variable that names the root folder when no --root option is given.
inline constexpr const char* ROOT_ENVIRONMENT_VARIABLE = "ZELMAR_MCP_ROOT";

// Python's text of a PurePosixPath: empty and "." components and a trailing separator dropped,
// ".." kept, exactly two leading separators kept (three or more become one), "" becomes ".".
std::string path_text(const std::string& path);

// The real path of an existing entry (links and "." / ".." resolved), or none.
std::optional<std::string> real_path(const std::string& path);

// Whether the real path `real` is the real path `root` or lies below it.
bool lies_inside(const std::string& real, const std::string& root);

// The running program's own path (for the example configurations of the servers' help), or
// `argv0` when the system does not say.
std::string program_path(const char* argv0);

class FileAccess {
 public:
  // No root: any readable regular file. With a root: it must be an existing folder (OSError
  // otherwise, an empty name included); files are accepted only when they lie inside it, reached
  // from the folder without leaving it (links are followed while they stay inside).
  explicit FileAccess(std::optional<std::string> root = std::nullopt);

  // The root's real path, if there is one.
  const std::optional<std::string>& root() const { return root_; }

  // The text of the model or data file `path` names (CR LF and lone CR read as LF), read from the
  // one descriptor that the checks looked at; its bytes are not decoded: the compiler refuses
  // what is not UTF-8 at its place (check_source_utf8). Raises FileNotFoundError or OSError in
  // Python's words ("[Errno 21] Is a directory: 'models'"), OSError "Not a regular file: 'p' is a
  // FIFO", OSError "Access denied: 'p' lies outside the root folder '/srv/models'", ValueError
  // "embedded null byte".
  std::string read_text(const std::string& path) const;

 private:
  // `path` opened for reading from the root folder, never leaving it.
  platform::FdGuard open_inside_root(const std::string& path) const;

  std::optional<std::string> root_;
  std::optional<platform::RootFolder> folder_;
};

}  // namespace zelmar::mcp_servers
