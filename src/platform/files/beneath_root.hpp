// Files below a root folder, reached so that no path ever leads outside it, even while someone
// swaps folders for links between our steps; and files replaced whole (a temporary written beside
// them, renamed over them when complete).
//
// Every path is taken from a descriptor of the root, never by its name again: the kernel resolves
// it beneath that descriptor refusing every link (openat2 with RESOLVE_BENEATH and
// RESOLVE_NO_SYMLINKS), and when it cannot (an older kernel, a link on the way), the path is
// walked one part at a time with openat(..., O_NOFOLLOW). A link met on the walk is read and
// followed by us, only while it stays below the root; whatever is read or written goes through the
// descriptors that were checked.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/files/text_file.hpp"
#include "shared_types/errors.hpp"

namespace zelmar::platform {

// A path that would lead out of the root: by "..", an absolute name or a link. `what()` is a
// plain description; callers say it in their own words.
class EscapesRoot : public OSError {
 public:
  explicit EscapesRoot(const std::string& message) : OSError(message) {}
};

// A folder held open for the life of the object (and its copies).
class RootFolder {
 public:
  // OSError (FileNotFoundError) when `path` is no folder that can be opened.
  explicit RootFolder(const std::string& path);

  // The folder's real path (links resolved), as it was when it was opened.
  const std::string& path() const { return path_; }
  int fd() const;

 private:
  std::shared_ptr<FdGuard> fd_;
  std::string path_;
};

// Where a path below the root leads: the open folder that holds its last part and that part's
// name there. The name is never a link: links on the way, the last part's included, have been
// followed. A name of "." stands for the folder itself.
struct PlaceBeneath {
  FdGuard folder;
  std::string name;
  // What is there now (not following a link), or none when nothing is.
  std::optional<struct stat> status;
  // Whether a link named the last part.
  bool through_link = false;
};

// A file opened below the root, with the name it has in its folder.
struct OpenedBeneath {
  FdGuard fd;
  std::string name;
};

// Resolves `rel` (relative to the root; an absolute path must name a place below the root's
// real path) without leaving the root. EscapesRoot when it would; OSError, FileNotFoundError as
// Python says them, naming `shown`, for a missing folder on the way, a loop of links and the like.
PlaceBeneath locate_beneath(const RootFolder& root, const std::string& rel,
                            const std::string& shown);

// Opens the file that `rel` names for reading, without blocking (O_NONBLOCK: a FIFO or a device
// opens at once and is for the caller to refuse after fstat) and without leaving the root. The
// same errors as locate_beneath, and those of open().
OpenedBeneath open_beneath(const RootFolder& root, const std::string& rel,
                           const std::string& shown);

// The walk that open_beneath takes where the kernel cannot resolve beneath a folder by itself.
OpenedBeneath open_beneath_by_walk(const RootFolder& root, const std::string& rel,
                                   const std::string& shown);

// Writes `text` to a new temporary beside `name` in `folder` and renames it over `name` once it is
// complete and on disk: a reader sees the old or the new text, never a part, and a full disk
// leaves the old file as it was. `mode`: the permissions to give the file (an existing file's
// own), else the usual 0666 less the umask. The temporary is removed on every failure; OSError
// naming `shown` says why.
void replace_in_folder(int folder, const std::string& name, const std::string& text,
                       std::optional<mode_t> mode, const std::string& shown);

// Who is told the absolute path of each temporary of replace_in_folder before it is created
// (watch) and once it is renamed or removed (forget): a helper outside the process that removes
// what a kill left half written. Null (the default): nobody.
using TemporaryNotice = void (*)(const std::string& path);
void set_temporary_notices(TemporaryNotice watch, TemporaryNotice forget);

// Creates or replaces the file at `path` with exactly `text` in the way of replace_in_folder.
// A link is written through (the file it names is replaced); a path that is no regular file (a
// terminal, a pipe, /dev/stdout), or a writable file in a folder we may not write, is written in
// place, since nothing can be renamed over it there.
void replace_text_file(const std::string& path, const std::string& text);

}  // namespace zelmar::platform
