#include "sparse_emitter/solver_block_text.hpp"

#include <stdexcept>

#include "sparse_emitter_frame.hpp"

namespace zelmar::sparse_emitter {

SolverBlock solver_block(const std::string& R, bool any_integral) {
  const std::vector<PythonPiece> pieces = {
      {"solve", any_integral ? frame::py_solve_mip : frame::py_solve_lp},
      {"solution_loop", frame::py_solution_loop},
  };
  std::vector<PlacedPiece> placed;
  SolverBlock block;
  block.lines = python_lines(frame::py_solver_block, pieces, {{kResultsIdentifier, R}}, &placed);
  bool found = false;
  for (const PlacedPiece& piece : placed)
    if (piece.name == "solution_loop") {
      block.solution_loop = piece.line;
      found = true;
    }
  if (!found) throw std::logic_error("the solver block has no solution loop");
  return block;
}

}  // namespace zelmar::sparse_emitter
