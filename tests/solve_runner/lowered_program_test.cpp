// The program the compiler hands to a runner as data: the numbers of a small model worked out by
// hand, and which programs come back as text instead.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>

#include "platform/compiler/core/model_compiler.hpp"
#include "platform/compiler/opl_compiler.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar {
namespace {

using program::LoweredProgram;
using program::LoweredRows;

platform::CompileResult compiled(const std::string& model, bool as_data = true) {
  platform::OPLCompiler compiler;
  compiler.program_as_data = as_data;
  return compiler.compile_model(model, std::nullopt, "scipy");
}

// The rows as a map (row, column) -> coefficient, repeated entries summed as the matrix does.
std::map<std::pair<std::int64_t, std::int64_t>, double> entries(const LoweredRows& rows) {
  std::map<std::pair<std::int64_t, std::int64_t>, double> out;
  EXPECT_EQ(rows.row_index.size(), rows.value.size());
  EXPECT_EQ(rows.col_index.size(), rows.value.size());
  for (std::size_t k = 0; k < rows.value.size(); ++k)
    out[{rows.row_index[k], rows.col_index[k]}] += rows.value[k];
  for (auto it = out.begin(); it != out.end();) it = it->second == 0.0 ? out.erase(it) : ++it;
  return out;
}

TEST(LoweredProgram, HoldsTheNumbersOfTheModel) {
  const platform::CompileResult r = compiled(
      "dvar float+ x;\ndvar int+ y;\nmaximize 3*x + 2*y + 1;\n"
      "subject to {\n  x + y <= 4;\n  x - y == 1;\n  2*y + x >= 1;\n}\n");
  ASSERT_TRUE(r.program.has_value());
  EXPECT_EQ(r.code, "");
  const LoweredProgram& p = *r.program;
  EXPECT_EQ(p.sense, "maximize");
  EXPECT_EQ(p.col_names, (std::vector<std::string>{"x", "y"}));
  // linprog minimises: a maximised objective goes negated; its constant is added back as it is.
  EXPECT_EQ(p.col_cost, (std::vector<double>{-3.0, -2.0}));
  EXPECT_EQ(p.offset, 1.0);
  EXPECT_EQ(p.col_lower, (std::vector<double>{0.0, 0.0}));
  EXPECT_EQ(p.col_upper, (std::vector<double>{HUGE_VAL, HUGE_VAL}));
  EXPECT_EQ(p.integrality, (std::vector<int>{0, 1}));
  EXPECT_TRUE(p.mixed_integer);
  // x - y == 1; x + y <= 4 and x + 2y >= 1 as -x - 2y <= -1.
  using Entries = std::map<std::pair<std::int64_t, std::int64_t>, double>;
  EXPECT_EQ(entries(p.eq), (Entries{{{0, 0}, 1.0}, {{0, 1}, -1.0}}));
  EXPECT_EQ(p.eq.side, (std::vector<double>{1.0}));
  EXPECT_EQ(entries(p.ub), (Entries{{{0, 0}, 1.0}, {{0, 1}, 1.0}, {{1, 0}, -1.0}, {{1, 1}, -2.0}}));
  EXPECT_EQ(p.ub.side, (std::vector<double>{4.0, -1.0}));
}

TEST(LoweredProgram, CarriesTheBlockTheScriptEndsWith) {
  const std::string model =
      "dvar float x in -1..2;\ndvar float y;\nminimize x;\nsubject to {\n  x + y >= -0.5;\n}\n";
  const platform::CompileResult data = compiled(model);
  const std::string script = compiled(model, false).code;
  ASSERT_TRUE(data.program.has_value());
  const std::string& block = data.program->block;
  // The script's last lines after its column lines, each with its line feed, but for the loop
  // that fills the solution and the print of its point: the runner's one call stands in their
  // place, at their indentation, and prints through the same definition.
  const std::string loop =
      "        for i, name in enumerate(var_names):\n"
      "            solution[name] = res.x[i]\n"
      "        print_point(var_names, res.x)\n";
  const std::string call =
      "        __zelmar_fill_solution__(solution, var_names, res, print_point)\n";
  ASSERT_EQ(block.find(loop), std::string::npos);
  const std::size_t fill = block.find(call);
  ASSERT_NE(fill, std::string::npos);
  std::string written = block;
  written.replace(fill, call.size(), loop);
  ASSERT_GT(script.size(), written.size());
  EXPECT_EQ(script.substr(script.size() - (written.size() - 1)) + "\n", written);
  EXPECT_EQ(block.front(), '\n');
  EXPECT_FALSE(data.program->mixed_integer);
  // A declared range, and the open sides of a free column.
  EXPECT_EQ(data.program->col_lower, (std::vector<double>{-1.0, -HUGE_VAL}));
  EXPECT_EQ(data.program->col_upper, (std::vector<double>{2.0, HUGE_VAL}));
}

TEST(LoweredProgram, ComesBackAsTextWhereDataCannotCarryIt) {
  struct Case {
    const char* what;
    const char* model;
    // The compiler refuses a text that is not UTF-8 before its back end sees it; the back end
    // keeps its own guard for a tree handed to it directly, which this case reaches.
    bool to_the_back_end;
  };
  const Case cases[] = {
      {"no columns", "minimize 3;\n", false},
      {"a column name that is not strict UTF-8",
       "{string} S = {\"a\xff\"};\ndvar float+ x[S];\nminimize sum(s in S) x[s];\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<LoweredProgram> program;
    std::string code;
    try {
      if (c.to_the_back_end) {
        platform::ParsedModel parsed = platform::parse_model(c.model, std::nullopt);
        sparse_emitter::SciPyCSCCodeGenerator gen(parsed.ast, parsed.data_dict);
        gen.program_as_data = true;
        code = gen.generate_code();
        program = std::move(gen.lowered);
      } else {
        platform::CompileResult r = compiled(c.model);
        code = std::move(r.code);
        program = std::move(r.program);
      }
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    EXPECT_FALSE(program.has_value());
    EXPECT_NE(code.find("results_container['scipy_output']"), std::string::npos);
  }
  // Without the option every program is text.
  const platform::CompileResult text = compiled("dvar float+ x;\nminimize x;\n", false);
  EXPECT_FALSE(text.program.has_value());
  EXPECT_NE(text.code.find("res = linprog(c, "), std::string::npos);
}

}  // namespace
}  // namespace zelmar
