// `zelmar solve` on models with decision variables, through both back ends. These need the SciPy
// back end's column and constraint sections and the Gurobi back end.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/solve_runner/solve_runner.hpp"
#include "solve_runner/test_support.hpp"
#include "support/python_json.hpp"
#include "support/run_program.hpp"
#include "zelmar_cli/scratch_program_fixture.hpp"

namespace zelmar {
namespace {

using ::zelmar::testing::python_json;

// maximise 3x + 2y subject to x + y <= 4, x + 3y <= 6, x <= 3, x and y non-negative integers.
// Enumerating the integer points gives the optimum 11 at x = 3, y = 1.
const char* const kIntegerModel =
    "dvar int+ x;\ndvar int+ y;\n\nmaximize 3 * x + 2 * y;\n\nsubject to {\n  x + y <= 4;\n  x + 3 "
    "* y <= 6;\n"
    "  x <= 3;\n}\n";

const char* const kInfeasibleModel =
    "dvar float+ x;\n\nminimize x;\n\nsubject to {\n  x >= 2;\n  x <= 1;\n}\n";

class SolveCommand : public ScratchProgramTest {};

TEST_F(SolveCommand, SolvesAnIntegerProgramAndKeepsTheScriptsPrintsOffStandardOutput) {
  write("i.mod", kIntegerModel);
  auto r = run({"solve", "i.mod"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  Value v = python_json(r.out);
  EXPECT_EQ(v.get("status"), Value("OPTIMAL"));
  EXPECT_NEAR(v.get("objective_value").as_float(), 11.0, 1e-6);
  EXPECT_NEAR(v.get("solution").get("x").as_float(), 3.0, 1e-6);
  EXPECT_NEAR(v.get("solution").get("y").as_float(), 1.0, 1e-6);
  // Keys in sorted order at the top level.
  std::size_t o = r.out.find("\n  \"objective_value\""), s = r.out.find("\n  \"solution\""),
              st = r.out.find("\n  \"stats\""), status = r.out.find("\n  \"status\"");
  EXPECT_LT(o, s);
  EXPECT_LT(s, st);
  EXPECT_LT(st, status);
  EXPECT_NE(r.err.find("Optimal solution found:"), std::string::npos) << r.err;
}

TEST_F(SolveCommand, ReportsAnInfeasibleModelWithExitCodeZero) {
  write("inf.mod", kInfeasibleModel);
  auto r = run({"solve", "inf.mod"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(python_json(r.out).get("status"), Value("INFEASIBLE"));
}

// A whole row (integer columns, whole coefficients) never equals a threshold that is not whole;
// the solver, left to itself, meets -334.999999 within its integrality tolerance and reads it as
// -335. Worked by hand: no integer x has x == -334.999999 or 2x + 4y == 7; x == -335 and
// 2x + 4y == 6 have points, the largest x being -335 and 3 (y = 0).
TEST_F(SolveCommand, AnEqualityOffTheLatticeOfItsIntegerColumnsIsInfeasible) {
  struct Case {
    const char* row;
    const char* status;
    double objective;
  };
  const Case cases[] = {
      {"x == -334.999999", "INFEASIBLE", 0},
      {"2 * x + 4 * y == 7", "INFEASIBLE", 0},
      {"x == -335", "OPTIMAL", -335},
      {"2 * x + 4 * y == 6", "OPTIMAL", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    write("eq.mod", std::string("dvar int x in -1000..1000;\ndvar int y in 0..10;\nmaximize x;\n"
                                "subject to {\n  ") +
                        c.row + ";\n}\n");
    auto r = run({"solve", "eq.mod"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Value result = python_json(r.out);
    EXPECT_EQ(result.get("status"), Value(c.status)) << r.out;
    if (std::string(c.status) == "OPTIMAL") {
      EXPECT_EQ(result.get("objective_value"), Value(c.objective));
    }
  }
}

// Through gurobipy: the same result mapping on standard output, gurobipy's banner and log and the
// script's prints on standard error.
TEST_F(SolveCommand, SolvesThroughGurobiWithOnlyTheResultOnStandardOutput) {
  write("i.mod", kIntegerModel);
  auto r = run({"solve", "i.mod", "--solver", "gurobi"});
  if (r.err.find("no Python 3 interpreter with gurobipy") != std::string::npos)
    GTEST_SKIP() << "gurobipy is not installed: " << r.err;
  ASSERT_EQ(r.exit_code, 0) << r.err;
  Value v = python_json(r.out);
  EXPECT_EQ(v.get("status"), Value("OPTIMAL"));
  EXPECT_NEAR(v.get("objective_value").as_float(), 11.0, 1e-6);
  EXPECT_NEAR(v.get("solution").get("x").as_float(), 3.0, 1e-6);
  EXPECT_NE(r.err.find("Optimal solution found:"), std::string::npos) << r.err;
}

// A model past the size-limited licence: a failed solve with a message saying what the licence
// allows, and nothing on standard output.
TEST_F(SolveCommand, AModelBeyondGurobisSizeLimitedLicenceFailsWithItsLimits) {
  write("big.mod",
        "range R = 1..2001;\ndvar float+ x[R];\nminimize sum(i in R) x[i];\n"
        "subject to { forall(i in R) x[i] >= 1; }\n");
  auto r = run({"solve", "big.mod", "--solver", "gurobi"});
  if (r.err.find("no Python 3 interpreter with gurobipy") != std::string::npos)
    GTEST_SKIP() << "gurobipy is not installed: " << r.err;
  if (r.exit_code == 0) GTEST_SKIP() << "this machine's Gurobi licence is not size-limited";
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("2000 variables and 2000 constraints"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("GRB_LICENSE_FILE"), std::string::npos) << r.err;
}

TEST_F(SolveCommand, ExportsTheGurobiScript) {
  write("i.mod", kIntegerModel);
  auto r = run({"solve", "i.mod", "--out", "py", "--solver", "gurobi"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.rfind("import gurobipy as gp\n", 0), 0u) << r.out;
}

TEST(Solve, SolvesAnIntegerModelThroughTheCompiler) {
  testing::ScratchDir dir;
  std::ofstream(dir.file("i.mod")) << kIntegerModel;
  std::string output;
  Value v =
      platform::solve(dir.file("i.mod"), std::nullopt, "scipy", testing::options_into(output));
  EXPECT_EQ(v.get("status"), Value("OPTIMAL"));
  EXPECT_NEAR(v.get("objective_value").as_float(), 11.0, 1e-6);
}

}  // namespace
}  // namespace zelmar
