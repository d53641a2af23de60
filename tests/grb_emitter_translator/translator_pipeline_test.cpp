// Reads of list data over ranges that do not start at 1, through the whole road: model text,
// compiler, Gurobi back end, the script run on gurobipy.
#include <gtest/gtest.h>

#include <string>

#include "platform/compiler/opl_compiler.hpp"
#include "platform/solve_runner/solve_runner.hpp"
#include "shared_types/pytext.hpp"
#include "support/run_program.hpp"

namespace zelmar::grb_emitter {
namespace {

bool has_gurobipy() {
  return testing::run_program({ZELMAR_PYTHON, "-c", "import gurobipy"}).exit_code == 0;
}

// b over 0..3 is written in the model, c over -1..1 comes from the data file; both reach the
// script as lists. The two largest b are 8 (i = 0) and 5 (i = 3), the largest c is 6 (k = 1):
// optimum 13 + 6 = 19 at x[0], x[3], y[1]. Read one position off, the same optimum would be
// reached at x[0], x[1], y[0].
TEST(TranslatorPipelineTest, ListsOverRangesFromZeroAndBelowSolveAtTheRightPoints) {
  if (!has_gurobipy()) GTEST_SKIP() << "gurobipy is not installed for " << ZELMAR_PYTHON;
  const std::string model =
      "float b[0..3] = [8, 1, 2, 5];\n"
      "float c[-1..1] = ...;\n"
      "dvar boolean x[0..3];\n"
      "dvar boolean y[-1..1];\n"
      "maximize sum(i in 0..3) b[i] * x[i] + sum(k in -1..1) c[k] * y[k];\n"
      "subject to {\n"
      "  sum(i in 0..3) x[i] <= 2;\n"
      "  sum(k in -1..1) y[k] <= 1;\n"
      "}\n";
  platform::OPLCompiler compiler;
  const platform::CompileResult compiled =
      compiler.compile_model(model, std::string("c = [4, -3, 6];\n"), "gurobi");
  platform::SolveOptions options;
  options.output = [](std::string_view) {};
  const Value result = platform::run_script(compiled.code, "gurobi", options);
  EXPECT_EQ(result.get("status"), Value("OPTIMAL")) << compiled.code;
  EXPECT_NEAR(result.get("objective_value").as_float(), 19.0, 1e-6) << compiled.code;
  const Value solution = result.get("solution");
  const std::pair<const char*, double> expected[] = {
      {"x[0]", 1}, {"x[1]", 0}, {"x[2]", 0}, {"x[3]", 1}, {"y[-1]", 0}, {"y[0]", 0}, {"y[1]", 1}};
  for (const auto& [name, value] : expected)
    EXPECT_NEAR(solution.get(Value(name)).as_float(), value, 1e-6) << name << "\n" << compiled.code;
}

}  // namespace
}  // namespace zelmar::grb_emitter
