// Where each stretch of a Gurobi script stands in the model: the lines of a declaration, the
// objective and each constraint (the innermost statement, inside a forall block) are marked with
// that statement's place, so that an error the script raises is shown at the model's line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/compiler/opl_compiler.hpp"
#include "shared_types/source_pos.hpp"

namespace zelmar {
namespace {

// The script's lines, 1-based (lines[0] is empty).
std::vector<std::string> lines_of(const std::string& script) {
  std::vector<std::string> out{""};
  std::istringstream in(script);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// The first script line holding `text`, or 0.
int line_holding(const std::vector<std::string>& lines, const std::string& text) {
  for (std::size_t i = 1; i < lines.size(); ++i)
    if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
  return 0;
}

TEST(GurobiScriptPlaces, EachStatementsLinesAreMarkedWithItsPlace) {
  const char* model =
      "range T = 1..3;\n"
      "dvar float+ x[T];\n"
      "dvar float+ y;\n"
      "minimize sum(t in T) x[t] + y;\n"
      "subject to {\n"
      "  y >= 1;\n"
      "  forall(t in T) {\n"
      "    x[t] >= t;\n"
      "    x[t] <= y + 5;\n"
      "  }\n"
      "}\n";
  platform::CompileResult r = platform::OPLCompiler().compile_model(model, std::nullopt, "gurobi");
  const std::vector<std::string> lines = lines_of(r.code);
  struct Expected {
    const char* text;  // a text of the statement's script line
    int line;
    int column;
  };
  const Expected expected[] = {
      {"x = _zm_add_vars(model, 'x'", 2, 1}, {"model.setObjective(", 4, 1}, {"name='c0'", 6, 3},
      {"for t in range(1, 3 + 1):", 7, 3},   {"name='c1_t_0'", 8, 5},       {"name='c1_t_1'", 9, 5},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.text);
    const int at = line_holding(lines, e.text);
    ASSERT_GT(at, 0) << r.code;
    std::optional<SourcePos> pos = place_of_line(r.script_places, at);
    ASSERT_TRUE(pos);
    EXPECT_EQ(pos->line, e.line);
    EXPECT_EQ(pos->column, e.column);
  }
  // The fixed lines of the solve and the result state no statement.
  EXPECT_FALSE(place_of_line(r.script_places, line_holding(lines, "model.optimize()")));
  EXPECT_FALSE(place_of_line(r.script_places, 1));
}

}  // namespace
}  // namespace zelmar
