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

TEST(GrbPythonText, TheResultBlockIsWrittenOnlyWithItsColumnsFilled) {
  EXPECT_THROW(python_lines(python::py_result), std::logic_error);
  const std::vector<std::string> lines =
      python_lines(python::py_result, {{"_ZMT_COLUMNS", "[('x', x)]"}});
  EXPECT_NE(std::find(lines.begin(), lines.end(), "    _zm_names = _zm_model_names([('x', x)])"),
            lines.end());
  for (const std::string& line : lines) EXPECT_EQ(line.find("_ZMT_"), std::string::npos) << line;
}

}  // namespace
}  // namespace zelmar::grb_emitter
