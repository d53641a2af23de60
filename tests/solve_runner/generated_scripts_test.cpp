// solve() of a SciPy model sends the program to the interpreter as data and runs the script's
// solver block on it; the `--out py` script run as written must give the same result mapping
// (values and kinds; only the measured solve time may differ) and the same printed lines, for
// every end-to-end model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/compiler/opl_compiler.hpp"
#include "platform/solve_runner/prepared_run.hpp"
#include "platform/solve_runner/solve_runner.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/json.hpp"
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

fs::path model_file(const std::string& model) { return fs::path(E2E_MODELS) / (model + ".mod"); }

std::optional<std::string> data_file(const std::string& model) {
  const fs::path dat = fs::path(E2E_MODELS) / (model + ".dat");
  if (fs::exists(dat)) return dat.string();
  return std::nullopt;
}

std::string script_of(const std::string& model) {
  std::optional<std::string> data;
  if (auto dat = data_file(model)) data = read_file(*dat);
  platform::OPLCompiler compiler;
  // Named as solve() names the files.
  compiler.names = platform::SourceNames{model_file(model).string(), data_file(model).value_or("")};
  return compiler.compile_model(read_file(model_file(model)), data, "scipy").code;
}

struct Outcome {
  std::string result;  // py_repr of the mapping with the solve time zeroed, or the error
  std::string output;
  std::string mode;
};

Outcome outcome_of(const std::function<Value(const platform::SolveOptions&)>& run) {
  Outcome r;
  platform::SolveOptions options = testing::options_into(r.output);
  options.python = std::nullopt;  // the configured interpreter, as `zelmar solve` uses
  options.run_mode = &r.mode;
  try {
    Value result = run(options);
    Value stats = result.is_dict() ? result.get(Value("stats")) : Value();
    if (stats.is_dict() && stats.get(Value("time")).is_float()) stats.set(Value("time"), 0.0);
    r.result = py_repr(result);
  } catch (const PyError& e) {
    r.result = e.type_name() + ": " + e.what();
  }
  return r;
}

Outcome run_as_written(const std::string& script) {
  return outcome_of([&](const platform::SolveOptions& options) {
    return platform::run_script(script, "scipy", options);
  });
}

Outcome solved(const std::string& model) {
  return outcome_of([&](const platform::SolveOptions& options) {
    return platform::solve(model_file(model).string(), data_file(model), "scipy", options);
  });
}

std::vector<std::string> model_stems() {
  std::vector<std::string> stems;
  for (const auto& entry : fs::directory_iterator(E2E_MODELS))
    if (entry.path().extension() == ".mod") stems.push_back(entry.path().stem().string());
  std::sort(stems.begin(), stems.end());
  return stems;
}

class EveryModel : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryModel, SolvesAsItsScriptRunAsWrittenDoes) {
  std::string script;
  try {
    script = script_of(GetParam());
  } catch (const PyError& e) {
    // A model that does not compile fails the same way in solve().
    EXPECT_EQ(solved(GetParam()).result, e.type_name() + ": " + e.what());
    return;
  }
  Outcome plain = run_as_written(script);
  Outcome program = solved(GetParam());
  EXPECT_EQ(program.result, plain.result);
  EXPECT_EQ(program.output, plain.output);
  EXPECT_EQ(plain.mode, "whole");
  // Every script that solves a program at all (one with columns) has it sent as data.
  const bool solves = script.find("res = linprog(c, ") != std::string::npos;
  EXPECT_EQ(program.mode, solves ? "program" : "whole");
}

INSTANTIATE_TEST_SUITE_P(Models, EveryModel, ::testing::ValuesIn(model_stems()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

std::string replaced(std::string s, const std::string& from, const std::string& to) {
  std::size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

// A program whose names repeat (the generator makes none, but the solution is read back as the
// dict reads it: the later value under the first place) gives the same result as its script.
TEST(ProgramAsData, ReadsRepeatedNamesAsTheDictDoes) {
  std::optional<std::string> data = read_file(*data_file("knapsack"));
  platform::OPLCompiler compiler;
  const std::string script =
      replaced(compiler.compile_model(read_file(model_file("knapsack")), data, "scipy").code,
               "var_names = ['take_1', 'take_2'", "var_names = ['take_1', 'take_1'");
  compiler.program_as_data = true;
  std::optional<program::LoweredProgram> program =
      compiler.compile_model(read_file(model_file("knapsack")), data, "scipy").program;
  ASSERT_TRUE(program.has_value());
  ASSERT_EQ(program->col_names.at(1), "take_2");
  program->col_names[1] = "take_1";
  Outcome plain = run_as_written(script);
  Outcome sent = outcome_of([&](const platform::SolveOptions& options) {
    return platform::detail::PreparedRun("scipy", options).run(std::move(*program));
  });
  EXPECT_EQ(sent.result, plain.result);
  EXPECT_EQ(sent.output, plain.output);
  EXPECT_EQ(sent.mode, "program");
}

// The solution comes back as the values alone, paired with the names the host sent: names with
// quotes, a backslash, a space, brackets, a comma and characters beyond ASCII each keep their
// own value (x[s] == target[s], so the value tells which name it belongs to).
TEST(ProgramAsData, ReportsEachValueUnderItsOwnName) {
  testing::ScratchDir models;
  std::ofstream(models.file("names.mod"))
      << "{string} S = {\"a'b\", \"q\\\"r\", \"back\\\\slash\", \"two words\", \"x[1,2]\", "
         "\"\xc3\xa9\", \"\xe4\xb8\xad\xe6\x96\x87\", \"\xf0\x9f\x98\x80\", \"a,b\", \"ship_1\"};\n"
         "float target[S] = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10];\n"
         "dvar float+ x[S];\nminimize sum(s in S) x[s];\n"
         "subject to {\n  forall(s in S) x[s] == target[s];\n}\n";
  std::string output, mode;
  platform::SolveOptions options = testing::options_into(output);
  options.python = std::nullopt;
  options.run_mode = &mode;
  const Value result = platform::solve(models.file("names.mod"), std::nullopt, "scipy", options);
  EXPECT_EQ(mode, "program");
  ASSERT_EQ(py_repr(result.get(Value("status"))), "'OPTIMAL'");
  const Value solution = result.get(Value("solution"));
  ASSERT_TRUE(solution.is_dict());
  const std::vector<std::string> names = {"x_a'b",
                                          "x_q\"r",
                                          "x_back\\slash",
                                          "x_two words",
                                          "x_x[1,2]",
                                          "x_\xc3\xa9",
                                          "x_\xe4\xb8\xad\xe6\x96\x87",
                                          "x_\xf0\x9f\x98\x80",
                                          "x_a,b",
                                          "x_ship_1"};
  ASSERT_EQ(solution.as_dict().size(), names.size());
  for (std::size_t k = 0; k < names.size(); ++k) {
    SCOPED_TRACE(names[k]);
    EXPECT_EQ(solution.as_dict().entry(k).first.as_str(), names[k]);
    const Value* x = solution.as_dict().find(Value(names[k]));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->as_float(), static_cast<double>(k + 1));
  }
  EXPECT_EQ(py_repr(result.get(Value("objective_value"))), "55.0");
  // The text written straight from the values and the sorted names is the mapping's JSON (but for
  // the measured solve time).
  auto without_time = [](std::string text) {
    const std::size_t at = text.find("\"time\": ");
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) text.erase(at, text.find_first_of(",\n", at) - at);
    return text;
  };
  const std::string json =
      platform::solve_json(models.file("names.mod"), std::nullopt, "scipy", options);
  EXPECT_EQ(without_time(json), without_time(py_json_dumps(result)));
  EXPECT_NE(json.find("\n    \"x_a'b\": 1.0,\n    \"x_a,b\": 9.0,"), std::string::npos);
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
