// Which checks after the solve a script carries: the check at whole values only where some row
// can break there (rows_exact_at_whole_values), and of the helpers only those its lines call.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "harness.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {
namespace {

using test_support::compile_script;

// One row a.x <= side (or == side) over the columns 0, 1, 2; `integrality` covers the first
// columns, those past it are 0/1 columns the build added.
struct Row {
  const char* what;
  std::vector<double> a;
  double side;
  std::vector<int> integrality;
  bool exact;
};

// At HiGHS's point every integer column is within 1e-6 of a whole value and the row holds within
// HiGHS's tolerance; over integer columns with whole coefficients the row at the rounded point is
// a whole number, within sum |a| * 1e-6 of the row at HiGHS's point. Where that sum is at most a
// quarter (sum |a| <= 250000) and the side is whole, the rounded row is within less than 1 of a
// value that holds the row: it holds itself, and no check can find it broken.
TEST(ChecksAfterSolve, ARowIsExactAtWholeValuesOverWholeCoefficientsOfSmallSum) {
  const Row rows[] = {
      {"whole coefficients and side", {1, -2, 3}, 7, {1, 1, 1}, true},
      {"a column the build added (past the table) is 0/1", {1, 2, 5}, 0, {1, 1}, true},
      {"a sum of 250000 is a quarter step", {200000, 50000, 0}, 3, {1, 1, 1}, true},
      {"a sum of 250001 is past it", {200000, 50001, 0}, 3, {1, 1, 1}, false},
      {"a fractional coefficient", {0.5, 1, 0}, 3, {1, 1, 1}, false},
      {"a fractional side", {1, 1, 0}, 2.5, {1, 1, 1}, false},
      {"a continuous column", {1, 1, 0}, 2, {1, 0, 1}, false},
  };
  for (const Row& row : rows) {
    std::vector<std::int64_t> at, col;
    std::vector<double> data;
    for (std::size_t j = 0; j < row.a.size(); ++j) {
      if (row.a[j] == 0) continue;
      at.push_back(0);
      col.push_back(static_cast<std::int64_t>(j));
      data.push_back(row.a[j]);
    }
    EXPECT_EQ(rows_exact_at_whole_values(at, col, data, {row.side}, row.integrality), row.exact)
        << row.what;
  }
  // No rows at all: nothing to break.
  EXPECT_TRUE(rows_exact_at_whole_values({}, {}, {}, {}, {1}));
}

TEST(ChecksAfterSolve, AScriptCarriesTheCheckAtWholeValuesOnlyWhereARowCanBreakThere) {
  // A logic model over small integer columns: its rows (the implication's big-M of 10 included)
  // are exact at whole values, and its script ends with the solver block.
  const std::string logic = compile_script(
      "dvar int x in 0..10;\ndvar int y in 0..10;\nmaximize x + 2 * y;\n"
      "subject to {\n  x + y <= 7;\n  (x >= 3) => (y <= 2);\n}\n");
  EXPECT_EQ(logic.find("check_at_whole_values"), std::string::npos);
  EXPECT_TRUE(logic.ends_with("results_container['scipy_output'] = results")) << logic;
  // A big-M of 2e6 beside a 0/1 column: checked, and the script carries the check's helpers
  // but not those of the other searches.
  const std::string big = compile_script(
      "dvar int b in 0..1;\ndvar float y in 0..10;\nmaximize y - 3 * b;\n"
      "subject to {\n  y <= 2000000 * b;\n}\n");
  EXPECT_NE(big.find("\ncheck_at_whole_values(results, res, Program(c, A_ub, b_ub, A_eq, b_eq, "
                     "bounds, integrality, highs_options, var_names, sense, objective_offset))"),
            std::string::npos);
  EXPECT_NE(big.find("\ndef slipped("), std::string::npos);
  EXPECT_EQ(big.find("def cut_nothing("), std::string::npos);
  EXPECT_EQ(big.find("def margin_check("), std::string::npos);
  EXPECT_EQ(big.find("class TieRows"), std::string::npos);
  // Each definition once.
  EXPECT_EQ(big.find("\ndef slipped("), big.rfind("\ndef slipped("));
}

}  // namespace
}  // namespace zelmar::sparse_emitter
