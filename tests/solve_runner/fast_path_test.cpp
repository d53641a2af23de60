// The literal fast path: which lines it takes over, and that a script behaves exactly as when it
// runs as written.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <regex>

#include "platform/solve_runner/literal_fast_path.hpp"
#include "platform/solve_runner/solve_runner.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"
#include "test_support.hpp"

namespace zelmar {
namespace {

using platform::detail::plan_literal_bindings;

// Names come in script order, and a name bound twice would be listed twice. Code segments are
// skipped, so an empty result means that the script runs entirely as written.
std::vector<std::string> bound_names(const std::string& script) {
  std::vector<std::string> names;
  for (const auto& seg : plan_literal_bindings(script).segments)
    if (seg.kind == platform::detail::LiteralPlan::Kind::Literal) names.push_back(seg.name);
  return names;
}

// A script and the names that the plan must bind from it, in order.
struct PlanCase {
  const char* script;
  std::vector<std::string> names;
};

// A taken line binds one name to a list or dict display that opens and closes on that line, so `b
// = 3` stays code. One refused line leaves the others alone, but the last group turns the plan off
// for the whole script: there even the plain `a = [1]` is not bound.
TEST(LiteralPlan, TakesOnlyTopLevelLinesOfPlainLiterals) {
  const PlanCase cases[] = {
      {"a = [1, 2]\nb = 3\nc = {'k': [None, True], \"j\": {}}\nd = []\n", {"a", "c", "d"}},
      {"a = [1, -2.5e-3, 0, -0, 1E5, 0e0, 'x_1', \"y z\", '', False]  # note\n", {"a"}},
      {"a\t=\t[ 1 ,2 ]", {"a"}},
      // Python reads these differently from JSON, or they are not plain literals.
      {"a = [1, 2,]\nb = (1, 2)\nc = [1, 2][0]\nd == [1]\ne = [0x1]\nf = [1_000]\ng = [1.]\nh = "
       "[.5]\n",
       {}},
      {"a = ['it''s']\nb = ['\\n']\nc = [u'x']\nd = ['\xc3\xa9']\ne = {1: 2}\nf = [inf]\ng = [- "
       "1]\n",
       {}},
      {"a = [1]; b = 2\nc: list = [1]\nd += [1]\nNone = [1]\nx.y = [1]\nz = [1] if q else [2]\n",
       {}},
      {"a = [1,\n     2]\nb = [3]\n", {"b"}},
      {"if x:\n    a = [1]\nb = [2]\n", {"b"}},
      {"a = [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]\nb = [[1]]\n",
       {"b"}},
      // Lines inside strings, brackets and continuations are not statements of their own.
      {"s = '''\na = [1]\n'''\nt = \"x\\\nb = [2]\"\nc = [3]\n", {"c"}},
      {"d = dict(\na = [1],\n)\nx = \\\nb = [2]\ne = [3]\n", {"e"}},
      {"s = 'a#b'  # [\nc = [1]\n# d = [2]\n", {"c"}},
      // Whole scripts that must run as written.
      {"a = [1]\r\nb = [2]\r\n", {}},
      {"a = [1]\nglobal b\n", {}},
      {"# -*- coding: latin-1 -*-\na = [1]\n", {}},
      {"\xef\xbb\xbf"
       "a = [1]\n",
       {}},
      {"a = [1]\nb = (\n", {}},
      {"a = [1]\nb = 'open\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(bound_names(c.script), c.names);
  }
}

TEST(LiteralPlan, SendsRectangularListsAsTypedArraysAndTheRestAsJson) {
  const std::string script =
      "import x\na = [1, 'x', None, True, False, -2.5e-3]\nb = {'k': [0]}\n# note\n\nprint(a)\n"
      "c = [[1, 2], [3, 4]]\nd = [[1], [2, 3]]\n";
  auto plan = plan_literal_bindings(script);
  // Only b, a dict, and d, whose rows differ in length, go as JSON; their segments refer to them
  // by index, as `["j",0]` and `["j",1]`. The lists a and c are in the binary part.
  EXPECT_EQ(plan.literals_json, "[{\"k\":[0]},[[1],[2,3]]]");
  // Kind codes at 0, flags at 8, ints at 16, floats at 24, names at 32; c's ints at 40.
  EXPECT_EQ(platform::detail::plan_segments_json(plan),
            "[[\"c\",0,9,1],[\"l\",\"a\",[\"a\",[6],[\"m\",0,6,[[0,[\"n\",1]],[1,[\"b\",8,2]],[2,"
            "[\"i\",16,1]],[3,[\"f\",24,1]],[4,[\"s\",32,1,1]]]]],false],[\"l\",\"b\",[\"j\",0],"
            "false],[\"c\",65,82,4],[\"l\",\"c\",[\"a\",[2,2],[\"i\",40,4]],false],[\"l\",\"d\","
            "[\"j\",1],false]]");
  const std::string& bin = plan.binary;
  // c has four 8-byte ints from offset 40, so the data ends at 40 + 32 = 72.
  ASSERT_EQ(bin.size(), 72u);
  // One code per element of a, in order: 2 int, 4 string, 0 None, 1 for both bools, 3 float. The
  // length is given because the code for None is a zero byte, which would end a C string early.
  EXPECT_EQ(bin.substr(0, 6), std::string("\x02\x04\x00\x01\x01\x03", 6));
  EXPECT_EQ(bin.substr(8, 2), std::string("\x01\x00", 2));
  std::int64_t one = 0, four = 0;
  double f = 0;
  std::memcpy(&one, bin.data() + 16, 8);
  std::memcpy(&f, bin.data() + 24, 8);
  // The last of c's ints, at 40 + 3 * 8 = 64.
  std::memcpy(&four, bin.data() + 64, 8);
  EXPECT_EQ(one, 1);
  EXPECT_EQ(f, -2.5e-3);
  EXPECT_EQ(bin.substr(32, 1), "x");
  EXPECT_EQ(four, 4);
}

// The one code segment left is `x = 1`, bytes 39 to 50, and it still carries its line number in
// the script, 7. A comment that stands next to real code is kept with it, as `# note` before
// `print(a)` is in the test above.
TEST(LiteralPlan, LeavesOutCodeThatIsOnlyCommentsAndBlankLines) {
  auto plan = plan_literal_bindings("# head\n\na = [1]\n  # indented\n\t\nb = [2]\nx = 1  # y\n");
  EXPECT_EQ(platform::detail::plan_segments_json(plan),
            "[[\"l\",\"a\",[\"a\",[1],[\"i\",0,1]],false],[\"l\",\"b\",[\"a\",[1],[\"i\",8,1]],"
            "false],[\"c\",39,50,7]]");
}

// The run folder differs between runs; everything else of the output must match.
std::string normalised(const std::string& output) {
  // Static, so that the pattern is compiled once for all runs.
  static const std::regex folder("zelmar-run-[A-Za-z0-9]{6}");
  return std::regex_replace(output, folder, "zelmar-run-X");
}

struct Outcome {
  std::string result;  // py_repr of the mapping, or the error's type and text
  std::string output;
};

// Runs the script with the fast path on or off. A Python error becomes part of the outcome, so
// failing scripts can be compared like the others; an exception of another type ends the test.
Outcome run_with(const std::string& script, bool fast) {
  Outcome o;
  try {
    o.result =
        py_repr(platform::run_script(script, "scipy", testing::options_into(o.output, fast)));
  } catch (const PyError& e) {
    o.result = e.type_name() + ": " + e.what();
  }
  // Done after the catch, so that what a script printed before it failed is compared too.
  o.output = normalised(o.output);
  return o;
}

// The start of the statement that hands a result back; each use appends the expression to store.
const char* const kStore = "results_container['scipy_output'] = ";

// Many cases store repr() because plain equality would hide a difference: -0.0 equals 0.0 and True
// equals 1. Others depend on where a binding happens: `first = a` must see [1, 2] before `a = [3]`
// rebinds the name, a string after `a = [1]` must not become `__doc__`, and `f_lineno` on the
// third line must be 3. With `x = (` at the end nothing may be printed, since Python rejects the
// script before it runs any of it.
TEST(LiteralFastPath, GivesTheSameResultAndOutputAsRunningTheScriptAsWritten) {
  const std::string cases[] = {
      std::string("a = [1, -2, 3.5, -0.0, 1e400, 1E5, 0e0, None, True, False, 'x_1', \"y z\", '']\n"
                  "b = {'k': [1, None], 'j': {}, 'k': 2}\nc = []\nd = [[0, None], [1, 2]]\n") +
          kStore + "[repr(a), repr(b), repr(c), repr(d)]\n",
      std::string("s = \"\"\"\na = [1, 2]\n\"\"\"\n") + kStore + "[s, 'a' in globals()]\n",
      std::string("d = dict(\na = [1, 2]\n)\n") + kStore + "repr(d)\n",
      std::string("x = \\\ny = [1, 2]\n") + kStore + "[x is y, y]\n",
      std::string("a = [1]\n\"\"\"not a docstring\"\"\"\n") + kStore + "repr(__doc__)\n",
      std::string("\"\"\"doc\"\"\"\na = [1, 2]\n") + kStore + "repr(__doc__)\n",
      std::string("a = [1]\nx: int = 5\n") + kStore + "repr(__annotations__)\n",
      std::string("from __future__ import annotations\na = [1]\ny: undefined_name = 1\n") + kStore +
          "repr(__annotations__)\n",
      std::string("a = [1]\nglobal a\n") + kStore + "a\n",
      std::string("print('early')\na = [1, 2]\nx = (\n"),
      std::string("a = [1, 2]\nprint('before')\nb = a[5]\n"),
      std::string("a = [1, 2]\nimport sys\nline = sys._getframe().f_lineno\n") + kStore + "line\n",
      std::string("a = [1, 2]  # note\nb = [1]; c = 2\n") + kStore + "[a, b, c]\n",
      std::string("a = [1]\na.append(2)\nfirst = a\na = [3]\n") + kStore + "[first, a]\n",
      std::string("list = [1, 2]\n") + kStore + "list\n",
      std::string("if True:\n\tx = 1\na = [1, 2]\n") + kStore + "[x, a]\n",
      std::string("a = ['\xc3\xa9', 'b']\n") + kStore + "a\n",
      std::string(
          "a = "
          "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]\n") +
          kStore + "repr(a)\n",
      std::string("a = [99999999999999999999999999999999, -1]\n") + kStore + "str(a[0] + 1)\n",
      std::string(kStore) + "{}\nlast = [1, 2]",
      // Typed arrays of every shape and kind, and what they must not take over.
      std::string("a = [[1, 2.5], [None, 3], [True, 'x']]\nb = [[[1], [2]], [[3], [4]]]\n"
                  "c = [[], []]\nd = [[]]\ne = [[[]]]\nf = [1.5, -0.0, 0e0, 1E5, 2.5e-3]\n"
                  "g = [True, False]\nh = ['a', '', \"b c\"]\ni = [None, None]\n"
                  "j = [[0, None], [0, 1], [0.5, None]]\nk = [9223372036854775807, "
                  "-9223372036854775808]\nl = [[1], [2, 3]]\nm = [[1], 2]\nn = [1e-400, 1e400]\n") +
          kStore +
          "[repr(v) for v in (a, b, c, d, e, f, g, h, i, j, k, l, m, n)] + "
          "[type(v).__name__ for v in (a, b, j)]\n",
      std::string("a = [[1, 2], [3, 4]]\nb = a[0]\nb.append(5)\na = [7]\n") + kStore + "[a, b]\n",
  };
  // The cases state no expected values: the run as written is the reference, so a script that
  // fails, such as `b = a[5]`, passes when both runs give the same error and the same output.
  for (const auto& script : cases) {
    SCOPED_TRACE(script);
    Outcome plain = run_with(script, false);
    Outcome fast = run_with(script, true);
    EXPECT_EQ(fast.result, plain.result);
    EXPECT_EQ(fast.output, plain.output);
  }
}

TEST(LiteralFastPath, IsTakenUnlessTheScriptNeedsToBeCompiledWhole) {
  // A list display of three or more constants leaves its tuple among the module's constants; the
  // fast path binds the list without compiling it.
  const std::string probe =
      "import sys\nfast = tuple(range(7, 10)) not in sys._getframe().f_code.co_consts\n";
  // The probe builds (7, 8, 9) with range() at run time; written as a literal, the tuple would
  // itself be among the constants and the answer would be False in both modes.
  EXPECT_EQ(run_with("a = [7, 8, 9]\n" + probe + kStore + "fast\n", true).result, "True");
  // The same script with the fast path off shows that the probe can tell the two modes apart.
  EXPECT_EQ(run_with("a = [7, 8, 9]\n" + probe + kStore + "fast\n", false).result, "False");
  // Module annotations are set up once per compiled unit: the harness runs such scripts whole.
  EXPECT_EQ(run_with("a = [7, 8, 9]\nx: int = 1\n" + probe + kStore + "fast\n", true).result,
            "False");
}

}  // namespace
}  // namespace zelmar
