// Models with truth columns solved on the real gurobipy, each optimum worked out by hand: counts
// and comparisons in the objective, counts against fractional thresholds with every operator,
// == both ways, != over integer sides, free and wide columns, and bounds that hold for one
// element only.
#include "grb_emitter_constraints/constraint_test_support.hpp"
#include "shared_types/pytext.hpp"

namespace zelmar::grb_emitter::test {
namespace {

struct Solved {
  const char* label;
  std::string mod;
  std::string status;
  double objective;
};

class LogicSolved : public ::testing::TestWithParam<Solved> {};

TEST_P(LogicSolved, ReachesTheHandWorkedOptimum) {
  ZELMAR_REQUIRE_GUROBIPY();
  const Solved& c = GetParam();
  const Value result = solve_with_gurobi(c.mod);
  ASSERT_EQ(result.get("status"), Value(c.status)) << py_repr(result);
  if (c.status != "OPTIMAL") return;
  EXPECT_NEAR(result.get("objective_value").as_float(), c.objective, 1e-6) << py_repr(result);
}

const std::string kFour = "dvar int x[1..4] in 0..3;\n";

INSTANTIATE_TEST_SUITE_P(
    Logic, LogicSolved,
    ::testing::Values(
        // Each counted term needs x[i] >= 2; a total of 5 pays for two of them.
        Solved{"CountInTheObjective",
               kFour + "maximize sum(i in 1..4) (x[i] >= 2);\nsubject to { sum(i in 1..4) x[i] "
                       "<= 5; }",
               "OPTIMAL", 2},
        // Three weighted terms at most, x = 2 each: 3 * 3 - 6 = 3 (x = 2, 2, 0, 0 gives 2).
        Solved{"WeightedConditionInTheObjective",
               kFour + "maximize sum(i in 1..4) 3 * (x[i] >= 2) - sum(i in 1..4) x[i];\n"
                       "subject to { sum(i in 1..4) x[i] <= 6; }",
               "OPTIMAL", 3},
        // count > 2.5 is count >= 3: three x at 1.
        Solved{"CountAboveAFraction",
               kFour + "minimize sum(i in 1..4) x[i];\nsubject to { sum(i in 1..4) (x[i] >= 1) > "
                       "2.5; }",
               "OPTIMAL", 3},
        Solved{"CountAtLeastAFraction",
               kFour + "minimize sum(i in 1..4) x[i];\nsubject to { sum(i in 1..4) (x[i] >= 1) >= "
                       "2.5; }",
               "OPTIMAL", 3},
        // count < 2.5 and count <= 2.5 are count <= 2: two x at 3.
        Solved{"CountBelowAFraction",
               kFour + "maximize sum(i in 1..4) x[i];\nsubject to { sum(i in 1..4) (x[i] >= 1) < "
                       "2.5; }",
               "OPTIMAL", 6},
        Solved{"CountAtMostAFraction",
               kFour + "maximize sum(i in 1..4) x[i];\nsubject to { sum(i in 1..4) (x[i] >= 1) <= "
                       "2.5; }",
               "OPTIMAL", 6},
        Solved{"CountEqualToAFraction",
               kFour + "maximize sum(i in 1..4) x[i];\nsubject to { sum(i in 1..4) (x[i] >= 1) == "
                       "2.5; }",
               "INFEASIBLE", 0},
        // == both ways: x = 3 forces b = 1; x >= 4 forces b = 0.
        Solved{"EqualityTruthForcedTrue",
               "dvar int x in 0..5;\ndvar boolean b;\nminimize b;\nsubject to { b == (x == 3); x "
               "== 3; }",
               "OPTIMAL", 1},
        Solved{"EqualityTruthForcedFalse",
               "dvar int x in 0..5;\ndvar boolean b;\nmaximize b;\nsubject to { b == (x == 3); x "
               ">= 4; }",
               "OPTIMAL", 0},
        // A count of == 0 terms cannot under-count: at most one x at 0, so the least sum is 3.
        Solved{"CountOfZeros",
               kFour + "minimize sum(i in 1..4) x[i];\nsubject to { sum(i in 1..4) (x[i] == 0) <= "
                       "1; }",
               "OPTIMAL", 3},
        // != over integers: 2 is excluded, 3 is next; != 2.5 excludes nothing.
        Solved{"NotEqualInteger",
               "dvar int x in 0..5;\nminimize x;\nsubject to { x >= 2; x != 2; }", "OPTIMAL", 3},
        Solved{"NotEqualOffTheLattice",
               "dvar int x in 0..5;\nminimize x;\nsubject to { x >= 2; x != 2.5; }", "OPTIMAL", 2},
        // A free integer column: no guessed M. n >= 3 must hold; the least n is 3.
        Solved{"FreeColumn", "dvar int n;\nminimize n;\nsubject to { (n >= 3) + 0 >= 1; }",
               "OPTIMAL", 3},
        // A wide box: k >= 500000 costs 1000000, so k stops at 499999.
        Solved{"WideBox",
               "dvar int k in 0..1000000;\nmaximize k - 1000000 * (k >= 500000);\nsubject to {\n}",
               "OPTIMAL", 499999},
        // x[1] <= 5 bounds x[1] only; x[2] reaches 10 and counts: 1 + 10.
        Solved{"BoundOfOneElement",
               "dvar int x[1..2] in 0..10;\nmaximize (x[2] >= 8) + x[2];\nsubject to { x[1] <= 5; "
               "}",
               "OPTIMAL", 11},
        Solved{"BoundOverASubRange",
               "dvar int x[1..2] in 0..10;\nmaximize (x[2] >= 8) + x[2];\nsubject to { forall(i "
               "in 1..1) x[i] <= 5; }",
               "OPTIMAL", 11},
        Solved{"BoundUnderAFilter",
               "dvar int x[1..2] in 0..10;\nmaximize (x[2] >= 8) + x[2];\nsubject to { forall(i "
               "in 1..2 : i == 1) x[i] <= 5; }",
               "OPTIMAL", 11},
        // Six-place coefficients over wide integer columns: 1.000001 x > 2.000003 from x = 3 on,
        // and two must count: 3 + 3, or 4 + 3 less the bonus of x[1] >= 4.
        Solved{"SixPlaceCountOverWideColumns",
               "range I = 1..3;\ndvar int x[I] in 0..1000000;\nminimize sum(i in I) x[i] - (x[1] "
               ">= 4);\nsubject to { sum(i in I) (1.000001 * x[i] > 2.000003) >= 2; }",
               "OPTIMAL", 6},
        // z is pinned at 3 by equalities inside 0..200000: z > 2 holds there, so y <= 1.
        Solved{"PointPinnedInsideAWideBox",
               "dvar float z in 0..200000;\ndvar float x in 0..10;\ndvar float y in 0..10;\n"
               "maximize y;\nsubject to { z == x + 1; x == 2; (z > 2) <= (y <= 1); }",
               "OPTIMAL", 1},
        // Comparisons over data only are 0/1 numbers: d[1] > 3 holds, so b = 1; the max of d
        // is 7, so c <= 0; d[2] > 0 fails, so e = 0; d[2] == 0 holds, so x <= 3: 3 - 3.
        Solved{"BooleansTiedToComparisonsOverData",
               "{int} I = {1, 2, 3};\nint d[I] = [4, 0, 7];\ndvar boolean b;\ndvar boolean "
               "c;\ndvar boolean e;\ndvar int x in 0..5;\nmaximize x - 3 * b + 2 * c + 5 * e;\n"
               "subject to { b >= (d[1] > 3); c <= (max(i in I) d[i] < 5); e == (d[2] > 0); x "
               "<= 2 + (d[2] == 0); }",
               "OPTIMAL", 0},
        // Two of the d are positive: y1 = 1 (two reach 2), y2 = 0 (not three): 1 - 0.
        Solved{"VariablesEquatedWithCountsOverData",
               "{int} I = {1, 2, 3};\nint d[I] = [4, 0, 7];\ndvar int y1 in 0..1;\ndvar int y2 "
               "in 0..1;\nminimize y1 - y2;\nsubject to { y1 == (sum(i in I) (d[i] > 0) >= 2); "
               "y2 == (sum(i in I) (d[i] > 0) >= 3); }",
               "OPTIMAL", 1},
        // Per row i of the forall, at least i of y[i][j] at 1: 1 + 2.
        Solved{"CountsPerRow",
               "dvar int y[1..2][1..2] in 0..1;\nminimize sum(i in 1..2, j in 1..2) y[i][j];\n"
               "subject to { forall(i in 1..2) sum(j in 1..2) (y[i][j] >= 1) >= i; }",
               "OPTIMAL", 3}),
    [](const ::testing::TestParamInfo<Solved>& info) { return info.param.label; });

}  // namespace
}  // namespace zelmar::grb_emitter::test
