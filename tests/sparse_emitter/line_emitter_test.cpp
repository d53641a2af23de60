// The line buffer and the semantic-error factories.
#include <gtest/gtest.h>

#include "sparse_emitter/sparse_emitter.hpp"
#include "test_support.hpp"

namespace zelmar::sparse_emitter {
namespace {

// Builds a generator for the smallest model: no declarations and a constant objective of 0. The
// loops below take a fresh one for each case, so scipy_code_lines starts empty and the check for
// exactly one stored line holds.
SciPyCSCCodeGenerator make_generator() {
  return SciPyCSCCodeGenerator(testing::model(Value::list(), "minimize", testing::num(0)));
}

TEST(LineEmitter, IndentationIsFourSpacesPerLevel) {
  struct Case {
    int level;
    std::string line;
    std::string stored;
  };
  // The indentation goes in front of whatever the line already holds. An empty line at level 1 is
  // stored as four blanks, and "  keep" at level 1 gets 4 + 2 = 6 leading blanks.
  std::vector<Case> cases = {
      {0, "x = 1", "x = 1"},       {2, "x = 1", "        x = 1"}, {1, "", "    "},
      {1, "  keep", "      keep"}, {3, "# c", "            # c"},
  };
  for (const auto& tc : cases) {
    auto gen = make_generator();
    gen.indent_level = tc.level;
    EXPECT_EQ(gen._indent(), std::string(4 * static_cast<std::size_t>(tc.level), ' '));
    gen._add_code_line(tc.line);
    ASSERT_EQ(gen.scipy_code_lines.size(), 1u);
    EXPECT_EQ(gen.scipy_code_lines[0], tc.stored);
  }
}

TEST(LineEmitter, LineBreaksInsideALineNeverMakeASecondScriptLine) {
  struct Case {
    int level;
    std::string line;
    std::string stored;
  };
  // A break is stored as its escape text, so "\\n" here is a backslash followed by the letter n.
  // The NUL case passes the length 10 because a std::string built from the bare literal would end
  // at the NUL, after "# nul".
  std::vector<Case> cases = {
      {0, "# model text\nimport os", "# model text\\nimport os"},
      {1, "# a\r\nb", "    # a\\r\\nb"},
      {0, "# cr only\rx", "# cr only\\rx"},
      {0, std::string("# nul\0here", 10), "# nul\\x00here"},
  };
  for (const auto& tc : cases) {
    auto gen = make_generator();
    gen.indent_level = tc.level;
    gen._add_code_line(tc.line);
    ASSERT_EQ(gen.scipy_code_lines.size(), 1u);
    EXPECT_EQ(gen.scipy_code_lines[0], tc.stored);
    // The joined script has exactly one physical line for it.
    EXPECT_EQ(gen.scipy_code_lines[0].find_first_of(std::string("\n\r\0", 3)), std::string::npos);
  }
}

TEST(ErrorFactories, MessagesAndKinds) {
  auto gen = make_generator();
  struct Case {
    SemanticError err;
    std::string message;
  };
  // The kind is pasted in front of the word "type", which is why "iterator range type" reads "type
  // type". Names and types that are not strings are written as Python prints them: 3, None, 2.0.
  std::vector<Case> cases = {
      {gen._not_found_error("range", "T"), "Not found: range 'T'"},
      {gen._not_found_error("range or set", "Cities"), "Not found: range or set 'Cities'"},
      {gen._not_found_error("indexed variable or parameter", 3),
       "Not found: indexed variable or parameter '3'"},
      {gen._unsupported_type_error("expr", "missing or non-string 'type'"),
       "Semantic Error: Unsupported expr type: missing or non-string 'type'"},
      {gen._unsupported_type_error("iterator range type", "weird"),
       "Semantic Error: Unsupported iterator range type type: weird"},
      {gen._unsupported_type_error("expr", Value()), "Semantic Error: Unsupported expr type: None"},
      {gen._unsupported_type_error("expr", 2.0), "Semantic Error: Unsupported expr type: 2.0"},
      {gen._unsupported_operator_error("index bound binop", "/"),
       "Semantic Error: Unsupported operator in index bound binop: /"},
      {gen._unsupported_operator_error("objective binop", "*"),
       "Semantic Error: Unsupported operator in objective binop: *"},
  };
  for (const auto& tc : cases) {
    EXPECT_EQ(std::string(tc.err.what()), tc.message);
    // The factories hand back the error instead of throwing it, so the caller decides when to
    // raise it.
    EXPECT_EQ(tc.err.type_name(), "SemanticError");
  }
  // Building an error changes nothing and raises nothing.
  EXPECT_TRUE(gen.scipy_code_lines.empty());
}

}  // namespace
}  // namespace zelmar::sparse_emitter
