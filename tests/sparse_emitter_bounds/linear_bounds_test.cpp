// Intervals of variables and small linear expressions. Each finite end returned is checked against
// every integer point of the variables' true ranges (declared type intersected with the bounds
// recorded for that very column): no point may fall outside the interval.
#include <cmath>

#include "bounds_test_support.hpp"

namespace zelmar::sparse_emitter::bounds_test {
namespace {

// The text stops inside the constraint block: each case appends one constraint and the closing
// brace.
const char* kModel =
    "int c = 3;\n"
    "dvar boolean p;\n"
    "dvar boolean q;\n"
    "dvar float+ f;\n"
    "dvar int k;\n"
    "dvar int+ n;\n"
    "dvar int+ y[1..3];\n"
    "minimize k;\n"
    "subject to {\n  ";

// Arguments of one record_bounds call. The key is a column such as y_1 or a base name such as y,
// and a None side records nothing.
struct Recorded {
  std::string key;
  Value lo, hi;
};
// Whole, finite ends, because the points between them are enumerated. A column open on one side
// gets a finite window instead: k <= 10 is walked over [-20, 10].
struct Range {
  std::string column;
  long lo, hi;
};

// Each column in ranges needs an entry in coef, or the lookup throws; a coef entry without a range
// would be left out of the sum unnoticed.
struct IntervalCase {
  const char* what;
  Value expr;  // a node, or OPL text parsed as the left side of a comparison
  std::vector<Recorded> recorded;
  const char* expected;
  // The expression as sum of coef * column + constant, and every column's true range (only
  // given when the interval is finite on some side).
  std::map<std::string, double> coef = {};
  double constant = 0;
  // Left empty, the walk still visits one point without coordinates, so the constant alone is held
  // against the interval: 4 against (4.0, 4.0).
  std::vector<Range> ranges = {};
};

// Comparing the printed tuple tells None from a number and -0.0 from 0.0, which a numeric
// comparison would treat as equal.
std::string interval_text(const Interval& iv) {
  return py_repr(Value::tuple({iv.first, iv.second}));
}

// The cases also pin where the estimate gives up. One open side opens both ends of a sum: p + f
// gives (None, None) although its lower end would be 0.
TEST(LinearBounds, IntervalsHoldEveryValueTheExpressionCanTake) {
  const Value p = name("p");
  const IntervalCase cases[] = {
      {"float+ variable", "f", {}, "(0.0, None)"},
      {"boolean variable", "p", {}, "(0.0, 1.0)", {{"p", 1}}, 0, {{"p", 0, 1}}},
      {"int variable", "k", {}, "(None, None)"},
      {"a parameter is no variable", "c", {}, "(None, None)"},
      {"declared ends narrow recorded ones",
       "p",
       {{"p", Value(), 5}},
       "(0.0, 1.0)",
       {{"p", 1}},
       0,
       {{"p", 0, 1}}},
      {"one recorded end",
       "k",
       {{"k", Value(), 10}},
       "(None, 10.0)",
       {{"k", 1}},
       0,
       {{"k", -20, 10}}},
      {"recorded ends inside the declared ones",
       "n",
       {{"n", 2, 7}},
       "(2.0, 7.0)",
       {{"n", 1}},
       0,
       {{"n", 2, 7}}},
      {"a recorded end outside the declared one", "n", {{"n", -3, Value()}}, "(0.0, None)"},
      // y[1] <= 9 is recorded under y_1 and under the base name y; it says nothing of y[2].
      {"a recorded element",
       "y[1]",
       {{"y_1", Value(), 9}, {"y", Value(), 9}},
       "(0.0, 9.0)",
       {{"y_1", 1}},
       0,
       {{"y_1", 0, 9}}},
      {"another element of the same variable",
       "y[2]",
       {{"y_1", Value(), 9}, {"y", Value(), 9}},
       "(0.0, None)"},
      {"sum of booleans",
       "p + q",
       {},
       "(0.0, 2.0)",
       {{"p", 1}, {"q", 1}},
       0,
       {{"p", 0, 1}, {"q", 0, 1}}},
      {"difference of booleans",
       "p - q",
       {},
       "(-1.0, 1.0)",
       {{"p", 1}, {"q", -1}},
       0,
       {{"p", 0, 1}, {"q", 0, 1}}},
      {"a sum with an open side", "p + f", {}, "(None, None)"},
      // p + n in [2, 8], 3q in [0, 3]: [-1, 8], reached at (0, 2, 1) and (1, 7, 0).
      {"mixed sum",
       "p + n - 3*q",
       {{"n", 2, 7}},
       "(-1.0, 8.0)",
       {{"p", 1}, {"n", 1}, {"q", -3}},
       0,
       {{"p", 0, 1}, {"n", 2, 7}, {"q", 0, 1}}},
      {"number times boolean", "2*p", {}, "(0.0, 2.0)", {{"p", 2}}, 0, {{"p", 0, 1}}},
      {"boolean times negative number",
       bin("*", p, num(-3)),
       {},
       "(-3.0, -0.0)",
       {{"p", -3}},
       0,
       {{"p", 0, 1}}},
      {"a product reads declared bounds only", "2*k", {{"k", 0, 5}}, "(None, None)"},
      {"two numbers", "2*3", {}, "(None, None)"},
      {"two variables", bin("*", p, name("q")), {}, "(None, None)"},
      {"uminus", "-p", {}, "(None, None)"},
      {"unary minus",
       node({{"type", "unaryop"}, {"op", "-"}, {"value", p}}),
       {},
       "(-1.0, -0.0)",
       {{"p", -1}},
       0,
       {{"p", 0, 1}}},
      {"number", "4", {}, "(4.0, 4.0)", {}, 4, {}},
      {"number without a value", node({{"type", "number"}}), {}, "(0.0, 0.0)", {}, 0, {}},
  };
  for (const IntervalCase& c : cases) {
    SCOPED_TRACE(c.what);
    Value expr = c.expr;
    std::unique_ptr<SciPyCSCCodeGenerator> gen;
    if (expr.is_str()) {
      gen = columns_of(std::string(kModel) + expr.as_str() + " <= 0;\n}\n");
      // The appended row only carries the expression. For "f" it reads f <= 0, yet (0.0, None) is
      // expected, so the interval must not take in what that row does to the column's bounds
      // entry.
      expr = constraint_node(*gen, 0).at("left");
    } else {
      // A node built by hand needs no row of its own, so a filler completes the model; it bounds
      // k, which none of these nodes uses.
      gen = columns_of(std::string(kModel) + "k >= 0;\n}\n");
    }
    // Recorded once the columns are built and before the interval is asked for, since
    // _linear_bounds_safe reads these records.
    for (const Recorded& r : c.recorded) record_bounds(*gen, r.key, r.lo, r.hi);
    const Interval iv = gen->_linear_bounds_safe(expr);
    EXPECT_EQ(interval_text(iv), c.expected);

    // The three lists share the order of ranges, so point[k] is multiplied by the coefficient of
    // the same column.
    std::vector<long> lo, hi;
    std::vector<double> coef;
    for (const Range& r : c.ranges) {
      lo.push_back(r.lo);
      hi.push_back(r.hi);
      coef.push_back(c.coef.at(r.column));
    }
    for_each_point(lo, hi, [&](const std::vector<long>& point) {
      double v = c.constant;
      // Small whole coefficients and coordinates add up exactly in doubles, so the ends are
      // compared without a tolerance.
      for (std::size_t k = 0; k < point.size(); ++k) v += coef[k] * point[k];
      // A None end claims nothing, so there is nothing to check on that side.
      if (!iv.first.is_none()) {
        EXPECT_GE(v, iv.first.as_float());
      }
      if (!iv.second.is_none()) {
        EXPECT_LE(v, iv.second.as_float());
      }
    });
  }
}

// _var_bounds_safe handles a single variable or number: b + b comes back open, whereas
// _linear_bounds_safe gives (0.0, 2.0) for p + q. An element such as a[1] takes the type of its
// array, and a number stored as text is converted.
TEST(VarBounds, DeclaredIntervalByVariableType) {
  auto gen = columns_of(
      "dvar boolean b; dvar int+ i; dvar float+ f; dvar int k; dvar float g; dvar boolean "
      "a[1..2];\n"
      "minimize k;\n");
  struct Case {
    Value node;
    const char* expected;
  };
  const Case cases[] = {
      {name("b"), "(0.0, 1.0)"},         {name("i"), "(0.0, None)"},
      {name("f"), "(0.0, None)"},        {name("k"), "(None, None)"},
      {name("g"), "(None, None)"},       {idx("a", {lit_idx(1)}), "(0.0, 1.0)"},
      {name("nowhere"), "(None, None)"}, {num(2.5), "(2.5, 2.5)"},
      {num(Value("7")), "(7.0, 7.0)"},   {bin("+", name("b"), name("b")), "(None, None)"},
  };
  for (const Case& c : cases) EXPECT_EQ(interval_text(gen->_var_bounds_safe(c.node)), c.expected);
  // Recorded bounds are not the declaration's business.
  record_bounds(*gen, "i", 2, 3);
  // The record of [2, 3] changes nothing here, while _linear_bounds_safe does narrow n to its
  // recorded [2, 7].
  EXPECT_EQ(interval_text(gen->_var_bounds_safe(name("i"))), "(0.0, None)");
}

// An unknown name yields an open interval, but a node that is no dict, or a number whose text does
// not convert, must raise. The last case shows that the error also comes through from an operand
// inside a sum.
TEST(VarBounds, MalformedNodesAreErrors) {
  auto gen = columns_of("dvar boolean b;\nminimize b;\n");
  EXPECT_EQ(error_of([&] { gen->_var_bounds_safe(Value(3)); }),
            "TypeError: node must be a dict, not int");
  EXPECT_EQ(error_of([&] { gen->_linear_bounds_safe(Value("b")); }),
            "TypeError: node must be a dict, not str");
  EXPECT_EQ(error_of([&] { gen->_var_bounds_safe(num(Value("abc"))); }),
            "ValueError: could not convert string to float: 'abc'");
  EXPECT_EQ(error_of([&] { gen->_linear_bounds_safe(bin("+", num(Value("x")), name("b"))); }),
            "ValueError: could not convert string to float: 'x'");
}

}  // namespace
}  // namespace zelmar::sparse_emitter::bounds_test
