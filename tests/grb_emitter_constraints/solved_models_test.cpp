// Small models through the Gurobi back end, solved on the real gurobipy, against optima worked
// out by hand (each case says how); and the comparison forms that are refused until they are
// built, each with its message.
#include <gtest/gtest.h>

#include <cmath>

#include "constraint_test_support.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"

namespace zelmar::grb_emitter::test {
namespace {

struct SolvedCase {
  const char* label;
  std::string mod;
  std::string status;
  double objective;  // read when status is OPTIMAL
};

class SolvedModels : public ::testing::TestWithParam<SolvedCase> {};

TEST_P(SolvedModels, ReachTheOptimum) {
  ZELMAR_REQUIRE_GUROBIPY();
  const SolvedCase& c = GetParam();
  const Value result = solve_with_gurobi(c.mod);
  ASSERT_EQ(result.get("status"), Value(c.status)) << py_repr(result);
  if (c.status != "OPTIMAL") return;
  const Value obj = result.get("objective_value");
  ASSERT_TRUE(obj.is_number()) << py_repr(result);
  EXPECT_NEAR(obj.as_float(), c.objective, 1e-6) << py_repr(result);
}

INSTANTIATE_TEST_SUITE_P(
    Loops, SolvedModels,
    ::testing::Values(
        // x[j] >= i - 1 for j >= i: x1 >= 0, x2 >= 1, x3 >= 2 (all j in 1..3 would give 2 each);
        // the objective counts x[j] once per i <= j: 1*0 + 2*1 + 3*2 = 8.
        SolvedCase{"DependentRanges",
                   "dvar int x[1..3] in 0..5;\n"
                   "minimize sum(i in 1..3, j in i..3) x[j];\n"
                   "subject to { forall(i in 1..3, j in i..3) x[j] >= i - 1; }",
                   "OPTIMAL", 8},
        // Pairs i < j sum to at most 4 and x1 + 2 x2 + 3 x3 <= 9. A total of 6 needs every x >= 2
        // by the pairs, so (2,2,2), which weighs 12; (2,2,1) reaches 5.
        SolvedCase{"DependentPairsAndSum",
                   "dvar int x[1..3] in 0..5;\nmaximize sum(i in 1..3) x[i];\n"
                   "subject to { forall(i in 1..3, j in i + 1..3) x[i] + x[j] <= 4;\n"
                   "  sum(i in 1..3, j in i..3) x[j] <= 9; }",
                   "OPTIMAL", 5},
        // c = 3,1,2,5: x1 <= 3, x3 <= 2, x4 <= 5, x2 <= 0, and x2 + x4 <= 4: 3 + 0 + 2 + 4.
        SolvedCase{"Filters",
                   "int c[1..4] = [3, 1, 2, 5];\ndvar int x[1..4] in 0..10;\n"
                   "maximize sum(i in 1..4) x[i];\n"
                   "subject to { forall(i in 1..4 : c[i] >= 2) x[i] <= c[i];\n"
                   "  forall(i in 1..4 : !(c[i] >= 2)) x[i] <= 0;\n"
                   "  sum(i in 1..4 : i == 2 || i == 4) x[i] <= 4; }",
                   "OPTIMAL", 9},
        // 2 x1 <= 3, x1 + x2 <= 3, 2 x2 <= 3 over j >= i: x1 = x2 = 1.
        SolvedCase{"NestedForallBlocks",
                   "dvar int x[1..2] in 0..5;\nmaximize x[1] + x[2];\n"
                   "subject to { forall(i in 1..2) forall(j in i..2) x[i] + x[j] <= 3; }",
                   "OPTIMAL", 2},
        // The loop never runs: x reaches its bound 5.
        SolvedCase{"EmptyRange",
                   "dvar int x in 0..5;\nmaximize x;\nsubject to { forall(i in 5..4) x <= 1; }",
                   "OPTIMAL", 5},
        // x[k] <= k for k = 1..3 under a loop variable named like the script's model: 1+2+3.
        SolvedCase{"LoopVariableNamedModel",
                   "dvar int x[1..3] in 0..5;\nmaximize sum(i in 1..3) x[i];\n"
                   "subject to { forall(model in 1..3) x[model] <= model; }",
                   "OPTIMAL", 6},
        SolvedCase{"DataRowThatHolds",
                   "int n = 3;\ndvar int x in 0..5;\nmaximize x;\nsubject to { n >= 2; x <= 4; }",
                   "OPTIMAL", 4},
        SolvedCase{"DataRowThatFails",
                   "int n = 3;\ndvar int x in 0..5;\nmaximize x;\nsubject to { n >= 5; x <= 4; }",
                   "INFEASIBLE", 0},
        // c sums to 9 > 8, so the objective gains 1; x <= c1 + c3 = 5.
        SolvedCase{"DataSumInACondition",
                   "int c[1..3] = [2, 4, 3];\ndvar int x in 0..9;\n"
                   "maximize x + (sum(j in 1..3) c[j] > 8 ? 1 : 0);\n"
                   "subject to { x <= sum(j in 1..3 : j != 2) c[j]; }",
                   "OPTIMAL", 6},
        // Two of the three p[i] reach 1, so x <= 2.
        SolvedCase{"CountOfDataComparisons",
                   "int p[1..3] = [2, 0, 1];\ndvar int x in 0..9;\nmaximize x;\n"
                   "subject to { x <= sum(i in 1..3) (p[i] >= 1); }",
                   "OPTIMAL", 2},
        SolvedCase{"DataNotEqualThatHolds",
                   "int n = 3;\ndvar int x in 0..5;\nmaximize x;\nsubject to { n != 4; }",
                   "OPTIMAL", 5},
        SolvedCase{"DataNotEqualThatFails",
                   "int n = 3;\ndvar int x in 0..5;\nmaximize x;\nsubject to { n != 3; }",
                   "INFEASIBLE", 0},
        // (x <= 7) == true is x <= 7.
        SolvedCase{"ComparisonEquatedWithTrue",
                   "dvar int x in 0..10;\nmaximize x;\nsubject to { (x <= 7) == true; }", "OPTIMAL",
                   7}),
    [](const ::testing::TestParamInfo<SolvedCase>& info) { return info.param.label; });

INSTANTIATE_TEST_SUITE_P(
    Strict, SolvedModels,
    ::testing::Values(
        // x < 4: x <= 3; 2.5 y < 11: y <= 4 (2.5 * 5 = 12.5); 1.5 b + 0.5 < 2: b = 0; x + y > 6
        // holds at 7. Read as <= the optimum would be 4 + 4 + 1 + 1 = 10.
        SolvedCase{"WholeValuesUnderTheirThreshold",
                   "dvar int x in 0..10;\ndvar int y in 0..10;\ndvar boolean b[1..2];\n"
                   "maximize x + y + b[1] + b[2];\n"
                   "subject to { x < 4; 2.5 * y < 11;\n"
                   "  forall(i in 1..2) 1.5 * b[i] + 0.5 < 2; x + y > 6; }",
                   "OPTIMAL", 7},
        // 3 x > 6: x >= 3 (x >= 2 if it were >=); x > 0.5 * 4 - 1: x >= 2.
        SolvedCase{"GreaterThan",
                   "dvar int x in 0..10;\nminimize x;\nsubject to { 3 * x > 6; x > 0.5 * 4 - 1; }",
                   "OPTIMAL", 3},
        // Coefficients from data inside a loop: 0.5 x1 < 3 gives x1 <= 5, 1.5 x2 < 3 gives
        // x2 <= 1.
        SolvedCase{"FractionalDataCoefficients",
                   "float f[1..2] = [0.5, 1.5];\ndvar int x[1..2] in 0..10;\n"
                   "maximize x[1] + x[2];\nsubject to { forall(i in 1..2) f[i] * x[i] < 3; }",
                   "OPTIMAL", 6},
        // x < i - 0.5 allows x <= i - 1; the constant 0.1 * 30 counts as 3: z <= 2.
        SolvedCase{"FractionalConstants",
                   "float tenth = 0.1;\ndvar int x[1..3] in 0..5;\ndvar int z in 0..5;\n"
                   "maximize sum(i in 1..3) x[i] + z;\n"
                   "subject to { forall(i in 1..3) x[i] + 0.5 < i; z < tenth * 30; }",
                   "OPTIMAL", 5},
        // u cancels: x + u < 3 + u is x <= 2; the strict row over u inside a loop over no value
        // is never stated.
        SolvedCase{"ContinuousTermsThatCancel",
                   "dvar int x in 0..5;\ndvar float u in 0..1;\nmaximize x + u;\n"
                   "subject to { x + u < 3 + u; forall(i in 2..1) u < x; }",
                   "OPTIMAL", 3},
        // Data only: 3 < 4 holds, so x keeps its bound.
        SolvedCase{"DataOnlyStrictThatHolds",
                   "int n = 3;\ndvar int x in 0..5;\nmaximize x;\nsubject to { n < 4; }", "OPTIMAL",
                   5},
        SolvedCase{"DataOnlyStrictThatFails",
                   "int n = 3;\ndvar int x in 0..5;\nmaximize x;\nsubject to { n > 4; }",
                   "INFEASIBLE", 0}),
    [](const ::testing::TestParamInfo<SolvedCase>& info) { return info.param.label; });

// The comparison forms built later: until a form is built it is refused by its name (never a
// wrong script); once built, the model solves to its optimum, worked out by hand in each case.
struct RefusedCase {
  const char* label;
  std::string mod;
  std::string message;  // the refusal while the form is not built
  double objective;     // the optimum once it is
};

class RefusedForms : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedForms, NamedInTheErrorOrSolved) {
  const RefusedCase& c = GetParam();
  platform::OPLCompiler compiler;
  try {
    compiler.compile_model(c.mod, std::nullopt, "gurobi");
  } catch (const SemanticError& e) {
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    return;
  }
  ZELMAR_REQUIRE_GUROBIPY();
  const Value result = solve_with_gurobi(c.mod);
  ASSERT_EQ(result.get("status"), Value("OPTIMAL")) << py_repr(result);
  EXPECT_NEAR(result.get("objective_value").as_float(), c.objective, 1e-6) << py_repr(result);
}

const std::string kVars =
    "dvar int x[1..3] in 0..5;\ndvar boolean b;\ndvar int y in 0..1;\ndvar float+ u;\n";

INSTANTIATE_TEST_SUITE_P(
    NotYet, RefusedForms,
    ::testing::Values(
        // b = 1 exactly when x1 >= 3, at a cost of 10: x1 = 2 with x2 = x3 = 5 gives 12
        // (x1 = 5 gives 15 - 10).
        RefusedCase{"BooleanTiedToComparison",
                    kVars + "maximize sum(i in 1..3) x[i] - 10 * b;\n"
                            "subject to { b == (x[1] >= 3); }",
                    "A boolean variable tied to a comparison is not supported by the Gurobi "
                    "back end yet",
                    12},
        // At most one x reaches 1: 5.
        RefusedCase{"CountBound",
                    kVars + "maximize sum(i in 1..3) x[i];\n"
                            "subject to { sum(i in 1..3) (x[i] >= 1) <= 1; }",
                    "A bound on how many comparisons hold is not supported", 5},
        // Two or more x at 1 force y = 1 (cost 7): 15 - 7 = 8 beats one x alone (5).
        RefusedCase{"VariableEquatedWithCount",
                    kVars + "maximize sum(i in 1..3) x[i] - 7 * y;\n"
                            "subject to { y == (sum(i in 1..3) (x[i] >= 1) >= 2); }",
                    "A variable equated with a count of comparisons reaching a bound is not "
                    "supported",
                    8},
        // x2 <= 2 makes x2 >= 3 false, so x1 >= 2 is false too: 1 + 2.
        RefusedCase{"EquivalenceOfComparisons",
                    kVars + "maximize x[1] + x[2];\n"
                            "subject to { (x[1] >= 2) == (x[2] >= 3); x[2] <= 2; }",
                    "A comparison whose side is the truth value of a comparison over decision "
                    "variables is not supported",
                    3},
        // 5 + 4.
        RefusedCase{"NotEqual", kVars + "maximize x[1] + x[2];\nsubject to { x[1] != x[2]; }",
                    "A '!=' constraint is not supported", 9},
        // x1, x2 <= 4 and distinct, x2 != x3: 3 + 4 + 5.
        RefusedCase{"NotEqualInsideForall",
                    kVars + "maximize sum(i in 1..3) x[i];\n"
                            "subject to { forall(i in 1..2) { x[i] <= 4; x[i] != x[i + 1]; } }",
                    "A '!=' constraint is not supported", 12},
        // Each x that reaches 1 costs 2 through u: all at 5 gives 15 - 6.
        RefusedCase{"SumOfComparisons",
                    kVars + "maximize sum(i in 1..3) x[i] - 2 * u;\n"
                            "subject to { sum(i in 1..3) (x[i] >= 1) <= u; }",
                    "A sum of comparisons", 9}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.label; });

// A strict comparison whose continuous variable keeps a coefficient has no exact linear form:
// the script refuses it, when it has gathered the terms, with the SciPy back end's message.
struct StrictRefusalCase {
  const char* label;
  std::string constraint;
  std::string message;
};

class StrictRefusals : public ::testing::TestWithParam<StrictRefusalCase> {};

TEST_P(StrictRefusals, RefusedWhenTheScriptRuns) {
  ZELMAR_REQUIRE_GUROBIPY();
  const StrictRefusalCase& c = GetParam();
  try {
    Value result = solve_with_gurobi(kVars + "maximize sum(i in 1..3) x[i];\nsubject to { " +
                                     c.constraint + " }");
    ADD_FAILURE() << "solved: " << py_repr(result);
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Continuous, StrictRefusals,
    ::testing::Values(
        StrictRefusalCase{"Less", "u < x[1];",
                          "Strict comparison '<' over continuous variables or fractional "
                          "coefficients cannot be stated exactly; use '<='"},
        StrictRefusalCase{"Greater", "x[1] + u > 2;",
                          "Strict comparison '>' over continuous variables or fractional "
                          "coefficients cannot be stated exactly; use '>='"},
        StrictRefusalCase{"InsideALoop", "forall(i in 1..2) x[i] < u + i;",
                          "Strict comparison '<' over continuous variables"}),
    [](const ::testing::TestParamInfo<StrictRefusalCase>& info) { return info.param.label; });

}  // namespace
}  // namespace zelmar::grb_emitter::test
