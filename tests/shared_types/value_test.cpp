/*
 * Pins the Python semantics that Value and its helpers reproduce in C++: key equality and hashing,
 * dict order, shared references, comparison, truthiness and the text of a KeyError. The tests
 * share no state: they build small values afresh and compare what the accessors and the py_
 * functions return with what Python gives for the same expression.
 */
#include "shared_types/value.hpp"

#include <gtest/gtest.h>

#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"

namespace zelmar {
namespace {

TEST(Value, PythonKeyEqualityAndHashing) {
  Value d = Value::dict();
  d.set(1, "int");
  d.set(1.0, "float");  // same key as 1: overwrites, keeps the first key object
  d.set(true, "bool");
  EXPECT_EQ(d.size(), 1u);
  EXPECT_TRUE(d.as_dict().entry(0).first.is_int());
  EXPECT_EQ(d.at(1), Value("bool"));
  d.set(Value::tuple({1, "a"}), 2);
  EXPECT_TRUE(d.has(Value::tuple({1.0, "a"})));
  EXPECT_FALSE(Value::tuple({1, 2}) == Value::list({1, 2}));
  EXPECT_THROW(py_hash(Value::list({1})), TypeError);
  EXPECT_EQ(py_hash(Value(2)), py_hash(Value(2.0)));
  // CPython keeps a hash of -1 to signal an error, so hash(-1) is -2 there; the cast gives the
  // same bits as an unsigned size.
  EXPECT_EQ(py_hash(Value(-1)), static_cast<std::size_t>(-2));
}

TEST(Value, InsertionOrderSurvivesGrowthAndErase) {
  Value d = Value::dict();
  for (int i = 40; i > 0; --i) d.set(i, i * 2);
  // Taking 20 out of the middle must leave the other 39 keys in insertion order and still
  // findable: 21 maps to 42.
  d.as_dict().erase(Value(20));
  std::vector<std::int64_t> keys;
  for (const auto& kv : d.as_dict()) keys.push_back(kv.first.as_int());
  ASSERT_EQ(keys.size(), 39u);
  EXPECT_EQ(keys.front(), 40);
  EXPECT_EQ(keys.back(), 1);
  EXPECT_EQ(d.at(21), Value(42));
  EXPECT_FALSE(d.has(20));
  EXPECT_THROW(d.at(20), KeyError);
}

TEST(Value, ReferenceSemanticsAndClone) {
  Value a = Value::list({1, Value::list({2})});
  Value b = a;
  b.as_list().items.push_back(3);
  EXPECT_EQ(a.size(), 3u);
  EXPECT_TRUE(a.same_object(b));
  Value c = a.clone();
  EXPECT_FALSE(c.same_object(a));
  EXPECT_TRUE(c == a);
  // The nested list must be copied too: if c[1] were still shared with a, this push would make
  // a[1] two items long.
  c[1].as_list().items.push_back(9);
  EXPECT_EQ(a[1].size(), 1u);
}

TEST(Value, OrderingFollowsPython) {
  EXPECT_TRUE(py_lt(Value(1), Value(1.5)));
  EXPECT_TRUE(py_lt(Value::tuple({1, "b"}), Value::tuple({1, "c"})));
  EXPECT_TRUE(py_lt(Value::list({1}), Value::list({1, 0})));
  EXPECT_FALSE(py_lt(Value(std::numeric_limits<double>::quiet_NaN()), Value(1)));
  try {
    py_lt(Value(1), Value("a"));
    FAIL();
  } catch (const TypeError& e) {
    EXPECT_STREQ(e.what(), "'<' not supported between instances of 'int' and 'str'");
  }
  // Exact int/float comparison beyond 2**53.
  EXPECT_FALSE(Value(9007199254740993LL) == Value(9007199254740992.0));
  // 9007199254740993 is 2**53 + 1, which no double holds: converting it first would round it to
  // 2**53 and make both sides equal.
  EXPECT_TRUE(py_gt(Value(9007199254740993LL), Value(9007199254740992.0)));
}

TEST(Value, Truthiness) {
  EXPECT_FALSE(Value().truthy());
  EXPECT_FALSE(Value(0.0).truthy());
  EXPECT_TRUE(Value(std::numeric_limits<double>::quiet_NaN()).truthy());
  EXPECT_FALSE(Value("").truthy());
  EXPECT_FALSE(Value::tuple().truthy());
  EXPECT_TRUE(Value::dict({{1, 2}}).truthy());
}

TEST(Value, KeyErrorTextIsReprOfKey) {
  EXPECT_STREQ(KeyError(Value("x")).what(), "'x'");
  EXPECT_STREQ(KeyError(Value::tuple({1, "a"})).what(), "(1, 'a')");
}

}  // namespace
}  // namespace zelmar
