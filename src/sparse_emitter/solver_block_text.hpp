// The script's solver and result block (python/solver_block.py and the solve it includes): the
// blank line after the column lines, the linprog call and the filling of the result mapping, up to
// the last line of the script. The generator writes it into the script and hands the same lines,
// with the program, to a runner that solves the program without reading the script.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "sparse_emitter/script_python.hpp"

namespace zelmar::sparse_emitter {

struct SolverBlock {
  std::vector<SolverBlockLine> lines;
  // The first of the lines of the loop that fills `solution` from `res.x`
  // (python/solution_loop.py).
  std::size_t solution_loop = 0;
};

// The block for result variable `R`; `any_integral` selects the mixed-integer form of the solve.
SolverBlock solver_block(const std::string& R, bool any_integral);

}  // namespace zelmar::sparse_emitter
