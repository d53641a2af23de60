// A lowered program as the harness reads it: its arrays in one binary file, a small JSON file
// that says where each array is and what else the run needs, and the solver block as the Python
// text the script has after its column lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/solve_runner/run_files.hpp"
#include "program/lowered_program.hpp"

namespace zelmar::platform::detail {

// Where program.bin holds the column names, joined by line feeds: a solution the harness sends
// back as its values alone is paired with them (the host need not keep millions of names in
// memory while the solver runs).
struct ProgramNames {
  std::size_t offset = 0;
  std::size_t bytes = 0;
  std::size_t count = 0;
  // Whether the line feeds alone cut the names (no name holds one).
  bool split = false;
  // The size of the whole of program.bin.
  std::size_t file_bytes = 0;
};

// Writes program.json, program.bin and block.py into `folder` (see the harness for how it reads
// them). OSError when a file cannot be written.
ProgramNames write_program_files(const std::string& folder, const program::LoweredProgram& program);

// The names `place` says the run folder's program.bin holds, in order, read as RunFiles reads.
// unreadable_result when the file does not hold them (it is no regular file, not of the size
// written, or they do not split into `place.count` names).
std::vector<std::string_view> read_program_names(const RunFiles& files, const ProgramNames& place,
                                                 std::string& storage);

}  // namespace zelmar::platform::detail
