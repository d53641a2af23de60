// run_script and solve against the real configured interpreter with NumPy and SciPy.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>

#include "platform/solve_runner/prepared_run.hpp"
#include "platform/solve_runner/solve_runner.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/source_pos.hpp"
#include "test_support.hpp"

namespace zelmar {
namespace {

using platform::run_script;
using testing::options_into;

// Shorthand for the tests below: runs a script with the test interpreter and returns its result.
// With no output string given, the text goes to a local sink and is dropped; the options hold a
// reference to that string, so it has to live until run_script returns.
Value run(const std::string& script, std::string* output = nullptr,
          const std::string& solver = "scipy") {
  std::string sink;
  return run_script(script, solver, options_into(output ? *output : sink));
}

// One script and the result it must give. Comparing py_repr text instead of values also pins kinds
// and key order: 1, 1.0 and '1' all read differently.
struct ResultCase {
  const char* name;
  std::string script;
  std::string expected_repr;  // py_repr of the returned mapping
};

// Each script stores its result under 'scipy_output', the key that goes with the back end run()
// uses by default. In the JSON forms case np.float64 stays a number because it is a subclass of
// Python's float, while np.int64 is not an int and so comes back as the text '5'.
TEST(RunScript, ReturnsTheMappingStoredUnderTheBackEndKey) {
  const ResultCase cases[] = {
      {"plain values",
       "results_container['scipy_output'] = {'status': 'OPTIMAL', 'objective_value': 1.5, "
       "'solution': {'x': 2.0, 'y': 0.0}, 'n': None, 'flag': True, 'count': 3, 'items': [1, "
       "'a']}\n",
       "{'status': 'OPTIMAL', 'objective_value': 1.5, 'solution': {'x': 2.0, 'y': 0.0}, 'n': None, "
       "'flag': True, 'count': 3, 'items': [1, 'a']}"},
      {"the generated guard finds the harness's container",
       "try:\n    results_container\nexcept NameError:\n    results_container = {}\n"
       "results = {'status': 'INFEASIBLE', 'objective_value': None, 'solution': {}}\n"
       "results_container['scipy_output'] = results",
       "{'status': 'INFEASIBLE', 'objective_value': None, 'solution': {}}"},
      // JSON has no tuples and only text keys; values without a JSON form keep their text form.
      {"JSON forms",
       "import numpy as np\nresults_container['scipy_output'] = {'t': (1, 2), 1: 'one', "
       "'i64': np.int64(5), 'f64': np.float64(0.25), 'text': 'caf\\u00e9 \"q\"'}\n",
       "{'t': [1, 2], '1': 'one', 'i64': '5', 'f64': 0.25, 'text': 'café \"q\"'}"},
      {"a result of None", "results_container['scipy_output'] = None\n", "None"},
      {"the script's own names and argv",
       "import sys, os\nresults_container['scipy_output'] = "
       "{'name': __name__, 'argv': len(sys.argv), 'base': os.path.basename(sys.argv[0]), "
       "'mode': oct(os.stat(os.path.dirname(__file__)).st_mode & 0o777)}\n",
       "{'name': '__main__', 'argv': 1, 'base': 'script.py', 'mode': '0o700'}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(py_repr(run(c.script)), c.expected_repr);
  }
}

// Standard JSON has no spelling for NaN or the infinities, so these values show that the way back
// from the interpreter handles them all the same.
TEST(RunScript, NonFiniteFloatsSurviveTheRoundTrip) {
  Value v = run(
      "results_container['scipy_output'] = [float('nan'), float('inf'), -float('inf'), -0.0]\n");
  // Fatal on a wrong size, since the lines below index up to element 3.
  ASSERT_EQ(v.size(), 4u);
  // NaN is unequal to itself, and -0.0 equals 0.0, so those two are tested with isnan and signbit;
  // a plain comparison would fail for the first and prove nothing for the second.
  EXPECT_TRUE(std::isnan(v[0].as_float()));
  EXPECT_EQ(v[1].as_float(), INFINITY);
  EXPECT_EQ(v[2].as_float(), -INFINITY);
  EXPECT_TRUE(std::signbit(v[3].as_float()));
}

// The shape the SciPy back end writes: maximise 3x + 2y subject to x + y <= 4, x + 3y <= 6,
// 0 <= x <= 3, y >= 0, both integral. By enumeration the optimum is x = 3, y = 1 with 11.
TEST(RunScript, SolvesAMixedIntegerProgramWithHighs) {
  // linprog minimises, so the script negates the objective to c = [-3, -2] and negates res.fun
  // back: at x = 3, y = 1 the solver reports -11 and the result holds 11. The matrix comes as
  // (data, (row, column)) triplets, giving the rows [1, 1] and [1, 3]. Both constraints are tight
  // there: 3 + 1 = 4 and 3 + 3 = 6.
  const std::string script =
      "import numpy as np\nimport time\nfrom scipy.optimize import linprog\n"
      "from scipy.sparse import csr_matrix\n"
      "try:\n    results_container\nexcept NameError:\n    results_container = {}\n"
      "sense = 'maximize'\n\n"
      "c = [-3.0, -2.0]\nobjective_offset = 0.0\n"
      "A_ub_rows = [0, 0, 1, 1]\nA_ub_cols = [0, 1, 0, 1]\nA_ub_data = [1.0, 1.0, 1.0, 3.0]\n"
      "b_ub = [4.0, 6.0]\nA_ub = csr_matrix((A_ub_data, (A_ub_rows, A_ub_cols)), shape=(2, 2))\n"
      "A_eq = None\nb_eq = []\n"
      "var_names = ['x', 'y']\nbounds = [[0, 3], [0, None]]\nintegrality = [1, 1]\n\n"
      "results = {}\ntry:\n"
      "    res = linprog(c, A_ub=A_ub, b_ub=b_ub if b_ub else None, A_eq=A_eq, b_eq=b_eq if b_eq "
      "else None, "
      "bounds=bounds, method='highs', integrality=integrality)\n"
      "    if res.success and res.status == 0:\n"
      "        print('Optimal solution found:')\n"
      "        results['solution'] = {n: res.x[i] for i, n in enumerate(var_names)}\n"
      "        results['objective_value'] = -res.fun + objective_offset\n"
      "        results['status'] = 'OPTIMAL'\n"
      "    else:\n        results['status'] = 'ERROR'\n"
      "except Exception as e:\n    results['status'] = 'ERROR'\n    results['message'] = str(e)\n"
      "results_container['scipy_output'] = results";
  std::string output;
  Value v = run(script, &output);
  EXPECT_EQ(v.get("status"), Value("OPTIMAL"));
  // Solver results are floating point, so even integral variables are compared within a tolerance.
  EXPECT_NEAR(v.get("objective_value").as_float(), 11.0, 1e-9);
  EXPECT_NEAR(v.get("solution").get("x").as_float(), 3.0, 1e-9);
  EXPECT_NEAR(v.get("solution").get("y").as_float(), 1.0, 1e-9);
  // An exact match: the script's own print arrives and no solver log beside it.
  EXPECT_EQ(output, "Optimal solution found:\n");
}

// Both streams of the script end up in one text. The flush after 'one' matters: Python may buffer
// standard output when it is not a terminal, and 'two' on standard error could then overtake it.
TEST(RunScript, ForwardsTheScriptsOutputInOrder) {
  std::string output;
  Value v =
      run("import sys\nprint('one')\nsys.stdout.flush()\nprint('two', "
          "file=sys.stderr)\nprint('three')\n"
          "results_container['scipy_output'] = {}\n",
          &output);
  EXPECT_EQ(py_repr(v), "{}");
  EXPECT_EQ(output, "one\ntwo\nthree\n");
}

// One failing script with the exception it must cause. The solver field also decides which key the
// script has to fill: the wrong key case runs as scipy but stores under 'gurobi_output', which
// counts as storing nothing.
struct FailureCase {
  const char* name;
  std::string script;
  std::string solver;
  std::string type;     // PyError::type_name()
  std::string message;  // what(), or its start when it ends in "..."
};

// The cases fail at different stages. A syntax error stops the script before its first line runs,
// so the result stored there does not count. os._exit and SIGKILL end the interpreter with no
// chance to report, so the host describes the exit status or signal instead. The unknown back end
// is refused as a ValueError whatever the script holds, here nothing.
TEST(RunScript, ReportsEveryWayAScriptCanFail) {
  const FailureCase cases[] = {
      {"raises", "x = 1\ny = x / 0\n", "scipy", "RuntimeError",
       "the solver script raised ZeroDivisionError: division by zero"},
      {"syntax error", "results_container['scipy_output'] = {}\nx = (\n", "scipy", "RuntimeError",
       "the solver script raised SyntaxError: '(' was never closed (script.py, line 2)"},
      {"stores nothing", "print('hello')\n", "scipy", "RuntimeError",
       "the solver script finished without storing a result in results_container['scipy_output']"},
      {"wrong key", "results_container['gurobi_output'] = {}\n", "scipy", "RuntimeError",
       "the solver script finished without storing a result in results_container['scipy_output']"},
      {"exits", "import os\nos._exit(3)\n", "scipy", "RuntimeError",
       std::string("the Python process running the solver script (") + testing::kTestPython +
           ") exited with status 3 before it stored a result"},
      {"is killed", "import os, signal\nos.kill(os.getpid(), signal.SIGKILL)\n", "scipy",
       "RuntimeError",
       std::string("the Python process running the solver script (") + testing::kTestPython +
           ") was killed by signal 9 (Killed) before it stored a result"},
      {"result without JSON form", "results_container['scipy_output'] = {(1, 2): 3}\n", "scipy",
       "RuntimeError",
       "the result mapping of the solver script has no JSON form: TypeError: keys must be str, "
       "int, float, "
       "bool or None, not tuple"},
      {"unknown back end", "", "cplex", "ValueError",
       "unknown solver back end 'cplex' (expected 'scipy' or 'gurobi')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      run(c.script, nullptr, c.solver);
      ADD_FAILURE() << "no error";
    } catch (const PyError& e) {
      EXPECT_EQ(e.type_name(), c.type);
      // The text is compared in full, so a change of wording in the runner needs the same change
      // in the table.
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(RunScript, ShowsTheTracebackFromTheScriptsOwnFrames) {
  std::string output;
  EXPECT_THROW(run("def f():\n    return 1 / 0\n\nf()\n", &output), RuntimeError);
  EXPECT_NE(output.find("Traceback (most recent call last):\n"), std::string::npos) << output;
  EXPECT_NE(output.find("script.py\", line 4, in <module>\n"), std::string::npos) << output;
  EXPECT_NE(output.find("script.py\", line 2, in f\n"), std::string::npos) << output;
  EXPECT_NE(output.find("ZeroDivisionError: division by zero\n"), std::string::npos) << output;
  EXPECT_EQ(output.find("harness"), std::string::npos) << output;
}

// A script generated from a model: its lines mean nothing to the user, so a script that raises
// shows no traceback, and its error is marked with the place of the statement whose lines raised
// it (here lines 3 to 5 state the statement at line 5, column 3 of the model; line 6 on, none).
TEST(RunScript, AGeneratedScriptsErrorIsPlacedAtTheStatementThatRaisedIt) {
  const std::string script =
      "x = {}\n"
      "\n"
      "def f(d):\n"
      "    return d[4]\n"
      "f(x)\n"
      "results_container['scipy_output'] = {}\n";
  const ScriptPlaces places = {{3, SourcePos{5, 3}}, {6, SourcePos{}}};
  std::string output;
  // The tests that need the generated flag or the table of places use PreparedRun directly;
  // run_script is called in this file with neither.
  platform::detail::PreparedRun run("scipy", options_into(output), /*generated=*/true);
  try {
    run.run(script, &places);
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(std::string(e.what()), "the solver script raised KeyError: 4");
    // Fatal when there is no place, because the next lines dereference it.
    ASSERT_TRUE(e.source_pos());
    EXPECT_EQ(e.source_pos()->line, 5);
    EXPECT_EQ(e.source_pos()->column, 3);
  }
  EXPECT_EQ(output, "");
}

// A fault of the model that the script finds comes back as the model's fault, at the place the
// script names (generated or not), without a traceback.
TEST(RunScript, AFaultOfTheModelComesBackAtItsPlace) {
  // The script reports the fault through the model_fault attribute, a tuple of message, line and
  // column. The exception's own text is longer, with the place written into it, so the check on
  // what() shows that the message is taken from the tuple.
  const std::string script =
      "class Fault(ValueError):\n"
      "    def __init__(self):\n"
      "        super().__init__('Model error at line 7, column 5: no exact form')\n"
      "        self.model_fault = ('no exact form', 7, 5)\n"
      "raise Fault()\n";
  // A script run as written normally shows its traceback, so the empty output has to be checked
  // for both settings.
  for (bool generated : {false, true}) {
    SCOPED_TRACE(generated ? "generated" : "as written");
    std::string output;
    platform::detail::PreparedRun run("scipy", options_into(output), generated);
    try {
      // No table of places is passed: the position can come from the script alone.
      run.run(script);
      ADD_FAILURE() << "no error";
    } catch (const SemanticError& e) {
      EXPECT_EQ(std::string(e.what()), "no exact form");
      EXPECT_EQ(e.lineno(), 7);
      EXPECT_EQ(e.column(), 5);
      ASSERT_TRUE(e.source_pos());
      EXPECT_EQ(e.source_pos()->line, 7);
      EXPECT_EQ(e.source_pos()->column, 5);
    }
    EXPECT_EQ(output, "");
  }
}

// gurobipy raising inside one of zelmar's own functions of a generated script says nothing of the
// model: the error names the function and gurobipy's version, and no place of the model, even
// where the function's lines stand in a stretch the model's places cover.
TEST(RunScript, AGurobipyErrorInsideAFunctionOfTheScriptIsNotPlacedInTheModel) {
  const std::string script =
      "import gurobipy as gp\n"
      "def _zmr_binary(state):\n"
      "    raise gp.GurobiError(10005, 'Variable has not yet been added to the model')\n"
      "_zmr_binary(None)\n";
  const ScriptPlaces places = {{1, SourcePos{4, 14}}};
  std::string output;
  platform::detail::PreparedRun run("gurobi", options_into(output), /*generated=*/true);
  try {
    run.run(script, &places);
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& e) {
    const std::string text = e.what();
    // rfind with position 0 tests for a prefix. Without gurobipy there is nothing to check, so the
    // test is skipped.
    if (text.rfind("no Python 3 interpreter with gurobipy was found", 0) == 0)
      GTEST_SKIP() << "gurobipy is not installed for any interpreter here: " << text;
    // The message is checked in two fixed parts, because the gurobipy version between them depends
    // on the machine.
    const std::string start =
        "the solver script raised GurobiError inside zelmar's own function _zmr_binary, under "
        "gurobipy ";
    const std::string end =
        ": Variable has not yet been added to the model. This is a fault of zelmar's script with "
        "this gurobipy, not of the model; docs/gurobi.md names the gurobipy releases zelmar "
        "supports";
    // Has to come before the substr calls: it keeps their lengths from wrapping below zero, and
    // being strict it also demands at least one character of version.
    ASSERT_GT(text.size(), start.size() + end.size()) << text;
    EXPECT_EQ(text.substr(0, start.size()), start);
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
    // The version between them: digits and dots.
    const std::string version = text.substr(start.size(), text.size() - start.size() - end.size());
    EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos) << version;
    EXPECT_FALSE(e.source_pos());
  }
}

// The script would sleep for 600 seconds against a limit of 0.5, so returning early at all means
// it was stopped.
TEST(RunScript, StopsAScriptThatRunsPastTheTimeLimit) {
  std::string output;
  platform::SolveOptions o = options_into(output);
  o.timeout_seconds = 0.5;
  auto start = std::chrono::steady_clock::now();
  try {
    run_script("import time\nprint('started', flush=True)\ntime.sleep(600)\n", "scipy", o);
    ADD_FAILURE() << "no timeout";
  } catch (const TimeoutError& e) {
    EXPECT_EQ(std::string(e.what()),
              "the solver script did not finish within 0.5 seconds and was stopped");
  }
  // A second on a quiet machine; the script itself would sleep ten minutes.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

TEST(RunScript, RunsGurobiScriptsWithTheRealPackage) {
  // gurobipy's bundled size-limited licence solves a model this small without a licence file.
  try {
    Value r =
        run("import gurobipy as gp\n"
            "m = gp.Model()\n"
            "m.Params.OutputFlag = 0\n"
            "x = m.addVar(ub=3.5, vtype=gp.GRB.INTEGER)\n"
            "m.setObjective(x, gp.GRB.MAXIMIZE)\n"
            "m.optimize()\n"
            "results_container['gurobi_output'] = {'x': x.X}\n",
            nullptr, "gurobi");
    // The upper bound of 3.5 is cut to 3 by integrality. The variable's value is a float, hence
    // 3.0 in the text.
    EXPECT_EQ(py_repr(r), "{'x': 3.0}");
  } catch (const RuntimeError& e) {
    std::string m = e.what();
    if (m.rfind("no Python 3 interpreter with gurobipy was found", 0) == 0)
      GTEST_SKIP() << "gurobipy is not installed for any interpreter here: " << m;
    // Any other RuntimeError is passed on and fails the test; treating it as a skip would hide a
    // broken run.
    throw;
  }
}

// Covers a run that succeeds and one that raises, both with TMPDIR at the same scratch folder, so
// the one check at the end holds for both.
TEST(RunScript, LeavesNoRunFolderBehind) {
  testing::ScratchDir tmp;
  testing::EnvOverride tmpdir("TMPDIR", tmp.path());
  EXPECT_NO_THROW(run("results_container['scipy_output'] = {}\n"));
  EXPECT_THROW(run("1/0\n"), RuntimeError);
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

}  // namespace
}  // namespace zelmar
