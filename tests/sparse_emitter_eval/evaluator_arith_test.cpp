// Evaluation of literals, arithmetic, comparisons and connectives: node + environment + data ->
// coefficient map and value, or the error text.
#include <cmath>
#include <limits>

#include "eval_test_support.hpp"

namespace zelmar::sparse_emitter::test {
namespace {

// Each test builds a small generator, evaluates hand-built nodes with it, and compares either the
// coefficient map and constant or the complete error text. Rows of this type go through run_cases,
// which calls _eval_expr and hands the result to expect_pair; refused expressions go through
// error_of instead. The tests cover both phases of the generator, chosen by its
// _allow_symbolic_bool flag: outside constraint building an undecidable truth value is an error,
// while during it some of them become script text. The flag lives in the generator and outlasts a
// call, so loops that cover both phases set or empty it before evaluating.
struct Case {
  std::string label;
  Value expr;
  Coefs coefs;
  Value value;
};

// Columns x and y; parameters p = 5 and s = "lbl" (a text).
std::unique_ptr<SciPyCSCCodeGenerator> arith_gen() {
  // The third argument registers the columns, x at index 0 and y at index 1; the tests that check
  // for extra columns rely on there being exactly these two. p and s have no declaration and are
  // found through the data alone. Because s is a text, an expression that uses it can end as
  // script text instead of a number.
  return make_gen({dvar("x"), dvar("y")}, Value::dict({{"p", 5}, {"s", "lbl"}}), {"x", "y"});
}

// Evaluates the rows in order with one shared generator and one environment, so a phase set by the
// caller holds for the whole table. The default environment is None, not an empty dictionary.
void run_cases(SciPyCSCCodeGenerator& gen, const std::vector<Case>& cases,
               const Value& env = Value()) {
  for (const auto& c : cases) {
    EvalResult r;
    try {
      r = gen._eval_expr(c.expr, env);
    } catch (const PyError& e) {
      // A refused row is recorded under its label and the loop goes on. If the PyError left this
      // function, the test would end there and the remaining rows would go unchecked.
      ADD_FAILURE() << c.label << ": " << e.what();
      continue;
    }
    // The fatal size check inside expect_pair returns from that helper only, so a row with the
    // wrong number of coefficients does not stop the rows after it.
    expect_pair(r, c.coefs, c.value, c.label);
  }
}

// The kind of a value matters as much as its size, since expect_pair compares type names and
// printed forms: 3 and 3.0 are different results. A number literal becomes a float, an index
// literal keeps its integer, and a tuple built from index literals keeps integers inside. A
// boolean node without a value counts as 0.0, and so does a bare constraint node.
TEST(EvaluatorLiterals, ValuesAndKinds) {
  auto gen = arith_gen();
  // The value is a text in place of a truth value; its row expects 1.0.
  Value with_text = node({{"type", "boolean_literal"}, {"value", "yes"}});
  run_cases(*gen,
            {
                {"int literal becomes float", num(3), {}, Value(3.0)},
                {"float literal", num(2.5), {}, Value(2.5)},
                {"true literal", num(true), {}, Value(1.0)},
                {"index literal keeps int", lit_idx(3), {}, Value(3)},
                {"string literal", str_lit("abc"), {}, Value("abc")},
                {"boolean without value", node({{"type", "boolean_literal"}}), {}, Value(0.0)},
                {"boolean with text", with_text, {}, Value(1.0)},
                {"parentheses", paren(num(4)), {}, Value(4.0)},
                {"constraint node", node({{"type", "constraint"}, {"op", "<="}}), {}, Value(0.0)},
                {"tuple keeps its ints", tuple_lit({lit_idx(1), lit_idx(2)}), {}, tup({1, 2})},
            });
}

// Coefficients and constant are worked out side by side: (x + 3) * 2 gives x the coefficient 1 * 2
// = 2 and the constant 3 * 2 = 6. A coefficient that reaches zero keeps its entry, so x + y - x
// still lists x, and in first place, because the order of the map is compared too. Once a text
// takes part, the constant becomes script text with both operands in parentheses, while the
// coefficients stay as they are, as in x + text.
TEST(EvaluatorArithmetic, LinearForms) {
  auto gen = arith_gen();
  // The sign of zero is part of the expected result. For -x the constant 0.0 is negated to -0.0,
  // and multiplying by 0 then gives -1 * 0 = -0.0 for the coefficient and -0.0 * 0 = -0.0 for the
  // constant.
  run_cases(
      *gen,
      {
          {"2 * x", bin("*", num(2), name("x")), {{"x", 2.0}}, Value(0.0)},
          {"(x + 3) * 2",
           bin("*", paren(bin("+", name("x"), num(3))), num(2)),
           {{"x", 2.0}},
           Value(6.0)},
          {"2 * (x + 3)",
           bin("*", num(2), paren(bin("+", name("x"), num(3)))),
           {{"x", 2.0}},
           Value(6.0)},
          {"x * 0 keeps x", bin("*", name("x"), num(0)), {{"x", 0.0}}, Value(0.0)},
          {"-x * 0 is negative zero", bin("*", neg(name("x")), num(0)), {{"x", -0.0}}, Value(-0.0)},
          {"3 * 4", bin("*", num(3), num(4)), {}, Value(12.0)},
          {"x + y - x keeps x at 0",
           bin("-", bin("+", name("x"), name("y")), name("x")),
           {{"x", 0.0}, {"y", 1.0}},
           Value(0.0)},
          {"x - y", bin("-", name("x"), name("y")), {{"x", 1.0}, {"y", -1.0}}, Value(0.0)},
          {"2 + 3", bin("+", num(2), num(3)), {}, Value(5.0)},
          {"2 - 3", bin("-", num(2), num(3)), {}, Value(-1.0)},
          {"p + 1 reads the data", bin("+", name("p"), num(1)), {}, Value(6.0)},
          {"x / 4", bin("/", name("x"), num(4)), {{"x", 0.25}}, Value(0.0)},
          {"6 / 3", bin("/", num(6), num(3)), {}, Value(2.0)},
          // A quotient is a product with the reciprocal: 3 * 0.1.
          {"3 / 10", bin("/", num(3), num(10)), {}, Value(0.30000000000000004)},
          {"-x", neg(name("x")), {{"x", -1.0}}, Value(-0.0)},
          {"-(x + 3)", neg(paren(bin("+", name("x"), num(3)))), {{"x", -1.0}}, Value(-3.0)},
          {"text + 3", bin("+", name("s"), num(3)), {}, Value("(lbl) + (3.0)")},
          {"x + text keeps x",
           bin("+", name("x"), name("s")),
           {{"x", 1.0}},
           Value("(0.0) + (lbl)")},
          {"text * 2", bin("*", name("s"), num(2)), {}, Value("(lbl) * (2.0)")},
          {"text / 2", bin("/", name("s"), num(2)), {}, Value("(lbl) / (2.0)")},
          {"-text", neg(name("s")), {}, Value("-(lbl)")},
          {"tuple * 2",
           bin("*", tuple_lit({num(1), num(2)}), num(2)),
           {},
           Value("((1.0, 2.0)) * (2.0)")},
      });
}

// A divisor of 1e-12 is still accepted, while the refusal table of the next test rejects 1e-13, so
// these two tests pin the limit from both sides.
TEST(EvaluatorArithmetic, DivisorAtTheZeroThreshold) {
  auto gen = arith_gen();
  EvalResult r = gen->_eval_expr(bin("/", name("x"), num(1e-12)));
  // The coefficient comes from a reciprocal and may miss 1e12 by rounding, hence the tolerance of
  // 1. A missing column counts as 0.0 here, so the check fails plainly and no null pointer is
  // read.
  EXPECT_NEAR(r.coef_dict.find("x") ? *r.coef_dict.find("x") : 0.0, 1e12, 1.0);
}

// Where two refusals could apply, the expected text fixes which one wins. lbl / 0 reports the zero
// divisor and lbl / y reports the variable divisor, so both checks come before the text is turned
// into script. The limit applies to the magnitude of the divisor, which is why -1e-13 is refused
// like 1e-13.
TEST(EvaluatorArithmetic, RefusedTerms) {
  auto gen = arith_gen();
  // An operator that is present but None is named in a semantic error, whereas a node without the
  // op key fails as a KeyError on the lookup itself. Parentheses do not hide a column: (x + 1) *
  // (y - 1) is refused in the same words as x * y.
  const std::vector<std::pair<Value, std::string>> cases = {
      {bin("*", name("x"), name("y")),
       "SemanticError: Semantic Error: Unsupported nonlinear term type: variable * variable"},
      {bin("*", paren(bin("+", name("x"), num(1))), paren(bin("-", name("y"), num(1)))),
       "SemanticError: Semantic Error: Unsupported nonlinear term type: variable * variable"},
      {bin("/", num(2), name("y")),
       "SemanticError: Semantic Error: Unsupported nonlinear term type: division by variable"},
      {bin("/", name("x"), num(1e-13)), "SemanticError: Division by zero"},
      {bin("/", name("x"), num(-1e-13)), "SemanticError: Division by zero"},
      {bin("/", num(1), num(0)), "SemanticError: Division by zero"},
      // Symbolic constants must not make a zero divisor or the columns of a term disappear.
      {bin("/", name("s"), num(0)), "SemanticError: Division by zero"},
      {bin("/", name("s"), name("y")),
       "SemanticError: Semantic Error: Unsupported nonlinear term type: division by variable"},
      {bin("*", name("s"), name("x")),
       "SemanticError: Semantic Error: Unsupported nonlinear term type: variable * symbolic "
       "constant"},
      {bin("/", name("x"), name("s")),
       "SemanticError: Semantic Error: Unsupported nonlinear term type: variable / symbolic "
       "constant"},
      {node({{"type", "binop"}, {"op", "%"}, {"left", num(1)}, {"right", num(2)}}),
       "SemanticError: Semantic Error: Unsupported operator in binop: %"},
      {node({{"type", "binop"}, {"op", Value()}, {"left", num(1)}, {"right", num(2)}}),
       "SemanticError: Semantic Error: Unsupported operator in binop: None"},
      {node({{"type", "binop"}, {"left", bool_lit(true)}, {"right", bool_lit(false)}}),
       "KeyError: 'op'"},
  };
  // error_of turns what the call throws into one text made of the error kind and the message, so
  // both are compared at once. The printed node identifies the failing row.
  for (const auto& c : cases)
    EXPECT_EQ(error_of([&] { gen->_eval_expr(c.first); }), c.second) << py_repr(c.first);
}

// With both sides known, a comparison folds to the float 1.0 or 0.0 and never to a boolean. NaN
// follows the floating-point rules: != holds, while < and >= both fail, so >= must not be computed
// as the negation of <.
TEST(EvaluatorComparisons, GroundOperandsFold) {
  auto gen = arith_gen();
  Value nan_node = num(std::numeric_limits<double>::quiet_NaN());
  run_cases(*gen, {
                      {"3 < 5", bin("<", num(3), num(5)), {}, Value(1.0)},
                      {"5 <= 5", bin("<=", num(5), num(5)), {}, Value(1.0)},
                      {"5 > 5", bin(">", num(5), num(5)), {}, Value(0.0)},
                      {"5 >= 5", bin(">=", num(5), num(5)), {}, Value(1.0)},
                      {"2 != 2", bin("!=", num(2), num(2)), {}, Value(0.0)},
                      {"2 != 3", bin("!=", num(2), num(3)), {}, Value(1.0)},
                      {"labels differ", bin("!=", str_lit("a"), str_lit("b")), {}, Value(1.0)},
                      {"labels equal", bin("!=", str_lit("a"), str_lit("a")), {}, Value(0.0)},
                      {"nan != 1", bin("!=", nan_node, num(1)), {}, Value(1.0)},
                      {"nan < 1", bin("<", nan_node, num(1)), {}, Value(0.0)},
                      {"nan >= 1", bin(">=", nan_node, num(1)), {}, Value(0.0)},
                      {"2 == 2.0", bin("==", num(2), num(2.0)), {}, Value(1.0)},
                      {"2 == 3", bin("==", num(2), num(3)), {}, Value(0.0)},
                      {"tuples by value",
                       bin("==", tuple_lit({num(1)}), tuple_lit({num(1.0)})),
                       {},
                       Value(1.0)},
                      // Two labels compare as labels under "==" as under "!=", in every phase.
                      {"label == label", bin("==", str_lit("a"), str_lit("a")), {}, Value(1.0)},
                      // Truth values of comparisons compare as numbers; no column is made for them.
                      {"bool != bool",
                       bin("!=", bin("<", num(1), num(2)), bin("<", num(2), num(1))),
                       {},
                       Value(1.0)},
                  });
  // x and y are still the only columns after all the rows, the comparison of two comparisons
  // included.
  EXPECT_TRUE(gen->var_indices.size() == 2u);
}

// The name i is resolved through the environment first, so the comparison sees the two labels "a"
// and "a", or "a" and "b", and folds although i is neither a column nor an entry of the data.
TEST(EvaluatorComparisons, LoopVariableAgainstLabel) {
  auto gen = arith_gen();
  Value env = Value::dict({{"i", "a"}});
  run_cases(*gen,
            {{"i == 'a'", bin("==", name("i"), str_lit("a")), {}, Value(1.0)},
             {"i == 'b'", bin("==", name("i"), str_lit("b")), {}, Value(0.0)}},
            env);
}

// Every row runs in both phases. A comparison that involves columns is refused in each, only with
// a different reason. A label against a number is refused outside the build only; within it the
// expression evaluates, and SymbolicTextDuringBuild checks to what.
TEST(EvaluatorComparisons, NonGroundOperands) {
  auto gen = arith_gen();
  struct ErrCase {
    Value expr;
    std::string outside;
    std::string inside;
  };
  // Common ending of the messages expected during the build; the part before it names the operator
  // that was refused.
  const std::string cols = " depends on decision variables and cannot be evaluated to a constant";
  const std::vector<ErrCase> cases = {
      {bin(">=", name("x"), num(1)),
       "SemanticError: Non-ground boolean comparison outside constraint build context",
       "SemanticError: Non-ground boolean comparison" + cols},
      // x == 0 is not decided by the constants alone, in any phase.
      {bin("==", name("x"), num(0)),
       "SemanticError: Non-ground boolean == outside constraint build context",
       "SemanticError: Non-ground boolean ==" + cols},
      {bin("!=", bin(">=", name("x"), num(1)), bin(">=", name("y"), num(1))),
       "SemanticError: Non-ground boolean comparison outside constraint build context",
       "SemanticError: Non-ground boolean comparison" + cols},
      {bin("!=", str_lit("a"), num(1)),
       "SemanticError: Non-ground boolean comparison outside constraint build context", "no error"},
      {bin("==", str_lit("a"), num(1)),
       "SemanticError: Non-ground boolean == outside constraint build context", "no error"},
  };
  for (const auto& c : cases) {
    // The previous row leaves the flag set to true, so it has to be emptied here or the first
    // check would run in the wrong phase.
    gen->_allow_symbolic_bool.reset();
    EXPECT_EQ(error_of([&] { gen->_eval_expr(c.expr); }), c.outside) << py_repr(c.expr);
    gen->_allow_symbolic_bool = true;
    EXPECT_EQ(error_of([&] { gen->_eval_expr(c.expr); }), c.inside) << py_repr(c.expr);
  }
  // Refused comparisons, too, must leave the column table as it was, with x and y alone.
  EXPECT_EQ(gen->var_indices.size(), 2u) << "no auxiliary column may appear";
}

// During the build, a text compared with a number by != stays open and becomes script text, yet
// the same pair under == is decided as 0.0. The one-member tuple prints with Python's trailing
// comma inside the added parentheses, giving ((1.0,)) <= (2.0). Operands that are known still fold
// as usual.
TEST(EvaluatorComparisons, SymbolicTextDuringBuild) {
  auto gen = arith_gen();
  gen->_allow_symbolic_bool = true;
  run_cases(*gen,
            {
                {"text against number", bin("!=", name("s"), num(1)), {}, Value("(lbl) != (1.0)")},
                {"text == number is false", bin("==", str_lit("a"), num(1)), {}, Value(0.0)},
                {"tuple <= number",
                 bin("<=", tuple_lit({num(1)}), num(2)),
                 {},
                 Value("((1.0,)) <= (2.0)")},
                {"ground comparison unchanged", bin("<", num(1), num(2)), {}, Value(1.0)},
            });
}

// Two texts (set elements, text data, literals) compare as the script's Python compares them, by
// their code points, in every phase: digits before capitals before small letters before accented
// ones, a prefix before the longer text, "10" before "9".
TEST(EvaluatorComparisons, TextsCompareByCodePoints) {
  // One generator serves both phases; the loop below switches its flag between passes.
  auto gen = arith_gen();
  struct Order {
    const char* a;
    const char* op;
    const char* b;
    double holds;
  };
  // The accented letter is written as its two UTF-8 bytes. The first, 0xC3, is above 'z' at 0x7A
  // only when bytes are read as unsigned; as a signed char it would be negative and sort before
  // "b", which the two rows with it would show.
  const Order cases[] = {
      {"a", "<", "b", 1.0},    {"b", "<", "a", 0.0},        {"a", "<", "a", 0.0},
      {"a", "<=", "a", 1.0},   {"b", "<=", "a", 0.0},       {"b", ">", "a", 1.0},
      {"a", ">", "a", 0.0},    {"a", ">=", "a", 1.0},       {"a", ">=", "b", 0.0},
      {"B", "<", "b", 1.0},    {"10", "<", "9", 1.0},       {"Z", "<", "a", 1.0},
      {"ab", "<", "abc", 1.0}, {"b", "<", "\xc3\xa9", 1.0}, {"\xc3\xa9", "<", "z", 0.0},
      {"a", "!=", "b", 1.0},   {"a", "!=", "a", 0.0},       {"a", "==", "a", 1.0},
  };
  // The pass with the flag set comes last, so the check after the loop also runs in the build
  // phase. There s is "lbl" and i is "m", and 'l' comes before 'm'.
  for (bool during_build : {false, true}) {
    if (during_build)
      gen->_allow_symbolic_bool = true;
    else
      gen->_allow_symbolic_bool.reset();
    for (const Order& c : cases) {
      const std::string label = std::string(c.a) + " " + c.op + " " + c.b;
      // A table of one row per comparison lets run_cases report a failure under the label made
      // from the two texts and the operator.
      run_cases(*gen, {{label, bin(c.op, str_lit(c.a), str_lit(c.b)), {}, Value(c.holds)}});
    }
  }
  // A text of the data against a loop variable bound to a text.
  run_cases(*gen, {{"s < i", bin("<", name("s"), name("i")), {}, Value(1.0)}},
            Value::dict({{"i", "m"}}));
}

// Connectives return a truth value, not an operand as Python's own and/or do: 2 and 3 gives 1.0,
// not 3, and 0 or 7 gives 1.0, not 7. A tuple counts by its length, so (0.0) with its single zero
// member is true and its negation is 0.0.
TEST(EvaluatorLogic, GroundConnectivesFold) {
  auto gen = arith_gen();
  run_cases(*gen, {
                      {"not 0", not_(num(0)), {}, Value(1.0)},
                      {"not 1", not_(num(1)), {}, Value(0.0)},
                      {"not 2.5", not_(num(2.5)), {}, Value(0.0)},
                      {"1 and 0", and_(num(1), num(0)), {}, Value(0.0)},
                      {"2 and 3", and_(num(2), num(3)), {}, Value(1.0)},
                      {"0 or 0", or_(num(0), num(0)), {}, Value(0.0)},
                      {"0 or 7", or_(num(0), num(7)), {}, Value(1.0)},
                      {"not empty tuple", not_(tuple_lit({})), {}, Value(1.0)},
                      {"not non-empty tuple", not_(tuple_lit({num(0)})), {}, Value(0.0)},
                      {"1 => 0", implies(num(1), num(0)), {}, Value(0.0)},
                      {"0 => 0", implies(num(0), num(0)), {}, Value(1.0)},
                      {"1 => 1", implies(num(1), num(1)), {}, Value(1.0)},
                      {"0 => 1", implies(num(0), num(1)), {}, Value(1.0)},
                  });
}

TEST(EvaluatorLogic, ImplicationNodeIsNotChanged) {
  auto gen = arith_gen();
  Value n = implies(num(1), num(0));
  // The printed form is a snapshot that shares nothing with the node, so a change made in place
  // during the evaluation shows up in the comparison.
  std::string before = py_repr(n);
  gen->_eval_expr(n);
  EXPECT_EQ(py_repr(n), before);
}

// The left sides here are neutral, such as 1 for and or 0 for or, so the right side must be read
// and its trouble reported. A column is refused in both phases, a text only outside the build, and
// an unknown name gives the same lookup error in both.
TEST(EvaluatorLogic, NonGroundConnectives) {
  auto gen = arith_gen();
  const std::string cols = " depends on decision variables and cannot be evaluated to a constant";
  struct ErrCase {
    Value expr;
    std::string outside, inside;
  };
  const std::vector<ErrCase> cases = {
      {not_(name("x")), "SemanticError: Non-ground boolean NOT outside constraint build context",
       "SemanticError: Non-ground boolean NOT" + cols},
      {and_(num(1), name("x")),
       "SemanticError: Non-ground boolean AND outside constraint build context",
       "SemanticError: Non-ground boolean AND" + cols},
      {or_(name("x"), num(0)),
       "SemanticError: Non-ground boolean OR outside constraint build context",
       "SemanticError: Non-ground boolean OR" + cols},
      {and_(num(1), name("s")),
       "SemanticError: Non-ground boolean AND outside constraint build context", "no error"},
      // A left side that leaves the answer open does not spare the right one.
      {and_(num(1), name("missing")),
       "SemanticError: Parameter or variable 'missing' with indices None not found in environment.",
       "SemanticError: Parameter or variable 'missing' with indices None not found in "
       "environment."},
      {or_(num(0), name("missing")),
       "SemanticError: Parameter or variable 'missing' with indices None not found in environment.",
       "SemanticError: Parameter or variable 'missing' with indices None not found in "
       "environment."},
  };
  for (const auto& c : cases) {
    // Emptied for each row, since the second half of the row before has set it.
    gen->_allow_symbolic_bool.reset();
    EXPECT_EQ(error_of([&] { gen->_eval_expr(c.expr); }), c.outside) << py_repr(c.expr);
    gen->_allow_symbolic_bool = true;
    EXPECT_EQ(error_of([&] { gen->_eval_expr(c.expr); }), c.inside) << py_repr(c.expr);
  }
  // The text rows below are valid only during the build, so the phase is stated here and does not
  // depend on how the loop ended. In the last of them 0.0 does not decide the or, and both sides
  // therefore appear in the script text.
  gen->_allow_symbolic_bool = true;
  run_cases(*gen, {{"not text", not_(name("s")), {}, Value("!(lbl)")},
                   {"and text", and_(name("s"), num(1)), {}, Value("(lbl) && (1.0)")},
                   {"or text", or_(num(0), str_lit("t")), {}, Value("(0.0) || (t)")}});
}

// A left side known now that decides the connective is its answer: the right side is never read,
// so neither a missing name, a text nor a column there matters, in either phase.
TEST(EvaluatorLogic, LeftSideDecides) {
  auto gen = arith_gen();
  // The answer must not depend on the phase, although a text or column on the right would be
  // treated differently in each if it were read.
  for (bool during_build : {false, true}) {
    if (during_build)
      gen->_allow_symbolic_bool = true;
    else
      gen->_allow_symbolic_bool.reset();
    // Deciding values are 0 for and, a true value for or, and 0 for an implication, whose result
    // is then 1.0. The left side is evaluated before it is judged: 1 < 0 folds to 0.0 and then
    // settles the and, and the one-member tuple is true by its length.
    run_cases(
        *gen,
        {
            {"0 and missing", and_(num(0), name("missing")), {}, Value(0.0)},
            {"0 and text", and_(num(0), name("s")), {}, Value(0.0)},
            {"0 and column", and_(num(0), name("x")), {}, Value(0.0)},
            {"2 or missing", or_(num(2), name("missing")), {}, Value(1.0)},
            {"1 or column", or_(num(1), name("x")), {}, Value(1.0)},
            {"0 => missing", implies(num(0), name("missing")), {}, Value(1.0)},
            {"tuple or missing", or_(tuple_lit({num(0)}), name("missing")), {}, Value(1.0)},
            {"1 < 0 and missing", and_(bin("<", num(1), num(0)), name("missing")), {}, Value(0.0)},
        });
  }
}

// Only the chosen branch is evaluated, and its whole result is passed on, coefficients included.
// The second row would fail on the name "missing" if both branches were read.
TEST(EvaluatorLogic, Conditionals) {
  auto gen = arith_gen();
  // The node has no then key at all, so the row also shows that a false condition never looks for
  // that branch.
  Value no_then = node({{"type", "conditional"}, {"condition", num(0)}, {"else", name("x")}});
  run_cases(*gen,
            {
                {"false condition takes else with columns", no_then, {{"x", 1.0}}, Value(0.0)},
                {"true condition",
                 cond(bin("<", num(1), num(2)), num(7), name("missing")),
                 {},
                 Value(7.0)},
            });
  for (bool build : {false, true}) {
    // The first pass stores an explicit false, whereas the other tests empty the flag with
    // reset(). The condition is refused with the same text for false and for true.
    gen->_allow_symbolic_bool = build;
    EXPECT_EQ(error_of([&] { gen->_eval_expr(cond(name("x"), num(1), num(2))); }),
              "SemanticError: Semantic Error: Unsupported conditional type: non-ground condition");
    // A condition the generator cannot decide (script text) chooses no branch either.
    EXPECT_EQ(error_of([&] { gen->_eval_expr(cond(name("s"), num(1), num(2))); }),
              "SemanticError: Semantic Error: Unsupported conditional type: non-ground condition");
  }
}

// Arguments are turned into numbers before they are compared: the text "2.5" counts as 2.5 and
// true as 1.0, and the result is a float.
TEST(EvaluatorMinMax, GroundArguments) {
  auto gen = arith_gen();
  run_cases(*gen, {
                      {"minl", minl({num(3), num(1.5), num(2)}), {}, Value(1.5)},
                      {"maxl", maxl({num(3), num(1.5), num(2)}), {}, Value(3.0)},
                      {"numeral text", minl({str_lit("2.5"), num(4)}), {}, Value(2.5)},
                      {"booleans", maxl({bool_lit(true), num(0.5)}), {}, Value(1.0)},
                  });
  // Arguments are checked from left to right and the first bad one is reported, which is why x, s
  // and s, x give different messages. A node without an argument list is treated like one with an
  // empty list.
  const std::vector<std::pair<Value, std::string>> errors = {
      {minl({name("s")}), "SemanticError: Non-numeric argument 'lbl' in minl()"},
      {minl({name("x"), name("s")}), "SemanticError: Non-ground argument in minl()"},
      {minl({name("s"), name("x")}), "SemanticError: Non-numeric argument 'lbl' in minl()"},
      {minl({}), "SemanticError: minl() requires at least one argument"},
      {node({{"type", "maxl"}}), "SemanticError: maxl() requires at least one argument"},
      {maxl({tuple_lit({num(1)})}),
       "SemanticError: Unsupported argument type in maxl(): <class 'tuple'>"},
  };
  for (const auto& c : errors)
    EXPECT_EQ(error_of([&] { gen->_eval_expr(c.first); }), c.second) << py_repr(c.first);
}

// The evaluator checks what goes in and what comes out. A type that is absent or not a string is
// refused before a handler is looked up, while the empty string is a string and fails only at that
// lookup. A result whose value is a dictionary or a list is refused after the handler has
// returned.
TEST(EvaluatorCore, RefusedNodesAndResults) {
  // The only element of r is a record, so r[1] resolves correctly and the failure comes from the
  // check of the result, not from the lookup.
  auto gen = make_gen({param_ext("r", {range_index(num(1), num(1))})},
                      Value::dict({{"r", list({Value::dict({{"a", 1}})})}}));
  const std::vector<std::pair<Value, std::string>> cases = {
      {node({{"value", 1}}),
       "SemanticError: Semantic Error: Unsupported expr type: missing or non-string 'type'"},
      {node({{"type", 3}}),
       "SemanticError: Semantic Error: Unsupported expr type: missing or non-string 'type'"},
      {node({{"type", ""}}),
       "NotImplementedError: Expression type '' is not supported by the SciPy code generator."},
      {node({{"type", "field_access_index"}, {"base", name("t")}, {"field", "f"}}),
       "NotImplementedError: Expression type 'field_access_index' is not supported by the SciPy "
       "code "
       "generator."},
      {idx("r", {lit_idx(1)}),
       "SemanticError: ExpressionEvaluator.eval: handler for type 'indexed_name' returned tuple "
       "with "
       "dict value: ({}, {'a': 1}), which is not allowed by type signature."},
      {node({{"type", "number"}}), "KeyError: 'value'"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(error_of([&] { gen->_eval_expr(c.first); }), c.second) << py_repr(c.first);
  // A loop variable bound to a list is a value no handler may return.
  EXPECT_EQ(error_of([&] {
              gen->_eval_expr(name("lst"), Value::dict({{"lst", list({1, 2})}}));
            }),
            "SemanticError: ExpressionEvaluator.eval: handler for type 'name' returned non-tuple "
            "result: ({}, [1, 2])");
  // A node that is not a dictionary is a TypeError. Searching backwards from position 0 finds the
  // prefix only at the very start, so the rest of the message is left open.
  EXPECT_EQ(error_of([&] { gen->_eval_expr(Value(3)); }).rfind("TypeError: ", 0), 0u);
  // An environment may be left out, as most calls here do, but a number in its place is refused.
  EXPECT_EQ(error_of([&] { gen->_eval_expr(num(1), Value(3)); }).rfind("TypeError: ", 0), 0u);
}

// The evaluator is created on first use and then kept, and _eval_expr and _eval_index_expr share
// it.
TEST(EvaluatorCore, OneEvaluatorPerGenerator) {
  auto gen = arith_gen();
  EXPECT_FALSE(gen->_expr_evaluator);
  gen->_eval_expr(num(1));
  // Only an address to compare with later; the generator goes on owning the evaluator.
  ExpressionEvaluator* first = gen->_expr_evaluator.get();
  gen->_eval_index_expr(lit_idx(1), Value::dict());
  gen->_eval_expr(num(2));
  EXPECT_EQ(gen->_expr_evaluator.get(), first);
}

}  // namespace
}  // namespace zelmar::sparse_emitter::test
