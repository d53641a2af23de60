// Scripts of the Gurobi back end solved by the real gurobipy: every outcome with its result
// mapping (the same keys and statuses as the SciPy back end's), names that clash with the
// script's own, text that holds true or false, labels, and the size-limited licence.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>

#include "shared_types/pytext.hpp"
#include "solve_support.hpp"
#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"

namespace zelmar::grb_emitter {
namespace {

using test_support::generate;
using test_support::ScriptRun;

std::set<std::string> keys_of(const Value& mapping) {
  std::set<std::string> keys;
  for (const auto& kv : mapping.as_dict()) keys.insert(kv.first.as_str());
  return keys;
}

TEST(GurobiSolve, EveryOutcomeHasTheSciPyBackEndsKeysAndStatus) {
  struct Case {
    const char* what;
    const char* mod;
    const char* status;
    std::optional<double> objective;  // worked out by hand
  };
  const std::vector<Case> cases = {
      // The vertex where x + 2y = 4 and 3x + y = 6 meet: x = 8/5, y = 6/5.
      {"LP optimum",
       "dvar float+ x; dvar float+ y;\nmaximize x + y;\n"
       "subject to { x + 2*y <= 4; 3*x + y <= 6; }\n",
       "OPTIMAL", 2.8},
      // Whole numbers: y = 1, x = 3 (y = 2 leaves x + 3y > 6 for every x > 0).
      {"MIP optimum with an objective constant",
       "dvar float+ x; dvar int+ y;\nmaximize 3*x + 2*y + 5;\n"
       "subject to { x + y <= 4; x + 3*y <= 6; x <= 3; }\n",
       "OPTIMAL", 16.0},
      {"LP infeasible", "dvar float+ x;\nminimize x;\nsubject to { x >= 5; x <= 3; }\n",
       "INFEASIBLE", std::nullopt},
      // The relaxation is feasible (x = 1.5); no whole x has 2x = 3.
      {"MIP infeasible", "dvar int+ x;\nminimize x;\nsubject to { 2*x == 3; }\n", "INFEASIBLE",
       std::nullopt},
      {"LP unbounded", "dvar float+ x;\nmaximize x;\nsubject to { x >= 1; }\n", "UNBOUNDED",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptRun gurobi, scipy;
    ZELMAR_GRB_RUN(gurobi, generate(c.mod), "gurobi");
    ZELMAR_GRB_RUN(scipy, generate(c.mod, std::nullopt, "scipy"), "scipy");
    EXPECT_EQ(gurobi.result.get("status"), Value(c.status)) << py_repr(gurobi.result);
    EXPECT_EQ(scipy.result.get("status"), Value(c.status)) << py_repr(scipy.result);
    EXPECT_EQ(keys_of(gurobi.result), keys_of(scipy.result)) << py_repr(gurobi.result);
    if (c.objective) {
      EXPECT_NEAR(gurobi.result.get("objective_value").as_float(), *c.objective, 1e-6);
      EXPECT_EQ(keys_of(gurobi.result),
                (std::set<std::string>{"solution", "objective_value", "status", "stats"}));
      EXPECT_EQ(keys_of(gurobi.result.get("stats")),
                (std::set<std::string>{"MIPGap", "Runtime", "NodeCount", "IterCount"}));
    } else {
      EXPECT_EQ(keys_of(gurobi.result),
                (std::set<std::string>{"status", "message", "objective_value"}));
      EXPECT_TRUE(gurobi.result.get("objective_value").is_none());
      EXPECT_EQ(gurobi.result.get("message"),
                Value(std::string(c.status) == "INFEASIBLE" ? "The problem is infeasible."
                                                            : "The problem is unbounded."));
    }
  }
}

TEST(GurobiSolve, AnInfeasibleOrUnboundedAnswerIsSettledByTheSecondSolve) {
  // Mixed-integer models that presolve can only call "infeasible or unbounded"; the solve
  // without dual reductions tells which.
  struct Case {
    const char* what;
    const char* mod;
    const char* status;
  };
  const std::vector<Case> cases = {
      // x = -k, y = 3 + k keeps x + y = 3 while x - y = -3 - 2k falls without limit.
      {"unbounded", "dvar int x; dvar int y;\nminimize x - y;\nsubject to { x + y == 3; }\n",
       "UNBOUNDED"},
      // 2x - 2y is even and never 1.
      {"infeasible", "dvar int+ x; dvar int+ y;\nmaximize x;\nsubject to { 2*x - 2*y == 1; }\n",
       "INFEASIBLE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptRun run;
    ZELMAR_GRB_RUN(run, generate(c.mod), "gurobi");
    EXPECT_NE(run.log.find("DualReductions"), std::string::npos) << run.log;
    EXPECT_EQ(run.result.get("status"), Value(c.status)) << py_repr(run.result);
    EXPECT_EQ(keys_of(run.result), (std::set<std::string>{"status", "message", "objective_value"}));
  }
}

TEST(GurobiSolve, TheObjectivesConstantDoesNotWidenTheMipGap) {
  // The knapsack of tests/e2e/models/objective_constant_knapsack.mod, its constant 10^9: the best
  // of its 4,096 points are worth 292 (enumerated in oracles/enumerated_answers.py). Counted in
  // Gurobi's relative gap of 1e-4 the constant makes every point within 10^5 of the bound
  // optimal; the gap of the objective without it, 1e-4 of 292, is below one step of the whole
  // objective.
  struct Case {
    const char* what;
    const char* objective;
    double optimum;
  };
  const std::vector<Case> cases = {
      {"a constant of 10^9", "maximize 1000000000 + sum(i in I) v[i] * take[i];", 1000000292.0},
      {"the constant after the sum", "maximize sum(i in I) v[i] * take[i] + 1000000000;",
       1000000292.0},
      // The same points, minimised as 10^9 less their value.
      {"a minimised objective", "minimize 1000000000 - sum(i in I) v[i] * take[i];", 999999708.0},
      {"no constant", "maximize sum(i in I) v[i] * take[i];", 292.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string mod = std::string(
                                "range I = 1..12;\n"
                                "int v[I] = [18, 46, 58, 14, 26, 17, 41, 58, 38, 40, 51, 34];\n"
                                "int w[I] = [18, 11, 36, 6, 29, 32, 5, 33, 22, 19, 11, 25];\n"
                                "int u[I] = [6, 6, 6, 39, 5, 29, 18, 32, 6, 38, 19, 33];\n"
                                "dvar boolean take[I];\n") +
                            c.objective +
                            "\nsubject to {\n"
                            "  sum(i in I) w[i] * take[i] <= 123;\n"
                            "  sum(i in I) u[i] * take[i] <= 118;\n"
                            "}\n";
    for (const char* solver : {"gurobi", "scipy"}) {
      SCOPED_TRACE(solver);
      ScriptRun run;
      ZELMAR_GRB_RUN(run, generate(mod, std::nullopt, solver), solver);
      ASSERT_EQ(run.result.get("status"), Value("OPTIMAL")) << py_repr(run.result);
      // Within 1e-6: a point of another value is a whole step off, and 1e-6 is eight units of
      // the last place at 10^9.
      EXPECT_NEAR(run.result.get("objective_value").as_float(), c.optimum, 1e-6)
          << py_repr(run.result);
    }
  }
}

TEST(GurobiSolve, NamesThatClashWithTheScriptsOwnSolve) {
  // Each of these names is one the script binds or imports: none may rebind it. The optimum:
  // model[i] = i for i in 1..3, gp = 2, GRB = 1: 1 + 2 + 3 + 2 + 1 = 9.
  const char* mod =
      "int math = 3;\n"
      "range results = 1..math;\n"
      "dvar float+ model[results];\n"
      "dvar float+ gp;\n"
      "dvar int+ GRB;\n"
      "maximize sum(i in results) model[i] + gp + GRB;\n"
      "subject to {\n"
      "  forall(i in results) itertools: model[i] <= i;\n"
      "  _safe_get: gp <= 2;\n"
      "  GRB <= 1.5;\n"
      "}\n";
  ScriptRun run;
  ZELMAR_GRB_RUN(run, generate(mod), "gurobi");
  ASSERT_EQ(run.result.get("status"), Value("OPTIMAL")) << py_repr(run.result) << run.log;
  EXPECT_NEAR(run.result.get("objective_value").as_float(), 9.0, 1e-6);
  const Value solution = run.result.get("solution");
  // The solution is keyed by the declared names.
  EXPECT_NEAR(solution.get("model[3]").as_float(), 3.0, 1e-6) << py_repr(solution);
  EXPECT_NEAR(solution.get("gp").as_float(), 2.0, 1e-6) << py_repr(solution);
  EXPECT_NEAR(solution.get("GRB").as_float(), 1.0, 1e-6) << py_repr(solution);
}

TEST(GurobiSolve, TextHoldingTrueOrFalseReachesTheSolverUnchanged) {
  // One variable per element; each at most 1: the optimum is the number of elements, 3.
  const char* mod =
      "{string} S = {\"true\", \"a false b\", \"x true\"};\n"
      "string note = \"it is true\";\n"
      "dvar float+ y[S];\n"
      "maximize sum(s in S) y[s];\n"
      "subject to { forall(s in S) y[s] <= 1; }\n";
  const std::string script = generate(mod);
  EXPECT_NE(script.find("'a false b'"), std::string::npos) << script;
  EXPECT_NE(script.find("'it is true'"), std::string::npos) << script;
  EXPECT_EQ(script.find("True b"), std::string::npos) << script;
  ScriptRun run;
  ZELMAR_GRB_RUN(run, script, "gurobi");
  ASSERT_EQ(run.result.get("status"), Value("OPTIMAL")) << py_repr(run.result) << run.log;
  EXPECT_NEAR(run.result.get("objective_value").as_float(), 3.0, 1e-6);
  EXPECT_EQ(keys_of(run.result.get("solution")),
            (std::set<std::string>{"y[true]", "y[a false b]", "y[x true]"}));
}

TEST(GurobiSolve, LabelledConstraintsInsideAndOutsideLoops) {
  // cap bounds each x[i] by i, total bounds their sum by 4: the optimum 4 (any split with
  // x[1] <= 1, x[2] <= 2, x[3] <= 3).
  const char* mod =
      "range R = 1..3;\n"
      "dvar float+ x[R];\n"
      "maximize sum(i in R) x[i];\n"
      "subject to {\n"
      "  forall(i in R) cap: x[i] <= i;\n"
      "  total: sum(i in R) x[i] <= 4;\n"
      "}\n";
  const std::string script = generate(mod);
  EXPECT_NE(
      script.find(
          "name=_zm_solver_name(model, ('cap' + '[' + ','.join(str(v) for v in [_zm_i]) + ']'))"),
      std::string::npos)
      << script;
  EXPECT_NE(script.find("name=_zm_solver_name(model, 'total')"), std::string::npos) << script;
  ScriptRun run;
  ZELMAR_GRB_RUN(run, script, "gurobi");
  ASSERT_EQ(run.result.get("status"), Value("OPTIMAL")) << py_repr(run.result) << run.log;
  EXPECT_NEAR(run.result.get("objective_value").as_float(), 4.0, 1e-6);
}

TEST(GurobiSolve, LabelsOverTextHoldingQuotesAndEmptyLoops) {
  // Row names built from loop values that hold quotes; a loop over an empty range adds nothing;
  // a range from 0. The optimum: three x at 2, y[j] = j for j in 0..3: 6 + 6 = 12.
  const char* mod =
      "{string} S = {\"it's\", \"say \\\"hi\\\"\", \"true\"};\n"
      "range E = 1..0;\n"
      "range Z = 0..3;\n"
      "dvar float+ x[S];\n"
      "dvar int+ y[Z];\n"
      "maximize sum(s in S) x[s] + sum(j in Z) y[j];\n"
      "subject to {\n"
      "  forall(s in S) lab: x[s] <= 2;\n"
      "  forall(e in E) never: y[0] <= e;\n"
      "  forall(j in Z) y[j] <= j;\n"
      "  model: y[0] + x[\"true\"] <= 5;\n"
      "}\n";
  ScriptRun run;
  ZELMAR_GRB_RUN(run, generate(mod), "gurobi");
  ASSERT_EQ(run.result.get("status"), Value("OPTIMAL")) << py_repr(run.result) << run.log;
  EXPECT_NEAR(run.result.get("objective_value").as_float(), 12.0, 1e-6);
  EXPECT_NEAR(run.result.get("solution").get("x[it's]").as_float(), 2.0, 1e-6);
  EXPECT_NEAR(run.result.get("solution").get("x[say \"hi\"]").as_float(), 2.0, 1e-6);
}

TEST(GurobiSolve, SolutionNamesFromKeysOutsideAscii) {
  // gurobipy cannot read back the names it built from such keys; the result names them itself.
  // Each x at most 1, y at most 2: the optimum 1 + 1 + 2 = 4.
  const char* mod =
      "{string} S = {\"caf\xc3\xa9\", \"na\xc3\xafve\"};\n"
      "dvar float+ x[S];\n"
      "dvar float+ y;\n"
      "maximize sum(s in S) x[s] + y;\n"
      "subject to { forall(s in S) x[s] <= 1; y <= 2; }\n";
  ScriptRun run;
  ZELMAR_GRB_RUN(run, generate(mod), "gurobi");
  ASSERT_EQ(run.result.get("status"), Value("OPTIMAL")) << py_repr(run.result) << run.log;
  EXPECT_NEAR(run.result.get("objective_value").as_float(), 4.0, 1e-6);
  EXPECT_EQ(keys_of(run.result.get("solution")),
            (std::set<std::string>{"x[caf\xc3\xa9]", "x[na\xc3\xafve]", "y"}));
}

// Explicit sums of 10,000 terms, in a row, in the objective and over data, solved through both
// back ends (500 columns: the bounds are rows of the Gurobi script, and its bundled licence takes
// 2,000). Term k reads y[(k - 1) mod 500 + 1], so each y stands 20 times in a sum: the row says
// 20 * (y[1] + ... + y[500]) <= 50, and the objective takes each y 18 times and subtracts it
// twice (the last 1,000 terms), 16 * (y[1] + ... + y[500]), at most 16 * 2.5 = 40. The data sum
// alternates p[1] - p[2] + ... - p[10] (-5) over 1,000 blocks: x = 6000 - 5000 = 1000, so the
// optimum is 40 - 1000 = -960.
TEST(GurobiSolve, ExplicitSumsOfTenThousandTerms) {
  std::string row, objective, data;
  for (int k = 1; k <= 10000; ++k) {
    const std::string y = "y[" + std::to_string((k - 1) % 500 + 1) + "]";
    const std::string p = "p[" + std::to_string((k - 1) % 10 + 1) + "]";
    row += (k > 1 ? " + " : "") + y;
    objective += (k == 1 ? "" : k > 9000 ? " - " : " + ") + y;
    data += (k == 1 ? "" : k % 2 ? " + " : " - ") + p;
  }
  const std::string mod =
      "int p[i in 1..10] = i;\ndvar float+ y[1..500] in 0..1;\n"
      "dvar float+ x;\nmaximize " +
      objective + " - x;\nsubject to {\n  " + row + " <= 50;\n  x == 6000 + " + data + ";\n}\n";
  for (const char* solver : {"gurobi", "scipy"}) {
    SCOPED_TRACE(solver);
    const std::string script = generate(mod, std::nullopt, solver);
    ScriptRun run;
    ZELMAR_GRB_RUN(run, script, solver);
    ASSERT_EQ(run.result.get("status"), Value("OPTIMAL")) << py_repr(run.result) << run.log;
    EXPECT_NEAR(run.result.get("objective_value").as_float(), -960.0, 1e-6);
    EXPECT_NEAR(run.result.get("solution").get("x").as_float(), 1000.0, 1e-6);
  }
  // The Gurobi script holds each sum as one flat list, never nested parentheses.
  const std::string script = generate(mod);
  EXPECT_EQ(script.find("(((("), std::string::npos);
  EXPECT_NE(script.find("gp.quicksum([y[1], y[2], "), std::string::npos);
  EXPECT_NE(script.find("x == sum([6000, p["), std::string::npos);
}

// Python compiles at most 20 nested loops in one body and reads at most 100 levels of
// indentation. Forty nested foralls of one value each, the row x[i0] <= 2 + i1 + ... + i39 at
// its innermost (x[1], x[2] <= 2 + 39, both in 0..50), and a forall of 30 iterators each over
// j_prev..1 (one tuple of ones: y <= 30 + 1) solve through both back ends, for 41 + 41 + 31.
// Nesting past Python's indentation is refused with a message, never a script that cannot run.
TEST(GurobiSolve, ForallBlocksNestedDeeperThanPythonCompilesInOneBody) {
  std::string loops, row = "x[i0] <= 2", dependent = "j0 in 1..1";
  for (int k = 0; k < 40; ++k) {
    loops += "forall(i" + std::to_string(k) + (k ? " in 1..1) " : " in 1..2) ");
    if (k) row += " + i" + std::to_string(k);
  }
  for (int k = 1; k < 30; ++k)
    dependent += ", j" + std::to_string(k) + " in j" + std::to_string(k - 1) + "..1";
  const std::string mod =
      "dvar int x[1..2] in 0..50;\ndvar int y in 0..50;\nmaximize x[1] + x[2] + y;\n"
      "subject to {\n  " +
      loops + row + ";\n  forall(" + dependent + ") y <= 30 + j29;\n}\n";
  for (const char* solver : {"gurobi", "scipy"}) {
    SCOPED_TRACE(solver);
    const std::string script = generate(mod, std::nullopt, solver);
    ScriptRun run;
    ZELMAR_GRB_RUN(run, script, solver);
    ASSERT_EQ(run.result.get("status"), Value("OPTIMAL")) << py_repr(run.result) << run.log;
    EXPECT_NEAR(run.result.get("objective_value").as_float(), 113.0, 1e-6);
  }
  std::string deep;
  for (int k = 0; k < 95; ++k) deep += "forall(i" + std::to_string(k) + " in 1..1) ";
  try {
    generate("dvar int x in 0..5;\nmaximize x;\nsubject to {\n  " + deep + "x <= 3;\n}\n");
    FAIL() << "95 nested forall blocks were not refused";
  } catch (const ValueError& e) {
    EXPECT_NE(std::string(e.what()).find("nest too deeply for a Python script"), std::string::npos)
        << e.what();
  }
}

// Keys that print alike in the script's column names are refused while the script is generated,
// as the SciPy back end refuses its own, naming the later key; keys with commas that print apart
// solve, each column under its own name (z over S x S, each at most 1: 4 columns, optimum 4).
TEST(GurobiSolve, KeysThatPrintAlikeAreRefusedNamingTheDuplicate) {
  const std::string clash =
      "{string} S = {\"a\", \"a,b\", \"b,a\"};\ndvar int z[S][S] in 0..5;\n"
      "maximize sum(i in S, j in S) z[i][j];\nsubject to { forall(i in S, j in S) z[i][j] <= 1; "
      "}\n";
  try {
    generate(clash);
    ADD_FAILURE() << "no refusal";
  } catch (const SemanticError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Model error at line 2, column 1: Duplicate column name 'z[a,b,a]': decision "
              "variable 'z' at index ('a,b', 'a') is named like an earlier column, so the two "
              "could not be told apart in the solution; rename a variable or use index values "
              "that print differently\n    dvar int z[S][S] in 0..5;\n    ^")
        << e.what();
  }
  const std::string apart =
      "{string} S = {\"a,b\", \"c\"};\ndvar int z[S][S] in 0..5;\n"
      "maximize sum(i in S, j in S) z[i][j];\nsubject to { forall(i in S, j in S) z[i][j] <= 1; "
      "}\n";
  ScriptRun run;
  ZELMAR_GRB_RUN(run, generate(apart), "gurobi");
  ASSERT_EQ(run.result.get("status"), Value("OPTIMAL")) << py_repr(run.result) << run.log;
  EXPECT_NEAR(run.result.get("objective_value").as_float(), 4.0, 1e-6);
  EXPECT_EQ(keys_of(run.result.get("solution")),
            (std::set<std::string>{"z[a,b,a,b]", "z[a,b,c]", "z[c,a,b]", "z[c,c]"}));
}

TEST(GurobiSolve, AModelBeyondTheSizeLimitedLicenceSaysSo) {
  const char* mod =
      "range R = 1..2001;\n"
      "dvar float+ x[R];\n"
      "minimize sum(i in R) x[i];\n"
      "subject to { forall(i in R) x[i] >= 1; }\n";
  ScriptRun run;
  try {
    ZELMAR_GRB_RUN(run, generate(mod), "gurobi");
    if (run.result.get("status") == Value("OPTIMAL")) {
      GTEST_SKIP() << "this machine's Gurobi licence is not size-limited";
    }
    FAIL() << "no error: " << py_repr(run.result);
  } catch (const RuntimeError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("2000 variables and 2000 constraints"), std::string::npos) << message;
    EXPECT_NE(message.find("GRB_LICENSE_FILE"), std::string::npos) << message;
  }
}

TEST(GurobiSolve, AnExportedScriptRunsOnItsOwn) {
  // Run as `python script.py`, with no host to bind results_container: the optimum 16 of the
  // MIP above (x = 3, y = 1).
  const std::string python = ZELMAR_GRB_TEST_PYTHON;
  if (python.empty()) GTEST_SKIP() << "no test Python configured (ZELMAR_PYTHON)";
  testing::ScratchDir dir;
  std::ofstream(dir.file("model.py"), std::ios::binary)
      << generate(
             "dvar float+ x; dvar int+ y;\nmaximize 3*x + 2*y + 5;\n"
             "subject to { x + y <= 4; x + 3*y <= 6; x <= 3; }\n")
      << "\nprint('RESULT', results_container['gurobi_output']['objective_value'])\n";
  testing::ProgramRun r = testing::run_program({python, dir.file("model.py")});
  if (r.err.find("No module named 'gurobipy'") != std::string::npos)
    GTEST_SKIP() << "gurobipy is not installed: " << r.err;
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("RESULT 16.0"), std::string::npos) << r.out;
}

TEST(GurobiSolve, TheUsersLicenceSettingsReachTheScript) {
  // A licence file that does not exist: gurobipy names it, so the setting reached the script.
  const std::string path = "/nonexistent/zelmar-test-gurobi.lic";
  const char* before = std::getenv("GRB_LICENSE_FILE");
  const std::optional<std::string> saved =
      before ? std::optional<std::string>(before) : std::nullopt;
  ::setenv("GRB_LICENSE_FILE", path.c_str(), 1);
  ScriptRun run;
  std::string message;
  try {
    ZELMAR_GRB_RUN(run, generate("dvar float+ x;\nminimize x;\nsubject to { x >= 1; }\n"),
                   "gurobi");
  } catch (const RuntimeError& e) {
    message = e.what();
  }
  if (saved)
    ::setenv("GRB_LICENSE_FILE", saved->c_str(), 1);
  else
    ::unsetenv("GRB_LICENSE_FILE");
  EXPECT_NE(message.find(path), std::string::npos) << message << py_repr(run.result);
}

}  // namespace
}  // namespace zelmar::grb_emitter
