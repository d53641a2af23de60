// The linear-comparison test, chain flattening, and the OR / AND expansions of comparison lists,
// whose rows are checked by enumerating every point of a small integer grid.
#include <functional>

#include "constraint_test_support.hpp"

namespace zelmar::sparse_emitter::ctest {
namespace {

// Node type, semantic type and operator must all fit. The same x <= 1 is accepted as a boolean
// binop and refused when it is untyped, typed float, or held in a constraint node. != is accepted
// with the non-strict operators, while < and > are refused. An empty value and a plain text give
// false rather than an error.
TEST(LinearComparison, OnlyBooleanComparisonsWithNonStrictOperators) {
  struct Case {
    Value node;
    bool linear;
  };
  const std::vector<Case> cases = {
      {bin("<=", name("x"), num(1)), true},
      {bin(">=", name("x"), num(1)), true},
      {bin("==", name("x"), num(1)), true},
      {bin("!=", name("x"), num(1)), true},
      {bin("<", name("x"), num(1)), false},
      {bin(">", name("x"), num(1)), false},
      {untyped_bin("<=", name("x"), num(1)), false},
      {node({{"type", "binop"}, {"op", "<="}, {"sem_type", "float"}}), false},
      {constraint("<=", name("x"), num(1)), false},
      {Value(), false},
      {Value("x <= 1"), false},
  };
  SciPyCSCCodeGenerator gen(model_ast(Value::list(), Value::list()));
  for (const Case& c : cases)
    EXPECT_EQ(gen._is_linear_comparison(c.node), c.linear) << py_repr(c.node);
}

TEST(FlattenBool, ChainsOfOneConnectiveBecomeTheirOperandsInOrder) {
  SciPyCSCCodeGenerator gen(model_ast(Value::list(), Value::list()));
  Value a = name("a"), b = name("b"), c = name("c"), d = name("d");
  auto flat = [&](const Value& n, const std::string& t) { return gen._flatten_bool(n, t); };
  // Both operands of the outer "and" are themselves "and" nodes, so the flattening has to descend
  // on the right as well as on the left to give a, b, c, d.
  Value tree = and_(and_(a, b), and_(c, d));
  EXPECT_EQ(flat(tree, "and"), (std::vector<Value>{a, b, c, d}));
  // A node of another connective is not opened: it comes back whole, as a list of one.
  EXPECT_EQ(flat(tree, "or"), std::vector<Value>{tree});
  Value mixed = and_(a, or_(b, c));
  EXPECT_EQ(flat(mixed, "and"), (std::vector<Value>{a, mixed.at("right")}));
  // A parenthesis node ends the chain even around the same connective, so (a and b) stays one
  // operand beside c.
  Value wrapped = and_(paren(and_(a, b)), c);
  EXPECT_EQ(flat(wrapped, "and"), (std::vector<Value>{wrapped.at("left"), c}));
  // A missing operand keeps its place as an empty value, so the list still has two entries and
  // does not shrink to one.
  EXPECT_EQ(flat(node({{"type", "and"}, {"left", a}}), "and"), (std::vector<Value>{a, Value()}));
  EXPECT_EQ(flat(Value(), "and"), std::vector<Value>{Value()});
  // The very node objects, not copies.
  EXPECT_TRUE(flat(tree, "and")[0].same_object(a));
}

// x and y integers in 0..3 (or continuous), columns 0 and 1; the rows of one expansion call.
struct Expansion {
  std::unique_ptr<SciPyCSCCodeGenerator> gen;
  Rows rows;
  std::string error;
};

// Runs a single expansion without a whole constraint build, setting up by hand the state the
// expansion uses. A failure comes back as text in error, so callers check that before they rely on
// the rows.
Expansion expand(bool disjunction, const std::vector<Value>& comparisons, bool integer = true,
                 const Value& env_value = Value()) {
  Expansion e;
  e.gen = generator_with(model_ast(Value::list(), Value::list()),
                         {{"x", Value(0), Value(3), integer}, {"y", Value(0), Value(3), integer}});
  // Gives the optional list a value, empty at first, so that the flag names can be recorded and
  // read back afterwards.
  e.gen->aux_created.emplace();
  // The cases use p as the number 2 and label as data that is not numeric; q is left undefined on
  // purpose, for the missing data case.
  e.gen->data_dict.set("p", 2);
  e.gen->data_dict.set("label", "a b");
  ConstraintBuildState state(*e.gen);
  // The expansions write their rows to the build this pointer names and raise a RuntimeError when
  // there is none, so it must be set before the call.
  e.gen->_active_build = &state;
  e.error = error_of([&] {
    if (disjunction)
      e.gen->_linearize_or(comparisons, env_value);
    else
      e.gen->_expand_and(comparisons, env_value);
  });
  // The state is local to this function while the generator is returned, so the pointer must be
  // cleared or it would dangle. This runs after a failed expansion too, since error_of turns the
  // exception into text.
  e.gen->_active_build = nullptr;
  e.rows = rows_of(state);
  return e;
}

bool admits(const Expansion& e, int x, int y) {
  // Only x and y are fixed. The point counts as admitted when at least one choice of the remaining
  // columns, the flags, satisfies the rows.
  return !possible_values(e.rows, {double(x), double(y)}, e.gen->var_names.size(), 0).empty();
}

using Pred = std::function<bool(int, int)>;

TEST(OrAndExpansion, RowsAdmitExactlyThePointsWhereTheListHolds) {
  auto x = [] { return name("x"); };
  auto y = [] { return name("y"); };
  struct Case {
    const char* label;
    bool disjunction;
    std::vector<Value> comparisons;
    Pred holds;
  };
  // The empty lists fix the neutral results: an OR of nothing admits none of the 16 points, an AND
  // of nothing admits all of them. In x != x + 0.5 the column cancels and leaves 0 != 0.5, which
  // must not cut any point. The sum over i in 1..2 repeats x twice, so 2x >= 2 admits x from 1 up.
  const std::vector<Case> cases = {
      {"x <= 1 or y >= 3",
       true,
       {bin("<=", x(), num(1)), bin(">=", y(), num(3))},
       [](int a, int b) { return a <= 1 || b >= 3; }},
      {"x != y (either side)", true, {bin("!=", x(), y())}, [](int a, int b) { return a != b; }},
      {"x < y or x == 3",
       true,
       {bin("<", x(), y()), bin("==", x(), num(3))},
       [](int a, int b) { return a < b || a == 3; }},
      {"x > y + 0.5 or x + y == p",
       true,
       {bin(">", x(), bin("+", y(), num(0.5))), bin("==", bin("+", x(), y()), name("p"))},
       [](int a, int b) { return a > b + 0.5 || a + b == 2; }},
      {"bare number on the right",
       true,
       {constraint("==", x(), Value(2))},
       [](int a, int) { return a == 2; }},
      {"no disjunct", true, {}, [](int, int) { return false; }},
      {"x != y and x <= 2",
       false,
       {bin("!=", x(), y()), bin("<=", x(), num(2))},
       [](int a, int b) { return a != b && a <= 2; }},
      {"x < y and 2x == y + p",
       false,
       {bin("<", x(), y()), bin("==", bin("*", num(2), x()), bin("+", y(), name("p")))},
       [](int a, int b) { return a < b && 2 * a == b + 2; }},
      {"x >= 1.5 and y < 2.5",
       false,
       {bin(">=", x(), num(1.5)), bin("<", y(), num(2.5))},
       [](int a, int b) { return a >= 1.5 && b < 2.5; }},
      {"sum over i of x >= 2",
       false,
       {bin(">=", sum({iter("i", range_spec(num(1), num(2)))}, x()), num(2))},
       [](int a, int) { return 2 * a >= 2; }},
      {"x != x + 0.5 (always)",
       false,
       {bin("!=", x(), bin("+", x(), num(0.5)))},
       [](int, int) { return true; }},
      {"no conjunct", false, {}, [](int, int) { return true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Expansion e = expand(c.disjunction, c.comparisons);
    ASSERT_EQ(e.error, "no error");
    // Equality with the predicate checks both directions: a row that is too tight loses a point,
    // one that is too loose keeps a wrong one.
    for (int a = 0; a <= 3; ++a)
      for (int b = 0; b <= 3; ++b)
        EXPECT_EQ(admits(e, a, b), c.holds(a, b)) << "x=" << a << " y=" << b;
  }
}

// Two disjuncts need three flags, because x != y is split into its two sides, x below y and x
// above y, each with a flag of its own. With x and y in columns 0 and 1, the flags take columns 2
// to 4.
TEST(OrAndExpansion, FlagsAndRowsGoToTheRunningBuild) {
  Expansion e = expand(true, {bin("<=", name("x"), num(1)), bin("!=", name("x"), name("y"))});
  EXPECT_EQ(e.gen->var_names,
            (std::vector<std::string>{"x", "y", "or_flag", "or_flag_1", "or_flag_2"}));
  EXPECT_EQ(*e.gen->aux_created, (std::vector<std::string>{"or_flag", "or_flag_1", "or_flag_2"}));
  // One row per flag and the row "at least one flag".
  EXPECT_EQ(e.rows.ub.size(), 4u);
  // "At least one flag" is turned into <= form by negating it: -f2 - f3 - f4 <= -1. With every
  // flag at 0 this reads 0 <= -1 and fails; one flag at 1 is enough to meet it.
  EXPECT_EQ(e.rows.ub.back(), (std::map<std::int64_t, double>{{2, -1.0}, {3, -1.0}, {4, -1.0}}));
  EXPECT_EQ(e.rows.b_ub.back(), -1.0);
  EXPECT_TRUE(e.gen->A_ub.empty());  // the generator's matrices are the last build's, untouched
}

TEST(OrAndExpansion, WhatCannotBeStatedIsAnError) {
  auto x = [] { return name("x"); };
  struct Case {
    const char* label;
    bool disjunction;
    Value comparison;
    bool integer;
    std::string error;
  };
  // The last two cases fail only because the columns are continuous; over integers the table above
  // states < and != in conjunctions. A disjunction does accept a strict comparison over continuous
  // columns, with a margin, as the last test shows.
  const std::vector<Case> cases = {
      {"a text on the right", true, constraint("<=", x(), Value("4")), true,
       "SemanticError: Semantic Error: Unsupported comparison side in disjunction: '4'"},
      {"text data", false, bin("<=", x(), name("label")), true,
       "SemanticError: Non-numeric term 'a b' (name 'label') in linear constraint; cannot "
       "linearize"},
      {"missing data", true, bin("<=", x(), name("q")), true,
       "SemanticError: Parameter or variable 'q' with indices None not found in environment."},
      {"no right side", true, node({{"type", "binop"}, {"op", "<="}, {"left", x()}}), true,
       "KeyError: 'right'"},
      {"an unknown operator", false, bin("~", x(), num(1)), true,
       "SemanticError: Semantic Error: Unsupported operator in conjunction: ~"},
      {"a strict conjunct over continuous columns", false, bin("<", x(), num(1)), false,
       "SemanticError: Semantic Error: Strict comparison '<' over continuous variables or "
       "fractional coefficients cannot be stated exactly; use '<='"},
      {"!= in a conjunction over continuous columns", false, bin("!=", x(), num(1)), false,
       "SemanticError: Semantic Error: Strict comparison '!=' over continuous variables or "
       "fractional coefficients cannot be stated exactly; use '<= or >='"},
  };
  for (const Case& c : cases) {
    Expansion e = expand(c.disjunction, {c.comparison}, c.integer);
    EXPECT_EQ(e.error, c.error) << c.label;
  }
  // This generator never gets a running build, and even an empty list is then an error rather than
  // a call that does nothing.
  SciPyCSCCodeGenerator idle(model_ast(Value::list(), Value::list()));
  EXPECT_EQ(error_of([&] { idle._linearize_or({}); }),
            "RuntimeError: _linearize_or writes rows of a constraint build, and no constraint "
            "build is running");
  // No build is running here either, yet the TypeError is what comes out: the type of env is
  // checked first.
  EXPECT_EQ(error_of([&] { idle._expand_and({}, Value(3)); }),
            "TypeError: env must be a dict or None, not int");
}

// Over continuous columns a disjunct x < 1 demands x <= 1 - BOOL_EPS of its flag.
TEST(OrAndExpansion, StrictDisjunctsOverContinuousColumnsKeepTheirMargin) {
  Expansion e = expand(true, {bin("<", name("x"), num(1)), bin(">", name("y"), num(2))}, false);
  ASSERT_EQ(e.error, "no error");
  const std::size_t n = e.gen->var_names.size();
  auto feasible = [&](double a, double b) {
    return !possible_values(e.rows, {a, b}, n, 0).empty();
  };
  // Each of the first two points meets one disjunct only, x < 1 and then y > 2. The point (1, 2)
  // lies exactly on both thresholds, so it would be admitted if either strict comparison were
  // relaxed to its non-strict form.
  EXPECT_TRUE(feasible(0.5, 0));
  EXPECT_TRUE(feasible(3, 2.5));
  EXPECT_FALSE(feasible(1, 2));
  EXPECT_FALSE(feasible(1.5, 1.5));
}

}  // namespace
}  // namespace zelmar::sparse_emitter::ctest
