// Evaluation of names, indexed names, index expressions, tuples, field access and sums.
#include "eval_test_support.hpp"
#include "shared_types/logger.hpp"

namespace zelmar::sparse_emitter::test {
namespace {

// The tests follow a name from its node to a column or a data value. Declarations fix the domain
// of each index, the environment binds loop variables, and the index values then select a column
// by its printed name or an element of the data. Most checks go through _eval_expr; index
// expressions use _eval_index_expr, and a few call helpers of the generator or the evaluator
// directly. Sums build on all of this by binding each element of a domain and evaluating the body
// with it. The generator is told its columns by hand, so the names listed in make_gen must match
// the ones the lookup prints.
Value R13() { return range_index(num(1), num(3)); }

TEST(EvaluatorNames, PlainNames) {
  // x is declared and registered as a column, while p and lbl exist only in the data.
  auto gen = make_gen({dvar("x")}, Value::dict({{"p", 5}, {"lbl", "north"}}), {"x"});
  expect_pair(gen->_eval_expr(name("x")), {{"x", 1.0}}, Value(0.0), "column");
  // A loop variable hides the decision variable of the same name.
  expect_pair(gen->_eval_expr(name("x"), Value::dict({{"x", 2}})), {}, Value(2.0), "loop variable");
  // The stored integer 5 comes back as the float 5.0, as a number literal would; a text comes back
  // unchanged.
  expect_pair(gen->_eval_expr(name("p")), {}, Value(5.0), "numeric data");
  expect_pair(gen->_eval_expr(name("lbl")), {}, Value("north"), "text data");
  EXPECT_EQ(
      error_of([&] { gen->_eval_expr(name("zz")); }),
      "SemanticError: Parameter or variable 'zz' with indices None not found in environment.");
}

// An index reference evaluated as an ordinary expression. Numbers and booleans become floats, and
// a tuple becomes its printed text, whereas _eval_index_expr keeps it a tuple. A name without a
// binding stands for itself, so k gives "k", and a node without a name gives the text "None".
TEST(EvaluatorNames, NameReferenceIndex) {
  auto gen = make_gen({});
  Value env = Value::dict({{"i", 3}, {"s", "north"}, {"t", tup({1, "a"})}, {"b", true}});
  const std::vector<std::pair<Value, Value>> cases = {
      {ref("i"), Value(3.0)},        {ref("s"), Value("north")},
      {ref("t"), Value("(1, 'a')")}, {ref("k"), Value("k")},
      {ref("b"), Value(1.0)},        {node({{"type", "name_reference_index"}}), Value("None")},
  };
  for (const auto& [n, v] : cases) expect_pair(gen->_eval_expr(n, env), {}, v, py_repr(n));
}

// Only a tuple of exactly two members whose first is a dictionary counts as an evaluation pair and
// is reduced to its second member; what the dictionary holds plays no part. Ordinary index tuples
// such as (3, 4), lists and longer tuples must come back whole.
TEST(EvaluatorNames, ExtractIndexValue) {
  Value pair = tup({Value::dict(), 3});
  EXPECT_EQ(py_repr(ExpressionEvaluator::_extract_index_value(pair)), "3");
  EXPECT_EQ(py_repr(ExpressionEvaluator::_extract_index_value(tup({Value::dict({{"x", 1.0}}), 3}))),
            "3");
  EXPECT_EQ(py_repr(ExpressionEvaluator::_extract_index_value(tup({3, 4}))), "(3, 4)");
  EXPECT_EQ(py_repr(ExpressionEvaluator::_extract_index_value(list({Value::dict(), 3}))),
            "[{}, 3]");
  EXPECT_EQ(py_repr(ExpressionEvaluator::_extract_index_value(tup({Value::dict(), 3, 4}))),
            "({}, 3, 4)");
}

TEST(EvaluatorIndexedNames, VariableElements) {
  // Elements are found under the name and its indices joined by underscores: z[1, 2] is looked up
  // as z_1_2. Just two of the nine elements of z are registered, which is enough for the row that
  // reads it.
  auto gen = make_gen({dvar_indexed("x", {R13()}), dvar_indexed("z", {R13(), R13()}),
                       param_ext("a", {range_index(num(1), num(2))})},
                      Value::dict({{"a", list({2, 3})}}), {"x_1", "x_2", "x_3", "z_1_1", "z_1_2"});
  // With i = 1, i + 1 selects x_2, and so does a[i], because the first element of a is 2.
  Value env = Value::dict({{"i", 1}});
  expect_pair(gen->_eval_expr(idx("x", {lit_idx(2)})), {{"x_2", 1.0}}, Value(0.0), "literal");
  expect_pair(gen->_eval_expr(idx("x", {bin("+", ref("i"), num(1))}), env), {{"x_2", 1.0}},
              Value(0.0), "i + 1");
  expect_pair(gen->_eval_expr(idx("z", {ref("i"), lit_idx(2)}), env), {{"z_1_2", 1.0}}, Value(0.0),
              "2-D");
  // A parameter element used as an index is evaluated: a[1] is 2.
  expect_pair(gen->_eval_expr(idx("x", {idx("a", {ref("i")})}), env), {{"x_2", 1.0}}, Value(0.0),
              "x[a[i]]");
  // Every position outside its domain is listed, so z[4, 0] names both. An index that is itself a
  // column has no value yet and is refused before any domain check could apply.
  const std::vector<std::pair<Value, std::string>> errors = {
      {idx("x", {lit_idx(5)}),
       "SemanticError: Index [5] for 'x' is out of declared domain (5 not in [1..3])"},
      {idx("x", {lit_idx(0)}),
       "SemanticError: Index [0] for 'x' is out of declared domain (0 not in [1..3])"},
      {idx("z", {lit_idx(4), lit_idx(0)}),
       "SemanticError: Index [4, 0] for 'z' is out of declared domain (4 not in [1..3]; 0 not in "
       "[1..3])"},
      {idx("x", {idx("x", {lit_idx(1)})}),
       "SemanticError: Index 'x[...]' depends on decision variables; an index must be known while "
       "the "
       "model is generated"},
  };
  for (const auto& c : errors)
    EXPECT_EQ(error_of([&] { gen->_eval_expr(c.first, env); }), c.second) << py_repr(c.first);
}

// For list data the lower bound of the declared range is the offset: with p over 1..3, p[1] is
// item 0, and with q over 0..2, q[2] is item 2. Dictionary data is reached by key, either one
// level per index as in d or by a single tuple key as in t.
TEST(EvaluatorIndexedNames, ParameterElementsOverRanges) {
  // t and k have no declaration, so no domain is checked for them. k has a companion entry k__map
  // with another value for the same key, and the expected 2.5 shows that the companion is read
  // first.
  auto gen = make_gen({param_ext("p", {R13()}), param_ext("q", {range_index(num(0), num(2))}),
                       param_ext("m", {R13(), R13()}), param_ext("d", {R13()})},
                      Value::dict({{"p", list({10, 20, 30})},
                                   {"q", list({10, 20, 30})},
                                   {"m", list({list({1, 2}), list({3, 4})})},
                                   {"d", Value::dict({{1, Value::dict({{2, 3.0}})}})},
                                   {"t", Value::dict({{tup({1, 2}), 7.0}})},
                                   {"k", Value::dict({{"a", 1.5}})},
                                   {"k__map", Value::dict({{"a", 2.5}})}}));
  // Makes t1 - 1 equal to 0, an index that is computed, not written as a literal.
  Value env = Value::dict({{"t1", 1}});
  const std::vector<std::tuple<std::string, Value, Value>> cases = {
      {"first element", idx("p", {lit_idx(1)}), Value(10.0)},
      {"last element", idx("p", {lit_idx(3)}), Value(30.0)},
      {"0-based range", idx("q", {lit_idx(0)}), Value(10.0)},
      {"0-based range end", idx("q", {lit_idx(2)}), Value(30.0)},
      {"nested dict", idx("d", {lit_idx(1), lit_idx(2)}), Value(3.0)},
      {"tuple key", idx("t", {lit_idx(1), lit_idx(2)}), Value(7.0)},
      {"companion entry preferred", idx("k", {str_lit("a")}), Value(2.5)},
  };
  for (const auto& [label, expr, v] : cases) expect_pair(gen->_eval_expr(expr, env), {}, v, label);
  // The index is checked against the domain before the data is read, so a bad index never reaches
  // the list. m[1] passes that check but selects the whole row [1, 2], which is no parameter
  // value. d[2, 2] fails later still, because the data has no key 2.
  const std::vector<std::pair<Value, std::string>> errors = {
      // Never Python's negative indexing: p[0] and p[t-1] at t = 1 are outside 1..3.
      {idx("p", {lit_idx(0)}),
       "SemanticError: Index [0] for 'p' is out of declared domain (0 not in [1..3])"},
      {idx("p", {bin("-", ref("t1"), num(1))}),
       "SemanticError: Index [0] for 'p' is out of declared domain (0 not in [1..3])"},
      {idx("p", {lit_idx(4)}),
       "SemanticError: Index [4] for 'p' is out of declared domain (4 not in [1..3])"},
      {idx("m", {lit_idx(1)}),
       "SemanticError: Expected float, str, or dict for parameter value, got <class 'list'>: [1, "
       "2]"},
      {idx("d", {lit_idx(2), lit_idx(2)}),
       "SemanticError: Parameter or variable 'd' with indices [2, 2] not found in environment."},
  };
  for (const auto& c : errors)
    EXPECT_EQ(error_of([&] { gen->_eval_expr(c.first, env); }), c.second) << py_repr(c.first);
}

// Over a set, the position of the element in the set picks the item of a list: "b" is second in S,
// so p["b"] is 2.5. Dictionary data is read by the label itself and need not cover the set, as pd
// with its single key shows.
TEST(EvaluatorIndexedNames, ParameterElementsOverSets) {
  auto gen = make_gen({typed_set("S"), typed_set("N"), typed_set("I", list({"u", "v"})),
                       param_ext("p", {set_dim("S")}), param_ext("n", {set_dim("N")}),
                       param_ext("w", {set_dim("I")}), param_ext("pd", {set_dim("S")})},
                      Value::dict({{"S", list({"a", "b", "c"})},
                                   {"N", list({3, 1, 2})},
                                   {"p", list({1.5, 2.5, 3.5})},
                                   {"n", list({10, 20, 30})},
                                   {"w", list({7, 8})},
                                   {"pd", Value::dict({{"b", 9}})}}));
  Value env = Value::dict({{"s", "c"}});
  const std::vector<std::tuple<std::string, Value, Value>> cases = {
      {"label literal", idx("p", {str_lit("b")}), Value(2.5)},
      {"loop variable label", idx("p", {ref("s")}), Value(3.5)},
      // Integer elements are elements too: 1 is the second element of N = {3, 1, 2}.
      {"integer element", idx("n", {lit_idx(1)}), Value(20.0)},
      {"integer element first", idx("n", {lit_idx(3)}), Value(10.0)},
      {"inline set elements", idx("w", {str_lit("v")}), Value(8.0)},
      {"keyed data", idx("pd", {str_lit("b")}), Value(9.0)},
  };
  for (const auto& [label, expr, v] : cases) expect_pair(gen->_eval_expr(expr, env), {}, v, label);
  // Outside a set the message shows the index as a Python literal in the brackets and names the
  // set in place of the bounds.
  EXPECT_EQ(error_of([&] { gen->_eval_expr(idx("p", {str_lit("z")})); }),
            "SemanticError: Index ['z'] for 'p' is out of declared domain (z not in S)");
  // The number 4 is looked up as an element of N and not as a position in the list, so the message
  // speaks of membership.
  EXPECT_EQ(error_of([&] { gen->_eval_expr(idx("n", {lit_idx(4)})); }),
            "SemanticError: Index [4] for 'n' is out of declared domain (4 not in N)");
}

// A name over a tuple set is looked up by the whole tuple. A column carries the printed tuple in
// brackets, and data uses the tuple as its key.
TEST(EvaluatorIndexedNames, TupleIndexedNames) {
  // The set has no entry in the data of this test, so the lookups have only the column names and
  // the keys of the parameters to go by.
  Value tuple_set = node({{"type", "set_of_tuples"}, {"name", "T"}, {"tuple_type", "P"}});
  auto gen = make_gen({tuple_set, dvar_indexed("x", {set_dim("T")}), param_ext("p", {set_dim("T")}),
                       param_ext("q", {set_dim("T")})},
                      Value::dict({{"p", Value::dict({{tup({1, "a"}), 5.0}})},
                                   {"q", Value::dict({{tup({1, "a"}), 1.0}})},
                                   {"q__map", Value::dict({{tup({2, "b"}), 4.0}})}}),
                      {"x[(1, 'a')]", "x[b]"});
  // Shared by the lookups below; it evaluates to (1, 'a'), with the integer kept, which is the
  // form the column name and the data keys use.
  Value key_1a = tuple_lit({lit_idx(1), str_lit("a")});
  expect_pair(gen->_eval_expr(idx("x", {key_1a})), {{"x[(1, 'a')]", 1.0}}, Value(0.0), "column");
  expect_pair(gen->_eval_expr(idx("p", {key_1a})), {}, Value(5.0), "tuple-keyed data");
  expect_pair(gen->_eval_expr(idx("x", {str_lit("b")})), {{"x[b]", 1.0}}, Value(0.0),
              "printed form");
  expect_pair(gen->_eval_expr(idx("q", {tuple_lit({lit_idx(2), str_lit("b")})})), {}, Value(4.0),
              "companion entry");
  // q itself has this key, but q__map exists and lacks it. The companion replaces the plain entry
  // and does not merely come before it, so the lookup fails.
  EXPECT_EQ(error_of([&] { gen->_eval_expr(idx("q", {key_1a})); }),
            "SemanticError: Not found: tuple-indexed variable or parameter 'q[(1, 'a')]'");
  EXPECT_EQ(error_of([&] {
              gen->_eval_expr(idx("p", {tuple_lit({lit_idx(3), str_lit("c")})}));
            }),
            "SemanticError: Not found: tuple-indexed variable or parameter 'p[(3, 'c')]'");
}

// A lookup that only printed the literal would search for x[(2, 'a')] and miss the column. The
// literal has to be compared by value with the elements of the set, and the matching element then
// supplies the printed name.
TEST(EvaluatorIndexedNames, TupleLiteralsFindColumnsOfTuplesWithWholeFloatFields) {
  // The set holds (2.0, 'a'), which names the column; the literal <2.0, "a"> (or <2, "a">)
  // evaluates to (2, 'a'), the same tuple.
  Value T = node({{"type", "set_of_tuples"}, {"name", "T"}, {"tuple_type", "P"}});
  auto gen = make_gen({T, dvar_indexed("x", {set_dim("T")})},
                      Value::dict({{"T", list({tup({2.0, "a"}), tup({1.5, "b"})})}}),
                      {"x[(2.0, 'a')]", "x[(1.5, 'b')]"});
  expect_pair(gen->_eval_expr(idx("x", {tuple_lit({lit_idx(2.0), str_lit("a")})})),
              {{"x[(2.0, 'a')]", 1.0}}, Value(0.0), "float literal");
  expect_pair(gen->_eval_expr(idx("x", {tuple_lit({lit_idx(2), str_lit("a")})})),
              {{"x[(2.0, 'a')]", 1.0}}, Value(0.0), "integer literal");
  // No element equals this tuple, so the message shows the literal in its evaluated form, with 3.0
  // reduced to 3.
  EXPECT_EQ(error_of([&] {
              gen->_eval_expr(idx("x", {tuple_lit({lit_idx(3.0), str_lit("a")})}));
            }),
            "SemanticError: Not found: tuple-indexed variable or parameter 'x[(3, 'a')]'");
}

// Inline values are matched to tuples by position: (2, 'b') is the second element of T, so p takes
// 20.
TEST(EvaluatorIndexedNames, InlineParametersOverTupleSets) {
  Value T = node({{"type", "set_of_tuples"}, {"name", "T"}, {"tuple_type", "P"}});
  Value L = node({{"type", "set_of_tuples"}, {"name", "L"}, {"tuple_type", "P"}});
  // short has one value for a set of two tuples, and L holds plain labels although it is declared
  // as a set of tuples.
  auto gen =
      make_gen({T, L, param_inline_indexed("p", {set_dim("T")}, list({10, 20})),
                param_inline_indexed("short", {set_dim("T")}, list({10})),
                param_inline_indexed("lab", {set_dim("L")}, list({5, 6}))},
               Value::dict({{"T", list({tup({1, "a"}), tup({2, "b"})})}, {"L", list({"a", "b"})}}));
  expect_pair(gen->_eval_expr(idx("p", {tuple_lit({lit_idx(2), str_lit("b")})})), {}, Value(20.0),
              "second");
  EXPECT_EQ(error_of([&] {
              gen->_eval_expr(idx("p", {tuple_lit({lit_idx(3), str_lit("c")})}));
            }),
            "SemanticError: Not found: tuple-indexed variable or parameter 'p[(3, 'c')]'");
  // The tuple is in T at the second position, but the list ends after the first value. This must
  // come out as not found and not as a read past the end.
  EXPECT_EQ(error_of([&] {
              gen->_eval_expr(idx("short", {tuple_lit({lit_idx(2), str_lit("b")})}));
            }),
            "SemanticError: Not found: tuple-indexed variable or parameter 'short[(2, 'b')]'");
  // Plain labels of a tuple set compare as one-member tuples.
  expect_pair(gen->_eval_expr(idx("lab", {tuple_lit({str_lit("b")})})), {}, Value(6.0),
              "one-member key");
  // Only the tuple form matches a label of such a set; the bare text "b" is refused, although the
  // label in the data is written the same way.
  EXPECT_EQ(error_of([&] { gen->_eval_expr(idx("lab", {str_lit("b")})); }),
            "SemanticError: Not found: tuple-indexed variable or parameter 'lab['b']'");
}

// The loop variable is bound to a whole tuple, which then serves both as the index of x and as the
// base of a field access.
TEST(EvaluatorSums, TupleSetLoopsAndFields) {
  Value T = node({{"type", "set_of_tuples"}, {"name", "T"}, {"tuple_type", "P"}});
  auto gen = make_gen({T, dvar_indexed("x", {set_dim("T")})},
                      Value::dict({{"T", list({tup({1, "a"}), tup({2, "b"})})}}),
                      {"x[(1, 'a')]", "x[(2, 'b')]"});
  // The type table is optional and starts here as an empty one, which has to exist before a type
  // can be added. The order of the fields gives their positions: id is 0 and label is 1.
  gen->tuple_types = TupleTypes();
  gen->tuple_types->set("P",
                        list({Value::dict({{"name", "id"}}), Value::dict({{"name", "label"}})}));
  // The sem_type entry links t to the field list of P. With it t.id is 1 for the first tuple and 2
  // for the second, which are the coefficients expected below.
  Value t_typed = node({{"type", "name"}, {"value", "t"}, {"sem_type", "P"}});
  // sum(t in T) t.id * x[t]
  Value body = bin("*", field(t_typed, "id"), idx("x", {ref("t")}));
  expect_pair(gen->_eval_expr(sum({iter("t", named_set("T"))}, body)),
              {{"x[(1, 'a')]", 1.0}, {"x[(2, 'b')]", 2.0}}, Value(0.0), "weighted by a field");
  // sum(t in T: t.label != "a") x[t]
  Value filtered = sum({iter("t", named_set("T"))}, idx("x", {ref("t")}),
                       bin("!=", field(t_typed, "label"), str_lit("a")));
  expect_pair(gen->_eval_expr(filtered), {{"x[(2, 'b')]", 1.0}}, Value(0.0), "filtered by a field");
  // One list of values is returned per iterator, and the tuples keep the order of the set. That
  // order also decides the order of the coefficients.
  auto [vars, ranges] = gen->_unroll_iterators(list({iter("t", named_set("T"))}));
  EXPECT_EQ(py_repr(Value::list(ranges[0])), "[(1, 'a'), (2, 'b')]");
}

// An index has to print the same way however it was computed, so whole floats become integers, and
// i + 1 gives 3 for i = 2 as for i = 2.0. Arithmetic with anything but whole numbers is kept as
// text: "a" gives (a + 1) and 1.5 gives (1.5 + 1).
TEST(EvaluatorIndexExpressions, Rows) {
  // n is in the data with 5, so the row that binds n to "7" shows that the environment wins. a has
  // no declaration and one element, which a[1] must reach.
  auto gen = make_gen({}, Value::dict({{"n", 5}, {"a", list({1})}}));
  struct Case {
    Value node;
    Value env;
    Value value;
  };
  const std::vector<Case> cases = {
      {lit_idx(3.0), Value::dict(), Value(3)},
      {lit_idx(2.5), Value::dict(), Value(2.5)},
      {lit_idx(7), Value::dict(), Value(7)},
      {ref("i"), Value::dict({{"i", 4.0}}), Value(4)},
      // A text stays a text, also one that reads as a number: "01" and "1" of a set of texts
      // index two different columns.
      {ref("i"), Value::dict({{"i", "12"}}), Value("12")},
      {ref("i"), Value::dict({{"i", " -3 "}}), Value(" -3 ")},
      {ref("i"), Value::dict({{"i", "01"}}), Value("01")},
      {name("n"), Value::dict({{"n", "7"}}), Value("7")},
      {ref("i"), Value::dict({{"i", "a"}}), Value("a")},
      {ref("i"), Value::dict({{"i", "3.0"}}), Value("3.0")},
      {ref("i"), Value::dict({{"i", tup({1, 2})}}), tup({1, 2})},
      {ref("n"), Value::dict(), Value(5)},
      {ref("k"), Value::dict(), Value("k")},
      {name("n"), Value::dict(), Value(5)},
      {str_lit("x y"), Value::dict(), Value("x y")},
      {bin("+", ref("i"), num(1)), Value::dict({{"i", 2}}), Value(3)},
      {bin("+", ref("i"), num(1)), Value::dict({{"i", 2.0}}), Value(3)},
      {bin("+", ref("i"), num(1)), Value::dict({{"i", "a"}}), Value("(a + 1)")},
      {bin("+", ref("i"), num(1)), Value::dict({{"i", 1.5}}), Value("(1.5 + 1)")},
      {bin("/", ref("i"), num(2)), Value::dict({{"i", "a"}}), Value("(a / 2)")},
      {bin("*", ref("i"), bin("-", ref("i"), num(1))), Value::dict({{"i", 3}}), Value(6)},
      {neg(lit_idx(3)), Value::dict(), Value(-3)},
      {neg(ref("i")), Value::dict({{"i", "a"}}), Value("-(a)")},
      {neg(bin("+", ref("i"), num(1))), Value::dict({{"i", "a"}}), Value("-((a + 1))")},
      {neg(lit_idx(2.0)), Value::dict(), Value(-2)},
      {paren(lit_idx(4)), Value::dict(), Value(4)},
      {minl({num(3), num(2)}), Value::dict(), Value(2)},
      {tuple_lit({lit_idx(1), tuple_lit({lit_idx(2), ref("i")})}), Value::dict({{"i", "b"}}),
       tup({1, tup({2, "b"})})},
      {num(2.0), Value::dict(), Value(2)},
      {idx("a", {lit_idx(1)}), Value::dict(), Value(1)},
  };
  for (const auto& c : cases) {
    EvalResult r = gen->_eval_index_expr(c.node, c.env);
    // Index expressions never carry coefficients, hence the empty map for every row. The label
    // joins node and environment because many rows share a node and differ only in the binding.
    expect_pair(r, {}, c.value, py_repr(c.node) + " / " + py_repr(c.env));
  }
  // Division is refused when both sides are integers, even for 4 / 2 with its whole result, while
  // the table above keeps a division with a text operand as text.
  const std::vector<std::pair<Value, std::string>> errors = {
      {bin("/", lit_idx(4), lit_idx(2)),
       "SemanticError: Semantic Error: Unsupported operator in index: /"},
      {node({{"type", "foo"}}), "SemanticError: Semantic Error: Unsupported index expr type: foo"},
      {node({}), "SemanticError: Semantic Error: Unsupported index expr type: None"},
      {node({{"type", "binop"}, {"left", lit_idx(1)}, {"right", lit_idx(1)}}), "KeyError: 'op'"},
  };
  for (const auto& c : errors)
    EXPECT_EQ(error_of([&] { gen->_eval_index_expr(c.first, Value::dict()); }), c.second)
        << py_repr(c.first);
  // Unlike _eval_expr, this entry point needs a dictionary as its environment and refuses None.
  EXPECT_EQ(error_of([&] { gen->_eval_index_expr(lit_idx(1), Value()); }).rfind("TypeError", 0),
            0u);
}

// Members of a tuple literal follow the expression rules, so 3 becomes 3.0, but a boolean member
// stays a boolean and does not become 1.0.
TEST(EvaluatorTuples, LiteralsAndFields) {
  auto gen = make_gen({dvar("x")},
                      Value::dict({{"arr", Value::dict({{1, Value::dict({{"cap", 4}})}})}}), {"x"});
  // Binds a record as a loop variable; its fields are found by key, not by position.
  Value rec_env = Value::dict({{"rec", Value::dict({{"cap", 4}})}});
  gen->tuple_types = TupleTypes();
  gen->tuple_types->set("P",
                        list({Value::dict({{"name", "id"}}), Value::dict({{"name", "label"}})}));
  expect_pair(gen->_eval_expr(tuple_lit({str_lit("a"), num(3), bool_lit(true)})), {},
              tup({"a", 3.0, true}), "mixed tuple");
  expect_pair(gen->_eval_expr(tuple_lit({tuple_lit({num(1), tuple_lit({num(2)})})})), {},
              tup({tup({1.0, tup({2.0})})}), "nested");
  // A tuple has no place for coefficients: x contributes only its constant 0.0 and its column is
  // lost from the result.
  expect_pair(gen->_eval_expr(tuple_lit({name("x")})), {}, tup({0.0}),
              "column drops to its constant");
  expect_pair(gen->_eval_expr(tuple_lit({})), {}, tup({}), "empty");

  Value env = Value::dict({{"t", tup({1, "a"})}});
  Value typed_t = node({{"type", "name"}, {"value", "t"}, {"sem_type", "P"}});
  expect_pair(gen->_eval_expr(field(typed_t, "label"), env), {}, Value("a"), "declared field");
  expect_pair(gen->_eval_expr(field(typed_t, "id"), env), {}, Value(1.0), "declared field, number");
  // A field that cannot be resolved is no error on this path. The access is returned as text made
  // of the base and the quoted field name.
  expect_pair(gen->_eval_expr(field(typed_t, "zz"), env), {}, Value("t['zz']"), "undeclared field");
  expect_pair(gen->_eval_expr(field(name("rec"), "cap"), rec_env), {}, Value(4.0), "record field");
  expect_pair(gen->_eval_expr(field(idx("arr", {lit_idx(1)}), "cap")), {}, Value(4.0),
              "array record");
  expect_pair(gen->_eval_expr(field(name("x"), "f")), {}, Value("x['f']"), "variable base");
  // The record exists but lacks the field. The base is no plain name, so the text holds the
  // printed node in full.
  expect_pair(gen->_eval_expr(field(idx("arr", {lit_idx(1)}), "size")), {},
              Value("{'type': 'indexed_name', 'name': 'arr', 'dimensions': [{'type': "
                    "'number_literal_index', 'value': 1}]}['size']"),
              "record without the field");
  // A record may be the base of a field access but not a member of a tuple, because each member is
  // evaluated on its own and a dictionary is not an allowed result.
  EXPECT_EQ(
      error_of([&] { gen->_eval_expr(tuple_lit({name("rec")}), rec_env); }),
      "SemanticError: ExpressionEvaluator.eval: handler for type 'name' returned tuple with dict "
      "value: ({}, {'cap': 4}), which is not allowed by type signature.");
  // label is at position 1 of P and the tuple has one member, so the access runs past its end and
  // is reported as an IndexError. The call below passes a text instead of a tuple and gets None.
  EXPECT_EQ(error_of([&] { gen->_resolve_tuple_field("P", "label", tup({1})); }),
            "IndexError: tuple index out of range");
  EXPECT_TRUE(gen->_resolve_tuple_field("P", "label", Value("text")).is_none());
}

// P and Q have the same two fields in opposite order, so the result tells which type was used: u
// of (10, 20) is 10 under P and 20 under Q.
TEST(EvaluatorTuples, FieldByPositionOfLoopTupleType) {
  Value tt = node({{"type", "set_of_tuples"}, {"name", "T"}, {"tuple_type", "Q"}});
  Value ast_sum = sum({iter("t", named_range("T"))}, num(1));
  auto gen = make_gen({tt});
  // The type of t is found by searching the tree of the generator for a sum that introduces t, so
  // the sum has to be part of the model. It runs over T, whose tuple type is Q.
  gen->ast.set("objective", node({{"type", "minimize"}, {"expression", ast_sum}}));
  gen->tuple_types = TupleTypes();
  gen->tuple_types->set("P", list({Value::dict({{"name", "u"}}), Value::dict({{"name", "v"}})}));
  gen->tuple_types->set("Q", list({Value::dict({{"name", "v"}}), Value::dict({{"name", "u"}})}));
  // A separate evaluator on the same generator. It reads the type table at each call, so the later
  // reset of the table takes effect without building a new one.
  ExpressionEvaluator ev(*gen);
  EXPECT_EQ(py_repr(ev._find_tuple_type_for_iterator("t")), "'Q'");
  expect_pair(ev._resolve_tuple_field_access_by_index(name("t"), "u", tup({10, 20})), {}, Value(20),
              "declared type decides");
  EXPECT_EQ(error_of([&] {
              ev._resolve_tuple_field_access_by_index(name("t"), "w", tup({1, 2}));
            }),
            "SemanticError: Not found: tuple field 'w in tuple type Q for value t'");
  // A loop variable that no sum introduces: the first type of the value's arity with the field.
  expect_pair(ev._resolve_tuple_field_access_by_index(name("k"), "u", tup({10, 20})), {}, Value(10),
              "by arity");
  EXPECT_EQ(error_of([&] {
              ev._resolve_tuple_field_access_by_index(name("k"), "w", tup({1, 2}));
            }),
            "SemanticError: Not found: tuple field 'w in tuple types for value k'");
  // Without a table no field can be checked, so even the unknown w is returned as text. The field
  // name has no quotes here, unlike the text for an unresolved field in _eval_expr.
  gen->tuple_types.reset();
  expect_pair(ev._resolve_tuple_field_access_by_index(name("k"), "w", tup({1, 2})), {},
              Value("k[w]"), "no table");
}

// Terms are added in the order of the loops, with the last iterator running fastest, and that
// order is compared through the coefficient map.
TEST(EvaluatorSums, Domains) {
  // R takes its bounds from the data, where the entry describes a range from 2 to 3 and does not
  // list its elements. n serves as an upper bound.
  auto gen = make_gen(
      {dvar_indexed("x", {R13()}), dvar_indexed("z", {R13(), R13()}),
       param_ext("p", {range_index(num(1), num(4))}),
       node({{"type", "range_declaration_external"}, {"name", "R"}})},
      Value::dict({{"p", list({1, 2, 3, 4})},
                   {"n", 3},
                   {"lbl", "q"},
                   {"R", Value::dict({{"type", "range_data"}, {"start", 2}, {"end", 3}})}}),
      {"x_1", "x_2", "x_3", "z_1_1", "z_1_2", "z_1_3", "z_2_1", "z_2_2", "z_2_3", "z_3_1", "z_3_2",
       "z_3_3"});
  Value zij = idx("z", {ref("i"), ref("j")});
  struct Case {
    std::string label;
    Value expr;
    Coefs coefs;
    Value value;
    // Rows without outer bindings leave this out and get an empty dictionary; the shadowing row
    // alone sets it.
    Value env = Value::dict();
  };
  // The filter row adds 1 + 3 + 4 = 8 and the nested sum 1 + 2 + 3 = 6. Shadowing gives 1 + 2 = 3,
  // since the outer 10 is hidden. The cancelling factors are 3 - 2 = 1 and 3 - 4 = -1, which leave
  // x_1 at 0.0. The text row shows that adding starts from 0.0. An empty range never reads its
  // body, while an empty iterator list evaluates it once.
  const std::vector<Case> cases = {
      {"sum over 1..n",
       sum({iter("i", range_spec(num(1), name("n")))}, idx("x", {ref("i")})),
       {{"x_1", 1.0}, {"x_2", 1.0}, {"x_3", 1.0}},
       Value(0.0)},
      {"product order",
       sum({iter("i", range_spec(num(1), num(2))), iter("j", range_spec(num(2), num(3)))}, zij),
       {{"z_1_2", 1.0}, {"z_1_3", 1.0}, {"z_2_2", 1.0}, {"z_2_3", 1.0}},
       Value(0.0)},
      // The inner range depends on the outer loop variable.
      {"dependent range",
       sum({iter("i", range_spec(num(1), num(3))),
            iter("j", range_spec(bin("+", name("i"), num(1)), num(3)))},
           zij),
       {{"z_1_2", 1.0}, {"z_1_3", 1.0}, {"z_2_3", 1.0}},
       Value(0.0)},
      {"nested sum bound names the outer variable",
       sum({iter("i", range_spec(num(1), num(3)))},
           sum({iter("j", range_spec(num(1), name("i")))}, num(1))),
       {},
       Value(6.0)},
      {"filter",
       sum({iter("i", range_spec(num(1), num(4)))}, idx("p", {ref("i")}),
           bin("!=", name("i"), num(2))),
       {},
       Value(8.0)},
      {"empty range",
       sum({iter("i", range_spec(num(3), num(1)))}, name("missing")),
       {},
       Value(0.0)},
      {"shadowing",
       sum({iter("i", range_spec(num(1), num(2)))}, name("i")),
       {},
       Value(3.0),
       Value::dict({{"i", 10}})},
      {"cancelling terms stay",
       sum({iter("i", range_spec(num(1), num(2)))},
           bin("*", bin("-", num(3), bin("*", num(2), name("i"))), idx("x", {lit_idx(1)}))),
       {{"x_1", 0.0}},
       Value(0.0)},
      {"text constants",
       sum({iter("i", range_spec(num(1), num(2)))}, name("lbl")),
       {},
       Value("((0.0) + (q)) + (q)")},
      {"external named range",
       sum({iter("i", named_range("R"))}, idx("x", {ref("i")})),
       {{"x_2", 1.0}, {"x_3", 1.0}},
       Value(0.0)},
      {"empty iterator list", sum({}, num(4)), {}, Value(4.0)},
  };
  for (const auto& c : cases) {
    // A deep copy, so that a loop variable written into the environment of the caller would show
    // as a difference afterwards.
    Value env_before = c.env.clone();
    EvalResult r;
    try {
      r = gen->_eval_expr(c.expr, c.env);
    } catch (const PyError& e) {
      ADD_FAILURE() << c.label << ": " << e.what();
      continue;
    }
    expect_pair(r, c.coefs, c.value, c.label);
    // For the shadowing row this means that i is still 10 after the sum has bound it to 1 and 2.
    EXPECT_EQ(py_repr(c.env), py_repr(env_before)) << c.label;
  }
}

// A sum must not hide a failure by leaving the term out: the first row has two good terms and
// still fails on i = 3.
TEST(EvaluatorSums, FailuresAreErrors) {
  auto gen = make_gen({param_ext("p", {range_index(num(1), num(2))})},
                      Value::dict({{"p", list({1, 2})}, {"s", "t"}}));
  // s is a text in the data. As a filter it is neither true nor false, so the condition is
  // refused, unlike a text in the body of a sum, which can be added as script text.
  const std::vector<std::pair<Value, std::string>> cases = {
      // A term that cannot be evaluated never counts as zero.
      {sum({iter("i", range_spec(num(1), num(3)))}, idx("p", {ref("i")})),
       "SemanticError: Index [3] for 'p' is out of declared domain (3 not in [1..2])"},
      {sum({iter("i", range_spec(num(1), num(2)))}, name("q")),
       "SemanticError: Parameter or variable 'q' with indices None not found in environment."},
      // A filter that cannot be evaluated, or is only script text, keeps no term.
      {sum({iter("i", range_spec(num(1), num(2)))}, num(1), bin("<", name("q"), num(1))),
       "SemanticError: Parameter or variable 'q' with indices None not found in environment."},
      {sum({iter("i", range_spec(num(1), num(2)))}, num(1), name("s")),
       "SemanticError: Index condition of sum cannot be decided while the model is generated: s"},
      // A bound that names nothing known is an error, not the value 1.
      {sum({iter("i", range_spec(num(1), name("m")))}, num(1)),
       "SemanticError: Semantic Error: Unsupported name in index bound type: m"},
      {sum({iter("i", named_range("Q"))}, num(1)), "SemanticError: Not found: range or set 'Q'"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(error_of([&] { gen->_eval_expr(c.first); }), c.second) << py_repr(c.first);
}

}  // namespace
}  // namespace zelmar::sparse_emitter::test

namespace zelmar::sparse_emitter::test {
namespace {

// The debug traces that tell how an expression was evaluated.
TEST(EvaluatorTraces, EntryAndSumConditionLines) {
  auto gen = make_gen({});
  auto handler = std::make_shared<logging::MemoryHandler>();
  // The logger is fetched by name and outlives this test, so its level is saved next and both
  // changes are undone before the first check.
  logging::Logger& log = logging::Logger::get("zelmar.sparse_emitter");
  int level = log.level();
  log.add_handler(handler);
  // Set after the handler is attached and before the first evaluation, so the handler gets the
  // traces from the first entry on.
  log.set_level(logging::DEBUG);
  gen->_eval_expr(paren(num(4)));
  gen->_eval_expr(
      sum({iter("i", range_spec(num(1), num(1)))}, num(1), bin("<", name("i"), num(2))));
  // Restored ahead of the assertions: a fatal one returns from the test at once and would
  // otherwise leave the level and the handler in place.
  log.set_level(level);
  log.remove_handler(handler);
  std::vector<std::string> entries, sums;
  for (const auto& l : handler->lines) {
    // Lines are sorted by prefix, since both evaluations write to the same handler and other
    // traces may lie between them.
    if (l.rfind("[EVAL_ENTRY]", 0) == 0) entries.push_back(l);
    if (l.rfind("[SCIPY_SUM]", 0) == 0) sums.push_back(l);
  }
  // Fatal, because the next checks read the first two entries by position.
  ASSERT_GE(entries.size(), 2u);
  // The entry line is written before the evaluator descends, so the outer node comes first. It
  // shows the environment as it was passed, None, while the line of the inner number shows {}: the
  // missing environment has been replaced by an empty dictionary on the way down.
  EXPECT_EQ(entries[0],
            "[EVAL_ENTRY] type=parenthesized_expression, expr={'type': 'parenthesized_expression', "
            "'expression': {'type': 'number', 'value': 4}}, env=None");
  EXPECT_EQ(entries[1], "[EVAL_ENTRY] type=number, expr={'type': 'number', 'value': 4}, env={}");
  // The range 1..1 has a single element, so the condition is evaluated and traced once.
  ASSERT_EQ(sums.size(), 1u);
  // The trace gives the bindings used for the condition, with i as the integer 1, and the folded
  // result 1.0 of 1 < 2.
  EXPECT_EQ(
      sums[0],
      "[SCIPY_SUM] index_constraint={'type': 'binop', 'op': '<', 'left': {'type': 'name', 'value': "
      "'i'}, 'right': {'type': 'number', 'value': 2}, 'sem_type': 'boolean'}, env2={'i': 1}, "
      "cond_val=1.0");
}

}  // namespace
}  // namespace zelmar::sparse_emitter::test
