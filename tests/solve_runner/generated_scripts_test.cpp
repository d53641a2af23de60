// Generated scripts run through the fast path (typed literals, the solver block in one pass) and
// as written: the same result mapping (values and kinds; only the measured solve time may differ)
// and the same printed lines. A script the fast path does not recognise runs as written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/compiler/opl_compiler.hpp"
#include "platform/solve_runner/solve_runner.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"
#include "test_support.hpp"

namespace zelmar {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string script_of(const std::string& model) {
  const fs::path mod = fs::path(E2E_MODELS) / (model + ".mod");
  const fs::path dat = fs::path(E2E_MODELS) / (model + ".dat");
  std::optional<std::string> data;
  if (fs::exists(dat)) data = read_file(dat);
  platform::OPLCompiler compiler;
  return compiler.compile_model(read_file(mod), data, "scipy").code;
}

struct Outcome {
  std::string result;  // py_repr of the mapping with the solve time zeroed, or the error
  std::string output;
  std::string mode;
};

Outcome run(const std::string& script, bool fast) {
  Outcome r;
  platform::SolveOptions options = testing::options_into(r.output, fast);
  options.python = std::nullopt;  // the configured interpreter, as `zelmar solve` uses
  options.run_mode = &r.mode;
  try {
    Value result = platform::run_script(script, "scipy", options);
    Value stats = result.is_dict() ? result.get(Value("stats")) : Value();
    if (stats.is_dict() && stats.get(Value("time")).is_float()) stats.set(Value("time"), 0.0);
    r.result = py_repr(result);
  } catch (const PyError& e) {
    r.result = e.type_name() + ": " + e.what();
  }
  return r;
}

class GeneratedScript : public ::testing::TestWithParam<const char*> {};

TEST_P(GeneratedScript, GivesTheSameResultAndOutputThroughTheFastPath) {
  const std::string script = script_of(GetParam());
  Outcome plain = run(script, false);
  Outcome fast = run(script, true);
  EXPECT_EQ(fast.result, plain.result);
  EXPECT_EQ(fast.output, plain.output);
  EXPECT_EQ(plain.mode, "whole");
  const bool solves = script.find("res = linprog(c, ") != std::string::npos;
  EXPECT_EQ(fast.mode, solves ? "solver block" : "segments");
}

// Optimal, infeasible, unbounded, mixed-integer, maximised, without columns, with names that need
// quoting, tuple keys, data bounds and free columns.
INSTANTIATE_TEST_SUITE_P(Models, GeneratedScript,
                         ::testing::Values("transport", "knapsack", "facility", "production",
                                           "infeasible", "unbounded", "unbounded_int",
                                           "mixed_unbounded_or_infeasible", "no_constraints",
                                           "nodata_const", "data_only_ne", "odd_names",
                                           "odd_tuple_names", "tuple_array_dat", "bounds_from_data",
                                           "mixed_free_columns", "objective_negative_const",
                                           "int_huge_bounds", "infinite_rhs"));

std::string replaced(std::string s, const std::string& from, const std::string& to) {
  std::size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

TEST(GeneratedScriptFallback, RunsWhatItDoesNotRecogniseAsWritten) {
  const std::string script = script_of("knapsack");
  struct Case {
    const char* what;
    std::string script;
  };
  const Case cases[] = {
      {"a changed solver block",
       replaced(script, "print('Optimal solution found:')", "print('Optimal solution found!')")},
      {"code between the program's lists",
       replaced(script, "\nobjective_offset = ", "\nc = [v * 1 for v in c]\nobjective_offset = ")},
      {"code between the matrices and the column lines",
       replaced(script, "\nvar_names = ", "\nbounds = None\nvar_names = ")},
      {"a name of the solution loop rebound by the script",
       replaced(script, "\nsense = ", "\nabs = lambda v: 1.0\nsense = ")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome plain = run(c.script, false);
    Outcome fast = run(c.script, true);
    EXPECT_EQ(fast.result, plain.result);
    EXPECT_EQ(fast.output, plain.output);
    EXPECT_EQ(fast.mode, "segments");
  }
}

// A names list whose names repeat (not made by the generator, but read as the dict reads it: the
// later value under the first place) goes the fast way with the same result.
TEST(GeneratedScriptFastPath, ReadsRepeatedNamesAsTheDictDoes) {
  const std::string script = replaced(script_of("knapsack"), "var_names = ['take_1', 'take_2'",
                                      "var_names = ['take_1', 'take_1'");
  Outcome plain = run(script, false);
  Outcome fast = run(script, true);
  EXPECT_EQ(fast.result, plain.result);
  EXPECT_EQ(fast.output, plain.output);
  EXPECT_EQ(fast.mode, "solver block");
}

// solve() starts the interpreter before it compiles; a model that fails to compile stops it and
// leaves nothing behind, and one that compiles is solved by it.
TEST(SolveStartsPython, WhileTheModelCompilesAndCleansUpAfterAFailure) {
  testing::ScratchDir models;
  testing::ScratchDir temp;
  testing::EnvOverride tmpdir("TMPDIR", temp.path());
  {
    std::ofstream(models.file("bad.mod")) << "dvar float+ x;\nminimize x +;\n";
    std::ofstream(models.file("good.mod"))
        << "dvar float+ x;\nminimize x;\nsubject to { x >= 2; }\n";
  }
  std::string output;
  platform::SolveOptions options = testing::options_into(output);
  options.python = std::nullopt;
  EXPECT_THROW(platform::solve(models.file("bad.mod"), std::nullopt, "scipy", options),
               SemanticError);
  EXPECT_TRUE(fs::is_empty(temp.path()));
  Value result = platform::solve(models.file("good.mod"), std::nullopt, "scipy", options);
  EXPECT_EQ(py_repr(result.get(Value("objective_value"))), "2.0");
  EXPECT_TRUE(fs::is_empty(temp.path()));
}

}  // namespace
}  // namespace zelmar
