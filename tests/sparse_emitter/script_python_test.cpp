// The default back end's side of the glue that writes the script's own Python from the embedded
// files (tests/shared_types/embedded_text_test.cpp tests the mechanism): fillings of the
// generator's own text, and the solver block's solution loop found where its file was included.
#include "sparse_emitter/script_python.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sparse_emitter/solver_block_text.hpp"

namespace zelmar::sparse_emitter {
namespace {

TEST(ScriptPython, FillingsCarryTheGeneratorsOwnText) {
  std::string rows = "[(0, 3, 0)]";
  std::vector<PythonFilling> fillings = {{kResultsIdentifier, "res_map"}, {"rows", rows}};
  rows.clear();
  const auto lines = python_lines("if x:\n    results['n'] = len(rows)  # rows\n", {}, fillings);
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[1].level, 1);
  EXPECT_EQ(lines[1].text, "res_map['n'] = len([(0, 3, 0)])  # rows");
}

TEST(ScriptPython, TheSolutionLoopIsWhereItsFileWasIncluded) {
  for (bool integral : {false, true}) {
    const SolverBlock block = solver_block("res_map", integral);
    ASSERT_GT(block.lines.size(), block.solution_loop + 3);
    EXPECT_EQ(block.lines[block.solution_loop].level, 2);
    EXPECT_EQ(block.lines[block.solution_loop].text, "for i, name in enumerate(var_names):");
    EXPECT_EQ(block.lines[block.solution_loop - 1].text, "solution = {}");
    EXPECT_EQ(block.lines[block.solution_loop + 3].text, "print(f'{name}: {res.x[i]}')");
  }
}

}  // namespace
}  // namespace zelmar::sparse_emitter
