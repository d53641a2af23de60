// The script's frame as the generator writes it: the solver block's solution loop where the block
// says it is, for the runner that fills the solution in one pass in its place.
#include "sparse_emitter/solver_block_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace zelmar::sparse_emitter {
namespace {

TEST(SolverBlockText, TheSolutionLoopIsWhereTheBlockSaysItIs) {
  for (bool integral : {false, true}) {
    const SolverBlock block = solver_block("res_map", integral);
    ASSERT_GT(block.lines.size(), block.solution_loop + kSolutionLoopLines);
    EXPECT_EQ(block.lines[block.solution_loop - 1].text, "solution = {}");
    // The loop and the print after it, which the runner's one call stands for.
    const std::vector<std::pair<int, std::string>> loop = {
        {2, "for i, name in enumerate(var_names):"},
        {3, "solution[name] = res.x[i]"},
        {2, "print_point(var_names, res.x)"}};
    ASSERT_EQ(loop.size(), kSolutionLoopLines);
    for (std::size_t k = 0; k < loop.size(); ++k) {
      EXPECT_EQ(block.lines[block.solution_loop + k].level, loop[k].first);
      EXPECT_EQ(block.lines[block.solution_loop + k].text, loop[k].second);
    }
    EXPECT_EQ(block.lines[block.solution_loop + kSolutionLoopLines].text,
              "# Patch: Fix objective sign for maximization");
    // The point printed through the definition the block asks to stand before it, as every
    // print of a point is.
    EXPECT_NE(std::find(block.calls.begin(), block.calls.end(), "print_point"), block.calls.end());
    EXPECT_EQ(block.lines[1].text, "res_map = {}");
    EXPECT_EQ(block.lines.back().text, "results_container['scipy_output'] = res_map");
  }
}

}  // namespace
}  // namespace zelmar::sparse_emitter
