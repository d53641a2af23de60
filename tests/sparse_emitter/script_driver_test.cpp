// generate_code and its two endings: whole-script goldens, and the scripts run by Python.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sparse_emitter/sparse_emitter.hpp"
#include "test_support.hpp"

namespace zelmar::sparse_emitter {
namespace {

using testing::joined;
using testing::model;
using testing::num;

// The solver block does not write its own imports, so run_solver_block puts these in front of it.
// The matrix texts of the tests may use csr_matrix for the same reason.
const char* kImports =
    "import numpy as np\nimport time\nfrom scipy.optimize import linprog\n"
    "from scipy.sparse import csr_matrix\n";

TEST(ScriptDriver, ModelWithoutColumnsWholeScript) {
  SciPyCSCCodeGenerator gen(model(Value::list(), "maximize", num(5)));
  std::string script = gen.generate_code();
  // The golden file fixes the full text of the script, while the following tests check what the
  // script does when it runs.
  EXPECT_EQ(script, testing::golden("no_columns_constant_objective.py"));
  EXPECT_EQ(gen.indent_level, 0);
}

TEST(ScriptDriver, ModelWithoutColumnsRunsToTheShortCutResult) {
  struct Case {
    const char* what;
    Value expression;
    double objective;
  };
  // The objective may be wrapped or typed in several ways and must still fold to one number: true
  // counts as 1, and the text " 4.5 " is read as 4.5 in spite of its blanks.
  std::vector<Case> cases = {
      {"integer constant", num(5), 5.0},
      {"float constant", num(2.5), 2.5},
      {"negative constant", num(-3), -3.0},
      {"parenthesised", Value::dict({{"type", "parenthesized_expression"}, {"expression", num(7)}}),
       7.0},
      {"boolean literal", Value::dict({{"type", "boolean_literal"}, {"value", true}}), 1.0},
      {"numeric text", Value::dict({{"type", "string_literal"}, {"value", " 4.5 "}}), 4.5},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    for (const char* sense : {"minimize", "maximize"}) {
      SciPyCSCCodeGenerator gen(model(Value::list(), sense, tc.expression));
      auto out = testing::run_script(gen.generate_code());
      ASSERT_EQ(out["exit_code"], 0) << out.dump();
      // The constant is the optimum whatever the sense; nothing else is reported.
      EXPECT_EQ(out["scipy_output"], (nlohmann::json{{"status", "OPTIMAL"},
                                                     {"objective_value", tc.objective},
                                                     {"solution", nlohmann::json::object()}}));
      // The script has to add its key to the container the host passed in. Binding a new one would
      // leave the host's container without a result, and the key "preexisting" must survive as
      // well.
      EXPECT_TRUE(out["same_container"].get<bool>());
      EXPECT_EQ(out["container_keys"], (nlohmann::json{"preexisting", "scipy_output"}));
      EXPECT_EQ(out["stdout"], "");
    }
  }
}

TEST(ScriptDriver, ModelNamesThatCollideWithTheScriptsNamesChangeNothing) {
  // Parameters named like the script's own names, a keyword and the result container; the
  // objective c + time is 6.5 whatever the script calls them.
  auto param = [](const char* name, const Value& value) {
    return Value::dict({{"type", "parameter_inline"}, {"name", name}, {"value", value}});
  };
  auto name = [](const char* n) { return Value::dict({{"type", "name"}, {"value", n}}); };
  // Written as plain assignments these would break the script: `time = 2.5` hides the imported
  // module, `lambda = 'x'` is a syntax error, and `results_container = 0` loses the host's
  // container.
  Value decls = Value::list({param("c", 4), param("time", 2.5),
                             param("bounds", Value::list({1, 2})), param("lambda", "x"),
                             param("results_container", 0), param("sense", "maximize")});
  Value objective =
      Value::dict({{"type", "binop"}, {"op", "+"}, {"left", name("c")}, {"right", name("time")}});
  SciPyCSCCodeGenerator gen(model(decls, "minimize", objective));
  std::string script = gen.generate_code();
  EXPECT_EQ(script, testing::golden("no_columns_colliding_names.py"));
  auto out = testing::run_script(script);
  ASSERT_EQ(out["exit_code"], 0) << out.dump();
  EXPECT_EQ(out["scipy_output"], (nlohmann::json{{"status", "OPTIMAL"},
                                                 {"objective_value", 6.5},
                                                 {"solution", nlohmann::json::object()}}));
}

TEST(ScriptDriver, ScriptBindsItsOwnContainerWhenTheHostHasNone) {
  SciPyCSCCodeGenerator gen(model(Value::list(), "minimize", num(1)));
  // The null stands for a host without a container. The script must then make one itself, and the
  // result is read from there.
  auto out = testing::run_script(gen.generate_code(), {{"results_container", nullptr}});
  ASSERT_EQ(out["exit_code"], 0) << out.dump();
  EXPECT_FALSE(out["same_container"].get<bool>());
  EXPECT_EQ(out["scipy_output"]["status"], "OPTIMAL");
}

TEST(ScriptDriver, ObjectiveWithoutAConstantValueIsAnErrorNotAnOptimumOfZero) {
  // Text is accepted as an objective when it reads as a number, as " 4.5 " does above. "abc" does
  // not, and falling back to 0 would report a false optimum.
  SciPyCSCCodeGenerator gen(model(Value::list(), "minimize",
                                  Value::dict({{"type", "string_literal"}, {"value", "abc"}})));
  try {
    gen.generate_code();
    // FAIL() returns from the test instead of throwing, so the handler below does not swallow it.
    FAIL() << "no error";
  } catch (const SemanticError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Semantic Error: Cannot compute the objective value of a model without decision "
              "variables: 'abc' is not a number");
  }
}

TEST(ScriptDriver, NonFiniteObjectiveConstantIsWrittenAsAPythonExpression) {
  SciPyCSCCodeGenerator gen(
      model(Value::list(), "minimize", num(std::numeric_limits<double>::infinity())));
  std::string script = gen.generate_code();
  // A bare `inf` is not a name Python knows and would end the script with a NameError. The value
  // is written in two places, the result and the offset, and both need the call form.
  EXPECT_NE(script.find("results['objective_value'] = float('inf')"), std::string::npos);
  EXPECT_NE(script.find("objective_offset = float('inf')"), std::string::npos);
  auto out = testing::run_script(script);
  ASSERT_EQ(out["exit_code"], 0) << out.dump();
  EXPECT_EQ(out["scipy_output"]["status"], "OPTIMAL");
  // The value comes back as the text "inf", since JSON has no number for infinity.
  EXPECT_EQ(out["scipy_output"]["objective_value"], "inf");
}

TEST(ScriptDriver, SenseIsWrittenAsALiteral) {
  // The sense holds a quote and a real line break. Pasted in raw, the break would turn the rest
  // into a statement of its own, `import os`. As a Python literal it takes double quotes, because
  // the text holds a single one, and the break becomes the two characters \n.
  SciPyCSCCodeGenerator gen(model(Value::list(), "mini'mize\nimport os", num(1)));
  std::string script = gen.generate_code();
  EXPECT_NE(script.find("\nsense = \"mini'mize\\nimport os\"\n"), std::string::npos);
  EXPECT_EQ(script.find("\nimport os"), std::string::npos);
  auto out = testing::run_script(script);
  ASSERT_EQ(out["exit_code"], 0) << out.dump();
  EXPECT_EQ(out["scipy_output"]["status"], "OPTIMAL");
}

TEST(ScriptDriver, AbsentObjectiveTypeReadsAsMinimize) {
  SciPyCSCCodeGenerator gen(model(Value::list(), "minimize", num(0)));
  // The type is taken out after construction, because the model helper sets one.
  gen.ast.at("objective").as_dict().erase(Value("type"));
  // The objective section needs the type; the sense line alone does not.
  EXPECT_THROW(gen.generate_code(), KeyError);
  // The lines written before the exception are still in the buffer, which is how the sense line
  // can be read although generate_code failed. The size is asserted first so that index 8 exists.
  ASSERT_GT(gen.scipy_code_lines.size(), 8u);
  EXPECT_EQ(gen.scipy_code_lines[8], "sense = 'minimize'");
}

// The short cut decides from the right-hand sides alone: every row reads 0 == v or 0 <= v.
TEST(ShortCut, FeasibilityFromRightHandSides) {
  struct Case {
    const char* what;
    std::vector<double> b_eq;
    std::vector<double> b_ub;
    bool feasible;
  };
  const double nan = std::nan("");
  // The tolerance is 1e-9 and includes its end. An equality is checked on both sides, an
  // inequality only from below, so 0 <= 5 passes and 0 <= -2e-9 does not. Comparisons with NaN are
  // false, so the check has to ask whether a value is within the tolerance; asking whether it is
  // outside would let NaN pass as feasible.
  std::vector<Case> cases = {
      {"no rows", {}, {}, true},
      {"equality 1e-9", {1e-9}, {}, true},
      {"equality -1e-9", {-1e-9}, {}, true},
      {"equality 2e-9", {2e-9}, {}, false},
      {"equality -2e-9", {-2e-9}, {}, false},
      {"inequality -1e-9", {}, {-1e-9}, true},
      {"inequality -2e-9", {}, {-2e-9}, false},
      {"inequality 5", {}, {5.0}, true},
      {"one bad row among good", {0.0, 0.0}, {1.0, -3.0}, false},
      {"nan right-hand side", {nan}, {}, false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    SciPyCSCCodeGenerator gen(model(Value::list(), "minimize", num(3)));
    // The right-hand sides are set by hand and the short cut is called directly, so no constraint
    // section is needed to reach these values.
    gen.b_eq = tc.b_eq;
    gen.b_ub = tc.b_ub;
    gen._emit_short_cut();
    // An infeasible model keeps the same keys as a feasible one, with None for the objective
    // value, so a reader of the result can rely on all three being there.
    std::vector<std::string> expected = {
        "",
        "# No decision variables: short-circuit without linprog",
        "results = {}",
        tc.feasible ? "results['status'] = 'OPTIMAL'" : "results['status'] = 'INFEASIBLE'",
        tc.feasible ? "results['objective_value'] = 3.0" : "results['objective_value'] = None",
        "results['solution'] = {}",
        "results_container['scipy_output'] = results"};
    EXPECT_EQ(gen.scipy_code_lines, expected);
    // The lines run without any import in front, which shows that the short cut needs nothing but
    // results_container.
    auto out = testing::run_script(joined(gen.scipy_code_lines));
    ASSERT_EQ(out["exit_code"], 0) << out.dump();
    nlohmann::json want = {{"status", tc.feasible ? "OPTIMAL" : "INFEASIBLE"},
                           {"objective_value", tc.feasible ? nlohmann::json(3.0) : nullptr},
                           {"solution", nlohmann::json::object()}};
    EXPECT_EQ(out["scipy_output"], want);
  }
}

TEST(ShortCut, InfeasibleModelDoesNotNeedItsObjective) {
  SciPyCSCCodeGenerator gen(model(Value::list(), "minimize",
                                  Value::dict({{"type", "string_literal"}, {"value", "abc"}})));
  // The row reads 0 <= -1. The objective "abc" would raise an error if it were evaluated, so the
  // status has to be settled before the objective is touched.
  gen.b_ub = {-1.0};
  gen._emit_short_cut();
  // Index 3 follows the blank line, the comment and `results = {}`.
  EXPECT_EQ(gen.scipy_code_lines[3], "results['status'] = 'INFEASIBLE'");
}

// A program with columns: the stand-in lines for the sections, the frame's ending, then Python.
struct SolverRun {
  std::string sense;
  // names, bounds and integrality run in parallel, one entry per column.
  std::vector<std::string> names;
  std::vector<BoundPair> bounds;
  std::vector<int> integrality;
  // Python source text pasted into the script as it stands: "None" for a missing matrix, "[]" for
  // a missing right-hand side. c is in the minimising form, so maximising 3x + 2y is given as
  // "[-3.0, -2.0]".
  std::string c, a_ub, b_ub, a_eq, b_eq;
  // The constant of the objective in the model's own sense; unlike c it is not negated for a
  // maximisation.
  double offset;
};

// `stand_in`, where given, is Python run after the imports (a linprog that answers as HiGHS has).
nlohmann::json run_solver_block(const SolverRun& run, const std::string& results = "results",
                                const std::string& stand_in = "") {
  // The objective of this model stays 0 and plays no part: the costs and the offset reach the
  // script as text from `run`.
  SciPyCSCCodeGenerator gen(model(Value::list(), run.sense, num(0)));
  gen.results_varname = results;
  gen.var_names = run.names;
  gen.bounds = run.bounds;
  gen.integrality = run.integrality;
  gen._emit_solver_block();
  // The order matters. stand_in comes after the imports, so it can keep hold of the real linprog,
  // and before the block that calls linprog. The data is assigned under the names the block reads,
  // so it too has to precede the block.
  std::string script = std::string(kImports) + stand_in +
                       "sense = " + script_literal(Value(run.sense)) + "\nc = " + run.c +
                       "\nobjective_offset = " + script_literal(run.offset) +
                       "\nA_ub = " + run.a_ub + "\nb_ub = " + run.b_ub + "\nA_eq = " + run.a_eq +
                       "\nb_eq = " + run.b_eq + "\n" + joined(gen.scipy_code_lines);
  return testing::run_script(script);
}

TEST(SolverBlock, WholeBlockAfterStaleColumnLinesAreDropped) {
  SciPyCSCCodeGenerator gen(model(Value::list(), "minimize", num(0)));
  // Assignments to the column tables, with and without blanks around them, stand beside names that
  // merely begin alike (bounds_note, boundsX). The golden file fixes which of these lines remain.
  gen.scipy_code_lines = {"# model lines",
                          "  bounds_note = 1",
                          "var_names = ['x']",
                          "boundsX = 2",
                          "    bounds = [[0, None]]",
                          "bounds=3",
                          "integrality = [0]",
                          ""};
  // Five names but three bounds and three integrality entries: the block has to fill in the two
  // _baux columns itself, as whole-number columns in 0..1.
  gen.var_names = {"x", "y'", "z", "_baux0", "_baux1"};
  gen.bounds = {BoundPair{Value(0), Value()}, BoundPair{Value(), Value(10.0)},
                BoundPair{Value(0.0), Value(1)}};
  gen.integrality = std::vector<int>{0, 1, 0};
  gen._emit_solver_block();
  EXPECT_EQ(joined(gen.scipy_code_lines), testing::golden("solver_block_mixed_integer.py"));
  // The tables themselves are completed too.
  EXPECT_EQ(gen.bounds.size(), 5u);
  // The tables must end as long as var_names, here 3 + 2 = 5, because linprog matches them to the
  // columns by position.
  EXPECT_EQ(gen.bounds[4], zero_one_bounds());
  EXPECT_EQ(*gen.integrality, (std::vector<int>{0, 1, 0, 1, 1}));
  EXPECT_EQ(gen.indent_level, 0);
}

TEST(SolverBlock, ContinuousColumnsCallLinprogWithoutIntegrality) {
  SciPyCSCCodeGenerator gen(model(Value::list(), "minimize", num(0)));
  gen.var_names = {"x"};
  gen.bounds = {BoundPair{Value(0), Value()}};
  // Integrality is given, but all of it is 0, so the call must leave the keyword out just as for a
  // model without the list.
  gen.integrality = std::vector<int>{0};
  gen.results_varname = "res_map";
  gen._emit_solver_block();
  const std::string script = joined(gen.scipy_code_lines);
  // The block's own lines, after the definitions of the helpers it calls (whose text reads an
  // integrality where one is given).
  const std::size_t at = script.find("\nres_map = {}\n");
  ASSERT_NE(at, std::string::npos);
  const std::string block = script.substr(at);
  // An empty right-hand side is passed as None, to go with a matrix that is None. settled_answer
  // below gets the same rows and bounds as this call, so it can state the same problem again.
  EXPECT_NE(block.find("    res = linprog(c, A_ub=A_ub, b_ub=b_ub if b_ub else None, A_eq=A_eq, "
                       "b_eq=b_eq if b_eq else None, bounds=bounds, method='highs')\n"),
            std::string::npos);
  EXPECT_NE(block.find("    res = settled_answer(res, c, dict(A_ub=A_ub, b_ub=b_ub if b_ub else "
                       "None, A_eq=A_eq, b_eq=b_eq if b_eq else None, bounds=bounds))\n"),
            std::string::npos);
  EXPECT_EQ(block.find("integrality"), std::string::npos);
  EXPECT_EQ(gen.scipy_code_lines.back(), "results_container['scipy_output'] = res_map");
}

TEST(SolverBlock, MaximisationReportsTheModelsOptimumWithOffset) {
  // maximize 3x + 2y + 1 s.t. x + y <= 4, x + 3y <= 6, x, y >= 0: optimum x = 4, y = 0 -> 13.
  auto out = run_solver_block({"maximize",
                               {"x", "y"},
                               {{Value(0), Value()}, {Value(0), Value()}},
                               {0, 0},
                               "[-3.0, -2.0]",
                               "[[1.0, 1.0], [1.0, 3.0]]",
                               "[4.0, 6.0]",
                               "None",
                               "[]",
                               1.0});
  ASSERT_EQ(out["exit_code"], 0) << out.dump();
  const auto& r = out["scipy_output"];
  EXPECT_EQ(r["status"], "OPTIMAL");
  // linprog minimises -3x - 2y and finds -12. The script turns the sign back and then adds the
  // offset: 12 + 1 = 13. Adding the offset before the change of sign would give 11.
  EXPECT_NEAR(r["objective_value"].get<double>(), 13.0, 1e-7);
  EXPECT_NEAR(r["solution"]["x"].get<double>(), 4.0, 1e-7);
  EXPECT_NEAR(r["solution"]["y"].get<double>(), 0.0, 1e-7);
  // 0 is linprog's own code for success; the word in r["status"] is the script's.
  EXPECT_EQ(r["stats"]["status"], 0);
  for (const char* key : {"message", "nit", "crossover_nit", "time"})
    EXPECT_TRUE(r["stats"].contains(key)) << key;
  // A message beside the solution is kept for results that need a remark; a plain optimum has
  // none.
  EXPECT_FALSE(r.contains("message"));
  std::string stdout_text = out["stdout"];
  // rfind from position 0 tests the start of the text, so digits after 13.0 and later lines do not
  // matter. y has the value 0 and gets no line of its own, although the solution above does list
  // it.
  EXPECT_EQ(stdout_text.rfind("Optimal solution found:\nx: 4.0\nObjective value: 13.0", 0), 0u)
      << stdout_text;
}

TEST(SolverBlock, AResultVariableOfAnotherNameHoldsTheResult) {
  // maximize x + y + 1 s.t. x + 2y <= 4, 3x + y <= 6: the vertex x = 8/5, y = 6/5, value 3.8,
  // stored under the result variable's own name.
  auto out = run_solver_block({"maximize",
                               {"x", "y"},
                               {{Value(0), Value()}, {Value(0), Value()}},
                               {0, 0},
                               "[-1.0, -1.0]",
                               "[[1.0, 2.0], [3.0, 1.0]]",
                               "[4.0, 6.0]",
                               "None",
                               "[]",
                               1.0},
                              "res_map");
  ASSERT_EQ(out["exit_code"], 0) << out.dump();
  // The name of the variable changes only inside the script; the key in the container stays
  // "scipy_output".
  const auto& r = out["scipy_output"];
  EXPECT_EQ(r["status"], "OPTIMAL");
  // The minimum of -x - y is -(1.6 + 1.2) = -2.8, reported as 2.8 + 1 = 3.8.
  EXPECT_NEAR(r["objective_value"].get<double>(), 3.8, 1e-7);
  EXPECT_NEAR(r["solution"]["x"].get<double>(), 1.6, 1e-7);
  EXPECT_NEAR(r["solution"]["y"].get<double>(), 1.2, 1e-7);
}

TEST(SolverBlock, IntegralityKeywordMakesTheSolveInteger) {
  // maximize x + y s.t. 2x + 2y <= 5, x, y >= 0: 2.5 continuous, 2 with integer columns. The
  // matrix is sparse, as a script states it (the check of a mixed-integer optimum reads it so).
  for (int integral : {0, 1}) {
    auto out = run_solver_block({"maximize",
                                 {"x", "y"},
                                 {{Value(0), Value()}, {Value(0), Value()}},
                                 {integral, integral},
                                 "[-1.0, -1.0]",
                                 "csr_matrix([[2.0, 2.0]])",
                                 "[5.0]",
                                 "None",
                                 "[]",
                                 0.0});
    ASSERT_EQ(out["exit_code"], 0) << out.dump();
    EXPECT_EQ(out["scipy_output"]["status"], "OPTIMAL");
    // Costs, rows and bounds are the same in both runs, so the drop from 2.5 to 2 can come only
    // from the integrality list.
    EXPECT_NEAR(out["scipy_output"]["objective_value"].get<double>(), integral ? 2.0 : 2.5, 1e-7);
  }
}

TEST(SolverBlock, FailedSolvesAndExceptionsAreRecorded) {
  struct Case {
    const char* what;
    SolverRun run;
    std::string status;
  };
  // The first two cases are answers linprog returns, the third an exception it raises, since c has
  // one entry for two columns. The script has to turn all three into a result of the same shape.
  std::vector<Case> cases = {
      {"infeasible: x >= 0 and x <= -1",
       {"minimize",
        {"x"},
        {{Value(0), Value()}},
        {0},
        "[1.0]",
        "[[1.0]]",
        "[-1.0]",
        "None",
        "[]",
        0.0},
       "INFEASIBLE"},
      {"unbounded: minimize -x, x >= 0",
       {"minimize", {"x"}, {{Value(0), Value()}}, {0}, "[-1.0]", "None", "[]", "None", "[]", 0.0},
       "UNBOUNDED"},
      {"exception: c shorter than the columns",
       {"minimize",
        {"x", "y"},
        {{Value(0), Value()}, {Value(0), Value()}},
        {0, 0},
        "[1.0]",
        "None",
        "[]",
        "None",
        "[]",
        0.0},
       "ERROR"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    auto out = run_solver_block(tc.run);
    // Even the exception leaves exit code 0: the failure is told by the status and the message,
    // not by the process.
    ASSERT_EQ(out["exit_code"], 0) << out.dump();
    const auto& r = out["scipy_output"];
    EXPECT_EQ(r["status"], tc.status);
    EXPECT_TRUE(r["objective_value"].is_null());
    EXPECT_TRUE(r["message"].is_string());
    EXPECT_FALSE(r["message"].get<std::string>().empty());
    // Without an optimum the keys "stats" and "solution" are absent, not empty, so a reader has to
    // check the status before using them.
    EXPECT_FALSE(r.contains("stats"));
    EXPECT_FALSE(r.contains("solution"));
  }
}

// A linprog that answers with `status` and `message`, as HiGHS has, where its presolve is on, and
// as the real one without it.
std::string answering_with_presolve(int status, const std::string& message) {
  // The real function is saved under another name first, because the def rebinds linprog and a
  // call to that name inside it would recurse. Missing options, or options of None, count as
  // presolve on, so the first solve gets the made-up answer and one with {'presolve': False}
  // reaches the real solver.
  return "from scipy.optimize import OptimizeResult\n"
         "_real_linprog = linprog\n"
         "def linprog(c, **keywords):\n"
         "    if (keywords.get('options') or {}).get('presolve', True):\n"
         "        return OptimizeResult(status=" +
         std::to_string(status) + ", success=False, message=" + script_literal(Value(message)) +
         ", x=None, fun=None, nit=0)\n"
         "    return _real_linprog(c, **keywords)\n";
}

TEST(SolverBlock, AnAnswerThatIsNoneIsSolvedAgainWithoutPresolve) {
  struct Case {
    const char* what;
    SolverRun run;
    // linprog's code for the made-up answer: 3 for unbounded, 4 for numerical difficulties.
    int status;
    const char* message;
    double optimum;  // worked out by hand
    const char* said;
  };
  const std::vector<Case> cases = {
      // maximize x + y, x + 2y <= 4, 3x + y <= 6, x, y in 0..10: the vertex x = 8/5, y = 6/5.
      // Every column is bounded, so no objective grows without limit.
      {"unbounded, every column bounded",
       {"maximize",
        {"x", "y"},
        {{Value(0), Value(10)}, {Value(0), Value(10)}},
        {0, 0},
        "[-1.0, -1.0]",
        "[[1.0, 2.0], [3.0, 1.0]]",
        "[4.0, 6.0]",
        "None",
        "[]",
        0.0},
       3,
       "The problem is unbounded. (HiGHS Status 10: model_status is Unbounded; primal_status is "
       "Feasible)",
       2.8,
       " (HiGHS first called the problem unbounded, but every variable of it is bounded; solved "
       "again without presolve.)"},
      // maximize x + y over whole x, y with 2x + 2y <= 5: 2.
      {"a solve error of a mixed-integer program",
       {"maximize",
        {"x", "y"},
        {{Value(0), Value()}, {Value(0), Value()}},
        {1, 1},
        "[-1.0, -1.0]",
        "csr_matrix([[2.0, 2.0]])",
        "[5.0]",
        "None",
        "[]",
        0.0},
       4,
       "(HiGHS Status 4: Solve error)",
       2.0,
       " (HiGHS first ended in (HiGHS Status 4: Solve error); solved again without presolve.)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto out = run_solver_block(c.run, "results", answering_with_presolve(c.status, c.message));
    ASSERT_EQ(out["exit_code"], 0) << out.dump();
    const auto& r = out["scipy_output"];
    // The made-up answer has neither x nor fun, so an optimum can come only from a second solve
    // that switched presolve off.
    ASSERT_EQ(r["status"], "OPTIMAL") << r.dump();
    EXPECT_NEAR(r["objective_value"].get<double>(), c.optimum, 1e-7);
    // The result's message and the solver's statistics say that it was solved again.
    const std::string message = r.value("message", "");
    // The comparison runs to the end of the message, so the remark must be its last part. Were the
    // remark missing, find would give npos and substr would throw, which also fails the test.
    EXPECT_EQ(message.substr(message.find(" (HiGHS first")), c.said) << message;
    EXPECT_EQ(r["stats"]["message"], message);
  }
}

}  // namespace
}  // namespace zelmar::sparse_emitter
