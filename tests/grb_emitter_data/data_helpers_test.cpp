// The data section's helpers on their own: range-bound evaluation in both message modes, integer
// conversion, element keys, set elements and the positional walk.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "data_support.hpp"
#include "grb_emitter/data_section.hpp"
#include "shared_types/pytext.hpp"

namespace zelmar::grb_emitter::data_testing {
namespace {

using data_section::BoundMessages;
using data_section::eval_range_bound;

// Folds both outcomes into one string so that a table can hold either: the bound in decimal when
// the call returns, the error's text when it throws. The text "no error" from error_of marks
// success, and out is filled only in that case.
std::string bound_text(const Value& expr, const Value& names, BoundMessages mode) {
  std::string out;
  std::string err =
      zelmar::testing::error_of([&] { out = std::to_string(eval_range_bound(expr, names, mode)); });
  return err == "no error" ? out : err;
}

// The two texts agree for results and for errors met while reading a name or a number. They can
// differ only where a node or an operator is itself refused: for 7 % 2 one mode reports just the
// operator, the other prints the whole node.
struct BoundCase {
  const char* what;
  Value expr;
  std::string operator_mode;  // result with the operator named in messages
  std::string node_mode;      // result with the refused node named in messages
};

TEST(RangeBounds, EvaluateNumbersNamesAndIntegerArithmetic) {
  // The value of big is 2^62, so its product with 4 is 2^64, which does not fit a signed 64-bit
  // integer. Wrapped arithmetic would give 0, which would pass for a valid bound.
  const Value names = D({{"n", 5}, {"f", 10.7}, {"zero", 0}, {"big", 4611686018427387904LL}});
  const Value mod = untyped_bin("%", num(7), num(2));
  // The operator here is Python's None rather than a text, so the message must print it as None
  // instead of failing while it is being built.
  const Value none_op =
      node({{"type", "binop"}, {"op", Value()}, {"left", num(1)}, {"right", num(2)}});
  const BoundCase cases[] = {
      {"integer literal", num(3), "3", "3"},
      {"float truncated toward zero", num(2.9), "2", "2"},
      {"negative float truncated toward zero", num(-2.9), "-2", "-2"},
      {"integer text", num("7"), "7", "7"},
      {"text with sign, blanks and underscores", num(" -1_0 "), "-10", "-10"},
      {"decimal text refused", num("7.0"),
       "ValueError: invalid literal for int() with base 10: '7.0'",
       "ValueError: invalid literal for int() with base 10: '7.0'"},
      {"boolean", num(true), "1", "1"},
      {"data name", name("n"), "5", "5"},
      {"fractional data name", name("f"), "10", "10"},
      {"missing name", name("m"), "KeyError: 'm'", "KeyError: 'm'"},
      {"n - 1", untyped_bin("-", name("n"), num(1)), "4", "4"},
      {"(n * 2) + 1", untyped_bin("+", untyped_bin("*", name("n"), num(2)), num(1)), "11", "11"},
      {"7 / 2 floors", untyped_bin("/", num(7), num(2)), "3", "3"},
      {"-7 / 2 floors", untyped_bin("/", num(-7), num(2)), "-4", "-4"},
      {"7 / -2 floors", untyped_bin("/", num(7), num(-2)), "-4", "-4"},
      {"-7 / -2 floors", untyped_bin("/", num(-7), num(-2)), "3", "3"},
      {"n / 2 after truncation", untyped_bin("/", num(7.5), num(2)), "3", "3"},
      {"division by zero", untyped_bin("/", num(1), name("zero")),
       "ZeroDivisionError: integer division or modulo by zero",
       "ZeroDivisionError: integer division or modulo by zero"},
      {"unknown operator", mod, "Exception: Unsupported binop in range bound expr: %",
       "Exception: Unsupported range bound expr: " + py_str(mod)},
      {"operand failure comes first", untyped_bin("%", name("m"), num(2)), "KeyError: 'm'",
       "KeyError: 'm'"},
      {"operator None", none_op, "Exception: Unsupported binop in range bound expr: None",
       "Exception: Unsupported range bound expr: " + py_str(none_op)},
      {"unary minus unsupported", neg(num(1)),
       "Exception: Unsupported range bound expr: {'type': 'uminus', 'value': {'type': 'number', "
       "'value': 1}}",
       "Exception: Unsupported range bound expr: {'type': 'uminus', 'value': {'type': 'number', "
       "'value': 1}}"},
      {"bare number instead of a node", Value(5), "TypeError: 'int' object is not subscriptable",
       "Exception: Unsupported range bound expr: 5"},
      {"node without type", node({{"value", 1}}), "KeyError: 'type'",
       "Exception: Unsupported range bound expr: {'value': 1}"},
      {"product beyond 64 bits refused, never wrapped", untyped_bin("*", name("big"), num(4)),
       "OverflowError: range bound beyond the 64-bit integers that bounds may hold",
       "OverflowError: range bound beyond the 64-bit integers that bounds may hold"},
  };
  for (const BoundCase& c : cases) {
    EXPECT_EQ(bound_text(c.expr, names, BoundMessages::NamesOperator), c.operator_mode) << c.what;
    EXPECT_EQ(bound_text(c.expr, names, BoundMessages::NamesNode), c.node_mode) << c.what;
  }
}

// Infinity and NaN need refusals of their own, because casting them to an integer is undefined in
// C++. The text 1e3 is refused although it names a whole number, since int() reads no exponents.
TEST(RangeBounds, IntegerConversionRefusesWhatPythonsIntRefuses) {
  const std::pair<Value, std::string> cases[] = {
      {Value(std::numeric_limits<double>::infinity()),
       "OverflowError: cannot convert float infinity to integer"},
      {Value(std::nan("")), "ValueError: cannot convert float NaN to integer"},
      {Value(),
       "TypeError: int() argument must be a string, a bytes-like object or a real "
       "number, not 'NoneType'"},
      {L({1}),
       "TypeError: int() argument must be a string, a bytes-like object or a real "
       "number, not 'list'"},
      {Value(""), "ValueError: invalid literal for int() with base 10: ''"},
      {Value("1e3"), "ValueError: invalid literal for int() with base 10: '1e3'"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zelmar::testing::error_of([&] { data_section::int_conversion(c.first); }), c.second)
        << py_repr(c.first);
  // At this size a double still holds the half exactly, so the case tells truncation from
  // flooring: toward zero gives -1000000000000000, flooring would give -1000000000000001.
  EXPECT_EQ(data_section::int_conversion(Value(-1e15 - 0.5)), -1000000000000000);
}

// Order and duplicates survive, as [3, 1, 3] shows. None counts as an empty set, a mapping gives
// its keys, and text gives one element per code point, so the four-byte emoji is not split into
// bytes.
TEST(SetElements, KeysAndElementsAreHashableInTheDataOrder) {
  const Value record = D({{"elements", L({L({1, 2}), L({3, 4})})}});
  const std::pair<Value, std::string> normalized[] = {
      {Value(), "[]"},
      {D({{"elements", Value()}}), "[]"},
      {L({}), "[]"},
      {record, "[(1, 2), (3, 4)]"},
      {L({3, 1, 3}), "[3, 1, 3]"},
      {D({{1, "x"}, {2, "y"}}), "[1, 2]"},
      {Value("ab"), "['a', 'b']"},
      {Value("\xF0\x9F\x98\x80z"), "['\xF0\x9F\x98\x80', 'z']"},
      {L({L({1, L({2})}), T({})}), "[(1, (2,)), ()]"},
  };
  for (const auto& [v, expected] : normalized)
    EXPECT_EQ(py_repr(data_section::normalize_set_elems(v)), expected) << py_repr(v);
  EXPECT_EQ(zelmar::testing::error_of([] { data_section::normalize_set_elems(Value(5)); }),
            "TypeError: 'int' object is not iterable");
  // Conversion reaches every nested list, since a list left inside a tuple would still make the
  // key unhashable in Python.
  EXPECT_EQ(py_repr(data_section::to_key(L({L({1, L({2})}), 3}))), "((1, (2,)), 3)");
  EXPECT_EQ(py_repr(data_section::to_key(Value(7))), "7");
  const Value mapping = D({{"a", L({1})}});
  // A mapping comes back as the same object, neither copied nor converted, so the list inside it
  // stays a list.
  EXPECT_TRUE(data_section::to_key(mapping).same_object(mapping));
}

// Only lists and tuples are descended into; texts, mappings and None are leaves. An empty list
// yields no leaf but still counts as a complete walk, and a bare value is one leaf with an empty
// path.
TEST(PositionalWalk, LeavesComeDepthFirstWithTheirPositions) {
  auto walk = [](const Value& v, std::size_t stop_after = 1000) {
    std::string out;
    std::size_t seen = 0;
    bool complete = data_section::flatten_positions(
        v, [&](const std::vector<std::size_t>& path, const Value& leaf) {
          out += "(";
          for (std::size_t p : path) out += std::to_string(p) + ",";
          out += ")=" + py_repr(leaf) + " ";
          // The leaf is recorded before this test, so the one that stops the walk is still in the
          // output. The default limit lies far above the leaf counts in the table.
          return ++seen < stop_after;
        });
    return out + (complete ? "end" : "stopped");
  };
  const std::pair<Value, std::string> cases[] = {
      {Value(4), "()=4 end"},
      {Value("ab"), "()='ab' end"},
      {D({{"a", 1}}), "()={'a': 1} end"},
      {L({}), "end"},
      {L({L({}), T({})}), "end"},
      {L({1, 2, 3}), "(0,)=1 (1,)=2 (2,)=3 end"},
      {L({1, L({2, 3})}), "(0,)=1 (1,0,)=2 (1,1,)=3 end"},
      {L({L({1}), T({2, 3})}), "(0,0,)=1 (1,0,)=2 (1,1,)=3 end"},
      {L({"xy", Value()}), "(0,)='xy' (1,)=None end"},
  };
  for (const auto& [v, expected] : cases) EXPECT_EQ(walk(v), expected) << py_repr(v);
  // The callback returns false at the second leaf, so the value 3 in the next row is never visited
  // and the walk reports that it was cut short.
  EXPECT_EQ(walk(L({L({1, 2}), L({3})}), 2), "(0,0,)=1 (0,1,)=2 stopped");
}

}  // namespace
}  // namespace zelmar::grb_emitter::data_testing
