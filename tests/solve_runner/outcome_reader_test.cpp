// The harness's outcome file as the host reads it: what Python's json.dumps writes, including the
// spellings JSON itself lacks (NaN, Infinity, lone surrogates), read back as the values they stand
// for.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/solve_runner/result_files.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"

namespace zelmar {
namespace {

using platform::detail::read_outcome;

TEST(OutcomeReader, ReadsWhatJsonDumpsWrites) {
  struct Case {
    const char* json;
    const char* repr;  // repr of the value, worked out from the JSON by hand
  };
  const Case cases[] = {
      {R"({"b": 1, "a": [1.5, -2, true, null, "x"]})", "{'b': 1, 'a': [1.5, -2, True, None, 'x']}"},
      // A repeated key keeps its first place and takes the last value, as a dict does.
      {R"({"k": 1, "j": 2, "k": 3})", "{'k': 3, 'j': 2}"},
      {R"([1e+100, 1e-07, -0.0, 9223372036854775807])",
       "[1e+100, 1e-07, -0.0, 9223372036854775807]"},
      // Non-finite floats, and the same words inside strings, which stay text.
      {R"([NaN, Infinity, -Infinity, "NaN", "-Infinity"])", "[nan, inf, -inf, 'NaN', '-Infinity']"},
      {R"({"x": {"y": [[], {}]}})", "{'x': {'y': [[], {}]}}"},
      // Escapes: a pair of surrogates is one character; U+FFFF stays itself (repr escapes it).
      {R"(["\u00e9\ud83d\ude00", "a\"b\\c\n", "\uffff"])",
       "['\xc3\xa9\xf0\x9f\x98\x80', 'a\"b\\\\c\\n', '\\uffff']"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(py_repr(read_outcome(c.json)), c.repr);
  }
}

TEST(OutcomeReader, KeepsLoneSurrogatesAsTheirThreeBytes) {
  // Python writes a lone surrogate (a byte a file name could not decode, say) as its escape.
  Value v = read_outcome(R"(["\udc80", "a\ud800b", "\udbff\uffff", "\uffff\udfff"])");
  ASSERT_TRUE(v.is_list());
  EXPECT_EQ(v.items()[0].as_str(), "\xed\xb2\x80");
  EXPECT_EQ(v.items()[1].as_str(),
            "a\xed\xa0\x80"
            "b");
  EXPECT_EQ(v.items()[2].as_str(), "\xed\xaf\xbf\xef\xbf\xbf");
  EXPECT_EQ(v.items()[3].as_str(), "\xef\xbf\xbf\xed\xbf\xbf");
  // In a key as well.
  Value d = read_outcome(R"({"\udcff": 1})");
  EXPECT_EQ(d.as_dict().begin()->first.as_str(), "\xed\xb3\xbf");
}

TEST(OutcomeReader, ReadsNonFiniteFloatsAsFloats) {
  Value v = read_outcome(R"({"objective_value": -Infinity, "gap": NaN})");
  EXPECT_TRUE(v.get(Value("objective_value")).is_float());
  EXPECT_EQ(v.get(Value("objective_value")).as_float(), -HUGE_VAL);
  EXPECT_TRUE(std::isnan(v.get(Value("gap")).as_float()));
}

TEST(OutcomeReader, RefusesIntegersBeyond64BitsAndTextThatIsNoJson) {
  EXPECT_THROW(read_outcome("[9223372036854775808]"), OverflowError);
  EXPECT_THROW(read_outcome("[-9223372036854775809]"), OverflowError);
  EXPECT_THROW(read_outcome("[" + std::string(400, '9') + "]"), OverflowError);
  EXPECT_THROW(read_outcome("{\"a\": }"), ValueError);
  EXPECT_THROW(read_outcome(""), ValueError);
}

}  // namespace
}  // namespace zelmar
