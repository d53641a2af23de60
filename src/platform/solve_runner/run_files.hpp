// The files of a run folder that the host reads back once the interpreter has written them (the
// outcome, the solution's names and values beside it, the mark of a started run, the names in
// program.bin). Another process of the same user can swap any of them while the run goes on, so
// each is reached from a descriptor of the folder held since the folder was made, by its name
// there and never through a link; it is opened without blocking, refused unless it is a regular
// file, and read only up to the size the host knows beforehand (or a bound), in pieces between
// which a stop is looked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/files/beneath_root.hpp"
#include "platform/files/text_file.hpp"

namespace zelmar::platform::detail {

// The names the harness writes (python/harness.py).
inline constexpr const char* kOutcomeFile = "outcome.json";
inline constexpr const char* kValuesFile = "outcome.json.values";
inline constexpr const char* kNamesFile = "outcome.json.names";
inline constexpr const char* kStartedFile = "outcome.json.started";

// The most bytes the outcome may hold: the result mapping as JSON, its solution included where it
// did not travel apart (tens of millions of entries).
inline constexpr std::uint64_t kMaxOutcomeBytes = std::uint64_t{1} << 30;
// The most bytes a file of the solution (its names, its values) may hold: half a billion values,
// more than any model this machine can build has columns.
inline constexpr std::uint64_t kMaxSolutionFileBytes = std::uint64_t{4} << 30;

// The RuntimeError of a result that cannot be read back: "the solver script's result could not
// be read back (`detail`)".
RuntimeError unreadable_result(const std::string& detail);

// A regular file of the run folder, open, with its size when it was opened.
struct RunFile {
  FdGuard fd;
  std::string name;
  std::uint64_t size = 0;
};

class RunFiles {
 public:
  // `folder`: the run folder. `check_stop`, when set, is called between the pieces of a read and
  // throws to end it.
  explicit RunFiles(RootFolder folder, std::function<void()> check_stop = {});

  // The same folder, read without looking for a stop (for a thread of its own).
  RunFiles without_stop() const { return RunFiles(folder_); }

  // Whether the folder holds `name` (whatever it is: nothing is followed or opened).
  bool has(const std::string& name) const;
  // Removes `name` if it is there.
  void remove(const std::string& name) const;

  // The regular file `name`. unreadable_result naming it when it is missing, a link, a FIFO, a
  // folder, a device or a socket.
  RunFile open(const std::string& name) const;
  // `count` bytes of `file` from `offset` into `out`; unreadable_result when the file ends
  // before them.
  void read(const RunFile& file, std::uint64_t offset, std::size_t count, std::string& out) const;
  // The whole regular file `name`, which must hold exactly `size` bytes; `wrong_size` says what
  // it should hold, for the error ("not the 16 of its 2 values").
  std::string read_exactly(const std::string& name, std::uint64_t size,
                           const std::string& wrong_size) const;

 private:
  RootFolder folder_;
  std::function<void()> check_stop_;
};

}  // namespace zelmar::platform::detail
