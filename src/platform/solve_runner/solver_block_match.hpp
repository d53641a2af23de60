// Recognising the end of a generated SciPy script: the solver block and the lines that define the
// program it solves.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/solve_runner/literal_fast_path.hpp"

namespace zelmar::platform::detail {

struct SolverBlockMatch {
  // Offset of the block's first (blank) line, and the number of lines from it to the solution
  // loop.
  std::size_t begin = 0;
  std::size_t loop_line = 0;
  // The block has the mixed-integer form of the call.
  bool mixed_integer = false;
};

// The block, when `script` ends in exactly the text the generator writes.
std::optional<SolverBlockMatch> match_solver_block(std::string_view script);

// Whether the segments planned for the text before the block end as a generated script's do: the
// objective vector `c`, the objective offset and the constraint header, the eight triplet and
// right-hand-side lists, the two matrix lines, `var_names`, `bounds` and (required by the mixed-
// integer form) `integrality`. When they do, marks the program's lists and returns true; nothing
// in between can then rebind or change them before the block reads them.
bool mark_program_lists(std::string_view script, std::vector<LiteralPlan::Segment>& segments,
                        bool mixed_integer);

}  // namespace zelmar::platform::detail
