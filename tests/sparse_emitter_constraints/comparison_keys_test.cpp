// Comparison keys decide which comparisons share a truth column: equal keys exactly for
// comparisons whose truth cannot differ, and the helpers that read comparison sides.
#include "constraint_test_support.hpp"
#include "sparse_emitter/constraints/constraint_support.hpp"

namespace zelmar::sparse_emitter::ctest {
namespace {

// One pair of comparisons with the environment each is read in, and whether their keys must match.
// Expecting false matters as much as true: two different comparisons with one key would share a
// truth column, and one of them would get the other's truth value.
struct KeyCase {
  const char* label;
  Value a;
  Value env_a;
  Value b;
  Value env_b;
  bool equal;
};

Value x_at(Value index) { return idx("x", {index}); }

// The pairs separate differences that change the truth (a loop value read by a side, an index, the
// direction of <=) from those that don't (parentheses, swapped sides of == and !=, 3 against 3.0).
// Some equivalent pairs, such as x <= y and y >= x or x + y and y + x, are still expected to get
// different keys; that costs a shared column but not correctness.
TEST(ComparisonKeys, TellApartExactlyTheComparisonsThatDiffer) {
  // At i = 1 this index is 2, so x[i + 1] must get the key of x[2], while under i = 2 it is 3 and
  // the key must differ.
  Value i_plus_1 = bin("+", name("i"), num(1));
  Value over_j = iter("j", range_spec(num(1), num(2)));
  // j is bound by the sum itself and has no value in the environment, so the bodies x[j] and x[j +
  // 1] must be told apart by their form.
  Value sum_x_j = sum({over_j}, x_at(ref("j")));
  Value sum_x_j1 = sum({over_j}, x_at(bin("+", name("j"), num(1))));
  // This body reads i from outside the sum: with i = 1 it adds up x[j] and with i = 2 it adds up 2
  // * x[j], so the key must depend on the environment as well as on the body.
  Value sum_x_i = sum({over_j}, bin("*", x_at(ref("j")), name("i")));
  const std::vector<KeyCase> cases = {
      {"parentheses around a side", bin("<=", paren(name("x")), num(3)), env({}),
       bin("<=", name("x"), num(3)), env({}), true},
      {"order of the sides of ==", bin("==", name("x"), name("y")), env({}),
       bin("==", name("y"), name("x")), env({}), true},
      {"order of the sides of !=", bin("!=", name("x"), num(2)), env({}),
       bin("!=", num(2), name("x")), env({}), true},
      {"order of the sides of <=", bin("<=", name("x"), name("y")), env({}),
       bin("<=", name("y"), name("x")), env({}), false},
      {"a <= b against b >= a", bin("<=", name("x"), name("y")), env({}),
       bin(">=", name("y"), name("x")), env({}), false},
      {"loop variables bound to equal values", bin("<=", name("x"), name("i")), env({{"i", 3}}),
       bin("<=", name("x"), name("k")), env({{"k", 3}}), true},
      {"a loop value and a variable of the same text", bin("<=", name("x"), name("i")),
       env({{"i", "y"}}), bin("<=", name("x"), name("y")), env({}), false},
      {"the number literals 3 and 3.0", bin("<=", name("x"), num(3)), env({}),
       bin("<=", name("x"), num(3.0)), env({}), true},
      {"an unmentioned binding, no sum", bin("<=", name("x"), num(3)), env({{"i", 1}}),
       bin("<=", name("x"), num(3)), env({{"i", 2}}), true},
      {"x[2] and x[i] with i = 2", bin("<=", x_at(lit_idx(2)), num(1)), env({}),
       bin("<=", x_at(ref("i")), num(1)), env({{"i", 2}}), true},
      {"x[i] under i = 1 and i = 2", bin("<=", x_at(ref("i")), num(1)), env({{"i", 1}}),
       bin("<=", x_at(ref("i")), num(1)), env({{"i", 2}}), false},
      {"x[i + 1] under i = 1 and i = 2", bin("<=", x_at(i_plus_1), num(1)), env({{"i", 1}}),
       bin("<=", x_at(i_plus_1), num(1)), env({{"i", 2}}), false},
      {"x[i + 1] and x[i + 2] under one i", bin("<=", x_at(i_plus_1), num(1)), env({{"i", 1}}),
       bin("<=", x_at(bin("+", name("i"), num(2))), num(1)), env({{"i", 1}}), false},
      {"x[i + 1] at i = 1 and x[2]", bin("<=", x_at(i_plus_1), num(1)), env({{"i", 1}}),
       bin("<=", x_at(lit_idx(2)), num(1)), env({}), true},
      {"inside a sum: x[j] and x[j + 1]", bin(">=", sum_x_j, num(1)), env({}),
       bin(">=", sum_x_j1, num(1)), env({}), false},
      {"a sum body reading an outer loop value", bin(">=", sum_x_i, num(1)), env({{"i", 1}}),
       bin(">=", sum_x_i, num(1)), env({{"i", 2}}), false},
      {"a sum under equal environments", bin(">=", sum_x_j, num(1)), env({{"i", 1}}),
       bin(">=", sum_x_j, num(1)), env({{"i", 1}}), true},
      {"a + b against b + a", bin("<=", bin("+", name("x"), name("y")), num(1)), env({}),
       bin("<=", bin("+", name("y"), name("x")), num(1)), env({}), false},
      {"a negation reading a loop value",
       bin("<=", name("x"), Value::dict({{"type", "uminus"}, {"value", name("i")}})),
       env({{"i", 1}}),
       bin("<=", name("x"), Value::dict({{"type", "uminus"}, {"value", name("i")}})),
       env({{"i", 2}}), false},
      {"a conditional reading a loop value",
       bin("<=", name("x"),
           Value::dict({{"type", "conditional"},
                        {"condition", bin(">", name("i"), num(1))},
                        {"then", num(1)},
                        {"else", num(2)}})),
       env({{"i", 1}}),
       bin("<=", name("x"),
           Value::dict({{"type", "conditional"},
                        {"condition", bin(">", name("i"), num(1))},
                        {"then", num(1)},
                        {"else", num(2)}})),
       env({{"i", 2}}), false},
  };
  // i, j and k are left undeclared, so i and k get their values from the case's environment,
  // whereas x and y are columns.
  auto gen = generator_for(R"(
    dvar int x[1..4];
    dvar int y;
    minimize 0;
    subject to { }
  )");
  ConstraintBuildState state(*gen);
  for (const KeyCase& kc : cases) {
    // Both keys come from one state, as they would when two constraints of a model meet the same
    // comparison. The failure message prints both keys, which shows the part that differs or is
    // missing.
    Value ka = state._comparison_key(kc.a, kc.env_a);
    Value kb = state._comparison_key(kc.b, kc.env_b);
    EXPECT_EQ(ka == kb, kc.equal) << kc.label << "\n  " << py_repr(ka) << "\n  " << py_repr(kb);
    // A key is a value: rebuilt later, it is the same key.
    EXPECT_EQ(state._comparison_key(kc.a, kc.env_a), ka) << kc.label;
  }
}

// Swapping the sides of == or != can give one key only if there is a fixed order between any two
// operands, even of different kinds. The checks below pin that order: none, then numbers, then
// text, then tuples.
TEST(ComparisonKeys, OrderOfMixedOperandsIsOneFixedChoice) {
  auto gen = generator_for("dvar int x; minimize 0; subject to { }");
  ConstraintBuildState state(*gen);
  // x != i with i bound to a number: a name against a loop value.
  EXPECT_EQ(state._comparison_key(bin("!=", name("x"), name("i")), env({{"i", 1}})),
            state._comparison_key(bin("!=", name("i"), name("x")), env({{"i", 1}})));
  EXPECT_LT(compare_key_values(Value(), Value(0)), 0);
  EXPECT_LT(compare_key_values(Value(5), Value("a")), 0);
  EXPECT_LT(compare_key_values(Value("b"), Value::tuple({})), 0);
  // Tuples compare element by element, so the first difference, here "a" against "b", decides.
  EXPECT_LT(compare_key_values(Value::tuple({1, "a"}), Value::tuple({1, "b"})), 0);
  // When one tuple is the beginning of the other, the shorter comes first.
  EXPECT_LT(compare_key_values(Value::tuple({1}), Value::tuple({1, 0})), 0);
  // Numbers compare by value whatever their type, in line with 3 and 3.0 giving one key above.
  EXPECT_EQ(compare_key_values(Value::tuple({1, 2.0}), Value::tuple({1.0, 2})), 0);
}

TEST(ComparisonSides, ReadersOfSides) {
  auto gen = generator_for("dvar int x; minimize 0; subject to { }", "");
  EXPECT_EQ(_ground_numeric_value(*gen, bin("+", num(2), num(3)), env({})),
            std::optional<double>(5.0));
  EXPECT_EQ(_ground_numeric_value(*gen, name("x"), env({})), std::nullopt);
  // The product is 0 for whatever x, but it mentions a variable and so isn't read as a constant.
  EXPECT_EQ(_ground_numeric_value(*gen, bin("*", num(0), name("x")), env({})), std::nullopt);
  // A loop value that is a boolean counts as a number, true being 1.0.
  EXPECT_EQ(_ground_numeric_value(*gen, name("i"), env({{"i", true}})), std::optional<double>(1.0));
  EXPECT_EQ(_coerce_numeric(Value(4)), 4.0);
  EXPECT_EQ(_coerce_numeric(Value(true)), 1.0);
  // Text that spells a number is accepted, blanks around it included; other text, tuples and none
  // raise, so they can't slip into a row as a coefficient.
  EXPECT_EQ(_coerce_numeric(Value(" 2.5 ")), 2.5);
  EXPECT_EQ(error_of([] { _coerce_numeric(Value("(a) + (b)")); }),
            "SemanticError: Non-numeric term '(a) + (b)' in linear comparison; cannot linearize");
  EXPECT_EQ(error_of([] {
              _coerce_numeric(Value::tuple({1, 2}));
            }),
            "SemanticError: Unsupported constant type <class 'tuple'> in linear comparison");
  EXPECT_EQ(error_of([] { _coerce_numeric(Value()); }),
            "SemanticError: Unsupported constant type <class 'NoneType'> in linear comparison");

  Value inner = bin(">", name("x"), num(0));
  EXPECT_EQ(_local_unwrap_paren(paren(paren(inner))), inner);
  EXPECT_EQ(_local_unwrap_paren(Value(3)), Value(3));
  // A parenthesis node without a value gives none instead of raising, so a caller has to expect
  // none.
  EXPECT_TRUE(_local_unwrap_paren(Value::dict({{"type", "parenthesized_expression"}})).is_none());
  EXPECT_TRUE(_local_is_simple_comparison(inner));
  EXPECT_TRUE(_local_is_simple_comparison(bin("<", name("x"), num(0))));
  // != is left out because its solutions lie on both sides of a value, which a single inequality
  // can't state.
  EXPECT_FALSE(_local_is_simple_comparison(bin("!=", name("x"), num(0))));
  // The test doesn't look through parentheses; callers unwrap first. The next check shows that the
  // same comparison as a constraint node isn't accepted either.
  EXPECT_FALSE(_local_is_simple_comparison(paren(inner)));
  EXPECT_FALSE(_local_is_simple_comparison(constraint(">", name("x"), num(0))));
  EXPECT_FALSE(_local_is_simple_comparison(Value("x > 0")));
}

}  // namespace
}  // namespace zelmar::sparse_emitter::ctest
