// The table of the helpers a script carries: which definitions of the embedded modules a script
// writes for the entries it calls (each once, with those they use, imports first), and the
// modules it refuses to read.
#include "shared_types/script_helpers.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zelmar {
namespace {

constexpr std::string_view kScriptImports[] = {"import numpy as np"};
constexpr std::string_view kScriptNames[] = {"results"};

// Two modules: `rows` imports a sibling's names; the second reads `rows`' constant.
constexpr std::string_view kShapes = R"py("""Shapes."""
import math
import numpy as np

from rows import LIMIT

# The area of a square: its side's square.
def area(side):
    return square(side)


def square(x):
    # x times x.
    return x * x

# A note of the module, not of the function below.

def perimeter(side):
    """Four sides: `math.inf` is read as an attribute, 'square' in a string is text."""
    return 4 * side + LIMIT + math.floor(0) + len('square')


def scaled(side):
    return f'{np.sqrt(side):.3g} of {perimeter(side)!r} {{square}}'
)py";

constexpr std::string_view kRows = R"py("""Rows."""
import math

LIMIT = 10


class Row:
    """A row of `LIMIT` terms."""

    def __init__(self):
        self.terms = [0] * LIMIT
)py";

std::vector<std::string> written(std::vector<std::string_view> entries) {
  const std::vector<PythonModule> modules = {{"shapes", kShapes}, {"rows", kRows}};
  return ScriptHelpers(modules, kScriptImports, kScriptNames).lines(entries);
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

TEST(ScriptHelpers, AnEntryBringsWhatItCallsEachOnceWithTheCommentsAboveIt) {
  EXPECT_EQ(joined(written({"area"})),
            "# The area of a square: its side's square.\n"
            "def area(side):\n"
            "    return square(side)\n"
            "\n"
            "def square(x):\n"
            "    # x times x.\n"
            "    return x * x\n");
  // Asked twice, or through another entry: written once, in the modules' order.
  EXPECT_EQ(written({"square", "area", "square"}), written({"area"}));
}

TEST(ScriptHelpers, ImportsComeFirstAndSiblingsAndTheScriptsOwnAreNotWrittenAgain) {
  // perimeter reads math (imported in both modules alike: one statement) and LIMIT, which its
  // module imports from the sibling `rows`: the constant's own definition is written. A note
  // separated by a blank line is the module's, not the function's; neither the attribute
  // math.inf nor the text 'square' is a name the function reads.
  EXPECT_EQ(joined(written({"perimeter"})),
            "import math\n"
            "\n"
            "def perimeter(side):\n"
            "    \"\"\"Four sides: `math.inf` is read as an attribute, 'square' in a string is "
            "text.\"\"\"\n"
            "    return 4 * side + LIMIT + math.floor(0) + len('square')\n"
            "\n"
            "LIMIT = 10\n");
  // The fields of an f-string are read; np is the script's own import, {{square}} is text.
  const std::string scaled = joined(written({"scaled"}));
  EXPECT_EQ(scaled.find("import numpy"), std::string::npos);
  EXPECT_NE(scaled.find("def perimeter"), std::string::npos);
  EXPECT_EQ(scaled.find("def square"), std::string::npos);
}

TEST(ScriptHelpers, ASecondSectionHoldsOnlyWhatTheFirstDidNot) {
  const std::vector<PythonModule> modules = {{"shapes", kShapes}, {"rows", kRows}};
  const ScriptHelpers table(modules, kScriptImports, kScriptNames);
  std::vector<bool> done;
  const std::vector<std::string_view> first = {"square"};
  const std::vector<std::string_view> second = {"area", "Row"};
  EXPECT_EQ(table.lines(first, done).size(), 3U);
  EXPECT_EQ(joined(table.lines(second, done)),
            "# The area of a square: its side's square.\n"
            "def area(side):\n"
            "    return square(side)\n"
            "\n"
            "LIMIT = 10\n"
            "\n"
            "class Row:\n"
            "    \"\"\"A row of `LIMIT` terms.\"\"\"\n"
            "\n"
            "    def __init__(self):\n"
            "        self.terms = [0] * LIMIT\n");
  EXPECT_TRUE(table.lines(second, done).empty());
}

TEST(ScriptHelpers, ModulesThatAreNotModulesOfDefinitionsAreRefused) {
  struct Case {
    std::string_view why;
    std::string_view text;
  };
  const Case cases[] = {
      {"a statement that runs", "x = 1\nprint(x)\n"},
      {"a loop at the top level", "for i in range(3):\n    pass\n"},
      {"a name bound twice", "def f():\n    pass\n\n\nf = 2\n"},
      {"an import and a definition of one name", "import math\n\n\ndef math():\n    pass\n"},
      {"a name of the script's own lines", "def results():\n    pass\n"},
      {"a sibling's name under another", "from rows import LIMIT as L\n"},
      {"a sibling's name it does not bind", "from rows import WIDTH\n"},
      {"a string left open", "X = 'open\n"},
      {"an indented line with no definition", "    x = 1\n"},
  };
  for (const Case& c : cases) {
    const std::vector<PythonModule> modules = {{"bad", c.text}, {"rows", kRows}};
    EXPECT_THROW(ScriptHelpers(modules, kScriptImports, kScriptNames), std::logic_error) << c.why;
  }
  EXPECT_THROW(written({"volume"}), std::logic_error);
}

TEST(ScriptHelpers, AModuleMayBindNoNameAModelNameCouldBeWrittenAs) {
  // `area` is what a decision variable named area is written as; `_zm_area` is no model name's
  // script name, and `print` is reserved (a model's print is written _zm_print).
  for (std::string_view name : {"area", "Area", "row_room2"}) {
    const std::string text = "def " + std::string(name) + "():\n    pass\n";
    const std::vector<PythonModule> modules = {{"one", text}};
    EXPECT_THROW(
        ScriptHelpers(modules, kScriptImports, kScriptNames).check_apart_from_model_names(),
        std::logic_error)
        << name;
  }
  for (std::string_view name : {"_zm_area", "_zmrArea", "_ZmrState", "print_point", "row_room"}) {
    const std::string text = "def " + std::string(name) + "():\n    pass\n";
    const std::vector<PythonModule> modules = {{"one", text}};
    EXPECT_NO_THROW(
        ScriptHelpers(modules, kScriptImports, kScriptNames).check_apart_from_model_names())
        << name;
  }
}

}  // namespace
}  // namespace zelmar
