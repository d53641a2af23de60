// The Gurobi back end's side of the glue that writes the script's own Python from the embedded
// files (tests/shared_types/embedded_text_test.cpp tests the mechanism): whole lines with their
// indentation as the file holds it, and the placeholders filled with the model's text.
#include "grb_emitter/python_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "grb_emitter_python.hpp"

namespace zelmar::grb_emitter {
namespace {

TEST(GrbPythonText, LinesKeepTheirIndentationAndPlaceholdersTheirFill) {
  EXPECT_EQ(python_lines("for v in _ZMT_COLUMNS:\n    f(v,\n      '_x')\n\n",
                         {{"_ZMT_COLUMNS", "[x, y]"}}),
            (std::vector<std::string>{"for v in [x, y]:", "    f(v,", "      '_x')", ""}));
}

TEST(GrbPythonText, TheStrictRowIsWrittenOnlyWithEveryPlaceholderFilled) {
  EXPECT_THROW(python_lines(python::py_strict_row), std::logic_error);
  const std::vector<std::string> lines = python_lines(
      python::py_strict_row,
      {{"_ZMT_DIFFERENCE", "(x) - (y)"}, {"_ZMT_REFUSAL", "'refused'"}, {"_ZMT_NAME", "'c1'"}});
  EXPECT_NE(std::find(lines.begin(), lines.end(), "_zms_d = gp.LinExpr((x) - (y))"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "    raise ValueError('refused')"), lines.end());
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().ends_with(", name='c1')")) << lines.back();
}

}  // namespace
}  // namespace zelmar::grb_emitter
