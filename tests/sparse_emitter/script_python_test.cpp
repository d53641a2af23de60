// The glue that writes the script's own Python from the embedded files: includes, fillings, and
// the solver block's solution loop found where its file was included.
#include "sparse_emitter/script_python.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "sparse_emitter/solver_block_text.hpp"

namespace zelmar::sparse_emitter {
namespace {

std::vector<std::string> texts(const std::vector<SolverBlockLine>& lines) {
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (const SolverBlockLine& line : lines)
    out.push_back(std::string(4 * static_cast<std::size_t>(line.level), ' ') + line.text);
  return out;
}

TEST(ScriptPython, IncludesAreIndentedAsTheirLineAndPlaced) {
  const std::string outer =
      "def f():\n    x = 1\n    y = None  # zelmar-include: inner\n\n    return y\n";
  const std::string inner = "if x:\n    y = 2\n\nz = 3\n";
  std::vector<PlacedPiece> placed;
  const auto lines = python_lines(outer, {{"inner", inner}}, {}, &placed);
  EXPECT_EQ(texts(lines),
            (std::vector<std::string>{"def f():", "    x = 1", "    if x:", "        y = 2", "",
                                      "    z = 3", "", "    return y"}));
  ASSERT_EQ(placed.size(), 1U);
  EXPECT_EQ(placed[0].name, "inner");
  EXPECT_EQ(placed[0].line, 2U);
}

TEST(ScriptPython, FillingsReplaceWholeIdentifiersOutsideStringsAndComments) {
  struct Case {
    std::string line;
    std::string filled;
  };
  const std::vector<Case> cases = {
      {"results['status'] = 'results'", "res_map['status'] = 'results'"},
      {"results_container['x'] = results", "results_container['x'] = res_map"},
      {"print(\"results\", results)  # results", "print(\"results\", res_map)  # results"},
      {"m = 'it\\'s results' + results", "m = 'it\\'s results' + res_map"},
      {"myresults = results2 + results", "myresults = results2 + res_map"},
      {"f(rows, where)", "f([(1, 2, 0)], ['c'])"},
  };
  for (const Case& c : cases) {
    const auto lines = python_lines(
        c.line + "\n", {}, {{"results", "res_map"}, {"rows", "[(1, 2, 0)]"}, {"where", "['c']"}});
    ASSERT_EQ(lines.size(), 1U) << c.line;
    EXPECT_EQ(lines[0].text, c.filled) << c.line;
  }
}

TEST(ScriptPython, AnUnreadableTextIsAFaultOfTheProgram) {
  EXPECT_THROW(python_lines("x = 1  # zelmar-include: missing\n", {}, {}), std::logic_error);
  EXPECT_THROW(python_lines("if x:\n  y = 1\n", {}, {}), std::logic_error);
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
