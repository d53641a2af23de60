// Text forms of nested containers against CPython: repr(), str(), json.dumps in several call
// shapes (including the errors for keys that cannot be sorted or written); hash() of numbers and
// tuples; sorted() of lists, which must make Python's comparisons in Python's order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "python_oracle.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/json.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/utf8.hpp"

namespace zelmar {
namespace {

using testing::run_python;
using testing::split_lines;
using testing::to_hex;

// Seeded random values are encoded one per line and handed to a Python script, and the library's
// results are then compared with the script's output by position. Gen supplies the values: value()
// nests containers around scalar() and key(), and they all draw from one generator, so an added or
// removed draw changes every value after it. Where an exception can be the right answer, both
// sides turn it into text starting with '!', so failures are compared like results. The
// self-reference test alone runs no Python and checks against literals.
class Gen {
 public:
  explicit Gen(std::uint64_t seed) : rng_(seed) {}

  // Gives 0 to n - 1. `n` must not be zero, as the remainder would then be undefined.
  std::uint64_t pick(std::uint64_t n) { return rng_() % n; }

  std::string text() {
    // Characters that take different paths through repr() and JSON: both quotes, the backslash,
    // control characters, text beyond ASCII, a line separator, one character beyond the 16-bit
    // range and two lone surrogates.
    static const char32_t chars[] = {'a',    'b', 'Z',  ' ',  '\'',   '"',    '\\',    '\n',
                                     '\t',   0x1, 0x7f, 0xe9, 0x2028, 0x4e2d, 0x1f600, 0xdc80,
                                     0xd800, '0', '1',  '-',  '.',    '_'};
    std::string s;
    // Length 0 to 7, so about one text in eight is empty.
    int len = static_cast<int>(pick(8));
    for (int i = 0; i < len; ++i) utf8_append(s, chars[pick(std::size(chars))]);
    return s;
  }

  double real() {
    static const double specials[] = {0.0,
                                      -0.0,
                                      1.5,
                                      -2.25,
                                      1e16,
                                      1e-5,
                                      0.1,
                                      1e300,
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::quiet_NaN(),
                                      3.0,
                                      5e-324};
    // One draw in three takes 64 random bits as a double, which reaches NaN payloads and
    // subnormals that the table lacks. memcpy reinterprets the bits without breaking the aliasing
    // rules.
    if (pick(3) == 0) {
      std::uint64_t b = rng_();
      double d;
      std::memcpy(&d, &b, sizeof d);
      return d;
    }
    return specials[pick(std::size(specials))];
  }

  // A quarter of the draws span all 64 bits, a quarter sit at the very bottom of the range, and
  // the remaining half are small, from -100 to 99, so that equal values and ties turn up.
  std::int64_t integer() {
    switch (pick(4)) {
      case 0:
        return static_cast<std::int64_t>(rng_());
      case 1:
        // The minimum and the two values above it. The minimum has no positive counterpart in 64
        // bits, so code that negates before printing or hashing would go wrong here.
        return std::numeric_limits<std::int64_t>::min() + static_cast<std::int64_t>(pick(3));
      default:
        return static_cast<std::int64_t>(pick(200)) - 100;
    }
  }

  Value scalar() {
    switch (pick(6)) {
      case 0:
        return Value();
      case 1:
        return Value(pick(2) == 0);
      case 2:
        return Value(integer());
      case 3:
        return Value(real());
      // Takes draws 4 and 5, so text is twice as likely as any other kind.
      default:
        return Value(text());
    }
  }

  // A dict key. `mode` 0: str keys; 1: numbers; 2: anything hashable (may not sort or not write).
  Value key(int mode) {
    if (mode == 0) return Value(text());
    if (mode == 1) return pick(2) ? Value(integer()) : Value(real());
    // A tuple of two scalars is hashable, so it can be a key, but json.dumps refuses it with a
    // TypeError. One key in five of a mode 2 dict is such a tuple.
    if (pick(5) == 0) return Value::tuple({scalar(), scalar()});
    return scalar();
  }

  Value value(int depth = 0) {
    // Containers appear at depths 0 to 4 and depth 5 is always a scalar, which bounds the
    // recursion at five nested containers. Above that limit a third of the draws stop early.
    if (depth > 4 || pick(3) == 0) return scalar();
    // 0 to 4 items, so empty containers are covered too.
    std::size_t n = pick(5);
    switch (pick(3)) {
      case 0: {
        std::vector<Value> items;
        for (std::size_t i = 0; i < n; ++i) items.push_back(value(depth + 1));
        return Value::list(std::move(items));
      }
      case 1: {
        std::vector<Value> items;
        for (std::size_t i = 0; i < n; ++i) items.push_back(value(depth + 1));
        return Value::tuple(std::move(items));
      }
      default: {
        // The mode is drawn once per dict, not per key. Eight dicts in ten thus have keys of one
        // sortable family, text or numbers, and get past sort_keys; the rest mix kinds and often
        // reach the error paths.
        int mode = pick(10) < 8 ? static_cast<int>(pick(2)) : 2;
        Value d = Value::dict();
        for (std::size_t i = 0; i < n; ++i) d.set(key(mode), value(depth + 1));
        return d;
      }
    }
  }

 private:
  std::mt19937_64 rng_;
};

// Must stay the same format as '!%s: %s' in the scripts, since the two texts are compared byte for
// byte.
std::string error_text(const PyError& e) {
  return std::string("!") + e.type_name() + ": " + e.what();
}

// Turns a PyError into its text. Other exceptions pass through and fail the test, so a fault in
// the library is not mistaken for a Python error.
template <class F>
std::string attempt(F f) {
  try {
    return f();
  } catch (const PyError& e) {
    return error_text(e);
  }
}

TEST(ContainerText, ReprStrAndJsonMatchPython) {
  Gen gen(4242);
  std::vector<Value> values;
  values.reserve(20003);
  for (int i = 0; i < 20000; ++i) values.push_back(gen.value());
  // Shapes the generator may miss: the one-item tuple with its trailing comma, the empty tuple,
  // and a dict whose tuple key repr() accepts and json.dumps refuses.
  values.push_back(Value::tuple({1}));
  values.push_back(Value::tuple());
  values.push_back(Value::dict({{Value::tuple({1, "a"}), Value::list({})}}));
  std::string input;
  for (const auto& v : values) input += testing::encode_value(v) + '\n';

  // The script writes six hex fields per value, separated by spaces. Their order must match
  // `fields` below, because they are paired by position.
  std::string script = std::string(testing::kPyPrelude) + R"PY(
import json
def attempt(f):
    try:
        return enc(f())
    except Exception as e:
        return enc('!%s: %s' % (type(e).__name__, e))
out = []
for line in open(sys.argv[1]):
    v = decode_value(line)
    fields = [attempt(lambda: repr(v)), attempt(lambda: str(v)),
              attempt(lambda: json.dumps(v, indent=2, sort_keys=True, default=str)),
              attempt(lambda: json.dumps(v)),
              attempt(lambda: json.dumps(v, indent=0, sort_keys=True, ensure_ascii=False)),
              attempt(lambda: json.dumps(v, indent=4))]
    out.append(' '.join(fields))
open(sys.argv[2], 'w').write('\n'.join(out) + '\n')
)PY";
  std::vector<std::string> expected = split_lines(run_python(script, input));
  ASSERT_EQ(expected.size(), values.size());

  // `plain` keeps the defaults and is paired with a bare json.dumps(v). Calling py_json_dumps
  // without options is a different case, paired with indent=2, sort_keys=True, default=str.
  JsonDumpOptions plain, zero, four;
  zero.indent = 0;
  zero.sort_keys = true;
  zero.ensure_ascii = false;
  four.indent = 4;
  int failures = 0;
  // Stops after ten mismatches, so one broken rule does not flood the log with thousands of
  // reports.
  for (std::size_t i = 0; i < values.size() && failures < 10; ++i) {
    const Value& v = values[i];
    std::vector<std::string> fields = {
        attempt([&] { return py_repr(v); }),
        attempt([&] { return py_str(v); }),
        attempt([&] { return py_json_dumps(v); }),
        attempt([&] { return py_json_dumps(v, plain); }),
        attempt([&] { return py_json_dumps(v, zero); }),
        attempt([&] { return py_json_dumps(v, four); }),
    };
    std::string ours;
    // Hex keeps spaces and newlines inside a result from being taken for field or line separators.
    for (std::size_t k = 0; k < fields.size(); ++k) ours += (k == 0 ? "" : " ") + to_hex(fields[k]);
    if (ours != expected[i]) {
      ++failures;
      std::vector<std::string> theirs;
      std::string e = expected[i];
      // Splits at spaces, with `<=` so that an empty last field is kept. For "61 62" the first
      // pass takes "61" and sets p to 3; the second finds no space, takes "62" and sets p to 6,
      // past the size of 5, which ends the loop.
      for (std::size_t p = 0; p <= e.size();) {
        std::size_t q = e.find(' ', p);
        if (q == std::string::npos) q = e.size();
        theirs.push_back(testing::from_hex(e.substr(p, q - p)));
        p = q + 1;
      }
      std::string detail;
      for (std::size_t k = 0; k < fields.size() && k < theirs.size(); ++k)
        if (fields[k] != theirs[k])
          detail +=
              "\n field " + std::to_string(k) + " ours: " + fields[k] + "\n   python: " + theirs[k];
      ADD_FAILURE() << "value " << py_repr(v) << detail;
    }
  }
  EXPECT_EQ(failures, 0);
}

// A mapping big enough that its keys are ordered by their bytes a chunk at a time (the long runs
// by counting): keys that share long heads, end inside or right after a chunk, hold NUL bytes,
// non-ASCII characters and lone surrogates, in the order CPython's sorted() gives.
TEST(ContainerText, BigMappingsOfTextKeysSortAsPythonSortsThem) {
  Gen gen(77);
  std::vector<std::string> keys;
  // The head with a NUL needs its explicit length, since a plain literal would end at the NUL and
  // leave just "a". "\xed\xb2\x80" is the lone surrogate U+DC80 in three bytes.
  const std::string heads[] = {"",
                               "ship_",
                               "ship_1",
                               "ship_12345678",
                               "abcdefgh",
                               "abcdefg",
                               std::string("a\0", 2),
                               "\xc3\xa9",
                               "\xed\xb2\x80",
                               "\xf0\x9f\x98\x80",
                               "x\"y\\z"};
  // The number repeats after 997 keys, so many keys share head and number and differ only in the
  // random tail, or not at all.
  for (const std::string& head : heads)
    for (int k = 0; k < 7000; ++k) keys.push_back(head + std::to_string(k % 997) + gen.text());
  // Runs of one letter, 0 to 19 long, and below them runs of NUL bytes: each key is a prefix of
  // the next, so their order rests on length alone.
  for (int k = 0; k < 70; ++k) keys.push_back(std::string(static_cast<std::size_t>(k % 20), 'a'));
  for (int k = 0; k < 20; ++k) keys.push_back(std::string(static_cast<std::size_t>(k), '\0'));
  auto mapping = Dict::make();
  std::string input;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const Value key(keys[k]);
    // A repeated key is skipped, so it keeps the value of its first occurrence.
    if (mapping->find(key)) continue;
    // Dividing by 8 is exact in binary, so the value times 8 gives back the index of the key in
    // `keys`.
    mapping->set(key, Value(static_cast<double>(k) / 8));
  }
  // 77,090 keys are generated and repeats are dropped. This makes sure that more than 65,536
  // distinct ones remain, so that a change to the generator cannot quietly shrink the mapping.
  ASSERT_GT(mapping->size(), std::size_t{1} << 16);
  const Value v(mapping);
  input = testing::encode_value(v) + '\n';
  std::string script = std::string(testing::kPyPrelude) + R"PY(
import json
v = decode_value(open(sys.argv[1]).readline())
open(sys.argv[2], 'w').write(enc(json.dumps(v, indent=2, sort_keys=True, default=str)) + '\n')
)PY";
  const std::vector<std::string> expected = split_lines(run_python(script, input));
  ASSERT_EQ(expected.size(), 1U);
  // Compared inside EXPECT_TRUE so that a mismatch does not print two enormous hex strings.
  EXPECT_TRUE(to_hex(py_json_dumps(v)) == expected[0]);
}

TEST(ContainerText, SelfReferenceAndNesting) {
  Value a = Value::list({1});
  // The list now holds itself. repr() marks the repeat with [...], while JSON has no form for it
  // and must raise ValueError, as Python does for a circular reference.
  a.as_list().items.push_back(a);
  EXPECT_EQ(py_repr(a), "[1, [...]]");
  Value d = Value::dict();
  d.set("k", d);
  EXPECT_EQ(py_repr(d), "{'k': {...}}");
  EXPECT_THROW(py_json_dumps(a), ValueError);
  a.as_list().items.pop_back();  // break the cycles so the values are freed
  d.as_dict().clear();
  Value t = Value::tuple({Value::list({}), Value::dict(), Value::tuple({Value::tuple({})})});
  EXPECT_EQ(py_repr(t), "([], {}, ((),))");
  EXPECT_EQ(py_str(Value::list({"x", Value::tuple({"y"})})), "['x', ('y',)]");
}

TEST(ContainerText, HashOfNumbersAndTuplesMatchesPython) {
  Gen gen(11);
  // No text is drawn here: Python salts the hashes of strings per process, while those of numbers
  // and of tuples of numbers are stable.
  std::vector<Value> values;
  for (int i = 0; i < 20000; ++i) {
    Value x = gen.pick(2) ? Value(gen.integer()) : Value(gen.real());
    if (x.is_float() && std::isnan(x.as_float())) continue;  // Python hashes NaN by identity
    if (gen.pick(4) == 0) x = Value(gen.pick(2) == 0);
    if (gen.pick(3) == 0) x = Value::tuple({x, Value(gen.integer()), Value::tuple({Value(1.5)})});
    values.push_back(x);
  }
  std::string input;
  for (const auto& v : values) input += testing::encode_value(v) + '\n';
  std::string script = std::string(testing::kPyPrelude) + R"PY(
out = [str(hash(decode_value(line))) for line in open(sys.argv[1])]
open(sys.argv[2], 'w').write('\n'.join(out) + '\n')
)PY";
  std::vector<std::string> expected = split_lines(run_python(script, input));
  ASSERT_EQ(expected.size(), values.size());
  // Python prints a hash as a signed number, hence the cast before the text is made.
  for (std::size_t i = 0; i < values.size(); ++i)
    ASSERT_EQ(std::to_string(static_cast<std::int64_t>(py_hash(values[i]))), expected[i])
        << py_repr(values[i]);
}

TEST(ContainerText, SortedMatchesPython) {
  // Lists with long runs (merges and galloping), NaNs (an inconsistent order whose result
  // depends on the comparisons made) and incomparable pairs (which pair raises depends too).
  Gen gen(5);
  std::vector<Value> lists;
  for (int i = 0; i < 400; ++i) {
    std::vector<Value> items;
    // One list in four has up to 2999 items, long enough for many runs to be merged; the others
    // stay under 40.
    std::size_t n = gen.pick(4) == 0 ? gen.pick(3000) : gen.pick(40);
    int style = static_cast<int>(gen.pick(5));
    double x = 0;
    for (std::size_t k = 0; k < n; ++k) {
      // Style 0 draws from 50 values, so ties abound; 1 climbs slowly with rare drops; 2 mixes in
      // NaNs; 3 and 4 fall by 0 to 3 a step with rare jumps up, and 4 also adds some texts.
      if (style == 0)
        x = static_cast<double>(gen.pick(50));
      else if (style == 1)
        x += static_cast<double>(gen.pick(3)) * (gen.pick(40) == 0 ? -30.0 : 1.0);
      else if (style == 2)
        x = gen.pick(20) == 0 ? std::numeric_limits<double>::quiet_NaN()
                              : static_cast<double>(gen.pick(100));
      else
        x -= static_cast<double>(gen.pick(4)) - (gen.pick(30) == 0 ? 50.0 : 0.0);
      if (style == 4 && gen.pick(60) == 0)
        items.emplace_back(gen.text());
      else if (gen.pick(2))
        items.emplace_back(static_cast<std::int64_t>(std::isnan(x) ? 0 : x));
      else
        items.emplace_back(x);
    }
    // Wraps one list in six in pairs whose first item is 0, 1 or 2. First items often tie, so the
    // comparison has to go on to the second.
    if (gen.pick(6) == 0)
      for (auto& it : items) it = Value::tuple({Value(static_cast<std::int64_t>(gen.pick(3))), it});
    lists.push_back(Value::list(std::move(items)));
  }
  std::string input;
  for (const auto& v : lists) input += testing::encode_value(v) + '\n';
  std::string script = std::string(testing::kPyPrelude) + R"PY(
out = []
for line in open(sys.argv[1]):
    v = decode_value(line)
    try:
        out.append(enc(repr(sorted(v))))
    except TypeError as e:
        out.append(enc('!TypeError: %s' % e))
open(sys.argv[2], 'w').write('\n'.join(out) + '\n')
)PY";
  std::vector<std::string> expected = split_lines(run_python(script, input));
  ASSERT_EQ(expected.size(), lists.size());
  for (std::size_t i = 0; i < lists.size(); ++i) {
    // Sorts a copy of the vector, which leaves the order in `lists` as it was sent to Python.
    std::vector<Value> items = lists[i].items();
    std::string ours = attempt([&] {
      py_sort(items);
      return py_repr(Value::list(items));
    });
    ASSERT_EQ(to_hex(ours), expected[i]) << "list " << i << ": " << ours.substr(0, 300);
  }
}

}  // namespace
}  // namespace zelmar
