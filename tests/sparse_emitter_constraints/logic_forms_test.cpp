// Logical constraint forms, checked point by point: for every point of a small integer box the
// built rows must admit some values of the auxiliary 0/1 columns exactly when the constraint, read
// as the modeller means it, holds there. Any cut (a feasible point lost) or leak (an infeasible
// point let through) shows up as a point where the two differ.
#include <algorithm>
#include <cmath>
#include <functional>

#include "constraint_test_support.hpp"

namespace zelmar::sparse_emitter::ctest {
namespace {

// Whether some 0/1 values of the columns from `first_aux` on make every row hold, given the values
// of the columns before it: a depth-first search that drops a branch as soon as a row cannot be
// met whatever the open columns take.
class Completion {
 public:
  Completion(const Rows& rows, std::size_t n_columns) : rows_(rows), n_(n_columns) {}

  bool exists(std::vector<double> point) {
    const std::size_t first_aux = point.size();
    point.resize(n_, 0.0);
    std::vector<bool> open(n_, false);
    for (std::size_t j = first_aux; j < n_; ++j) open[j] = true;
    return search(point, open, first_aux);
  }

 private:
  // min and max of a row over the open columns' [0, 1].
  std::pair<double, double> range(const std::map<std::int64_t, double>& row,
                                  const std::vector<double>& point,
                                  const std::vector<bool>& open) const {
    double lo = 0.0, hi = 0.0;
    for (const auto& [j, v] : row) {
      const auto p = static_cast<std::size_t>(j);
      if (open[p]) {
        lo += std::min(0.0, v);
        hi += std::max(0.0, v);
      } else {
        lo += v * point[p];
        hi += v * point[p];
      }
    }
    return {lo, hi};
  }

  bool possible(const std::vector<double>& point, const std::vector<bool>& open) const {
    for (std::size_t i = 0; i < rows_.ub.size(); ++i)
      if (range(rows_.ub[i], point, open).first > rows_.b_ub[i] + 1e-9) return false;
    for (std::size_t i = 0; i < rows_.eq.size(); ++i) {
      auto [lo, hi] = range(rows_.eq[i], point, open);
      if (lo > rows_.b_eq[i] + 1e-9 || hi < rows_.b_eq[i] - 1e-9) return false;
    }
    return true;
  }

  bool search(std::vector<double>& point, std::vector<bool>& open, std::size_t j) {
    if (!possible(point, open)) return false;
    if (j == n_) return true;
    open[j] = false;
    for (double v : {0.0, 1.0}) {
      point[j] = v;
      if (search(point, open, j + 1)) {
        open[j] = true;
        return true;
      }
    }
    open[j] = true;
    return false;
  }

  const Rows& rows_;
  std::size_t n_;
};

// x, y: integers 0..4; b, c: booleans.
struct Point {
  int x, y, b, c;
};

const char* const kModel = R"(
  dvar int x in 0..4;
  dvar int y in 0..4;
  dvar boolean b;
  dvar boolean c;
  minimize 0;
  subject to {
)";

struct Case {
  const char* constraints;
  std::function<bool(const Point&)> holds;
};

// Every point of the box: the rows admit it (with some auxiliary values) exactly when it holds.
void check_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.constraints);
    auto gen = generator_for(std::string(kModel) + c.constraints + "\n}");
    const std::string err = error_of([&] { gen->_build_constraints(); });
    ASSERT_EQ(err, "no error");
    const Rows rows = rows_of(*gen);
    for (std::size_t j = 4; j < gen->var_names.size(); ++j)
      ASSERT_EQ((*gen->integrality)[j], 1) << gen->var_names[j] << " is an auxiliary 0/1 column";
    Completion completion(rows, gen->var_names.size());
    int wrong = 0;
    for (int x = 0; x <= 4; ++x)
      for (int y = 0; y <= 4; ++y)
        for (int b = 0; b <= 1; ++b)
          for (int cc = 0; cc <= 1; ++cc) {
            const Point p{x, y, b, cc};
            const bool got = completion.exists({double(x), double(y), double(b), double(cc)});
            if (got != c.holds(p) && ++wrong <= 3)
              ADD_FAILURE() << "at x=" << x << " y=" << y << " b=" << b << " c=" << cc
                            << ": rows admit the point: " << got
                            << ", constraint holds: " << c.holds(p);
          }
  }
}

bool implies(bool a, bool b) { return !a || b; }

TEST(LogicForms, ImplicationsBindAtTheBoundary) {
  check_cases({
      {"x >= 3 => y <= 1;", [](const Point& p) { return implies(p.x >= 3, p.y <= 1); }},
      {"x > 3 => y <= 1;", [](const Point& p) { return implies(p.x > 3, p.y <= 1); }},
      {"x <= 1 => y >= 3;", [](const Point& p) { return implies(p.x <= 1, p.y >= 3); }},
      {"x < 1 => y >= 3;", [](const Point& p) { return implies(p.x < 1, p.y >= 3); }},
      {"x == 2 => y >= 3;", [](const Point& p) { return implies(p.x == 2, p.y >= 3); }},
      // x is no 0/1 column: `x == 1` is a comparison, not x itself.
      {"x == 1 => y == 0;", [](const Point& p) { return implies(p.x == 1, p.y == 0); }},
      {"x == 0 => y == 4;", [](const Point& p) { return implies(p.x == 0, p.y == 4); }},
      {"x != 2 => y == 0;", [](const Point& p) { return implies(p.x != 2, p.y == 0); }},
      {"x + y >= 5 => b == 1;", [](const Point& p) { return implies(p.x + p.y >= 5, p.b); }},
      {"2 * x - y >= 3 => y >= x;",
       [](const Point& p) { return implies(2 * p.x - p.y >= 3, p.y >= p.x); }},
  });
}

TEST(LogicForms, ImplicationConsequents) {
  check_cases({
      {"x >= 1 => y > x;", [](const Point& p) { return implies(p.x >= 1, p.y > p.x); }},
      {"x >= 1 => y < x;", [](const Point& p) { return implies(p.x >= 1, p.y < p.x); }},
      {"x >= 1 => y == x;", [](const Point& p) { return implies(p.x >= 1, p.y == p.x); }},
      {"x >= 1 => y != x;", [](const Point& p) { return implies(p.x >= 1, p.y != p.x); }},
      {"x <= 1 => (y >= 2 && b);",
       [](const Point& p) { return implies(p.x <= 1, p.y >= 2 && p.b); }},
      {"x <= 1 => (y >= 3 || b);",
       [](const Point& p) { return implies(p.x <= 1, p.y >= 3 || p.b); }},
      {"x <= 1 => !(y >= 3 || b);",
       [](const Point& p) { return implies(p.x <= 1, !(p.y >= 3 || p.b)); }},
      {"x >= 2 => b;", [](const Point& p) { return implies(p.x >= 2, p.b); }},
      {"b => sum(i in 1..3) (x >= i) >= 2;", [](const Point& p) { return implies(p.b, p.x >= 2); }},
      {"b => sum(i in 1..3) i * (x >= i) <= 3;",
       [](const Point& p) { return implies(p.b, p.x <= 2); }},
      {"sum(i in 1..3) (x >= i) >= 2 => c;", [](const Point& p) { return implies(p.x >= 2, p.c); }},
      {"x >= 2 => !b;", [](const Point& p) { return implies(p.x >= 2, !p.b); }},
      {"x >= 2 => (b => c);", [](const Point& p) { return implies(p.x >= 2, implies(p.b, p.c)); }},
      {"x >= 2 => 2 * y + x <= 6;",
       [](const Point& p) { return implies(p.x >= 2, 2 * p.y + p.x <= 6); }},
  });
}

TEST(LogicForms, BooleanAntecedents) {
  check_cases({
      {"b => x <= 2;", [](const Point& p) { return implies(p.b, p.x <= 2); }},
      {"!b => x >= 1;", [](const Point& p) { return implies(!p.b, p.x >= 1); }},
      {"b == 1 => x <= 0;", [](const Point& p) { return implies(p.b, p.x <= 0); }},
      {"b == 0 => x == 4;", [](const Point& p) { return implies(!p.b, p.x == 4); }},
      {"(x >= 2 && y >= 2) => b;",
       [](const Point& p) { return implies(p.x >= 2 && p.y >= 2, p.b); }},
      {"(x >= 2 && y >= 2) == true => b;",
       [](const Point& p) { return implies(p.x >= 2 && p.y >= 2, p.b); }},
      {"(x >= 3 || b) => y == 0;",
       [](const Point& p) { return implies(p.x >= 3 || p.b, p.y == 0); }},
      {"(b && c) => x + y <= 1;",
       [](const Point& p) { return implies(p.b && p.c, p.x + p.y <= 1); }},
      {"(b => c) => x == 0;", [](const Point& p) { return implies(implies(p.b, p.c), p.x == 0); }},
  });
}

TEST(LogicForms, ImplicationsInsideForallWithData) {
  check_cases({
      // A data antecedent is decided per instance: only i = 3 asks for x <= 2.
      {"forall(i in 1..3) i >= 3 => x <= 2;", [](const Point& p) { return p.x <= 2; }},
      {"forall(i in 1..3) i >= 4 => x <= 2;", [](const Point&) { return true; }},
      {"forall(i in 1..3) x >= i => y >= i;",
       [](const Point& p) { return p.y >= std::min(p.x, 3); }},
      {"forall(i in 1..4 : i != 2) x == i => y == i;",
       [](const Point& p) { return p.x == 2 || p.x == 0 || p.y == p.x; }},
  });
}

TEST(LogicForms, CountsAndWeightedSums) {
  check_cases({
      {"(x >= 2) + (y >= 2) + b >= 2;",
       [](const Point& p) { return (p.x >= 2) + (p.y >= 2) + p.b >= 2; }},
      {"sum(i in 1..3) (x >= i) >= 2;", [](const Point& p) { return p.x >= 2; }},
      // A count is whole: >= 2.5 is >= 3, <= 1.5 is <= 1.
      {"sum(i in 1..3) (x >= i) >= 2.5;", [](const Point& p) { return p.x >= 3; }},
      {"sum(i in 1..3) (x >= i) <= 1.5;", [](const Point& p) { return p.x <= 1; }},
      {"sum(i in 1..3 : i != 2) (x >= i) >= 2;", [](const Point& p) { return p.x >= 3; }},
      {"sum(i in 1..3) (x >= i) == 2;", [](const Point& p) { return p.x == 2; }},
      {"sum(i in 1..3) (x >= i) > 1;", [](const Point& p) { return p.x >= 2; }},
      {"sum(i in 1..3) (x >= i) < 1;", [](const Point& p) { return p.x == 0; }},
      {"sum(i in 1..3) (x == i) != 1;", [](const Point& p) { return p.x == 0 || p.x == 4; }},
      {"sum(i in 1..3) i * (x >= i) <= 3;", [](const Point& p) { return p.x <= 2; }},
      // The weighted count is 0, 1, 3, 6, 6 at x = 0..4.
      {"(sum(i in 1..3) i * (x >= i)) >= 3;", [](const Point& p) { return p.x >= 2; }},
      {"sum(i in 1..3) i * (x >= i) != 3;", [](const Point& p) { return p.x != 2; }},
      {"(sum(i in 1..3) (x >= i)) == b + 1;",
       [](const Point& p) { return std::min(p.x, 3) == p.b + 1; }},
      {"sum(i in 1..3) (x >= i) * 2 >= 3;", [](const Point& p) { return p.x >= 2; }},
      {"(x >= 1) + (x >= 1) >= 2;", [](const Point& p) { return p.x >= 1; }},
      {"3 * (x <= 1) - 2 * (y >= 3) >= 1;",
       [](const Point& p) { return 3 * (p.x <= 1) - 2 * (p.y >= 3) >= 1; }},
      {"b == (sum(i in 1..3) (x >= i) >= 2);", [](const Point& p) { return p.b == (p.x >= 2); }},
      {"x + (y >= 2) <= 3;", [](const Point& p) { return p.x + (p.y >= 2) <= 3; }},
  });
}

// Decimal coefficients on integer or 0/1 columns: scaled by their common denominator a strict
// comparison is exact against a whole threshold, standing alone, in a conjunction or in a count.
TEST(LogicForms, StrictComparisonsWithDecimalCoefficients) {
  check_cases({
      {"sum(i in 1..3) 1.5 * (x >= i) < 3.5;", [](const Point& p) { return p.x <= 2; }},
      {"1.5 * (x >= 2) + 2 * (y >= 2) > 3;", [](const Point& p) { return p.x >= 2 && p.y >= 2; }},
      {"1.5 * (x >= 2) + 2 * (y >= 2) > 2;", [](const Point& p) { return p.x >= 2 && p.y >= 2; }},
      {"1.5 * (x >= 2) + 2 * (y >= 2) > 1.5;", [](const Point& p) { return p.y >= 2; }},
      {"(2.5 * x - 0.5 < 2 && y <= 2) == true;",
       [](const Point& p) { return p.x == 0 && p.y <= 2; }},
      {"2.5 * x - 0.5 < 2 && y <= 2;", [](const Point& p) { return p.x == 0 && p.y <= 2; }},
      {"y > 0.5 * x;", [](const Point& p) { return 2 * p.y > p.x; }},
      {"0.25 * x + 0.5 * y < 1.5;", [](const Point& p) { return p.x + 2 * p.y < 6; }},
      {"0.1 * x + 0.2 * b > 0.3;", [](const Point& p) { return p.x + 2 * p.b > 3; }},
      {"x >= 1 => 0.5 * y > 1;", [](const Point& p) { return implies(p.x >= 1, p.y > 2); }},
  });
}

TEST(LogicForms, NotEqualAndBooleanRelations) {
  check_cases({
      {"x != y;", [](const Point& p) { return p.x != p.y; }},
      {"x + y != 4;", [](const Point& p) { return p.x + p.y != 4; }},
      {"2 * x != 3;", [](const Point&) { return true; }},
      {"b != c;", [](const Point& p) { return p.b != p.c; }},
      {"b != (x >= 2);", [](const Point& p) { return p.b != (p.x >= 2); }},
      {"b == (x + y >= 5);", [](const Point& p) { return p.b == (p.x + p.y >= 5); }},
      {"(b => c) != true;", [](const Point& p) { return p.b && !p.c; }},
      {"(b => c) == false;", [](const Point& p) { return p.b && !p.c; }},
      {"!(x >= 2) == b;", [](const Point& p) { return !(p.x >= 2) == bool(p.b); }},
      {"(x <= 1 || y <= 1) == false;", [](const Point& p) { return p.x >= 2 && p.y >= 2; }},
      {"(x <= 1 && y <= 1) == false;", [](const Point& p) { return !(p.x <= 1 && p.y <= 1); }},
      {"(x <= 1 && y <= 1) != false;", [](const Point& p) { return p.x <= 1 && p.y <= 1; }},
      {"x <= 1 && (y >= 3 || b);", [](const Point& p) { return p.x <= 1 && (p.y >= 3 || p.b); }},
      {"(x >= 3) <= (y >= 3);", [](const Point& p) { return implies(p.x >= 3, p.y >= 3); }},
      {"(x >= 3) == (y >= 3);", [](const Point& p) { return (p.x >= 3) == (p.y >= 3); }},
      {"(x >= 3) != (y >= 3);", [](const Point& p) { return (p.x >= 3) != (p.y >= 3); }},
      {"(x >= 3) < (y >= 3);", [](const Point& p) { return p.x < 3 && p.y >= 3; }},
      {"b + c >= 1;", [](const Point& p) { return p.b + p.c >= 1; }},
      {"(x <= 1 || b) == 1;", [](const Point& p) { return p.x <= 1 || p.b; }},
      {"(x <= 1 || b) == 0;", [](const Point& p) { return !(p.x <= 1 || p.b); }},
  });
}

TEST(LogicForms, Disjunctions) {
  check_cases({
      {"b || !c;", [](const Point& p) { return p.b || !p.c; }},
      {"!b || !c;", [](const Point& p) { return !p.b || !p.c; }},
      {"x <= 1 || y >= 3;", [](const Point& p) { return p.x <= 1 || p.y >= 3; }},
      {"x < 1 || y > 3 || x == y;",
       [](const Point& p) { return p.x < 1 || p.y > 3 || p.x == p.y; }},
      {"x != 2 || y == 0;", [](const Point& p) { return p.x != 2 || p.y == 0; }},
      {"x + y != 4 || b;", [](const Point& p) { return p.x + p.y != 4 || p.b; }},
      {"(x >= 2 => y >= 2) || c;",
       [](const Point& p) { return implies(p.x >= 2, p.y >= 2) || p.c; }},
      {"(x <= 1 && y <= 1) || x + y >= 7;",
       [](const Point& p) { return (p.x <= 1 && p.y <= 1) || p.x + p.y >= 7; }},
      {"(x <= 1 || y <= 1) != false;", [](const Point& p) { return p.x <= 1 || p.y <= 1; }},
      {"x >= 4 || b || (y >= 2 && c);",
       [](const Point& p) { return p.x >= 4 || p.b || (p.y >= 2 && p.c); }},
      {"forall(i in 1..2) x <= i || y >= i + 2;",
       [](const Point& p) { return (p.x <= 1 || p.y >= 3) && (p.x <= 2 || p.y >= 4); }},
  });
}

// Continuous sides: points away from the margin of strict comparisons.
TEST(LogicForms, ContinuousSides) {
  const std::string mod = R"(
    dvar int x in 0..4;
    dvar float z in 0..10;
    minimize 0;
    subject to {
  )";
  struct Case {
    const char* constraints;
    std::function<bool(int, double)> holds;
  };
  const std::vector<Case> cases = {
      {"x >= 3 => z <= 5;", [](int x, double z) { return implies(x >= 3, z <= 5); }},
      {"z >= 5 => x == 0;", [](int x, double z) { return implies(z >= 5, x == 0); }},
      {"z > 5 => x == 0;", [](int x, double z) { return implies(z > 5, x == 0); }},
      {"z == 5 => x == 4;", [](int x, double z) { return implies(z == 5, x == 4); }},
      {"x <= 1 => z >= 2.5 * x + 4;",
       [](int x, double z) { return implies(x <= 1, z >= 2.5 * x + 4); }},
      {"x >= 1 => z > 5;", [](int x, double z) { return implies(x >= 1, z > 5); }},
      {"z != 5;", [](int, double z) { return z != 5; }},
      {"z != 5 || x == 0;", [](int x, double z) { return z != 5 || x == 0; }},
      {"z < 5 || x >= 2 || z >= 6.5;", [](int x, double z) { return z < 5 || x >= 2 || z >= 6.5; }},
      {"(z >= 5) + (x >= 2) >= 2;", [](int x, double z) { return z >= 5 && x >= 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.constraints);
    auto gen = generator_for(mod + c.constraints + "\n}");
    ASSERT_EQ(error_of([&] { gen->_build_constraints(); }), "no error");
    const Rows rows = rows_of(*gen);
    Completion completion(rows, gen->var_names.size());
    for (int x = 0; x <= 4; ++x)
      for (double z : {0.0, 2.5, 4.0, 4.5, 5.0, 5.5, 6.5, 10.0})
        EXPECT_EQ(completion.exists({double(x), z}), c.holds(x, z)) << "x=" << x << " z=" << z;
  }
}

// A whole expression against a fractional threshold misses it by that fraction, whatever the
// bound range: x == 1.5 is false at every integer x, and its truth column must be free to be 0.
TEST(LogicForms, WholeComparisonsWithFractionalThresholdsOverWideRanges) {
  auto gen = generator_for(
      "dvar int x in 0..1000000; dvar boolean b; minimize 0;"
      "subject to { b == (x == 1.5); }");
  ASSERT_EQ(error_of([&] { gen->_build_constraints(); }), "no error");
  const Rows rows = rows_of(*gen);
  Completion completion(rows, gen->var_names.size());
  for (double x : {0.0, 1.0, 2.0, 10.0, 999999.0}) {
    EXPECT_TRUE(completion.exists({x, 0.0})) << "x=" << x;
    EXPECT_FALSE(completion.exists({x, 1.0})) << "x=" << x;
  }
}

// A 0/1 column within HiGHS's integrality tolerance (1e-6) of 0 or 1 counts as whole there, and
// moves a big-M row by up to 1e-6 times its M. Where that stays below the margin (a narrow range),
// the rows at a point the constraint forbids stay violated by clearly more than the solver's
// feasibility tolerance for every such value of the auxiliary columns. Over a wide range the slip
// can pass the margin, and the check after the solve rounds the 0/1 columns: there, at every
// whole value of them, some row breaks by several times what that check lets a row with a
// continuous column keep (1e-7 times 1 plus the size of its continuous terms, and 1e-12 of the
// row's size), so the check finds the point and searches again.
TEST(LogicForms, ContinuousMarginsStayClearOfSolverTolerances) {
  struct Case {
    const char* model;
    std::vector<double> forbidden;  // a point just inside the forbidden region
    bool slip_within_margin;        // the big-M coefficients times 1e-6 stay below the margin
  };
  const std::vector<Case> cases = {
      // x = 2.5 makes the antecedent hold: y = 3 breaks y <= 1.
      {"dvar float x in 0..5; dvar float y in 0..3; minimize 0;"
       "subject to { x >= 2.5 => y <= 1; }",
       {2.5, 3.0},
       true},
      {"dvar float x in 0..5; dvar float y in 0..3; minimize 0;"
       "subject to { (x >= 2.5 => y <= 1) == true; }",
       {2.5, 3.0},
       true},
      // z = 1.5 is no z > 1.5, so only x >= 1 can hold the disjunction.
      {"dvar float z in 0..5; dvar float x in 0..3; minimize 0;"
       "subject to { z > 1.5 || x >= 1; }",
       {1.5, 0.0},
       true},
      // A wide range: the big-M coefficients are about 1000, the margins those of 500 (5e-4).
      {"dvar float x in 0..1000; dvar float y in 0..3; minimize 0;"
       "subject to { x >= 500 => y <= 1; }",
       {500.0, 3.0},
       false},
      {"dvar float x in 0..1000; dvar int y in 0..3; minimize 0;"
       "subject to { y >= 1 => x < 500; }",
       {500.0, 1.0},
       false},
      // Wider still: a big-M of about 10^6 beside the margin 1e-4 of the threshold 2.
      {"dvar float x in 0..1000000; dvar float y in 0..3; minimize 0;"
       "subject to { x >= 2 => y <= 1; }",
       {2.0, 3.0},
       false},
      {"dvar float x in 0..1000000; dvar float y in 0..3; minimize 0;"
       "subject to { x > 2 || y >= 1; }",
       {2.0, 0.0},
       false},
  };
  constexpr double kIntegrality = 1e-6, kFeasibility = 1e-6;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    auto gen = generator_for(c.model);
    ASSERT_EQ(error_of([&] { gen->_build_constraints(); }), "no error");
    const Rows rows = rows_of(*gen);
    const std::vector<int>& integrality = *gen->integrality;
    const std::size_t n = gen->var_names.size(), first = c.forbidden.size();
    ASSERT_LE(n - first, 12u);
    ASSERT_EQ(integrality.size(), n);
    std::vector<double> point = c.forbidden;
    point.resize(n);
    auto value = [&](const std::map<std::int64_t, double>& row) {
      double v = 0.0;
      for (const auto& [j, coef] : row) v += coef * point[static_cast<std::size_t>(j)];
      return v;
    };
    // The largest of a row's violation over what the check after the solve lets it keep.
    auto beyond_check = [&](const std::map<std::int64_t, double>& row, double rhs, bool two_sided) {
      double gap = value(row) - rhs;
      if (two_sided) gap = std::fabs(gap);
      double continuous = 0.0, size = std::fabs(rhs);
      for (const auto& [j, coef] : row) {
        const double term = std::fabs(coef * point[static_cast<std::size_t>(j)]);
        size += term;
        if (integrality[static_cast<std::size_t>(j)] == 0) continuous += term;
      }
      return gap / (1e-7 * (1.0 + continuous) + 1e-12 * size);
    };
    for (std::size_t mask = 0; mask < (std::size_t{1} << (n - first)); ++mask) {
      for (std::size_t j = first; j < n; ++j) point[j] = (mask >> (j - first)) & 1 ? 1.0 : 0.0;
      double most = 0.0;
      for (std::size_t i = 0; i < rows.ub.size(); ++i)
        most = std::max(most, beyond_check(rows.ub[i], rows.b_ub[i], false));
      for (std::size_t i = 0; i < rows.eq.size(); ++i)
        most = std::max(most, beyond_check(rows.eq[i], rows.b_eq[i], true));
      EXPECT_GT(most, 5.0) << "the check after the solve keeps it, auxiliary values " << mask;
      if (!c.slip_within_margin) continue;
      // The largest row violation is what the solver would have to accept.
      for (std::size_t j = first; j < n; ++j)
        point[j] = (mask >> (j - first)) & 1 ? 1.0 - kIntegrality : kIntegrality;
      double worst = 0.0;
      for (std::size_t i = 0; i < rows.ub.size(); ++i)
        worst = std::max(worst, value(rows.ub[i]) - rows.b_ub[i]);
      for (std::size_t i = 0; i < rows.eq.size(); ++i)
        worst = std::max(worst, std::fabs(value(rows.eq[i]) - rows.b_eq[i]));
      EXPECT_GT(worst, 10 * kFeasibility) << "auxiliary values " << mask;
    }
  }
}

}  // namespace
}  // namespace zelmar::sparse_emitter::ctest
