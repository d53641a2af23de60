// int() and float() of text against CPython: random valid and invalid texts built from signs,
// ASCII and other decimal digits, underscores, points, exponents, the words inf/nan, white space
// of every kind and stray characters. Valid texts must give the same value, invalid ones the same
// error kind and message.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "python_oracle.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/utf8.hpp"

namespace zelmar {
namespace {

using testing::run_python;
using testing::split_lines;
using testing::to_hex;

// Returns the fixed edge cases followed by 40000 random texts. The seed is constant, so a failing
// text comes back on the next run.
std::vector<std::string> texts() {
  std::mt19937_64 rng(31337);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  // Picks one option; an option listed several times is that much more likely. The options are C
  // strings, so they cannot carry a NUL byte.
  auto one = [&](std::initializer_list<const char*> options) {
    return std::string(options.begin()[pick(options.size())]);
  };
  // The repeated empty entries make texts without white space more common. U+200B does not count
  // as white space, so a text with it must be refused.
  const std::vector<std::string> spaces = {"",       "",     "",       " ",     "  ",     "\t",
                                           "\n",     "\v",   "\f",     "\r",    "\u00a0", "\u2003",
                                           "\u3000", "\x1c", "\u0085", "\u200b"};
  // The first ten are decimal digits, four of them outside ASCII, and have a value in int() and
  // float(). The superscript two and the circled one are not decimal digits and make a text
  // invalid.
  const std::vector<std::string> digits = {
      "0", "1", "2", "5", "7", "9", "\u0663", "\u0967", "\uff11", "\U0001d7cf", "\u00b2", "\u2460"};
  auto digit_run = [&](std::size_t n, bool ascii_only) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
      s += ascii_only || pick(8) ? std::string(1, static_cast<char>('0' + pick(10)))
                                 : digits[pick(digits.size())];
      // An underscore is valid only between two digits, so one after the last digit, a double one
      // or the leading one added below gives an invalid text.
      if (pick(6) == 0) s += pick(5) ? "_" : one({"__", "_"});
    }
    if (pick(8) == 0) s = "_" + s;
    return s;
  };
  // Chosen edges: the last values inside and the first outside 64 bits, a NUL kept by the explicit
  // length, a stray byte and an encoded surrogate. "\xff" and "1" are separate literals because
  // the hex escape would otherwise take in the 1.
  std::vector<std::string> out = {"",
                                  " ",
                                  "0",
                                  "-0",
                                  "+0",
                                  "00",
                                  "1_000",
                                  "1__0",
                                  "_1",
                                  "1_",
                                  "inf",
                                  "-Infinity",
                                  "nAn",
                                  "infinit",
                                  "1e5",
                                  "1E-5",
                                  "1e",
                                  ".5",
                                  "5.",
                                  ".",
                                  "-.e1",
                                  "1.5e+3_0",
                                  "0x10",
                                  std::string("1\0", 2),
                                  "9223372036854775807",
                                  "-9223372036854775808",
                                  "9223372036854775808",
                                  "-9223372036854775809",
                                  "\u0663\u0664",
                                  " \u2003 12 \u3000",
                                  "\xff"
                                  "1",
                                  "1\xed\xa0\x80"};
  for (int i = 0; i < 40000; ++i) {
    std::string s = spaces[pick(spaces.size())] + one({"", "", "", "+", "-", "--", "+-"});
    switch (pick(5)) {
      case 0:
        s += digit_run(1 + pick(25), pick(2) == 0);
        break;
      case 1:
        // Both runs may be empty, which leaves a lone point.
        s += digit_run(pick(4), true) + "." + digit_run(pick(6), pick(2) == 0);
        break;
      case 2:
        // The exponent may be empty, as in "1e", or have three or more digits, which reaches past
        // the range of a double on both sides.
        s += digit_run(1 + pick(3), true) + (pick(2) ? "." + digit_run(pick(3), true) : "") +
             one({"e", "E"}) + one({"", "+", "-"}) + digit_run(pick(4), true);
        break;
      case 3:
        s += one({"inf", "Inf", "INFINITY", "infinity", "nan", "NaN", "nAN", "infin", "na", "in f",
                  "inf_"});
        break;
      default: {
        // Long or huge digit runs (4300-digit limit of int()).
        std::size_t n = pick(3) == 0 ? 4290 + pick(20) : 15 + pick(10);
        // The first digit is not 0, so n is the true number of digits. 15 to 24 digits lie around
        // the 19 of the largest 64-bit value, and 4290 to 4309 around the limit of 4300.
        s += std::string(1, static_cast<char>('1' + pick(9))) +
             std::string(n - 1, static_cast<char>('0' + pick(10)));
      }
    }
    s += spaces[pick(spaces.size())];
    if (pick(6) == 0) {
      static const std::string junk[] = {
          "x", ".", "_", "e", std::string("\0", 1), "\xe9", "\xff", "'", "\\", "j", "0x", "\u00e9"};
      // A byte position, the end included, so the junk can split a multi-byte character and leave
      // invalid UTF-8.
      std::size_t at = pick(s.size() + 1);
      s.insert(at, junk[pick(std::size(junk))]);
    }
    out.push_back(s);
  }
  return out;
}

std::string int_result(const std::string& t) {
  try {
    return "OK " + std::to_string(py_int_of_text(t));
  } catch (const OverflowError&) {
    // The message is left out because Python reads such a value and has no error to compare it
    // with; the script answers "BIG" as well.
    return "BIG";
  } catch (const PyError& e) {
    return std::string(e.type_name()) + " " + e.what();
  }
}

std::string float_result(const std::string& t) {
  try {
    // Comparing the repr keeps -0.0 apart from 0.0 and lets nan equal nan, which comparing the
    // doubles would not.
    return "OK " + py_float_repr(py_float_of_text(t));
  } catch (const PyError& e) {
    return std::string(e.type_name()) + " " + e.what();
  }
}

TEST(NumberText, IntAndFloatMatchPython) {
  std::vector<std::string> samples = texts();
  std::string input;
  // Hex, because the texts hold newlines, NULs and invalid UTF-8 that would break a format of one
  // sample per line.
  for (const auto& t : samples) input += to_hex(t) + '\n';
  std::string script = std::string(testing::kPyPrelude) + R"PY(
def attempt(f):
    try:
        return f()
    except Exception as e:
        return '%s %s' % (type(e).__name__, e)
def as_int(t):
    v = int(t)
    # Beyond 64 bits we refuse with OverflowError; Python reads the value.
    return 'OK %d' % v if -2**63 <= v < 2**63 else 'BIG'
out = []
for line in open(sys.argv[1]):
    t = dec(line.strip())
    out.append(enc(attempt(lambda: as_int(t))) + ' ' + enc(attempt(lambda: 'OK ' + repr(float(t)))))
open(sys.argv[2], 'w').write('\n'.join(out) + '\n')
)PY";
  std::vector<std::string> expected = split_lines(run_python(script, input));
  ASSERT_EQ(expected.size(), samples.size());
  int failures = 0, valid_ints = 0, valid_floats = 0;
  // Stops after 20 failures to keep the log readable; the counts of valid texts then cover only
  // the samples reached.
  for (std::size_t i = 0; i < samples.size() && failures < 20; ++i) {
    std::string ri = int_result(samples[i]), rf = float_result(samples[i]);
    valid_ints += ri.rfind("OK", 0) == 0;
    valid_floats += rf.rfind("OK", 0) == 0;
    std::string ours = to_hex(ri) + ' ' + to_hex(rf);
    if (ours != expected[i]) {
      ++failures;
      ADD_FAILURE() << "text " << py_str_repr(samples[i]).substr(0, 120)
                    << "\n ours: " << ri.substr(0, 200) << " | " << rf.substr(0, 200)
                    << "\n python (hex): " << expected[i].substr(0, 400);
    }
  }
  EXPECT_EQ(failures, 0);
  // The samples must exercise both outcomes.
  EXPECT_GT(valid_ints, 2000);
  EXPECT_GT(valid_floats, 8000);
}

TEST(NumberText, Messages) {
  try {
    py_int_of_text("12a");
    // Reached only when nothing was thrown.
    FAIL();
  } catch (const ValueError& e) {
    EXPECT_STREQ(e.what(), "invalid literal for int() with base 10: '12a'");
  }
  try {
    py_float_of_text("1,5");
    FAIL();
  } catch (const ValueError& e) {
    EXPECT_STREQ(e.what(), "could not convert string to float: '1,5'");
  }
  EXPECT_THROW(py_int_of_text("99999999999999999999"), OverflowError);
  // The digits alone make 2^63, one more than INT64_MAX, so the sign has to count in the range
  // check.
  EXPECT_EQ(py_int_of_text(" -9_223_372_036_854_775_808 "), INT64_MIN);
  EXPECT_EQ(py_float_of_text("1e400"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(py_float_of_text("-1e-400"), 0.0);
  // -0.0 == 0.0 holds, so the line above cannot see the sign.
  EXPECT_TRUE(std::signbit(py_float_of_text("-1e-400")));
}

}  // namespace
}  // namespace zelmar
