// The constraint-form helpers, family by family: node tests, boolean trees, declared boolean
// variables and 0/1 columns, sums of boolean variables, counted comparisons and weighted sums,
// implication sides, linear forms, flag and relation rows, literals of and/or chains, and the
// lowering of conjunctions and disjunctions.
#include "sparse_emitter/constraints/constraint_forms.hpp"

#include <cmath>

#include "constraint_test_support.hpp"
#include "sparse_emitter/constraints/constraint_support.hpp"
#include "sparse_emitter/constraints/dispatcher.hpp"
#include "sparse_emitter/eval_support.hpp"

namespace zelmar::sparse_emitter::ctest {
namespace {

// Makes a node of type "constraint", where bin makes one of type "binop". Several helpers below
// accept one and reject the other for the same operator and sides, so the choice between cnode and
// bin in a case is part of what it tests.
Value cnode(const std::string& op, const Value& l, const Value& r) { return constraint(op, l, r); }
Value boolean_var(const std::string& n) { return dvar(n, "boolean"); }

// Pins how strict each node test is about number literals, boolean literals, parentheses and
// sem_type. They differ on purpose-relevant points: a number node holding true passes as 0/1,
// while a boolean literal doesn't.
TEST(ConstraintForms, NodeTests) {
  struct Case {
    const char* label;
    bool got;
    bool want;
  };
  // A number node whose value is a boolean, which is a different node from bool_lit(true) although
  // both hold true.
  Value v_true = node({{"type", "number"}, {"value", true}});
  // The calls run while this table is being built, so one that throws ends the test before any row
  // is compared. That is why the throwing call is checked separately after the loop.
  const std::vector<Case> cases = {
      {"0/1: 0", _is_number_01(num(0)), true},
      {"0/1: 1.0", _is_number_01(num(1.0)), true},
      {"0/1: -0.0", _is_number_01(num(-0.0)), true},
      {"0/1: a number holding true", _is_number_01(v_true), true},
      {"0/1: 2", _is_number_01(num(2)), false},
      {"0/1: 0.5", _is_number_01(num(0.5)), false},
      {"0/1: a boolean literal", _is_number_01(bool_lit(true)), false},
      {"one: 1.0", is_one(num(1.0)), true},
      {"one: true literal", is_one(bool_lit(true)), false},
      {"literal 0/1: 1.0", _is_number_literal(num(1.0), {0.0, 1.0}), true},
      {"literal 0/1: text '1'", _is_number_literal(num(Value("1")), {0.0, 1.0}), false},
      {"true: boolean literal true", _is_true(bool_lit(true)), true},
      {"true: boolean literal holding 1",
       _is_true(node({{"type", "boolean_literal"}, {"value", 1}})), false},
      {"true: number 1", _is_true(num(1)), false},
      {"zero: -0.0", _is_zero_number(num(-0.0)), true},
      {"zero: 1e-13", _is_zero_number(num(1e-13)), true},
      {"zero: 1e-12", _is_zero_number(num(1e-12)), false},
      {"zero: a name", _is_zero_number(name("x")), false},
      {"composite: and", _is_composite_boolean(and_(name("a"), name("b"))), true},
      {"composite: no type", _is_composite_boolean(node({{"op", "<="}})), true},
      {"composite: indexed name", _is_composite_boolean(idx("b", {ref("i")})), false},
      {"composite: not a node", _is_composite_boolean(Value(3)), false},
      {"comparison: !=", _is_comparison(bin("!=", name("x"), num(1))), false},
      {"comparison: without sem_type", _is_comparison(untyped_bin("<", name("x"), num(1))), true},
      {"comparison: in parentheses", _is_comparison(paren(bin("<", name("x"), num(1)))), false},
      {"simple comparison: in parentheses",
       _local_is_simple_comparison(_local_unwrap_paren(paren(bin("<", name("x"), num(1))))), true},
      {"simple comparison: without sem_type",
       _local_is_simple_comparison(untyped_bin("<", name("x"), num(1))), false},
      {"and/or: or", is_and_or(or_(name("a"), name("b"))), true},
      {"and/or: not", is_and_or(not_(name("a"))), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.label;
  // A number node without a value isn't treated as nonzero: taking its absolute value raises, and
  // the message has the wording of Python's abs().
  EXPECT_EQ(error_of([] {
              _is_zero_number(node({{"type", "number"}}));
            }),
            "TypeError: bad operand type for abs(): 'NoneType'");
  EXPECT_EQ(_local_unwrap_paren(paren(paren(paren(num(4))))), num(4));
  EXPECT_TRUE(_local_unwrap_paren(node({{"type", "parenthesized_expression"}})).is_none());
}

// A boolean tree has leaves of the form variable == 0 or variable == 1, on either side and as
// constraint nodes, joined by and, or and not. is_bool_expr is wider: it also takes x == 5, and an
// and node whose sides are plain numbers.
TEST(ConstraintForms, BooleanTrees) {
  // The two leaves reused in the larger trees; swapping one for a bare variable is enough to make
  // the whole tree fail.
  Value x1 = cnode("==", name("x"), num(1));
  Value y0 = cnode("==", name("y"), num(0));
  struct Case {
    const char* label;
    bool got;
    bool want;
  };
  const std::vector<Case> cases = {
      {"atom x == 1", _is_bool_tree(x1), true},
      {"atom 1 == x", _is_bool_tree(cnode("==", num(1), name("x"))), true},
      {"atom x[i] == 0", _is_bool_tree(cnode("==", idx("x", {ref("i")}), num(0))), true},
      {"atom 0.0 == x", _is_bool_tree(cnode("==", num(0.0), name("x"))), true},
      {"x == 2", _is_bool_tree(cnode("==", name("x"), num(2))), false},
      {"x == y", _is_bool_tree(cnode("==", name("x"), name("y"))), false},
      {"x <= 1", _is_bool_tree(cnode("<=", name("x"), num(1))), false},
      {"x == true", _is_bool_tree(cnode("==", name("x"), bool_lit(true))), false},
      {"a bare variable", _is_bool_tree(name("x")), false},
      {"an atom in parentheses", _is_bool_tree(paren(x1)), false},
      {"not of an atom", _is_bool_tree(not_(x1)), true},
      {"and of atoms", _is_bool_tree(and_(x1, y0)), true},
      {"deeper mixture", _is_bool_tree(or_(not_(and_(x1, y0)), and_(y0, not_(x1)))), true},
      {"a bare variable as a leaf", _is_bool_tree(and_(x1, name("y"))), false},
      {"and without right", _is_bool_tree(node({{"type", "and"}, {"left", x1}})), false},
      {"tree == 1 over a variable", _is_bool_tree(cnode("==", name("b"), num(1))), true},
      {"tree == 1 over a tree", _is_bool_tree(cnode("==", x1, num(1))), false},
      {"bool expr x == 5", is_bool_expr(cnode("==", name("x"), num(5))), true},
      {"bool expr x != 1", is_bool_expr(cnode("!=", name("x"), num(1))), false},
      {"bool expr (x + y) == 1", is_bool_expr(cnode("==", bin("+", name("x"), name("y")), num(1))),
       false},
      {"bool expr and", is_bool_expr(and_(num(1), num(2))), true},
      {"bool expr boolean binop",
       is_bool_expr(node({{"type", "binop"}, {"op", "~"}, {"sem_type", "boolean"}})), true},
      {"bool expr arithmetic", is_bool_expr(bin("+", name("x"), name("y"))), false},
      {"tautology >= 0", _is_tautology_bool_aux(Value(">="), num(0.0)), true},
      {"tautology <= 1", _is_tautology_bool_aux(Value("<="), num(1)), true},
      {"tautology >= 1", _is_tautology_bool_aux(Value(">="), num(1)), false},
      {"tautology <= 0", _is_tautology_bool_aux(Value("<="), num(0)), false},
      {"tautology >= false", _is_tautology_bool_aux(Value(">="), bool_lit(false)), false},
      {"tautology == 1", _is_tautology_bool_aux(Value("=="), num(1)), false},
      {"tautology != 0", _is_tautology_bool_aux(Value("!="), num(0)), false},
      {"none", _is_bool_tree(Value()) || is_bool_expr(Value("x")), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.label;
}

// A generator over x (integer 0..1), b and c (boolean), n (int, open), f (continuous 0..1), s
// (boolean fixed to 1) and a parameter that shares its name with a boolean variable.
std::unique_ptr<SciPyCSCCodeGenerator> mixed_generator() {
  // The parameter q stands before the boolean variable q, so a lookup that stops at the first
  // declaration of that name would take q for a parameter and miss the variable.
  Value decls =
      Value::list({param_inline("q", Value(1)), boolean_var("q"), dvar("x", "int"),
                   boolean_var("b"), boolean_var("c"), dvar("n", "int"), dvar("f", "float"),
                   boolean_var("s"), dvar_indexed("y", {range_index(num(1), num(3))}, "boolean")});
  // The order here fixes the column numbers: x is 0, b 1, c 2, n 3, f 4, s 5, q 6 and y_1 to y_3
  // are 7 to 9. Tests that fill in a point by position rely on it.
  auto gen = generator_with(model_ast(decls, Value::list()), {{"x", Value(0), Value(1), true},
                                                              {"b", Value(0), Value(1), true},
                                                              {"c", Value(0), Value(1), true},
                                                              {"n", Value(), Value(), true},
                                                              {"f", Value(0), Value(1), false},
                                                              {"s", Value(1), Value(1), true},
                                                              {"q", Value(0), Value(1), true},
                                                              {"y_1", Value(0), Value(1), true},
                                                              {"y_2", Value(0), Value(1), true},
                                                              {"y_3", Value(0), Value(1), true}});
  // Done before a state is made, because lowering in some of the tests adds truth columns to this
  // generator.
  gen->aux_created.emplace();
  return gen;
}

// Two questions that sound alike: _is_boolean_var goes by the declaration, _is_decl_bool_var by
// the column being integer with bounds 0 and 1. So x, declared int, fails the first and passes the
// second.
TEST(ConstraintForms, BooleanVariablesAndZeroOneColumns) {
  auto gen = mixed_generator();
  ConstraintBuildState state(*gen);
  // With i = 2, y[i] is the column y_2 and y[i + 1] is y_3.
  ConstraintLowering call(state, Value::dict(), env({{"i", 2}}));
  EXPECT_TRUE(_is_boolean_var(*gen, name("b")));
  EXPECT_TRUE(_is_boolean_var(*gen, idx("y", {ref("i")})));
  EXPECT_TRUE(_is_boolean_var(*gen, name("q")));  // declared as a parameter first
  EXPECT_FALSE(_is_boolean_var(*gen, name("x")));
  EXPECT_FALSE(_is_boolean_var(*gen, name("nowhere")));
  EXPECT_FALSE(_is_boolean_var(*gen, num(1)));

  EXPECT_TRUE(call._is_decl_bool_var(name("x")));   // integer with bounds 0 and 1
  EXPECT_FALSE(call._is_decl_bool_var(name("f")));  // continuous
  // s is declared boolean, but its lower bound is 1, so it doesn't pass as a free 0/1 column.
  EXPECT_FALSE(call._is_decl_bool_var(name("s")));  // bounds 1 and 1
  EXPECT_FALSE(call._is_decl_bool_var(name("n")));  // open bounds
  EXPECT_FALSE(call._is_decl_bool_var(name("nowhere")));
  EXPECT_TRUE(call._is_decl_bool_var(idx("y", {ref("i")})));
  EXPECT_EQ(
      call._var_name(idx(
          "y", {node({{"type", "binop"}, {"op", "+"}, {"left", name("i")}, {"right", num(1)}})})),
      "y_3");

  // An empty result means there is no truth column for the node: a literal and a bare integer
  // variable give none, a comparison gives one.
  EXPECT_EQ(call._try_expr(bool_lit(true)), std::nullopt);
  EXPECT_EQ(call._try_expr(name("n")), std::nullopt);
  EXPECT_NE(call._try_expr(bin("<=", name("n"), num(2))), std::nullopt);
}

// _collect_sum turns a sum of 0/1 variables and constants into a count per variable and one
// constant. A repeated variable must add up rather than overwrite, so b + b is 2 * b.
TEST(ConstraintForms, SumsOfBooleanVariablesCountMultiplicities) {
  auto gen = mixed_generator();
  ConstraintBuildState state(*gen);
  ConstraintLowering call(state, Value::dict(), Value::dict());
  // Writes the result as "name*count ... + constant", or "none" when the sum isn't of this form,
  // so that a case is one string to compare.
  auto text = [&](const Value& n) -> std::string {
    auto got = call._collect_sum(n);
    if (!got) return "none";
    std::string s;
    for (const auto& [name, k] : got->first) s += name + "*" + py_repr(Value(k)) + " ";
    return s + "+ " + py_repr(Value(got->second));
  };
  Value b = name("b"), c = name("c");
  // The nested left sum is walked too: (b + c) + 3 gives b and c once each and the constant 3.
  EXPECT_EQ(text(bin("+", bin("+", b, c), num(3))), "b*1.0 c*1.0 + 3.0");
  EXPECT_EQ(text(bin("+", num(2), b)), "b*1.0 + 2.0");
  EXPECT_EQ(text(num(4)), "+ 4.0");
  EXPECT_EQ(text(bin("+", b, num(1.5))), "b*1.0 + 1.5");
  EXPECT_EQ(text(bin("+", b, b)), "b*2.0 + 0.0");
  // An indexed variable isn't collected, even though y is boolean; nor are a difference, a
  // product, a sum in parentheses or a variable that isn't 0/1. One such term rejects the whole
  // sum, so nothing is dropped silently.
  EXPECT_EQ(text(bin("+", idx("y", {lit_idx(1)}), b)), "none");
  EXPECT_EQ(text(bin("-", b, c)), "none");
  EXPECT_EQ(text(bin("*", num(2), b)), "none");
  EXPECT_EQ(text(paren(bin("+", b, c))), "none");
  EXPECT_EQ(text(bin("+", b, name("n"))), "none");
}

// Recognising a sum of comparisons and listing its instances are separate steps. The first reads
// the form of the node; the second applies the filter and looks up the domain, so errors about the
// domain arise there.
TEST(ConstraintForms, SumFormsHonourFiltersAndRaiseUnrollErrors) {
  Value decls = Value::list({dvar_indexed("x", {range_index(num(1), num(4))}, "int"),
                             param_ext("w", {range_index(num(1), num(4))})});
  auto gen = generator_with(model_ast(decls, Value::list()), {{"x_1", Value(0), Value(3), true},
                                                              {"x_2", Value(0), Value(3), true},
                                                              {"x_3", Value(0), Value(3), true},
                                                              {"x_4", Value(0), Value(3), true}});
  ConstraintBuildState state(*gen);
  ConstraintLowering call(state, Value::dict(), Value::dict());
  Value body = bin(">=", idx("x", {ref("i")}), num(1));
  std::vector<Value> over4 = {iter("i", range_spec(num(1), num(4)))};
  // The filter drops i = 2 from 1..4, so the expansion has three instances, not four. Losing the
  // filter would count a comparison the model excludes.
  Value filtered = sum(over4, body, bin("!=", name("i"), num(2)));
  // The parentheses around both the sum and the count are looked through, and the inner comparison
  // and the count 2 come back without them.
  SumOfComparisons found =
      call._detect_sum_of_comparisons(paren(filtered), paren(num(2)), Value(">="));
  EXPECT_TRUE(found.found);
  EXPECT_EQ(found.inner, body);
  EXPECT_EQ(found.k, Value(2));
  EXPECT_EQ(call.sum_instances(found.sum_node).size(), 3u);  // i = 1, 3, 4
  // The count is returned as written: 2.5 isn't rounded or refused at this step, so later code
  // must cope with a fraction.
  EXPECT_EQ(call._detect_sum_of_comparisons(filtered, num(2.5), Value("==")).k, Value(2.5));
  // Of the operators tried, >= and == are recognised and these four are not; the form with the
  // count on the left and the sum on the right isn't either.
  for (const char* op : {">", "<=", "<", "!="})
    EXPECT_FALSE(call._detect_sum_of_comparisons(filtered, num(2), Value(op)).found) << op;
  EXPECT_FALSE(call._detect_sum_of_comparisons(num(2), filtered, Value("<=")).found);
  // A comparison without sem_type isn't recognised here, although _sum_of_comparisons accepts the
  // same body further down.
  EXPECT_FALSE(call._detect_sum_of_comparisons(sum(over4, untyped_bin(">=", name("i"), num(1))),
                                               num(1), Value(">="))
                   .found);
  Value unknown_set = sum({iter("i", named_set("Nowhere"))}, body);
  // Recognising reads the shape only; the instances are where the domain is looked up.
  EXPECT_TRUE(call._detect_sum_of_comparisons(unknown_set, num(1), Value(">=")).found);
  EXPECT_EQ(error_of([&] { call.sum_instances(unknown_set); }),
            "SemanticError: Not found: range or set 'Nowhere'");

  // The weight may stand on either side of the comparison; both orders must come back with the
  // same weight and the same boolean part.
  Value weighted = sum(over4, bin("*", idx("w", {ref("i")}), body));
  Value reversed = sum(over4, bin("*", body, idx("w", {ref("i")})));
  for (const Value& s : {weighted, reversed}) {
    auto wb = _weighted_bool_sum(s);
    ASSERT_TRUE(wb);
    EXPECT_EQ(wb->weight, idx("w", {ref("i")}));
    EXPECT_EQ(wb->boolean, body);
  }
  // x[i] is an integer variable and not a comparison, so this is an ordinary linear sum and must
  // not be taken for a weighted count.
  EXPECT_FALSE(_weighted_bool_sum(sum(over4, bin("*", num(2), idx("x", {ref("i")})))));
  EXPECT_FALSE(
      _weighted_bool_sum(sum(over4, bin("*", num(2), untyped_bin(">=", name("i"), num(1))))));
  // The two variants differ on parentheses: _weighted_bool_sum wants the sum node itself,
  // _weighted_bool_sum_early also finds it inside a pair.
  EXPECT_FALSE(_weighted_bool_sum(paren(weighted)));
  EXPECT_TRUE(_weighted_bool_sum_early(paren(weighted)));

  // A body with != isn't counted, while one in parentheses and one without sem_type are.
  EXPECT_FALSE(_sum_of_comparisons(sum(over4, bin("!=", idx("x", {ref("i")}), num(0)))));
  EXPECT_TRUE(_sum_of_comparisons(sum(over4, paren(bin(">", idx("x", {ref("i")}), num(1))))));
  EXPECT_TRUE(_sum_of_comparisons(sum(over4, untyped_bin(">=", name("i"), num(1)))));
  EXPECT_FALSE(_sum_of_comparisons(Value(3)));
}

// These helpers pick the variable out of a side such as b == 1 or x > 0, or return none. None
// means the side needs the general treatment, so a match that is too generous would change the
// meaning of the implication.
TEST(ConstraintForms, ImplicationSides) {
  Value b1 = cnode("==", name("b"), num(1));
  EXPECT_EQ(_extract_var_eq_val(b1, 1), name("b"));
  EXPECT_EQ(_extract_var_eq_val(cnode("==", name("b"), num(1.0)), 1), name("b"));
  EXPECT_EQ(_extract_var_eq_val(cnode("==", num(1), idx("b", {ref("i")})), 1),
            idx("b", {ref("i")}));
  // The wanted value is part of the match: b == 0 gives b when asked for 0 and none when asked for
  // 1.
  EXPECT_TRUE(_extract_var_eq_val(cnode("==", name("b"), num(0)), 1).is_none());
  EXPECT_EQ(_extract_var_eq_val(cnode("==", name("b"), num(0)), 0), name("b"));
  // Near misses: another operator, a value other than 0 and 1, a variable on the right,
  // parentheses around the variable, and a binop node in place of a constraint node.
  for (const Value& n : {cnode(">=", name("b"), num(1)), cnode("==", name("b"), num(2)),
                         cnode("==", name("b"), name("c")), cnode("==", paren(name("b")), num(1)),
                         bin("==", name("b"), num(1))})
    EXPECT_TRUE(_extract_var_eq_val(n, 1).is_none()) << printed(n);
  Value no_right = node({{"type", "constraint"}, {"op", "=="}, {"left", name("b")}});
  // On a node without a right side the two helpers part ways: this one raises, while
  // _is_var_eq_one returns none.
  EXPECT_EQ(error_of([&] { _extract_var_eq_val(no_right, 1); }), "KeyError: 'right'");
  EXPECT_TRUE(_is_var_eq_one(no_right).is_none());
  EXPECT_EQ(_is_var_eq_one(cnode("==", num(1), name("y"))), name("y"));

  // Only ">" says "positive": x >= 0 is another condition.
  EXPECT_EQ(_is_single_var_gt_zero(cnode(">", name("x"), num(0))), name("x"));
  // Zero is meant up to a tolerance whose limit is excluded: 1e-13 counts as zero, 1e-12 no longer
  // does.
  EXPECT_EQ(_is_single_var_gt_zero(cnode(">", name("x"), num(1e-13))), name("x"));
  // The mirrored form 0 < x says the same as x > 0 but isn't matched; the variable has to be on
  // the left.
  for (const Value& n : {cnode(">=", name("x"), num(0)), cnode(">", name("x"), num(1e-12)),
                         cnode("<", num(0), name("x")), cnode(">", name("x"), name("y")),
                         cnode("<", name("x"), num(0))})
    EXPECT_TRUE(_is_single_var_gt_zero(n).is_none()) << printed(n);

  Value cmp = bin("<=", name("a"), name("b"));
  // The expected result is a constraint node without sem_type, built by hand, since the comparison
  // inside "== true" is a binop and changes type when it is unwrapped.
  Value as_constraint =
      node({{"type", "constraint"}, {"op", "<="}, {"left", name("a")}, {"right", name("b")}});
  // One pair of parentheses around the comparison is removed, and the literal true may stand on
  // either side.
  EXPECT_EQ(_unwrap_bool_eq_true(cnode("==", paren(cmp), bool_lit(true))), as_constraint);
  EXPECT_EQ(_unwrap_bool_eq_true(cnode("==", bool_lit(true), cmp)), as_constraint);
  EXPECT_EQ(_unwrap_bool_eq_true(cnode("==", cmp, bool_lit(true))).get("op"), Value("<="));
  EXPECT_EQ(
      _unwrap_bool_eq_true(cnode("==", bin("!=", name("a"), name("b")), bool_lit(true))).get("op"),
      Value("!="));
  // Unchanged: arithmetic compared with true, two pairs of parentheses, false, 1, "!=", and/or.
  for (const Value& n :
       {cnode("==", paren(bin("+", name("x"), name("y"))), bool_lit(true)),
        cnode("==", paren(paren(cmp)), bool_lit(true)), cnode("==", cmp, bool_lit(false)),
        cnode("==", cmp, num(1)), cnode("!=", cmp, bool_lit(true)),
        cnode("==", and_(cmp, cmp), bool_lit(true)), cnode("==", bool_lit(true), bool_lit(true)),
        cnode("==", node({{"type", "parenthesized_expression"}}), bool_lit(true)), Value(3)})
    EXPECT_EQ(_unwrap_bool_eq_true(n), n) << printed(n);
}

// When a side of an implication is a conjunction, its truth goes into a column and the side
// becomes "column == 1". Stating the two comparisons as rows of their own would force 1 <= n <= 3
// even where the implication doesn't need it.
TEST(ConstraintForms, ConjunctionAntecedentIsOneTruthColumn) {
  auto gen = mixed_generator();
  ConstraintBuildState state(*gen);
  ConstraintLowering call(state, Value::dict(), Value::dict());
  Value both = and_(bin("<=", name("n"), num(3)), bin(">=", name("n"), num(1)));
  // The consequent is a single comparison, so it needs no column: "(n <= 2) == true" just becomes
  // the constraint n <= 2.
  auto [ant, cons] = call._normalize_implication_nodes(
      cnode("==", both, bool_lit(true)),
      cnode("==", paren(bin("<=", name("n"), num(2))), bool_lit(true)));
  EXPECT_EQ(ant.get("left").get("type"), Value("aux_var"));
  EXPECT_EQ(ant.get("right"), node({{"type", "number"}, {"value", 1}}));
  EXPECT_EQ(cons.get("op"), Value("<="));
  // The conjunction's leaves define its column; none is asserted on its own: at n = 7 the rows
  // leave the column 0 (and only 0), at n = 2 only 1.
  Rows rows = rows_of(state);
  // The column's name is chosen during lowering, so its position is looked up by the name in the
  // node.
  const auto z =
      static_cast<std::size_t>(*gen->var_indices.find(ant.get("left").get("name").as_str()));
  // Values for the ten declared columns, n being the fourth. At n = 7 the part n <= 3 fails, so
  // the conjunction is false; at n = 2 both parts hold.
  std::vector<double> fixed = {0, 0, 0, 7, 0, 1, 0, 0, 0, 0};  // x b c n f s q y_1 y_2 y_3
  EXPECT_EQ(possible_values(rows, fixed, gen->var_names.size(), z), std::vector<int>{0});
  fixed[3] = 2;
  EXPECT_EQ(possible_values(rows, fixed, gen->var_names.size(), z), std::vector<int>{1});
  // "!b != true" says that !b is false, so the side becomes the truth of !b compared with 0
  // instead of 1.
  Value negated = cnode("!=", not_(name("b")), bool_lit(true));
  auto [neg_ant, same] = call._normalize_implication_nodes(negated, negated);
  EXPECT_EQ(neg_ant.get("right"), node({{"type", "number"}, {"value", 0}}));
}

// _lin_imp gives a form of coefficients by column name plus a constant, and _diff_imp the form of
// left minus right.
TEST(ConstraintForms, LinearFormsResolveNamesInTheEnvironment) {
  Value decls = Value::list({dvar_indexed("x", {range_index(num(1), num(3))}, "int"),
                             param_inline("p", Value(5)), dvar("y", "float")});
  auto gen = generator_with(model_ast(decls, Value::list()), {{"x_1", Value(0), Value(3), true},
                                                              {"x_2", Value(0), Value(3), true},
                                                              {"x_3", Value(0), Value(3), true},
                                                              {"y", Value(), Value(), false}});
  ConstraintBuildState state(*gen);
  ConstraintLowering call(state, Value::dict(), env({{"i", 2}}));
  // Loop variables and parameters are values, not columns.
  LinearForm f = call._lin_imp(bin("-", bin("+", idx("x", {ref("i")}), name("p")), name("i")));
  EXPECT_EQ(f.a.size(), 1u);
  EXPECT_EQ(*f.a.find("x_2"), 1.0);
  EXPECT_EQ(f.c, 3.0);
  // (y + 2) - 2 * y leaves -1 for y and the constant 2.
  LinearForm d = call._diff_imp(bin("+", name("y"), num(2)), bin("*", num(2), name("y")));
  EXPECT_EQ(*d.a.find("y"), -1.0);
  EXPECT_EQ(d.c, 2.0);
  // A variable that cancels stays in the form with coefficient 0, so callers can't take the number
  // of entries for the number of variables that matter.
  LinearForm cancel = call._diff_imp(name("y"), name("y"));
  EXPECT_EQ(cancel.a.size(), 1u);
  EXPECT_EQ(*cancel.a.find("y"), 0.0);
  EXPECT_EQ(error_of([&] { call._lin_imp(Value()); }),
            "SemanticError: Unsupported expression in implication linearization");
  // The prefix alone is compared, so this pins that a product of two variables is refused as a
  // SemanticError and leaves the wording open.
  EXPECT_EQ(error_of([&] { call._lin_imp(bin("*", name("y"), name("y"))); }).substr(0, 14),
            "SemanticError:");
}

TEST(ConstraintForms, FlagAndRelationRows) {
  auto gen =
      generator_with(model_ast(Value::list(), Value::list()), {{"x", Value(), Value(), false},
                                                               {"y", Value(), Value(), false},
                                                               {"flag", Value(0), Value(1), true},
                                                               {"p", Value(0), Value(1), true},
                                                               {"q", Value(0), Value(1), true},
                                                               {"r", Value(0), Value(1), true}});
  ConstraintBuildState state(*gen);
  // Starting at 7 while no row exists yet shows that row numbers are taken from this counter and
  // not from the length of b_ub.
  state.ub_row_idx = 7;
  ConstraintLowering call(state, Value::dict(), Value::dict());
  call.flag_name = "flag";
  CoefMap coefs;
  coefs.set("x", 1.0);
  coefs.set("y", -1.0);
  // The row is x - y + 1e6 * flag <= 999998. With flag = 1 it says x - y <= -2; with flag = 0 the
  // limit is 999998, which leaves x - y practically free.
  call._add_le(coefs, 1e6, 999998.0);
  EXPECT_EQ(state.A_ub_rows, (std::vector<std::int64_t>{7, 7, 7}));
  EXPECT_EQ(state.A_ub_cols, (std::vector<std::int64_t>{0, 1, 2}));
  EXPECT_EQ(state.A_ub_data, (std::vector<double>{1.0, -1.0, 1e6}));
  EXPECT_EQ(state.b_ub, (std::vector<double>{999998.0}));
  EXPECT_EQ(state.ub_row_idx, 7);  // the caller advances it
  CoefMap ghost;
  // Even with coefficient 0 a name without a column is an error, and b_ub must keep its single
  // entry, so a failed call doesn't leave a right side without its row.
  ghost.set("ghost", 0.0);
  EXPECT_EQ(error_of([&] { call._add_le(ghost, 0.0, 1.0); }),
            "SemanticError: Variable 'ghost' not indexed");
  EXPECT_EQ(state.b_ub.size(), 1u);

  state.eq_row_idx = 3;
  call.rel_op = "==";
  // q == r becomes the row q - r = 0. The returned text tells the caller which counter to advance,
  // "eq" or "ub", as the call itself leaves it alone.
  EXPECT_EQ(call._emit_bool_relation("q", "r"), "eq");
  EXPECT_EQ(state.A_eq_cols, (std::vector<std::int64_t>{4, 5}));
  EXPECT_EQ(state.A_eq_data, (std::vector<double>{1.0, -1.0}));
  EXPECT_EQ(state.eq_row_idx, 3);
  // Moved on by hand, as a caller would after the flag row; otherwise the next row would add its
  // entries to row 7.
  state.ub_row_idx = 8;
  call.rel_op = ">=";
  // r >= p is turned into p - r <= 0, since inequality rows are all stated as <=.
  EXPECT_EQ(call._emit_bool_relation("r", "p"), "ub");
  EXPECT_EQ(std::vector<double>(state.A_ub_data.end() - 2, state.A_ub_data.end()),
            (std::vector<double>{1.0, -1.0}));  // p first (the smaller column): +1 p, -1 r
  call.rel_op = "<=";
  EXPECT_EQ(call._emit_bool_relation("p", "p"), "ub");  // cancels: an empty row still counts
  // The three right sides belong to the flag row, r >= p and p <= p. The last has no entries, yet
  // needs its right side to keep b_ub in step with the row numbers.
  EXPECT_EQ(state.b_ub.size(), 3u);
}

// A literal comes back as a column name and a polarity: 1 for v == 1, -1 for v == 0. The and/or
// rows work on columns that are 0 or 1, so everything else must raise instead of yielding a wrong
// row.
TEST(ConstraintForms, LiteralsOfAndOrChainsAreZeroOneColumns) {
  auto gen = mixed_generator();
  ConstraintBuildState state(*gen);
  ConstraintLowering call(state, Value::dict(), env({{"i", 2}}));
  using Pair = std::pair<std::string, int>;
  EXPECT_EQ(call.resolve_var_and_polarity(cnode("==", name("b"), num(1))), (Pair{"b", 1}));
  EXPECT_EQ(call.resolve_var_and_polarity(cnode("==", name("b"), num(0.0))), (Pair{"b", -1}));
  EXPECT_EQ(call.resolve_var_and_polarity(cnode("==", num(1), name("c"))), (Pair{"c", 1}));
  EXPECT_EQ(call.resolve_var_and_polarity(cnode("==", idx("y", {ref("i")}), num(1))),
            (Pair{"y_2", 1}));
  struct Case {
    Value atom;
    std::string error;
  };
  const std::string shape =
      "SemanticError: Unsupported comparison in boolean linearization (expected v == 0/1)";
  // The cases go from form to column: first nodes that aren't an == constraint, then sides that
  // aren't a variable against 0 or 1, then a name without a column, and last a column that isn't
  // 0/1.
  const std::vector<Case> cases = {
      {name("b"), "SemanticError: Unsupported atomic boolean term for SciPy AND/OR linearization"},
      {cnode("!=", name("b"), num(1)),
       "SemanticError: Unsupported atomic boolean term for SciPy AND/OR linearization"},
      {bin("==", name("b"), num(1)),
       "SemanticError: Unsupported atomic boolean term for SciPy AND/OR linearization"},
      {cnode("==", name("b"), num(2)), shape},
      {cnode("==", name("b"), name("c")), shape},
      {cnode("==", name("b"), bool_lit(true)), shape},
      {cnode("==", num(0), num(1)), shape},
      {cnode("==", name("z"), num(1)),
       "SemanticError: Variable 'z' not found for boolean linearization"},
      // n == 1 is a comparison over an integer, not n itself.
      {cnode("==", name("n"), num(1)),
       "SemanticError: Variable 'n' is not a 0/1 column for boolean linearization"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(error_of([&] { call.resolve_var_and_polarity(c.atom); }), c.error) << printed(c.atom);
}

// _disjuncts splits a condition into alternatives, each a list of comparisons that must hold
// together. It doesn't distribute: an or below an and is refused, as is a not.
TEST(ConstraintForms, DisjunctiveForm) {
  auto gen = mixed_generator();
  Value a = bin("<=", name("n"), num(1));
  Value b = bin("<=", name("n"), num(2));
  Value c = bin(">=", name("n"), num(3));
  // Each alternative is printed in brackets by the right-hand numbers of its comparisons, so 1, 2
  // and 3 stand for a, b and c.
  auto text = [&](const Value& node_or) {
    std::string s;
    for (const auto& conj : _disjuncts(*gen, node_or)) {
      s += "[";
      for (const Value& comp : conj) s += printed(comp.get("right").get("value")) + " ";
      s += "]";
    }
    return s;
  };
  // The alternatives keep their order, but within the conjunction the right part comes first, so a
  // && b prints as 2 then 1.
  EXPECT_EQ(text(or_(and_(a, b), c)), "[2 1 ][3 ]");
  EXPECT_EQ(text(paren(a)), "[1 ]");
  // != stays one comparison; it isn't split into a "less" and a "greater" alternative at this
  // step.
  EXPECT_EQ(text(bin("!=", name("n"), num(1))), "[1 ]");
  EXPECT_EQ(text(or_(bin(">", name("n"), num(4)), a)), "[4 ][1 ]");  // strict ones have a margin
  // Two empty results that mean opposite things: no node gives no alternative at all, while an and
  // without sides gives one alternative with nothing to satisfy.
  EXPECT_EQ(text(Value()), "");
  EXPECT_EQ(text(node({{"type", "and"}})), "[]");
  const std::string leaf = "SemanticError: Semantic Error: Unsupported boolean leaf type: ";
  EXPECT_EQ(error_of([&] { _disjuncts(*gen, and_(or_(a, b), c)); }).substr(0, leaf.size()), leaf);
  EXPECT_EQ(error_of([&] { _disjuncts(*gen, or_(not_(a), b)); }).substr(0, leaf.size()), leaf);
}

// A later, weaker bound must not replace a stronger one, whatever the order: of the lower bounds
// 2, 5, 3 the greatest stays, of the upper bounds 10, 12 the least.
TEST(ConstraintForms, RecordedBoundsOnlyTighten) {
  auto gen = mixed_generator();
  for (double v : {2.0, 5.0, 3.0}) _tighten_lower_bound(*gen, "x", v);
  for (double v : {10.0, 12.0}) _tighten_upper_bound(*gen, "x", v);
  // Records one value as both the lower and the upper bound, as an equality would.
  _tighten_bounds(*gen, "y", 4.0);
  EXPECT_EQ(*gen->_collected_lbs->find("x"), 5.0);
  EXPECT_EQ(*gen->_collected_ubs->find("x"), 10.0);
  EXPECT_EQ(*gen->_collected_lbs->find("y"), 4.0);
  EXPECT_EQ(*gen->_collected_ubs->find("y"), 4.0);
  // 3 >= n records an upper bound, 3 <= n a lower one; a base name never stands for its elements.
  auto g2 =
      generator_for("dvar int n; dvar int z[1..2]; minimize 0; subject to { 3 >= n; z[2] >= 3; }");
  // The bounds are recorded while the rows are built, so this has to run before they are read.
  g2->_build_constraints();
  EXPECT_EQ(*g2->_collected_ubs->find("n"), 3.0);
  EXPECT_EQ(g2->_collected_lbs->find("n"), nullptr);
  // The bound on z[2] is kept under its column's name, z_2. Kept under z, it would wrongly apply
  // to z[1] too.
  EXPECT_EQ(*g2->_collected_lbs->find("z_2"), 3.0);
  EXPECT_EQ(g2->_collected_lbs->find("z"), nullptr);
}

}  // namespace
}  // namespace zelmar::sparse_emitter::ctest
