// json.dumps' refusals, and the nlohmann::json conversions used at the edges.
#include "shared_types/json.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "shared_types/errors.hpp"

namespace zelmar {
namespace {

// The loop wraps one empty list 1200 times, giving 1201 nested lists. The refusal must be a
// RecursionError that a caller can catch.
TEST(JsonDumps, DeepNestingIsRefusedNotACrash) {
  Value deep = Value::list({});
  for (int i = 0; i < 1200; ++i) deep = Value::list({deep});
  EXPECT_THROW(py_json_dumps(deep), RecursionError);
}

// The nlohmann edges take what outside parties send (MCP messages): no height is refused and
// none exhausts the native stack (a recursive conversion of this height needs far more than the
// usual 8 MiB).
TEST(JsonEdges, ConvertTreesOfAnyHeight) {
  constexpr int kHeight = 100000;
  nlohmann::json j =
      nlohmann::json::parse(std::string(kHeight, '[') + "7" + std::string(kHeight, ']'));
  Value v = from_json(j);
  // The walk follows pointers into v, one level per step, so the check itself takes no stack
  // however tall the tree is.
  const Value* at = &v;
  int height = 0;
  while (at->is_list()) {
    ++height;
    at = &at->items()[0];
  }
  EXPECT_EQ(height, kHeight);
  EXPECT_EQ(*at, Value(7));

  Value deep = Value::dict();
  // tip and deep are the same dict, not copies: each set through tip must show up under deep, or
  // the chain would stay one level tall.
  Value tip = deep;
  for (int i = 1; i < kHeight; ++i) {
    Value next = Value::dict();
    tip.set("n", Value::list({i, next}));
    tip = next;
  }
  nlohmann::json back = to_json(deep);
  const nlohmann::json* jat = &back;
  // The outermost dict counts as one level, and the loop above added kHeight - 1 more below it.
  height = 1;
  while (jat->contains("n")) {
    jat = &(*jat)["n"][1];
    ++height;
  }
  EXPECT_EQ(height, kHeight);
  EXPECT_EQ(back["n"][0].get<int>(), 1);
}

TEST(JsonDumps, KeyErrorsAsPython) {
  // Keys are sorted before output, so a str and an int key have to be compared, and that
  // comparison fails as it does in Python.
  Value mixed = Value::dict({{1, "a"}, {"b", 2}});
  try {
    py_json_dumps(mixed);
    FAIL();
  } catch (const TypeError& e) {
    EXPECT_STREQ(e.what(), "'<' not supported between instances of 'str' and 'int'");
  }
  // With a single key there is nothing to compare, so this reaches the check on the key's type.
  Value tuple_key = Value::dict({{Value::tuple({1, 2}), 3}});
  try {
    py_json_dumps(tuple_key);
    FAIL();
  } catch (const TypeError& e) {
    EXPECT_STREQ(e.what(), "keys must be str, int, float, bool or None, not tuple");
  }
  // Keys sort by value before they become text: 1.5, 2, 10. Sorted as text, "10" would come before
  // "2".
  EXPECT_EQ(py_json_dumps(Value::dict({{2, "x"}, {10, "y"}, {1.5, Value::tuple({})}})),
            "{\n  \"1.5\": [],\n  \"2\": \"x\",\n  \"10\": \"y\"\n}");
}

TEST(JsonEdges, ToAndFromNlohmann) {
  Value v = Value::dict({{"n", Value()},
                         {"b", true},
                         {"i", -5},
                         {"f", 2.5},
                         {"s", "x\xc3\xa9"},
                         {"l", Value::list({1, Value::tuple({2, 3})})},
                         {"d", Value::dict({{7, "seven"}, {1.5, "x"}, {true, 1}, {Value(), 0}})}});
  nlohmann::json j = to_json(v);
  EXPECT_EQ(j["i"].get<std::int64_t>(), -5);
  EXPECT_TRUE(j["i"].is_number_integer());
  EXPECT_TRUE(j["f"].is_number_float());
  EXPECT_EQ(j["l"][1][0].get<int>(), 2);  // tuples become arrays
  EXPECT_EQ(j["d"]["7"].get<std::string>(), "seven");
  EXPECT_EQ(j["d"]["1.5"].get<std::string>(), "x");
  EXPECT_TRUE(j["d"].contains("true"));
  EXPECT_TRUE(j["d"].contains("null"));
  Value back = from_json(j);
  EXPECT_EQ(back.at("s"), Value("x\xc3\xa9"));
  EXPECT_TRUE(back.at("i").is_int());
  EXPECT_TRUE(back.at("f").is_float());
  // The way back is lossy: the inner tuple returns as a list, and below the int key 7 returns as
  // the string "7".
  EXPECT_EQ(back.at("l"), Value::list({1, Value::list({2, 3})}));
  EXPECT_EQ(back.at("d").at("7"), Value("seven"));

  EXPECT_THROW(to_json(Value::dict({{Value::tuple({1}), 2}})), TypeError);
  // 1 << 63 is 9223372036854775808, one more than a signed 64-bit int can hold.
  EXPECT_THROW(from_json(nlohmann::json(std::uint64_t{1} << 63)), OverflowError);
  EXPECT_EQ(from_json(nlohmann::json::parse("[1, 2.0, \"a\"]")), Value::list({1, 2.0, "a"}));
  Value loop = Value::list({});
  // The list now contains itself, so a conversion without a cycle check would never end. The
  // clear() below breaks the cycle again.
  loop.as_list().items.push_back(loop);
  EXPECT_THROW(to_json(loop), ValueError);
  loop.as_list().items.clear();
}

// The page's form: any key as its str() text, non-finite floats as Python's texts.
TEST(JsonEdges, KeysAsStrAndNonFiniteAsText) {
  Value v = Value::dict({{Value::tuple({"a", 1}), INFINITY},
                         {true, -INFINITY},
                         {Value(), NAN},
                         {7, Value::list({1.5, Value::tuple({NAN})})}});
  // The first option allows any key as its str() text, the second writes non-finite floats as
  // text. Hence "True" here, where the default gave "true".
  nlohmann::json j = to_json(v, ToJsonOptions{true, true});
  EXPECT_EQ(j, nlohmann::json::parse(R"J({"('a', 1)": "inf", "True": "-inf", "None": "nan",
                                         "7": [1.5, ["nan"]]})J"));
  EXPECT_TRUE(to_json(Value(INFINITY)).is_number_float());
  EXPECT_EQ(to_json(Value(INFINITY), ToJsonOptions{false, true}), "inf");
}

}  // namespace
}  // namespace zelmar
