// The script's frame around the model, as the generator writes it: the prologue (the imports and
// the guard of `results_container`) and the solver and result block after the column lines (the
// linprog call and the filling of the result mapping, up to the last line of the script). The
// generator writes the block into the script and hands the same lines, with the program, to a
// runner that solves the program without reading the script.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zelmar::sparse_emitter {

// One line of the script's own text: its indentation level (four spaces each) and its text,
// which keeps any spaces beyond whole levels.
struct SolverBlockLine {
  int level;
  std::string text;
};

struct SolverBlock {
  std::vector<SolverBlockLine> lines;
  // The first of the kSolutionLoopLines lines that fill `solution` from `res.x` and print the
  // columns away from 0.
  std::size_t solution_loop = 0;
  // The helpers of python/ that the lines call, whose definitions stand before them.
  std::vector<std::string_view> calls;
};

// The lines of the solver block's loop that fills `solution` and of its print of the point.
inline constexpr std::size_t kSolutionLoopLines = 3;

// The prologue's lines.
std::vector<SolverBlockLine> prologue_lines();

// The block for result variable `R`; `any_integral` selects the mixed-integer form of the solve.
SolverBlock solver_block(const std::string& R, bool any_integral);

// The imports the script's own lines make before its helpers run (the prologue's, and the
// solver block's own import of SciPy), as a helper module writes them.
extern const std::vector<std::string> kScriptImports;

}  // namespace zelmar::sparse_emitter
