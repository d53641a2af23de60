// The margin rules, checked on the rows they build: at every point of a model's integer lattice
// (and of a grid over a continuous box) that satisfies the constraint, some 0/1 values of the
// auxiliary columns satisfy every row; at every point that breaks it, none do; and at every point
// that breaks it by more than the margin and by more than a 0/1 column off by the solver's
// integrality tolerance can move a big-M row (a slip the check after the solve rounds away), the
// rows stay broken by more than the solver's feasibility tolerance even with each 0/1 column (the
// model's own and the auxiliary ones) moved by that tolerance toward the other value. Each case's
// truth is worked out by hand in exact integer arithmetic (a decimal coefficient read as the
// integer it is times a power of ten).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "constraint_test_support.hpp"
#include "shared_types/logger.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter::ctest {
namespace {

using Point = std::vector<double>;

struct MarginCase {
  const char* what;
  std::string model;
  std::vector<Point> points;  // values of the model's columns, in declaration order
  // Which of those columns are 0/1 (moved by the integrality tolerance in the last check).
  std::vector<std::size_t> model_booleans;
  std::function<bool(const Point&)> holds;
  // Broken by more than the margin (the last check applies to these points).
  std::function<bool(const Point&)> far;
  // Points the rule leaves out of the first check: those strictly inside a continuous margin.
  std::function<bool(const Point&)> inside_margin = [](const Point&) { return false; };
};

std::vector<Point> grid(const std::vector<std::vector<double>>& axes) {
  std::vector<Point> out{{}};
  for (const auto& axis : axes) {
    std::vector<Point> next;
    for (const Point& p : out)
      for (double v : axis) {
        Point q = p;
        q.push_back(v);
        next.push_back(q);
      }
    out = next;
  }
  return out;
}

std::vector<double> run(double from, double to) {
  std::vector<double> out;
  for (double v = from; v <= to; ++v) out.push_back(v);
  return out;
}

std::vector<double> joined(std::vector<double> a, const std::vector<double>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

double worst_violation(const Rows& rows, const Point& point) {
  auto value = [&](const std::map<std::int64_t, double>& row) {
    double v = 0.0;
    for (const auto& [j, coef] : row) v += coef * point[static_cast<std::size_t>(j)];
    return v;
  };
  double worst = 0.0;
  for (std::size_t i = 0; i < rows.ub.size(); ++i)
    worst = std::max(worst, value(rows.ub[i]) - rows.b_ub[i]);
  for (std::size_t i = 0; i < rows.eq.size(); ++i)
    worst = std::max(worst, std::fabs(value(rows.eq[i]) - rows.b_eq[i]));
  return worst;
}

const std::vector<MarginCase>& cases() {
  static const std::vector<MarginCase> kCases = {
      {"one integer column with a six-place coefficient: 2e-06 n > 1e-05 is n >= 6",
       "dvar int n in 0..100000; minimize 0; subject to { 2e-06 * n > 1e-05 || n >= 99999; }",
       grid({joined(run(0, 12), run(99990, 100000))}),
       {},
       [](const Point& p) { return 2 * p[0] > 10 || p[0] >= 99999; },
       [](const Point& p) { return p[0] <= 4; }},
      {"one integer column against a threshold a few 1e-06 from a whole number of its steps",
       // 51817.999994 / 1.03636 = 49999.99999421 and 51818.000006 / 1.03636 = 50000.00000579:
       // read as the whole number 50000 either threshold loses x = 50000.
       "dvar int x in 0..50010; minimize 0;"
       "subject to { (-(1.03636 * x) < -51817.999994 && 1.03636 * x < 51818.000006) || x <= 3; }",
       grid({joined(run(0, 6), run(49990, 50010))}),
       {},
       [](const Point& p) {
         const double v = 1036360 * p[0];  // in steps of 1e-06, exact in a double
         return (v > 51817999994.0 && v < 51818000006.0) || p[0] <= 3;
       },
       [](const Point& p) { return (p[0] >= 4 && p[0] <= 49998) || p[0] >= 50002; }},
      {"several integer columns with five-place coefficients: 0.00007 n - 0.00002 m >= 0.00003",
       "dvar int n in 0..30; dvar int m in 0..30; dvar boolean y; minimize 0;"
       "subject to { (0.00007 * n - 0.00002 * m >= 0.00003) => y == 1; }",
       grid({run(0, 12), run(0, 30), {0, 1}}),
       {2},
       [](const Point& p) { return !(7 * p[0] - 2 * p[1] >= 3) || p[2] == 1; },
       [](const Point& p) { return 7 * p[0] - 2 * p[1] >= 3 && p[2] == 0; }},
      {"a strict consequent with five-place coefficients: 0.31623 n > 0.5 m",
       "dvar int n in 0..12; dvar int m in 0..12; dvar boolean y; minimize 0;"
       "subject to { y == 1 => 0.31623 * n > 0.5 * m; }",
       grid({run(0, 12), run(0, 12), {0, 1}}),
       {2},
       [](const Point& p) { return p[2] == 0 || 31623 * p[0] > 50000 * p[1]; },
       // In steps of 1e-05 the consequent is 31623 n - 50000 m >= 1: at 0 it is broken by one
       // step (the margin), from -1 down by more.
       [](const Point& p) { return p[2] == 1 && 50000 * p[1] - 31623 * p[0] >= 1; }},
      {"a count of six-place comparisons: 1.000001 x > 2.000003 holds from x = 3",
       "range I = 1..3; dvar int x[I] in 0..6; minimize 0;"
       "subject to { sum(i in I) (1.000001 * x[i] > 2.000003) >= 2; }",
       grid({run(0, 6), run(0, 6), run(0, 6)}),
       {},
       [](const Point& p) {
         int count = 0;
         for (double v : p) count += 1000001 * v > 2000003;
         return count >= 2;
       },
       // Broken even if every comparison were read one step lower (x >= 2).
       [](const Point& p) {
         int count = 0;
         for (double v : p) count += v >= 2 ? 1 : 0;
         return count <= 1;
       }},
      {"a 0/1 variable equal to a comparison with five-place coefficients",
       "dvar int n in 0..20; dvar int m in 0..20; dvar boolean b; minimize 0;"
       "subject to { b == (0.00001 * n + 0.00002 * m >= 0.00007); }",
       grid({run(0, 20), run(0, 12), {0, 1}}),
       {2},
       [](const Point& p) { return (p[2] == 1) == (p[0] + 2 * p[1] >= 7); },
       [](const Point& p) {
         const double s = p[0] + 2 * p[1];
         return (p[2] == 1 && s <= 5) || (p[2] == 0 && s >= 7);
       }},
      {"a continuous comparison over a wide box: z > 2 with the margin 1e-4 of its size at 2",
       "dvar float z in 0..200000; dvar boolean y; minimize 0;"
       "subject to { z > 2 => y == 1; }",
       grid({{0, 1, 1.5, 2, 2.00005, 2.0002, 2.1, 2.5, 4.5, 10, 1000, 199999, 200000}, {0, 1}}),
       {1},
       [](const Point& p) { return !(p[0] > 2) || p[1] == 1; },
       // The flag's big-M spans the box (about 2e5): within the integrality tolerance it lets z
       // up to about 2.2 pass for false, a slip the check after the solve rounds away.
       [](const Point& p) { return p[0] >= 2.5 && p[1] == 0; },
       // The rule: points strictly inside the margin above 2 fit neither side.
       [](const Point& p) { return p[0] > 2 && p[0] < 2.0001; }},
      {"a large continuous threshold: z >= 1000000 with the margin 1 of its size",
       "dvar float z in 0..2000000; dvar boolean y; minimize 0;"
       "subject to { z >= 1000000 => y == 1; }",
       grid({{0, 999998.5, 999999, 999999.5, 1000000, 1000000.5, 1000002, 2000000}, {0, 1}}),
       {1},
       [](const Point& p) { return !(p[0] >= 1000000) || p[1] == 1; },
       // A slip of the flag moves its false side by up to about 1 (a big-M near 10^6).
       [](const Point& p) { return p[0] >= 1000002 && p[1] == 0; },
       [](const Point& p) { return p[0] > 999999 && p[0] < 1000000; }},
      {"a pinned continuous point inside a wide box is read with the margin of its pinned range",
       "dvar float z in 0..200000; dvar float x in 0..10; dvar boolean y; minimize 0;"
       "subject to { z == x + 1; x == 2; z > 2 => y == 1; }",
       grid({{3}, {2}, {0, 1}}),
       {2},
       [](const Point& p) { return p[2] == 1; },
       [](const Point& p) { return p[2] == 0; }},
  };
  return kCases;
}

TEST(MarginRules, NoSatisfyingPointIsCutAndEveryFarPointIsCut) {
  constexpr double kIntegrality = 1e-6, kFeasibility = 1e-7;
  for (const MarginCase& c : cases()) {
    SCOPED_TRACE(c.what);
    auto gen = generator_for(c.model);
    ASSERT_EQ(error_of([&] { gen->_build_constraints(); }), "no error");
    const Rows rows = rows_of(*gen);
    const std::size_t n = gen->var_names.size(), first = c.points.front().size();
    ASSERT_LE(n - first, 12u);
    for (const Point& p : c.points) {
      std::string where = "at";
      for (double v : p) where += " " + py_float_repr(v);
      SCOPED_TRACE(where);
      Point point = p;
      point.resize(n);
      bool some_exact = false;
      double least_far = HUGE_VAL;
      for (std::size_t mask = 0; mask < (std::size_t{1} << (n - first)); ++mask) {
        for (std::size_t j = first; j < n; ++j) point[j] = (mask >> (j - first)) & 1 ? 1.0 : 0.0;
        for (std::size_t j = 0; j < first; ++j) point[j] = p[j];
        some_exact = some_exact || satisfies(rows, point);
        // Every 0/1 column one tolerance away from its value, toward the other.
        for (std::size_t j = first; j < n; ++j)
          point[j] = point[j] == 1.0 ? 1.0 - kIntegrality : kIntegrality;
        for (std::size_t j : c.model_booleans)
          point[j] = p[j] == 1.0 ? 1.0 - kIntegrality : kIntegrality;
        least_far = std::min(least_far, worst_violation(rows, point));
      }
      if (c.holds(p) && !c.inside_margin(p)) {
        EXPECT_TRUE(some_exact) << "a satisfying point is cut";
      }
      if (!c.holds(p)) {
        EXPECT_FALSE(some_exact) << "a breaking point is kept";
      }
      if (c.far(p)) {
        EXPECT_GT(least_far, kFeasibility) << "the tolerances keep a far point";
      }
    }
  }
}

// The margin of a continuous comparison is said in a warning only where it passes 1e-3, that is
// where its terms pass 1000 in size at the threshold: never for a small threshold however wide the
// box. x >= 2500000 (one term of size 2.5e6 there) has the margin 2.5; x - y >= 0 with y in
// 0..10^6 has terms of size up to 2e6 where x = y, so the margin 2.
TEST(MarginRules, OnlyALargeMarginIsSaidInAWarning) {
  const struct {
    const char* constraint;
    const char* margin;  // in the warning, or null for none
  } cases[] = {
      {"b == (x >= 2);", nullptr},
      {"b == (x > 100);", nullptr},
      {"b == (x >= 2500000);", "margin 2.5:"},
      {"b == (x - y >= 0);", "margin 2.0:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.constraint);
    auto gen = generator_for(
        std::string("dvar float x in 0..5000000; dvar float y in 0..1000000; dvar boolean b;") +
        "minimize 0; subject to { " + c.constraint + " }");
    logging::Logger& log = module_logger();
    auto handler = std::make_shared<logging::MemoryHandler>();
    log.add_handler(handler);
    const std::string error = error_of([&] { gen->_build_constraints(); });
    log.remove_handler(handler);
    ASSERT_EQ(error, "no error");
    if (!c.margin) {
      EXPECT_TRUE(handler->lines.empty()) << handler->lines.front();
      continue;
    }
    ASSERT_EQ(handler->lines.size(), 1u);
    EXPECT_NE(handler->lines[0].find("its terms are large where it meets its threshold"),
              std::string::npos)
        << handler->lines[0];
    EXPECT_NE(handler->lines[0].find(c.margin), std::string::npos) << handler->lines[0];
  }
}

// A comparison on a lattice of many steps says how it is stated and what the script does about
// the solver's tolerances (the constraint is the fifth node of the model): on its lattice where
// the scaled rows stay within 1e7 (0.31623 n - 0.5 m over 0..10, times 10^5, reaches 5e5, a big-M
// of 816231 steps), in the model's units where they would reach beyond it (the target of
// six-decimal pallets: 2.6e10; two columns near 10^6 whose threshold alone, times 10^5, is
// 1.8e10, over a range of 1.6e5 steps), and nothing where the lattice is small.
TEST(MarginRules, ALatticeOfManyStepsSaysHowItIsStatedAndWhatTheScriptDoes) {
  const std::string wide =
      "Margin of constraint 5: its big-M rows span so many steps of the expression that a 0/1 "
      "column within the solver's integrality tolerance (1e-06) can move them by half a step";
  const std::string beyond =
      "scaled to whole numbers its rows would reach beyond 10000000.0, where the solver's "
      "tolerances are coarser than a step; the comparison is stated in the model's units with "
      "margin one step (";
  const std::string checked =
      "), which the solver's tolerances may blur, and the script checks the solver's point with "
      "every integer variable rounded to a whole value, solving again where a row breaks there.";
  const struct {
    const char* declarations;
    const char* constraint;
    std::string warning;  // empty for none
  } cases[] = {
      {"dvar int n in 0..10; dvar int m in 0..10;", "b == (0.31623 * n - 0.5 * m > 0);",
       wide + "; the comparison is stated on its lattice, scaled to whole numbers with margin 1 "
              "(one step, 1e-05, in the model's units), and the script checks the solver's point "
              "with every integer variable rounded to a whole value, solving again where a row "
              "breaks there."},
      {"dvar int n in 0..50000; dvar int m in 0..50000;",
       "b == (0.895409 * n + 0.000003 * m >= 26209.580028);",
       wide + "; and " + beyond + "1e-06" + checked},
      {"dvar int n in 1000000..1000002; dvar int m in 1000000..1000002;",
       "b == (0.31623 * n - 0.5 * m > -183770);",
       "Margin of constraint 5: " + beyond + "1e-05" + checked},
      {"dvar int n in 0..10; dvar int m in 0..10;", "b == (0.5 * n + 0.25 * m >= 1);", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.constraint);
    auto gen = generator_for(std::string(c.declarations) + " dvar boolean b; minimize 0; " +
                             "subject to { " + c.constraint + " }");
    logging::Logger& log = module_logger();
    auto handler = std::make_shared<logging::MemoryHandler>();
    log.add_handler(handler);
    const std::string error = error_of([&] { gen->_build_constraints(); });
    log.remove_handler(handler);
    ASSERT_EQ(error, "no error");
    if (c.warning.empty()) {
      EXPECT_TRUE(handler->lines.empty()) << handler->lines.front();
      continue;
    }
    ASSERT_EQ(handler->lines.size(), 1u);
    EXPECT_NE(handler->lines[0].find(c.warning), std::string::npos) << handler->lines[0];
  }
}

}  // namespace
}  // namespace zelmar::sparse_emitter::ctest
