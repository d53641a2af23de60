// Literals sent as typed arrays: the harness rebuilds exactly the values Python reads from their
// text (kinds included), with and without NumPy at hand, and the program lists it hands SciPy
// give NumPy the very arrays NumPy would make of the plain lists.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/solve_runner/harness.hpp"
#include "platform/solve_runner/literal_encoding.hpp"
#include "platform/solve_runner/python_finder.hpp"
#include "platform/solve_runner/solve_runner.hpp"
#include "shared_types/pytext.hpp"
#include "support/scratch_dir.hpp"
#include "test_support.hpp"

namespace zelmar {
namespace {

std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// A script that imports the harness (from `harness_dir`), rebuilds every literal from its spec
// and stores, per literal, the list of checks that failed (empty: all held).
std::string checking_script(const std::vector<std::string>& literals,
                            const std::string& harness_dir) {
  platform::detail::LiteralEncoder encoder;
  std::string cases;
  for (const auto& text : literals) {
    std::string line = "v = " + text + "\n";
    std::string name, spec;
    std::size_t next = 0;
    EXPECT_TRUE(encoder.read_line(line, 0, name, next, spec)) << text;
    cases += "    (" + py_str_repr(spec) + ", " + py_str_repr(text) + "),\n";
  }
  return R"PY(import json, os, sys
sys.path.insert(0, )PY" +
         py_str_repr(harness_dir) + R"PY()
import harness as h
import numpy as np
buf = memoryview(bytes.fromhex(')PY" +
         hex(encoder.binary()) + R"PY('))
json_values = json.loads(')PY" +
         encoder.json_array() + R"PY(')
cases = [
)PY" + cases +
         R"PY(]


def same(a, b):
    # Equal values of equal kinds at every depth (repr tells 1, 1.0 and True apart).
    return repr(a) == repr(b) and type(a) is type(b)


def array_or_error(make):
    try:
        a = make()
    except Exception as e:
        return ('raises', type(e).__name__)
    return ('array', a.dtype.str, a.shape, repr(a.tolist()))


out = []
for spec_text, text in cases:
    spec = json.loads(spec_text)
    expected = eval(text)
    failed = []
    if spec[0] == 'j':
        if not same(json_values[spec[1]], expected):
            failed.append('json')
        out.append(failed)
        continue
    for np_or_none in (np, None):
        got = h.rebuild(buf, spec, np_or_none)
        if not same(got, expected):
            failed.append('rebuild with numpy' if np_or_none else 'rebuild without numpy')
    if h.ProgramArrays.usable(spec):
        program = h.program_list(h.rebuild(buf, spec, np), h.ProgramArrays(buf, spec, np))
        if program != expected or not isinstance(program, list):
            failed.append('program list')
        for dtype in (None, float, np.float64, np.int64, np.int32, np.uint8, object, bool):
            mine = array_or_error(lambda: np.array(program, dtype=dtype))
            theirs = array_or_error(lambda: np.array(expected, dtype=dtype))
            if mine != theirs:
                failed.append('np.array dtype %r: %r != %r' % (dtype, mine, theirs))
        if array_or_error(lambda: np.asarray(program)) != array_or_error(lambda: np.asarray(expected)):
            failed.append('np.asarray')
    elif isinstance(h.rebuild(buf, spec, np), h.ProgramList):
        failed.append('not a program list')
    out.append(failed)
results_container['scipy_output'] = out
)PY";
}

TEST(TypedLiterals, RebuildTheValuesOfTheirTextAndTheArraysNumPyMakesOfThem) {
  const std::vector<std::string> literals = {
      "[]", "[[]]", "[[], []]", "[[[]]]", "[1, 2, 3]", "[-0, 7, 9223372036854775807]",
      "[1.5, -0.0, 0e0, 1E5, 2.5e-3, 1e-300]", "[1, 2.5, -3]", "[[0, None], [0, 1], [1.5, None]]",
      "[[0, 1], [0, 1.5]]", "[[-1, 2], [300, 4]]", "[[[1, 2], [3, 4]], [[5, 6], [7, 8]]]",
      "[True, False, True]", "['a', '', 'b c', \"d\"]", "[None, None]", "[[None], [None]]",
      "[[1, 'x'], [None, True]]", "[['a', 'b'], ['c', 'd']]", "[1, True, 2.5, None, 'n']",
      // Sent as JSON: ragged, mixed depths, beyond 64 bits, out of range, mappings.
      "[[1], [2, 3]]", "[[1], 2]", "[99999999999999999999]", "[1e400]", "{'a': [1, None]}"};
  testing::ScratchDir harness_dir;
  std::ofstream(harness_dir.file("harness.py")) << platform::detail::kHarnessSource;
  const std::string script = checking_script(literals, harness_dir.path());
  // The system's NumPy and the one of the configured interpreter (often of another generation).
  std::vector<std::string> pythons = {"/usr/bin/python3"};
  const std::string configured = platform::detail::configured_python();
  if (!configured.empty() && configured != pythons[0]) pythons.push_back(configured);
  for (const auto& python : pythons) {
    SCOPED_TRACE(python);
    std::string output;
    platform::SolveOptions options = testing::options_into(output, false);
    options.python = python;
    Value result = platform::run_script(script, "scipy", options);
    ASSERT_TRUE(result.is_list()) << py_repr(result) << output;
    ASSERT_EQ(result.size(), literals.size());
    for (std::size_t i = 0; i < literals.size(); ++i)
      EXPECT_EQ(py_repr(result[i]), "[]") << literals[i];
  }
}

}  // namespace
}  // namespace zelmar
