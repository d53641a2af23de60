// Linear forms of constraint sides: sums expanded term by term, sums joined with other terms, and
// nothing of a side ever dropped.
#include "constraint_test_support.hpp"

namespace zelmar::sparse_emitter::ctest {
namespace {

// A linear form as text: "{key: coef, ...} + const", keys as names or #positions, in map order.
std::string form_text(const std::pair<LinearCoefs, double>& form) {
  std::string out = "{";
  bool first = true;
  for (const auto& [key, coef] : form.first) {
    if (!first) out += ", ";
    first = false;
    // A key holds either a column name or a column position. get_if returns null for a position,
    // and only then is the integer read.
    if (const std::string* n = std::get_if<std::string>(&key))
      out += *n;
    else
      out += "#" + std::to_string(std::get<std::int64_t>(key));
    // The Python form keeps floats recognisable, as in 1.0, and the sign stays with the number, so
    // a negative constant reads "+ -5.0".
    out += ": " + py_repr(Value(coef));
  }
  return out + "} + " + py_repr(Value(form.second));
}

// The values of a are chosen so that exactly two of them, 3 and 5, exceed 2, which the counting
// case relies on. The names "missing" and "nodata" used further down are left undeclared on
// purpose.
const char* kModel = R"(
  int a[1..4] = [1, 3, 5, 2];
  int n = 3;
  dvar float x[1..3];
  dvar float y;
  minimize 0;
  subject to { }
)";

// Both ends are included, so 1 to 3 gives three values; a start above the end, as in 1 to 0, gives
// none.
Value over(const std::string& var, int from, int to) {
  return iter(var, range_spec(num(from), num(to)));
}

// The sign multiplies coefficients and constant alike. For n - (y + 1) with n = 3 and sign 2, the
// form is 2 * (3 - y - 1), that is -2 y + 4. A constant inside a sum counts once per iteration: 2
// over three values adds 6.
TEST(LinearForms, SidesAndSums) {
  struct Case {
    const char* label;
    Value expr;
    double sign;
    std::string form;
  };
  auto x_i = [] { return idx("x", {ref("i")}); };
  const std::vector<Case> cases = {
      {"x[i] + 2 over three values", sum({over("i", 1, 3)}, bin("+", x_i(), num(2))), 1,
       "{x_1: 1.0, x_2: 1.0, x_3: 1.0} + 6.0"},
      {"(sum 3 x[i]) + 5 with sign -1",
       bin("+", sum({over("i", 1, 2)}, bin("*", num(3), x_i())), num(5)), -1,
       "{x_1: -3.0, x_2: -3.0} + -5.0"},
      // The operand that is no sum is entered by column position (y is column 3).
      {"(sum x[i]) - 2 y", bin("-", sum({over("i", 1, 3)}, x_i()), bin("*", num(2), name("y"))), 1,
       "{x_1: 1.0, x_2: 1.0, x_3: 1.0, #3: -2.0} + 0.0"},
      {"an empty range", sum({over("i", 1, 0)}, x_i()), 1, "{} + 0.0"},
      {"a filter keeps i >= 2", sum({over("i", 1, 3)}, x_i(), bin(">=", name("i"), num(2))), 1,
       "{x_2: 1.0, x_3: 1.0} + 0.0"},
      {"a count of true data comparisons",
       sum({over("i", 1, 4)}, paren(bin(">", idx("a", {ref("i")}), num(2)))), 1, "{} + 2.0"},
      {"a loop variable by its value", bin("-", name("y"), name("k")), 1, "{y: 1.0} + -7.0"},
      {"parameters and parentheses", paren(bin("-", name("n"), paren(bin("+", name("y"), num(1))))),
       2, "{y: -2.0} + 4.0"},
      {"an indexed parameter", idx("a", {lit_idx(3)}), -1, "{} + -5.0"},
  };
  auto gen = generator_for(kModel);
  // Set as during a constraint build, so that comparisons over columns are not folded to text.
  gen->_allow_symbolic_bool = true;
  // One generator serves all cases, so an earlier case must not affect a later one. k is bound to
  // 7 throughout, though only the loop variable case reads it.
  for (const Case& c : cases) {
    EXPECT_EQ(form_text(gen->_accumulate_sum_to_dict(c.expr, env({{"k", 7}}), c.sign)), c.form)
        << c.label;
  }
}

// Skipping the offending term would leave a plausible but wrong form: "missing + 1" would become
// the constant 1. Hence each case must raise an error, even a sum times 2, which is linear in
// itself.
TEST(LinearForms, NothingOfASideIsDropped) {
  struct Case {
    const char* label;
    Value expr;
    std::string error;
  };
  auto x_i = [] { return idx("x", {ref("i")}); };
  // Messages show evaluated indices: the filter on nodata fails at its first value, hence [1],
  // while a plain name reports None.
  const std::vector<Case> cases = {
      {"a sum times a number", bin("*", sum({over("i", 1, 3)}, x_i()), num(2)),
       "SemanticError: Semantic Error: Unsupported operator in binop-with-sum: *"},
      {"a sum of comparisons over variables",
       sum({over("i", 1, 3)}, paren(bin(">=", x_i(), num(1)))),
       "SemanticError: Semantic Error: Unsupported sum of comparisons over decision variables in a "
       "linear expression"},
      {"a parameter without data", bin("+", name("missing"), num(1)),
       "SemanticError: Parameter or variable 'missing' with indices None not found in "
       "environment."},
      {"an element outside the variable's domain", bin("+", idx("x", {lit_idx(7)}), num(1)),
       "SemanticError: Index [7] for 'x' is out of declared domain (7 not in [1..3])"},
      {"a filter that reads missing data",
       sum({over("i", 1, 3)}, x_i(), bin(">", idx("nodata", {ref("i")}), num(0))),
       "SemanticError: Parameter or variable 'nodata' with indices [1] not found in environment."},
      {"a filter over variables", sum({over("i", 1, 3)}, x_i(), bin(">", name("y"), num(0))),
       "SemanticError: Non-ground boolean comparison depends on decision variables and cannot be "
       "evaluated to a constant"},
  };
  auto gen = generator_for(kModel);
  gen->_allow_symbolic_bool = true;
  // error_of gives "no error" when nothing is thrown, so a case that quietly returns a form fails
  // the comparison too.
  for (const Case& c : cases)
    EXPECT_EQ(error_of([&] { gen->_accumulate_sum_to_dict(c.expr, env({}), 1); }), c.error)
        << c.label;
}

}  // namespace
}  // namespace zelmar::sparse_emitter::ctest
