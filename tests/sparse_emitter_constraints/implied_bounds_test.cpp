// The bounds big-M values and margins are sized from: what the declarations and the rows of a
// model imply for each column, worked out by hand for each case.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "constraint_test_support.hpp"
#include "shared_types/logger.hpp"
#include "sparse_emitter/constraints/constraint_support.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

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
      // w[k] = 1 + (k - 1) / 2, found whatever the order: the rows that fix w[1] come last.
      {"a chain of equalities stated from its far end",
       "dvar float w[1..30] in -500000..500000; dvar boolean b; maximize b;"
       "subject to { forall(i in 2..30) w[32 - i] == w[31 - i] + 0.5; w[1] == 1;"
       " b == (w[30] >= 15.6); }",
       {{"w_1", 1, 1}, {"w_2", 1.5, 1.5}, {"w_16", 8.5, 8.5}, {"w_30", 15.5, 15.5}}},
      {"a chain of inequality pairs stated from its far end",
       "dvar float w[1..30] in -500000..500000; dvar boolean b; maximize b;"
       "subject to { forall(i in 1..29) w[31 - i] - w[30 - i] <= 0.5;"
       " forall(i in 1..29) w[31 - i] - w[30 - i] >= 0.5; w[1] >= 0.9; w[1] <= 1.1;"
       " b == (w[30] >= 15.6); }",
       {{"w_1", 0.9, 1.1}, {"w_30", 15.4, 15.6}}},
      // x = y / 2 and y = x / 2 meet only at 0: each visit halves the box.
      {"a cycle that closes in on its fixed point step by step",
       "dvar float x in -1000000..1000000; dvar float y in -1000000..1000000; dvar boolean b;"
       "maximize b; subject to { 2 * x == y; 2 * y == x; b == (x >= 1); }",
       {{"x", 0, 0}, {"y", 0, 0}}},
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

// The lattices equalities pin continuous columns to: z = o + g * k over whole k, worked out by
// hand from each row; a column pinned through a free continuous one has none.
TEST(ImpliedBounds, EqualitiesPinContinuousColumnsToTheirLattices) {
  struct Lattice {
    const char* column;
    double step, offset;  // step 0: no lattice
  };
  struct Case {
    const char* what;
    std::string rows;
    std::vector<Lattice> lattices;
  };
  const std::vector<Case> cases = {
      {"half steps from 3", "z == 0.5 * x + 3;", {{"z", 0.5, 0}}},
      {"quarter offset", "z == 0.5 * x + 0.25;", {{"z", 0.5, 0.25}}},
      {"thirds, then doubled and shifted",
       "u == x / 3; z == 2 * u + 0.5;",
       {{"u", 1.0 / 3, 0}, {"z", 2.0 / 3, 0.5}}},
      {"two integer columns: the common step", "z == 0.3 * x + 0.45 * y;", {{"z", 0.15, 0}}},
      {"a fixed value", "u == 1.5;", {{"u", 1, 0.5}}},
      {"through a free continuous column", "z == 0.5 * x + f;", {{"z", 0, 0}}},
      {"whole steps count as integer", "z == 2 * x + 3;", {{"z", 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto gen = generator_for(
        "dvar int x in 0..100; dvar int y in 0..100; dvar float u in 0..1000; dvar float z in "
        "0..1000; dvar float f in 0..1000; dvar boolean b; maximize b; subject to { " +
        c.rows + " b == (z >= 3); }");
    record_bounds_before_lowering(*gen, gen->ast.at("constraints"));
    for (const Lattice& l : c.lattices) {
      SCOPED_TRACE(l.column);
      const auto p = static_cast<std::size_t>(*gen->var_indices.find(l.column));
      const ImpliedLattice* got = implied_lattice_column(*gen, p);
      if (l.step == 0) {
        EXPECT_EQ(got, nullptr);
        continue;
      }
      ASSERT_NE(got, nullptr);
      EXPECT_NEAR(got->step, l.step, 1e-12);
      EXPECT_NEAR(got->offset, l.offset, 1e-12);
    }
  }
}

// The bounds found are those of the rows, not of the order the model states them in: every
// rotation of the constraint list gives the very same bounds, bit for bit.
TEST(ImpliedBounds, TheOrderOfTheConstraintsChangesNoBound) {
  const std::string head =
      "dvar float w[1..12] in -500000..500000; dvar int n in 0..1000; dvar float z in "
      "-100000..100000; dvar boolean b; maximize b; subject to { ";
  const std::vector<std::string> rows = {
      "forall(i in 2..6) w[i] == w[i - 1] + 0.5;",
      "forall(i in 7..12) w[i] - w[i - 1] <= 0.25;",
      "forall(i in 7..12) w[i] - w[i - 1] >= 0.2;",
      "w[1] >= 0.9;",
      "w[1] <= 1.1;",
      "z == 0.3 * n + w[12];",
      "b == (z >= 3.7);",
  };
  std::vector<std::pair<double, double>> first;
  for (std::size_t shift = 0; shift < rows.size(); ++shift) {
    SCOPED_TRACE(shift);
    std::string model = head;
    for (std::size_t k = 0; k < rows.size(); ++k) model += rows[(k + shift) % rows.size()] + " ";
    auto gen = generator_for(model + "}");
    record_bounds_before_lowering(*gen, gen->ast.at("constraints"));
    std::vector<std::pair<double, double>> found;
    for (const char* column : {"w_1", "w_6", "w_12", "n", "z"})
      found.push_back(column_range(*gen, column));
    if (shift == 0) {
      first = found;
      // w[6] = w[1] + 2.5, w[12] = w[6] + 1.2 .. 1.5, z = 0.3 n + w[12].
      EXPECT_NEAR(found[1].first, 3.4, 1e-6);
      EXPECT_NEAR(found[1].second, 3.6, 1e-6);
      EXPECT_NEAR(found[2].first, 4.6, 1e-6);
      EXPECT_NEAR(found[2].second, 5.1, 1e-6);
      EXPECT_NEAR(found[4].first, 4.6, 1e-6);
      EXPECT_NEAR(found[4].second, 305.1, 1e-6);
    } else {
      EXPECT_EQ(found, first);
    }
  }
}

// A cycle that proves the model infeasible a unit at a time would run for a million visits: the
// work bound ends it, and the warning names the columns whose bounds may be left wide.
TEST(ImpliedBounds, TheWorkBoundEndsAnEndlessPropagationWithAWarning) {
  auto gen = generator_for(
      "dvar float x in -1000000..1000000; dvar float y in -1000000..1000000; dvar boolean b;"
      "maximize b; subject to { x - y >= 1; y - x >= 1; b == (x >= 1); }");
  logging::Logger& log = module_logger();
  auto handler = std::make_shared<logging::MemoryHandler>();
  log.add_handler(handler);
  record_bounds_before_lowering(*gen, gen->ast.at("constraints"));
  log.remove_handler(handler);
  ASSERT_EQ(handler->lines.size(), 1u);
  EXPECT_NE(handler->lines[0].find("propagation stopped"), std::string::npos) << handler->lines[0];
  EXPECT_NE(handler->lines[0].find("'x', 'y'"), std::string::npos) << handler->lines[0];
  // What was found holds: each side moved inward, never past the values the box allows.
  auto [lo, hi] = column_range(*gen, "x");
  EXPECT_GE(lo, -1000000.0);
  EXPECT_LE(hi, 1000000.0);
}

}  // namespace
}  // namespace zelmar::sparse_emitter::ctest
