// The script's frame as the generator writes it: the solver block's solution loop where the block
// says it is, for the runner that fills the solution in one pass in its place.
#include "sparse_emitter/solver_block_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zelmar::sparse_emitter {
namespace {

TEST(SolverBlockText, TheSolutionLoopIsWhereTheBlockSaysItIs) {
  for (bool integral : {false, true}) {
    const SolverBlock block = solver_block("res_map", integral);
    ASSERT_GT(block.lines.size(), block.solution_loop + 3);
    EXPECT_EQ(block.lines[block.solution_loop].level, 2);
    EXPECT_EQ(block.lines[block.solution_loop].text, "for i, name in enumerate(var_names):");
    EXPECT_EQ(block.lines[block.solution_loop - 1].text, "solution = {}");
    // Each name printed through the definition the block asks to stand before it.
    EXPECT_EQ(block.lines[block.solution_loop + 3].text,
              "print(f'{_zm_printable(name)}: {res.x[i]}')");
    EXPECT_NE(std::find(block.calls.begin(), block.calls.end(), "_zm_printable"),
              block.calls.end());
    EXPECT_EQ(block.lines[1].text, "res_map = {}");
    EXPECT_EQ(block.lines.back().text, "results_container['scipy_output'] = res_map");
  }
}

}  // namespace
}  // namespace zelmar::sparse_emitter
