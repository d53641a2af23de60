// The directory the IDE was started in: the only place whose files the page may read and write.
//
// Paths come from the page as text relative to that directory. Absolute paths and ".." parts are
// refused outright; what remains is resolved from a descriptor of the directory, one checked step
// at a time, and links are followed only while they stay inside. Reads and writes go through the
// descriptors so checked: a folder swapped for a link to elsewhere between two requests, or in the
// middle of one, cannot lead a read or a write out.
#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files/beneath_root.hpp"

namespace zelmar::platform::ide {

// Largest file the page may open or save (a big data file fits; a stray disk image does not).
inline constexpr std::size_t MAX_FILE_BYTES = 64u << 20;

// A refused or failed file request; `status` is the HTTP status the server answers with.
class WorkspaceError : public std::runtime_error {
 public:
  WorkspaceError(int status, const std::string& message)
      : std::runtime_error(message), status_(status) {}
  int status() const noexcept { return status_; }

 private:
  int status_;
};

class Workspace {
 public:
  // `root` must be an existing directory; it is kept in canonical form.
  explicit Workspace(const std::filesystem::path& root);

  const std::filesystem::path& root() const { return root_; }

  // The model and data files (".mod", ".dat") under the directory, as relative paths with "/",
  // sorted; hidden entries are skipped and the walk is bounded in depth and size.
  std::vector<std::string> list_files() const;

  // The text of the file `rel` (".mod" or ".dat"); it must be UTF-8 (a byte that is not is
  // refused at its line and column, as the compiler refuses it).
  std::string read_text(const std::string& rel) const;

  // Writes `text` to `rel` (".mod", ".dat" or an exported ".py"), replacing the file at once so
  // that a failed save never leaves half a file nor a temporary; an existing file keeps its
  // permissions. The folder must exist.
  void write_text(const std::string& rel, const std::string& text) const;

  // Whether `p` (canonical) is the directory itself or lies below it.
  bool contains(const std::filesystem::path& p) const;

 private:
  std::filesystem::path checked_relative(const std::string& rel) const;
  std::filesystem::path root_;
  RootFolder folder_;
};

}  // namespace zelmar::platform::ide
