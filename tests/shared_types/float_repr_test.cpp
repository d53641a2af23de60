// repr() of floats against CPython over a few hundred thousand doubles: random bit patterns,
// subnormals, the neighbourhoods of every power of ten and of the 1e16 and 1e-4 switches between
// fixed and exponent notation, integers held as floats, and the special values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

#include "python_oracle.hpp"
#include "shared_types/json.hpp"
#include "shared_types/pytext.hpp"

namespace zelmar {
namespace {

using testing::run_python;
using testing::split_lines;

// Samples travel to Python as bit patterns, so that both sides format exactly the same double, and
// the repr, str and JSON forms are compared line by line. samples() builds the set from a fixed
// seed, with from_bits and around() aiming at the ranges where formatting is hardest. Two further
// tests run without Python: one reads each repr back and compares bits, the other pins a few forms
// as literals.
std::uint64_t bits_of(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}
// The inverse of bits_of; memcpy keeps the pattern as it is, with the sign of zero and the payload
// of a NaN.
double from_bits(std::uint64_t b) {
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}

// `d` and its neighbours up to `ulps` steps away on both sides.
void around(std::vector<double>& out, double d, int ulps) {
  // The two sides advance separately, giving 1 + 2 * ulps values, so 7 for three steps. A side
  // that reaches infinity stays there and repeats it.
  double lo = d, hi = d;
  out.push_back(d);
  for (int i = 0; i < ulps; ++i) {
    lo = std::nextafter(lo, -std::numeric_limits<double>::infinity());
    hi = std::nextafter(hi, std::numeric_limits<double>::infinity());
    out.push_back(lo);
    out.push_back(hi);
  }
}

std::vector<double> samples() {
  std::mt19937_64 rng(20240611);
  std::vector<double> v;
  const double inf = std::numeric_limits<double>::infinity();
  for (double d : {0.0,
                   -0.0,
                   inf,
                   -inf,
                   std::numeric_limits<double>::quiet_NaN(),
                   -std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::min(),
                   std::numeric_limits<double>::max(),
                   std::numeric_limits<double>::denorm_min(),
                   -std::numeric_limits<double>::denorm_min(),
                   0.1,
                   0.2,
                   0.30000000000000004,
                   1.0 / 3,
                   2.0 / 3,
                   100.0,
                   1e22,
                   1e23,
                   5e-324,
                   9007199254740993.0})
    v.push_back(d);
  for (int i = 0; i < 100000; ++i) v.push_back(from_bits(rng()));  // every exponent, NaN payloads
  // The mask keeps the sign and the 52 fraction bits and clears the exponent, which leaves a
  // subnormal or a zero.
  for (int i = 0; i < 20000; ++i)
    v.push_back(from_bits(rng() & 0x800FFFFFFFFFFFFFULL));  // subnormals
  // The ends go beyond the range of a double on purpose: 1e-325 reads as zero and 1e309 as
  // infinity.
  for (int k = -325; k <= 309; ++k) {
    char text[32];
    std::snprintf(text, sizeof text, "1e%d", k);
    around(v, std::strtod(text, nullptr), 3);
    around(v, -std::strtod(text, nullptr), 1);
  }
  // 2000 steps on each side, or 4001 values per edge, so both notations are tested densely around
  // the switch.
  for (double edge : {1e16, 1e-4, 1e-5, 1e15, 1e17, 9999999999999998.0, 0.0001, 0.00001})
    around(v, edge, 2000);
  // Most 64-bit integers need more than 53 bits, so the conversion rounds them, and most are large
  // enough for exponent notation.
  for (int i = 0; i < 50000; ++i)
    v.push_back(static_cast<double>(static_cast<std::int64_t>(rng())));
  for (int i = 0; i <= 10000; ++i) v.push_back(static_cast<double>(i) - 5000);
  // 9007199254740992 is 2**53. Below it every integer is a double; above it just the even ones
  // are, so odd sums round to a neighbour.
  for (int k = -1000; k <= 1000; ++k) v.push_back(9007199254740992.0 + k);
  // Short decimals m * 10**e: the shortest-digits choice matters most for these.
  std::uniform_int_distribution<int> digits(1, 17), expo(-30, 30);
  for (int i = 0; i < 100000; ++i) {
    int nd = digits(rng);
    // `m` has at most `nd` digits. The largest bound, 10**17, still fits in 64 bits.
    std::uint64_t m = rng() % static_cast<std::uint64_t>(std::pow(10.0, nd));
    char text[48];
    std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(m), expo(rng));
    v.push_back(std::strtod(text, nullptr));
  }
  return v;
}

TEST(FloatRepr, MatchesPythonOverManyDoubles) {
  std::vector<double> v = samples();
  // samples() gives 320,380 values at present; the bound catches a change that would thin them
  // out.
  ASSERT_GE(v.size(), 300000u);
  std::string input;
  // Sixteen hex digits and a newline per value.
  input.reserve(v.size() * 17);
  char buf[24];
  for (double d : v) {
    std::snprintf(buf, sizeof buf, "%016llx\n", static_cast<unsigned long long>(bits_of(d)));
    input += buf;
  }
  // '>d' reads the bytes with the most significant first, the order in which %016llx prints them.
  std::string script = std::string(testing::kPyPrelude) + R"PY(
import json
out = []
for line in open(sys.argv[1]):
    x = struct.unpack('>d', bytes.fromhex(line.strip()))[0]
    r = repr(x)
    assert str(x) == r
    out.append(r + ' ' + json.dumps(x))
open(sys.argv[2], 'w').write('\n'.join(out) + '\n')
)PY";
  std::vector<std::string> expected = split_lines(run_python(script, input));
  ASSERT_EQ(expected.size(), v.size());
  int failures = 0;
  std::string ours;
  for (std::size_t i = 0; i < v.size() && failures < 20; ++i) {
    // The string is reused between rounds, so the last value's text is cleared before the next is
    // written.
    ours.clear();
    py_float_repr_to(ours, v[i]);
    std::string line = ours + ' ' + py_json_dumps(Value(v[i]), JsonDumpOptions{});
    if (line != expected[i] || py_str(Value(v[i])) != ours) {
      ++failures;
      ADD_FAILURE() << "bits " << std::hex << bits_of(v[i]) << ": ours '" << line << "', Python '"
                    << expected[i] << "'";
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST(FloatRepr, ReadsBackThroughFloatOfText) {
  // Our repr read by our float() gives the same bits: the digits are round-trip exact.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 200000; ++i) {
    double d = from_bits(rng());
    // The text "nan" carries neither payload nor sign, so the bits of a NaN cannot come back.
    // Infinities stay in the test.
    if (std::isnan(d)) continue;
    // Comparing bits instead of values also tells -0.0 from 0.0, which compare equal.
    ASSERT_EQ(bits_of(py_float_of_text(py_float_repr(d))), bits_of(d)) << py_float_repr(d);
  }
}

TEST(FloatRepr, FixedAndExponentForms) {
  struct Case {
    double d;
    const char* text;
  };
  // 9999999999999998.0 is the last double below 1e16, so the first two rows straddle the upper
  // switch, and 1e-4 and 1e-5 the lower one. The exponent has at least two digits, as in "1e-05".
  for (const Case& c : std::initializer_list<Case>{{1e16, "1e+16"},
                                                   {9999999999999998.0, "9999999999999998.0"},
                                                   {1e-4, "0.0001"},
                                                   {1e-5, "1e-05"},
                                                   {-0.0, "-0.0"},
                                                   {1.5e300, "1.5e+300"},
                                                   {123456789.0, "123456789.0"},
                                                   {5e-324, "5e-324"}})
    EXPECT_EQ(py_float_repr(c.d), c.text);
}

}  // namespace
}  // namespace zelmar
