// The bounds big-M values and margins are sized from: what the declarations and the rows of a
// model imply for each column, worked out by hand for each case.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "constraint_test_support.hpp"
#include "sparse_emitter/constraints/constraint_support.hpp"

namespace zelmar::sparse_emitter::ctest {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct Expected {
  std::string column;
  double lower, upper;
};

struct ImpliedCase {
  const char* what;
  std::string model;
  std::vector<Expected> bounds;
};

TEST(ImpliedBounds, RowsOverSeveralColumnsNarrowTheRanges) {
  const std::vector<ImpliedCase> cases = {
      {"a point pinned by two equalities inside a wide box",
       "dvar float z in 0..200000; dvar float x in 0..10; minimize 0;"
       "subject to { z == x + 1; x == 2; x >= 1 => z <= 5; }",
       {{"z", 3, 3}, {"x", 2, 2}}},
      {"a pinned point reached through a scaled single-column equality",
       "dvar float z in 0..500000; dvar float u in 0..500000; minimize 0;"
       "subject to { z - u == 0.5; 2 * u == 4; z >= 3 || u <= 1; }",
       {{"z", 2.5, 2.5}, {"u", 2, 2}}},
      {"a shared capacity bounds each integer column, rounded down",
       "dvar int+ n; dvar int+ m; minimize 0; subject to { 2 * n + 3 * m <= 7; n >= 1 => m <= 1; }",
       {{"n", 0, 3}, {"m", 0, 2}}},
      {"bounds passed on through forall instances",
       "range I = 1..3; dvar float+ x[I]; dvar float y; minimize 0;"
       "subject to { forall(i in I) x[i] <= y; y <= 4; x[1] >= 1 => x[2] <= 2; }",
       {{"x_1", 0, 4}, {"x_2", 0, 4}, {"x_3", 0, 4}, {"y", 0, 4}}},
      {"two free columns bounding each other only jointly stay open",
       "dvar int w; dvar int u; dvar int v in 0..10; minimize 0;"
       "subject to { w - u <= 1500000; 2 * u - w <= 0; w <= 20 || v >= 6; }",
       {{"w", -kInf, kInf}, {"u", -kInf, kInf}}},
  };
  for (const ImpliedCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto gen = generator_for(c.model);
    record_bounds_before_lowering(*gen, gen->ast.at("constraints"));
    for (const Expected& e : c.bounds) {
      SCOPED_TRACE(e.column);
      auto [lo, hi] = column_range(*gen, e.column);
      if (std::isinf(e.lower))
        EXPECT_EQ(lo, e.lower);
      else
        EXPECT_NEAR(lo, e.lower, 1e-6 * std::max(1.0, std::fabs(e.lower)));
      if (std::isinf(e.upper))
        EXPECT_EQ(hi, e.upper);
      else
        EXPECT_NEAR(hi, e.upper, 1e-6 * std::max(1.0, std::fabs(e.upper)));
      // Never narrower than the values the model allows.
      EXPECT_LE(lo, e.lower);
      EXPECT_GE(hi, e.upper);
    }
  }
}

}  // namespace
}  // namespace zelmar::sparse_emitter::ctest
