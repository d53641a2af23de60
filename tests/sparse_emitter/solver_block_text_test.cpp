// The script's frame as the generator writes it: the solver block's solution loop where the block
// says it is, for the runner that fills the solution in one pass in its place.
#include "sparse_emitter/solver_block_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelmar::sparse_emitter {
namespace {

TEST(SolverBlockText, TheSolutionLoopIsWhereTheBlockSaysItIs) {
  for (bool integral : {false, true}) {
    const std::vector<SolverBlockLine> printing = {
        {0, "# how names print"}, {0, "def _zm_printable(text):"}, {1, "return text"}};
    const SolverBlock block = solver_block("res_map", integral, printing);
    ASSERT_GT(block.lines.size(), block.solution_loop + 3);
    EXPECT_EQ(block.lines[block.solution_loop].level, 2);
    EXPECT_EQ(block.lines[block.solution_loop].text, "for i, name in enumerate(var_names):");
    EXPECT_EQ(block.lines[block.solution_loop - 1].text, "solution = {}");
    // Each name printed through the definition that stands first in the block.
    EXPECT_EQ(block.lines[block.solution_loop + 3].text,
              "print(f'{_zm_printable(name)}: {res.x[i]}')");
    EXPECT_EQ(block.lines[0].text, "");
    for (std::size_t k = 0; k < printing.size(); ++k) {
      EXPECT_EQ(block.lines[1 + k].level, printing[k].level);
      EXPECT_EQ(block.lines[1 + k].text, printing[k].text);
    }
    EXPECT_EQ(block.lines[1 + printing.size()].text, "res_map = {}");
    EXPECT_EQ(block.lines.back().text, "results_container['scipy_output'] = res_map");
  }
}

}  // namespace
}  // namespace zelmar::sparse_emitter
