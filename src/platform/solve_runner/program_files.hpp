// A lowered program as the harness reads it: its arrays in one binary file, a small JSON file
// that says where each array is and what else the run needs, and the solver block as the Python
// text the script has after its column lines.
#pragma once

#include <string>

#include "program/lowered_program.hpp"

namespace zelmar::platform::detail {

// Writes program.json, program.bin and block.py into `folder` (see the harness for how it reads
// them). OSError when a file cannot be written.
void write_program_files(const std::string& folder, const program::LoweredProgram& program);

}  // namespace zelmar::platform::detail
