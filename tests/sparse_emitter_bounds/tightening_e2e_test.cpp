// Narrowed bounds against the whole program: over every integer point of a box, the points that
// satisfy the rows within the declared bounds are exactly those that satisfy them within the
// narrowed bounds (the pass neither cuts a feasible point off nor lets an infeasible one in), and
// a few models solved by the real SciPy reach their optimum or are reported infeasible.
#include <cmath>

#include "bounds_test_support.hpp"

namespace zelmar::sparse_emitter::bounds_test {
namespace {

const char* kIntegerColumns =
    "dvar boolean b;\n"
    "dvar int x;\n"
    "dvar int+ n;\n"
    "dvar int y[1..2];\n"
    "minimize x;\n"
    "subject to {\n";

// Open sides are searched up to this far from zero.
constexpr long kReach = 5;

bool rows_hold(const SciPyCSCCodeGenerator& gen, const std::vector<long>& point) {
  auto value = [&](const SparseRow& row) {
    double v = 0;
    for (const auto& [col, coef] : row)
      v += coef * static_cast<double>(point.at(static_cast<std::size_t>(col)));
    return v;
  };
  for (std::size_t r = 0; r < gen.A_ub.size(); ++r)
    if (value(gen.A_ub.row(r)) > gen.b_ub[r] + 1e-9) return false;
  for (std::size_t r = 0; r < gen.A_eq.size(); ++r)
    if (std::fabs(value(gen.A_eq.row(r)) - gen.b_eq[r]) > 1e-9) return false;
  return true;
}

bool within(const std::vector<BoundPair>& bounds, const std::vector<long>& point) {
  for (std::size_t k = 0; k < point.size(); ++k) {
    const double v = static_cast<double>(point[k]);
    if (!bounds[k].lower.is_none() && v < bounds[k].lower.as_float()) return false;
    if (!bounds[k].upper.is_none() && v > bounds[k].upper.as_float()) return false;
  }
  return true;
}

TEST(BoundTighteningProgram, NarrowedBoundsKeepExactlyTheFeasiblePoints) {
  struct Case {
    const char* constraints;
    long feasible;  // integer points of the box that satisfy the model, counted by hand
  };
  // Box: b in {0, 1}, x in [-5, 5], n in [0, 5], y[1], y[2] in [-5, 5].
  const Case cases[] = {
      // A boolean fixed to 5 and a non-negative column fixed below 0: nothing is feasible.
      {"b == 5;", 0},
      {"n == -3;", 0},
      // x = 4, n in {0, 1}: 2 * 2 * 11 * 11.
      {"x >= 2; x == 4; n <= 1;", 484},
      // No integer equals 2.5.
      {"x == 2.5;", 0},
      // b = 0, x in [-1, 3], n in [4, 5]: 1 * 5 * 2 * 121.
      {"b <= 0.5; x <= 3; x >= -1; n >= 4;", 1210},
      // y[1] in [-5, 1], y[2] = 2: 2 * 11 * 6 * 7.
      {"forall(i in 1..2) y[i] <= i; forall(i in 1..2: i != 1) y[i] >= 2;", 924},
      // y[2] >= y[1] + 1 bounds no single column: 10 + 9 + ... + 1 pairs, 2 * 11 * 6 * 55.
      {"forall(i in 1..2) forall(j in 1..2: j > i) y[j] >= y[i] + 1;", 7260},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.constraints);
    const std::string mod = std::string(kIntegerColumns) + c.constraints + "\n}\n";
    const std::vector<BoundPair> declared = declared_bounds_of(mod);
    auto gen = columns_of(mod);
    const std::vector<BoundPair> narrowed = gen->bounds;
    gen->_build_objective();
    gen->_build_constraints();

    // The search box covers the declared and the narrowed bounds.
    std::vector<long> lo, hi;
    for (std::size_t k = 0; k < declared.size(); ++k) {
      double l = -kReach, h = kReach;
      for (const BoundPair* b : {&declared[k], &narrowed[k]}) {
        if (!b->lower.is_none()) l = std::min(l, std::floor(b->lower.as_float()));
        if (!b->upper.is_none()) h = std::max(h, std::ceil(b->upper.as_float()));
      }
      lo.push_back(static_cast<long>(l));
      hi.push_back(static_cast<long>(h));
    }
    // ... cut to the declared bounds' box where open sides reach kReach, for the count.
    long feasible = 0;
    long mismatches = 0;
    for_each_point(lo, hi, [&](const std::vector<long>& point) {
      const bool rows = rows_hold(*gen, point);
      bool in_reach = true;
      for (long v : point) in_reach = in_reach && v >= -kReach && v <= kReach;
      const bool with_declared = rows && within(declared, point);
      const bool with_narrowed = rows && within(narrowed, point);
      if (with_declared != with_narrowed) ++mismatches;
      if (with_declared && in_reach) ++feasible;
    });
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(feasible, c.feasible);
  }
}

TEST(BoundTighteningProgram, SolvedModelsReachTheirOptimumOrAreInfeasible) {
  struct Case {
    const char* what;
    const char* mod;
    const char* status;
    double objective;                        // when optimal
    std::map<std::string, double> solution;  // when optimal
  };
  const Case cases[] = {
      {"a boolean fixed outside 0..1",
       "dvar boolean b;\nmaximize b;\nsubject to { b == 5; }\n",
       "INFEASIBLE",
       0,
       {}},
      {"a non-negative column fixed below 0",
       "dvar int+ n;\nminimize n;\nsubject to { n == -3; }\n",
       "INFEASIBLE",
       0,
       {}},
      {"an equality outside an earlier bound",
       "dvar float x;\nminimize x;\nsubject to { x >= 6; x == 4; }\n",
       "INFEASIBLE",
       0,
       {}},
      // x at its tighter bound 7, y[1] <= 1, y[2] <= 0.5, y[3] <= 3: 7 + 1 + 0.5 + 3.
      {"bounds from several constraints",
       "dvar int x in 0..10;\ndvar float+ y[1..3];\nmaximize x + sum(i in 1..3) y[i];\n"
       "subject to {\n  x <= 7;\n  forall(i in 1..3: i != 2) y[i] <= i;\n  y[2] <= 0.5;\n}\n",
       "OPTIMAL",
       11.5,
       {{"x", 7}, {"y_1", 1}, {"y_2", 0.5}, {"y_3", 3}}},
      // y[1] = y[3] = 1 by the block; y[2] is left out of it and only capped at 5: 1 + 5 + 1.
      {"an instance left out of a block",
       "dvar float+ y[1..3];\nmaximize sum(i in 1..3) y[i];\n"
       "subject to {\n  forall(i in 1..3: i != 2) y[i] == 1;\n  y[2] <= 5;\n}\n",
       "OPTIMAL",
       7,
       {{"y_1", 1}, {"y_2", 5}, {"y_3", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    nlohmann::json result = solve(compile_script(c.mod));
    ASSERT_TRUE(result.is_object());
    EXPECT_EQ(result.value("status", ""), c.status);
    if (std::string(c.status) != "OPTIMAL") continue;
    EXPECT_NEAR(result["objective_value"].get<double>(), c.objective, 1e-6);
    for (const auto& [column, value] : c.solution)
      EXPECT_NEAR(result["solution"][column].get<double>(), value, 1e-6) << column;
  }
}

}  // namespace
}  // namespace zelmar::sparse_emitter::bounds_test
