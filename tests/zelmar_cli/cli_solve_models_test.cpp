// `zelmar solve` on models with decision variables, through both back ends. These need the SciPy
// back end's column and constraint sections and the Gurobi back end.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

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

// A row over integer columns takes values on a lattice only (whole values for whole
// coefficients, multiples of 0.1 for 0.3 x + 0.7 y), and a threshold off it is met by no integer
// point; each solver, left to itself, meets such a threshold within its tolerances (x = -335 for
// x == -334.999999, x = 1 for 0.5 x <= 0.4999995). Each case beside its neighbour on the lattice,
// maximising x over x in -1000..50000, y in 0..10, worked by hand:
// - x == -334.999999, 2x + 4y == 7, 0.5x == 0.4999995 (x = 0.999999) and 3x + 7y == 10.000001
//   have no integer point; x == -335 gives -335; 2x + 4y == 6 gives 3 (y = 0); 0.5x == 0.5
//   gives 1; 3x + 7y == 10 needs 7y = 1 (mod 3), y = 1, so x = 1.
// - 0.5x <= 0.4999995 and -0.5x >= -0.4999995 are x <= 0.999999: 0; with 0.5: 1. 3x + 7y <=
//   2.999997 (y = 0) is 3x <= 2: 0; 3x + 7y <= 3: 1.
// - The count (1.755422 x <= 87767.589156) + 1 >= 1 always holds: 50000. Without the 1 the
//   comparison must hold: 1.755422 * 49998 = 87771.1 - 3.510844 = 87767.589156, so x <= 49998.
// - A threshold read from data: p = -334.999999 as for the literal.
TEST_F(SolveCommand, ARowOffTheLatticeOfItsIntegerColumnsIsStatedOnIt) {
  struct Case {
    const char* row;
    const char* status;
    double objective;
  };
  const Case cases[] = {
      {"x == -334.999999", "INFEASIBLE", 0},
      {"x == -335", "OPTIMAL", -335},
      {"2 * x + 4 * y == 7", "INFEASIBLE", 0},
      {"2 * x + 4 * y == 6", "OPTIMAL", 3},
      {"0.5 * x == 0.4999995", "INFEASIBLE", 0},
      {"0.5 * x == 0.5", "OPTIMAL", 1},
      {"0.3 * x + 0.7 * y == 1.0000001", "INFEASIBLE", 0},
      {"0.3 * x + 0.7 * y == 1", "OPTIMAL", 1},
      {"0.5 * x <= 0.4999995", "OPTIMAL", 0},
      {"0.5 * x <= 0.5", "OPTIMAL", 1},
      {"-0.5 * x >= -0.4999995", "OPTIMAL", 0},
      {"-0.5 * x >= -0.5", "OPTIMAL", 1},
      {"0.3 * x + 0.7 * y <= 0.2999997", "OPTIMAL", 0},
      {"0.3 * x + 0.7 * y <= 0.3", "OPTIMAL", 1},
      {"(1.755422 * x <= 87767.589156) + 1 >= 1", "OPTIMAL", 50000},
      {"(1.755422 * x <= 87767.589156) >= 1", "OPTIMAL", 49998},
      {"x == p", "INFEASIBLE", 0},
      {"x == p - 0.000001", "OPTIMAL", -335},
  };
  for (const char* solver : {"highs", "gurobi"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(solver) + ": " + c.row);
      write("eq.mod", std::string("float p = -334.999999;\ndvar int x in -1000..50000;\n"
                                  "dvar int y in 0..10;\nmaximize x;\nsubject to {\n  ") +
                          c.row + ";\n}\n");
      auto r = run({"solve", "eq.mod", "--solver", solver});
      if (r.err.find("no Python 3 interpreter with gurobipy") != std::string::npos)
        GTEST_SKIP() << "gurobipy is not installed: " << r.err;
      ASSERT_EQ(r.exit_code, 0) << r.err;
      const Value result = python_json(r.out);
      EXPECT_EQ(result.get("status"), Value(c.status)) << r.out;
      if (std::string(c.status) == "OPTIMAL") {
        EXPECT_EQ(result.get("objective_value"), Value(c.objective)) << r.out;
      }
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

// A strict comparison whose terms only the script gathers (x[i] and x[3-i] are one column or two
// as i goes): at i = 1 its row is x[2] + y < 3, a continuous column with a coefficient, which has
// no exact form. The Gurobi script finds it where the default back end does and says so the same
// way, at the statement's line, with no traceback of the script; the script itself is exported.
TEST_F(SolveCommand, AFaultOnlyTheGurobiScriptFindsIsShownAtItsStatement) {
  write("s.mod",
        "float c[1..2] = [0, 1];\ndvar float x[1..2];\ndvar int y in 0..5;\nminimize y;\n"
        "subject to {\n  forall(i in 1..2)\n    c[i] * x[i] + x[3-i] + y < 3;\n  y >= 1;\n}\n");
  const std::string shown =
      "Error during solve/export: Model error at s.mod:7:5: Semantic Error: Strict "
      "comparison '<' over continuous variables or fractional coefficients cannot be stated "
      "exactly; use '<='\n        c[i] * x[i] + x[3-i] + y < 3;\n        ^\n";
  auto highs = run({"solve", "s.mod"});
  EXPECT_EQ(highs.exit_code, 1);
  EXPECT_EQ(highs.err, shown);
  auto gurobi = run({"solve", "s.mod", "--solver", "gurobi"});
  if (gurobi.err.find("no Python 3 interpreter with gurobipy") != std::string::npos)
    GTEST_SKIP() << "gurobipy is not installed: " << gurobi.err;
  EXPECT_EQ(gurobi.exit_code, 1);
  EXPECT_EQ(gurobi.out, "");
  // Only gurobipy's banner stands before it.
  ASSERT_GE(gurobi.err.size(), shown.size()) << gurobi.err;
  EXPECT_EQ(gurobi.err.substr(gurobi.err.size() - shown.size()), shown) << gurobi.err;
  EXPECT_EQ(gurobi.err.find("Traceback"), std::string::npos) << gurobi.err;
  EXPECT_EQ(gurobi.err.find("script.py"), std::string::npos) << gurobi.err;
  auto exported = run({"solve", "s.mod", "--solver", "gurobi", "--out", "py"});
  EXPECT_EQ(exported.exit_code, 0) << exported.err;
}

// x < 3 over a continuous x has no exact form: the Gurobi back end refuses it while it generates
// the script, at the statement, as the default back end does; nothing is exported.
TEST_F(SolveCommand, AStrictComparisonOverAContinuousVariableIsNotExported) {
  write("x.mod", "dvar float x;\nminimize x;\nsubject to {\n  x < 3;\n}\n");
  const std::string shown =
      "Error during solve/export: Model error at x.mod:4:3: Semantic Error: Strict "
      "comparison '<' over continuous variables or fractional coefficients cannot be stated "
      "exactly; use '<='\n      x < 3;\n      ^\n";
  for (const char* solver : {"highs", "gurobi"}) {
    SCOPED_TRACE(solver);
    auto r = run({"solve", "x.mod", "--solver", solver, "--out", "py"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, shown);
  }
}

// Past the licence, the message gives the size the script built beside the model's own columns,
// and no traceback of the temporary script comes before it.
//   (1) 500 integer columns in 0..3, each compared with 2: the bounds are two rows a column
//   (1000); the truth column z of x >= 2 is tied by the rows x - 2 >= -2 (1 - z) and
//   x - 2 <= -1 + 2 z (1000, their M = 2 from the bounds); the count is one row: 500 + 500
//   variables, 2001 constraints.
//   (2) 1001 binary and 1001 real columns, b[i] == 1 => x[i] >= 5 an indicator constraint each:
//   2002 variables, no row, 1001 general constraints, all of the columns the model's own.
//   (3) 2001 columns, one row each: the model as it stands.
TEST_F(SolveCommand, AModelBeyondTheLicenceIsToldTheSizeTheScriptBuilt) {
  struct Case {
    const char* mod;
    const char* size;
  };
  const Case cases[] = {
      {"range R = 1..500; dvar int x[R] in 0..3; minimize sum(i in R) x[i];\n"
       "subject to { sum(i in R) (x[i] >= 2) >= 10; }\n",
       "the script built 1000 variables and 2001 constraints for the model's 500 declared "
       "decision columns (the other variables are the script's own, such as a truth column for "
       "each comparison, and come with rows of their own)"},
      {"range R = 1..1001; dvar boolean b[R]; dvar float+ x[R]; minimize sum(i in R) x[i];\n"
       "subject to { forall(i in R) b[i] == 1 => x[i] >= 5; }\n",
       "the script built 2002 variables, 0 constraints and 1001 general constraints for the "
       "model's 2002 declared decision columns"},
      {"range R = 1..2001; dvar float+ x[R]; minimize sum(i in R) x[i];\n"
       "subject to { forall(i in R) x[i] >= 1; }\n",
       "the script built 2001 variables and 2001 constraints for the model's 2001 declared "
       "decision columns"},
  };
  for (const Case& c : cases) {
    write("big.mod", c.mod);
    auto r = run({"solve", "big.mod", "--solver", "gurobi"});
    if (r.err.find("no Python 3 interpreter with gurobipy") != std::string::npos)
      GTEST_SKIP() << "gurobipy is not installed: " << r.err;
    if (r.exit_code == 0) GTEST_SKIP() << "this machine's Gurobi licence is not size-limited";
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(r.out, "");
    const std::string said =
        "Error during solve/export: the model is too large for the size-limited Gurobi licence "
        "that comes with gurobipy, which allows at most 2000 variables and 2000 constraints: " +
        std::string(c.size) +
        "; point GRB_LICENSE_FILE at your own full Gurobi licence file to lift the limit "
        "(gurobipy: Model too large for size-limited license; visit "
        "https://gurobi.com/unrestricted for more information)\n";
    ASSERT_GE(r.err.size(), said.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - said.size()), said) << r.err;
    EXPECT_EQ(r.err.find("Traceback"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("script.py"), std::string::npos) << r.err;
  }
}

TEST_F(SolveCommand, ExportsTheGurobiScript) {
  write("i.mod", kIntegerModel);
  auto r = run({"solve", "i.mod", "--out", "py", "--solver", "gurobi"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.rfind("import gurobipy as gp\n", 0), 0u) << r.out;
}

// The lines of a program's standard error, each without its line feed.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// A text of the data may hold anything: a line feed that would forge a line of zelmar's own, a
// carriage return that would write over the line, an escape that would colour the terminal. Where
// zelmar or its script prints it (a column's name in the solution the script prints, through
// either back end, whether zelmar runs the program or the exported script runs as written; a
// back end's message that names it), each such character is written as its escape, so every line
// of standard error is one the program wrote; the JSON result holds the names exactly.
TEST_F(SolveCommand, DataTextsCannotWriteALineOfTheirOwn) {
  const std::string forged = "Error during solve/export: Model error at secret.mod:1:1: FORGED";
  write("names.mod",
        "{string} S = ...;\ndvar float x[S] in 0..1;\nmaximize sum(s in S) x[s];\n"
        "subject to {\n  forall(s in S) x[s] <= 1;\n}\n");
  write("names.dat", "S = {\"a\\n" + forged + "\", \"b\\rX\", \"c\x1b[31mred\"};\n");
  // The three columns are independent within [0, 1]: each is 1 at the maximum, 3.
  struct Case {
    const char* solver;
    std::vector<std::string> names;    // as the result holds them
    std::vector<std::string> printed;  // as standard error shows them
  };
  const Case cases[] = {
      {"highs",
       {"x_a\n" + forged, "x_b\rX", "x_c\x1b[31mred"},
       {"x_a\\n" + forged + ": 1.0", "x_b\\rX: 1.0", "x_c\\x1b[31mred: 1.0"}},
      {"gurobi",
       {"x[a\n" + forged + "]", "x[b\rX]", "x[c\x1b[31mred]"},
       {"x[a\\n" + forged + "]: 1.0", "x[b\\rX]: 1.0", "x[c\\x1b[31mred]: 1.0"}},
  };
  auto expect_clean = [&forged](const std::string& err, const std::vector<std::string>& printed) {
    std::vector<std::string> columns;
    for (const std::string& line : lines_of(err)) {
      EXPECT_EQ(line.find_first_of("\r\x1b"), std::string::npos) << line;
      EXPECT_NE(line.rfind(forged, 0), 0u) << "a line of the data's own: " << line;
      if (line.rfind('x', 0) == 0) columns.push_back(line);
    }
    EXPECT_EQ(columns, printed) << err;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.solver);
    auto r = run({"solve", "names.mod", "names.dat", "--solver", c.solver});
    if (r.err.find("no Python 3 interpreter with gurobipy") != std::string::npos)
      GTEST_SKIP() << "gurobipy is not installed: " << r.err;
    ASSERT_EQ(r.exit_code, 0) << r.err;
    Value v = python_json(r.out);
    EXPECT_EQ(v.get("status"), Value("OPTIMAL"));
    EXPECT_NEAR(v.get("objective_value").as_float(), 3.0, 1e-9);
    for (const std::string& name : c.names)
      EXPECT_NEAR(v.get("solution").get(name).as_float(), 1.0, 1e-9) << name;
    expect_clean(r.err, c.printed);
    // The exported script, run as written, prints alike.
    auto exported = run({"solve", "names.mod", "names.dat", "--solver", c.solver, "--out", "py"});
    ASSERT_EQ(exported.exit_code, 0) << exported.err;
    std::string output;
    platform::run_script(exported.out, c.solver == std::string("gurobi") ? "gurobi" : "scipy",
                         testing::options_into(output));
    expect_clean(output, c.printed);
  }
  // A back end's message that names the text: one line, then the quoted line and its caret.
  write("domain.mod",
        "{string} S = ...;\n{string} T = ...;\nfloat c[T] = ...;\ndvar float x[S] in 0..10;\n"
        "maximize sum(s in S) x[s];\nsubject to {\n  forall(s in S) x[s] <= c[s];\n}\n");
  write("domain.dat", "S = {\"a\", \"b\\n" + forged + "\\r\"};\nT = {\"a\"};\nc = [1];\n");
  std::string refusal = "Error during solve/export: Model error at domain.mod:7:18: Index ['b\\n";
  refusal += forged;
  refusal += "\\r'] for 'c' is out of declared domain (b\\n";
  refusal += forged;
  refusal +=
      "\\r not in T)\n"
      "      forall(s in S) x[s] <= c[s];\n"
      "                     ^\n";
  for (const char* solver : {"highs", "gurobi"}) {
    SCOPED_TRACE(solver);
    auto r = run({"solve", "domain.mod", "domain.dat", "--solver", solver});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, refusal);
  }
  // A warning that names a column: one line.
  write(
      "open.mod",
      "{string} S = ...;\ndvar int x[S] in 0..5;\ndvar float w[S];\n"
      "maximize sum(s in S) x[s];\nsubject to {\n  forall(s in S) (w[s] >= 1) => x[s] <= 2;\n}\n");
  write("open.dat", "S = {\"b\\n" + forged + "\"};\n");
  auto r = run({"solve", "open.mod", "open.dat", "--out", "py"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::string> warning = lines_of(r.err);
  ASSERT_EQ(warning.size(), 1u) << r.err;
  EXPECT_NE(warning[0].find("Big-M of constraint 2 (forall(s in S)): 'w_b\\n" + forged + "' has "),
            std::string::npos)
      << r.err;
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
