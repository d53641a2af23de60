// Range bounds, iterator unrolling and dependent iteration.
#include "eval_test_support.hpp"

namespace zelmar::sparse_emitter::test {
namespace {

// Renders the outcome of an evaluation as one string, so a table can list results and failures
// side by side. The callable is needed because the evaluation has to run inside the try. A PyError
// becomes its type name plus message, so a row pins both; any other exception escapes and fails
// the test.
std::string bound_text(const std::function<Value()>& fn) {
  try {
    return py_repr(fn());
  } catch (const PyError& e) {
    return e.type_name() + ": " + e.what();
  }
}

// The static evaluator reads names from the generator's data and returns the value as it is,
// without forcing an integer: 2.5 stays 2.5, 2 * 1.5 gives 3.0, and a list comes back whole. The
// last row has two bad operands and expects the error for m, so the left operand must be evaluated
// first.
TEST(Bounds, StaticEvaluator) {
  auto gen = make_gen({}, Value::dict({{"n", 5}, {"lst", list({1})}}));
  const std::vector<std::pair<Value, std::string>> cases = {
      {num(2.5), "2.5"},
      {name("n"), "5"},
      {bin("-", name("n"), num(1)), "4"},
      {bin("*", num(2), num(1.5)), "3.0"},
      {neg(name("n")), "-5"},
      {paren(num(3)), "3"},
      {maxl({num(3), num(8), num(5)}), "8"},
      {minl({num(3), num(8), num(5)}), "3"},
      {name("lst"), "[1]"},
      // A bound naming nothing the data holds is an error, never the value 1.
      {name("m"), "SemanticError: Semantic Error: Unsupported name in index bound type: m"},
      {bin("/", name("n"), num(2)),
       "SemanticError: Semantic Error: Unsupported operator in index bound binop: /"},
      {minl({}), "SemanticError: Semantic Error: Unsupported expr in index bound type: minl"},
      {node({}), "SemanticError: Semantic Error: Unsupported expr in index bound type: None"},
      {bin("+", name("m"), node({{"type", "foo"}})),
       "SemanticError: Semantic Error: Unsupported name in index bound type: m"},
  };
  for (const auto& [expr, text] : cases)
    EXPECT_EQ(bound_text([&] { return gen->_eval_bound(expr); }), text) << py_repr(expr);
}

// The dependent evaluator yields integers. Real literals and real loop values lose their fraction
// (2.5 gives 2, 2.9 gives 2), while division rounds down, so -7 / 2 is -4 and not -3. A name
// standing for a range gives that range's end.
TEST(Bounds, DependentEvaluator) {
  // R ends at m, which is in the data but not in the loop environment, so its expected 6 shows
  // that a declared range resolves its end from the data. F has no declaration and is recognised
  // by its range_data record. E is declared but has no data, which must be an error.
  auto gen = make_gen(
      {range_decl("R", num(2), name("m")),
       node({{"type", "range_declaration_external"}, {"name", "E"}})},
      Value::dict({{"n", 5},
                   {"m", 6},
                   {"lst", list({1})},
                   {"F", Value::dict({{"type", "range_data"}, {"start", 1}, {"end", 9}})}}));
  // n is 3 here and 5 in the data, so the row expecting 3 proves that a loop value hides a data
  // entry of the same name.
  Value env = Value::dict({{"n", 3}, {"i", 2.9}});
  const std::vector<std::pair<Value, std::string>> cases = {
      {num(2.5), "2"},
      {node({{"type", "number"}}), "0"},
      {name("n"), "3"},
      {name("i"), "2"},
      {bin("/", num(7), num(2)), "3"},
      {bin("/", num(-7), num(2)), "-4"},
      {bin("+", name("n"), num(1)), "4"},
      {maxl({num(3), num(8), num(5)}), "8"},
      {name("R"), "6"},
      {name("F"), "9"},
      {name("lst"), "SemanticError: Semantic Error: Unsupported name in index bound type: lst"},
      {name("q"), "SemanticError: Semantic Error: Unsupported name in index bound type: q"},
      {name("E"), "SemanticError: Not found: range data 'E'"},
      {node({{"type", "number"}, {"value", "3"}}),
       "SemanticError: Semantic Error: Unsupported number literal in index bound type: <class "
       "'str'>"},
      {bin("/", num(1), num(0)), "ZeroDivisionError: integer division or modulo by zero"},
      {bin("%", num(1), num(2)),
       "SemanticError: Semantic Error: Unsupported operator in index bound binop: %"},
      {minl({}), "SemanticError: Semantic Error: Unsupported expr in index bound type: minl"},
  };
  for (const auto& [expr, text] : cases)
    EXPECT_EQ(bound_text([&] { return Value(gen->_eval_bound_dynamic(expr, env)); }), text)
        << py_repr(expr);
  // Asked for the same n on the same generator, the static evaluator takes no environment and so
  // must still answer 5 after the dependent runs above.
  EXPECT_EQ(bound_text([&] { return gen->_eval_bound(name("n")); }), "5")
      << "the static one reads the data";
}

// A bound may read data through the loop values before it (t in 1..d[i], k in a.lo..a.hi); it
// must come out a whole number and may not read a decision variable.
TEST(Bounds, DependentEvaluatorReadsDataThroughLoopValues) {
  // Indices start at 1, so with i = 3 the bound d[i] is the third entry, 3. x is declared as a
  // decision variable, which is what makes x[i] unusable as a bound.
  auto gen = make_gen(
      {param_ext("d", {range_index(num(1), num(3))}), param_ext("c", {range_index(num(1), num(1))}),
       dvar_indexed("x", {range_index(num(1), num(3))})},
      Value::dict({{"d", list({2, 1, 3})}, {"c", list({1.5})}}), {"x_1", "x_2", "x_3"});
  gen->tuple_types = TupleTypes();
  // The order of this list gives each field its position in the tuple value: lo is first and hi
  // second, so t = (4, 6) has hi = 6 and lo + 1 = 5.
  gen->tuple_types->set("P", list({Value::dict({{"name", "lo"}}), Value::dict({{"name", "hi"}})}));
  // The tuple in the environment carries no field names; sem_type ties t to the field list of P.
  Value t_typed = node({{"type", "name"}, {"value", "t"}, {"sem_type", "P"}});
  Value env = Value::dict({{"i", 3}, {"t", tup({4, 6})}});
  // Unlike the bare literal 2.5 in the previous test, which is cut to 2, a real read from a
  // parameter is refused when it has a fraction, as the 1.5 in c shows.
  const std::vector<std::pair<Value, std::string>> cases = {
      {idx("d", {ref("i")}), "3"},
      {bin("-", idx("d", {ref("i")}), num(1)), "2"},
      {neg(idx("d", {lit_idx(1)})), "-2"},
      {field(t_typed, "hi"), "6"},
      {bin("+", field(t_typed, "lo"), num(1)), "5"},
      {cond(bin(">", name("i"), num(2)), num(5), num(1)), "5"},
      {idx("c", {lit_idx(1)}),
       "SemanticError: Semantic Error: range bound 1.5 is not a whole number"},
      {idx("x", {ref("i")}),
       "SemanticError: Semantic Error: Unsupported expr in index bound type: indexed_name"},
  };
  for (const auto& [expr, text] : cases)
    EXPECT_EQ(bound_text([&] { return Value(gen->_eval_bound_dynamic(expr, env)); }), text)
        << py_repr(expr);
}

// Prints one name=list entry per iterator, in order. Names and value lists are matched by position
// and not by a map, so a repeated name keeps both of its entries. An empty iterator list prints as
// an empty string.
std::string unrolled(SciPyCSCCodeGenerator& gen, const Value& iterators,
                     const Value& env = Value()) {
  try {
    auto [vars, ranges] = gen._unroll_iterators(iterators, env);
    std::string out;
    for (std::size_t i = 0; i < vars.size(); ++i)
      out += (i ? " " : "") + vars[i] + "=" + py_repr(Value::list(ranges[i]));
    return out;
  } catch (const PyError& e) {
    return e.type_name() + ": " + e.what();
  }
}

// Unrolling gives every iterator its own value list and builds no combinations. Both range ends
// are included, so 1..n with n = 2 is [1, 2], and a reversed range is empty rather than an error.
TEST(Unrolling, Domains) {
  // Several names are set up to conflict: R2 is declared both as a set and as a range, and V has a
  // None entry in the data beside a declared element 7. Y is declared external with no data behind
  // it.
  auto gen = make_gen(
      {range_decl("R", num(1), num(3)), typed_set("S", list({"a", "b"})),
       set_decl("set_declaration", "D"), typed_set("E"), typed_set("R2"),
       range_decl("R2", num(4), num(5)),
       node({{"type", "set_declaration"}, {"name", "V"}, {"value", list({7})}}),
       node({{"type", "range_declaration_external"}, {"name", "X"}}),
       node({{"type", "range_declaration_external"}, {"name", "Y"}})},
      Value::dict({{"n", 2},
                   {"D", Value::dict({{"elements", list({"u", "v"})}})},
                   {"V", Value()},
                   {"X", Value::dict({{"type", "range_data"}, {"start", 1}, {"end", 3}})}}));
  const std::vector<std::tuple<std::string, Value, std::string>> cases = {
      {"empty", list({}), ""},
      {"literal range", list({iter("i", range_spec(num(1), name("n")))}), "i=[1, 2]"},
      {"reversed", list({iter("i", range_spec(num(3), num(1)))}), "i=[]"},
      {"named range", list({iter("i", named_range("R"))}), "i=[1, 2, 3]"},
      {"set as named_range", list({iter("s", named_range("S"))}), "s=['a', 'b']"},
      {"range as named_set", list({iter("i", named_set("R"))}), "i=[1, 2, 3]"},
      {"record form unwrapped", list({iter("d", named_set("D"))}), "d=['u', 'v']"},
      {"data None falls back to the declaration", list({iter("v", named_set("V"))}), "v=[7]"},
      {"typed set without elements", list({iter("e", named_set("E"))}), "e=[]"},
      {"range wins over set", list({iter("r", named_set("R2"))}), "r=[4, 5]"},
      {"external range from data", list({iter("x", named_range("X"))}), "x=[1, 2, 3]"},
      {"same name twice",
       list({iter("i", range_spec(num(1), num(1))), iter("i", range_spec(num(2), num(2)))}),
       "i=[1] i=[2]"},
      {"undeclared", list({iter("q", named_set("Q"))}),
       "SemanticError: Not found: range or set 'Q'"},
      {"external range without data", list({iter("y", named_range("Y"))}),
       "SemanticError: Not found: range data 'Y'"},
      {"set dimension", list({iter("s", node({{"type", "named_set_dimension"}, {"name", "S"}}))}),
       "SemanticError: Semantic Error: Unsupported iterator range type type: named_set_dimension"},
      // Independent value lists cannot follow j in i+1..3: refused rather than read from the data.
      {"dependent bound",
       list({iter("i", range_spec(num(1), num(3))),
             iter("j", range_spec(bin("+", name("i"), num(1)), num(3)))}),
       "SemanticError: Range of iterator 'j' depends on loop variable 'i' of the same iterator "
       "list; it "
       "cannot be unrolled independently"},
      {"unbound name in bound", list({iter("i", range_spec(num(1), name("m")))}),
       "SemanticError: Semantic Error: Unsupported name in index bound type: m"},
  };
  for (const auto& [label, its, text] : cases) EXPECT_EQ(unrolled(*gen, its), text) << label;
  // An enclosing loop variable bounds an inner block when the caller passes its environment.
  EXPECT_EQ(
      unrolled(*gen, list({iter("j", range_spec(name("i"), num(3)))}), Value::dict({{"i", 2}})),
      "j=[2, 3]");
}

// Prints each combination as its index tuple followed directly by its environment, in the order
// produced, so the expected texts also fix the iteration order.
std::string combos(SciPyCSCCodeGenerator& gen, const Value& iterators, const Value& env) {
  try {
    std::string out;
    for (const auto& c : gen._iterate_iterators_dynamic(iterators, env))
      out += (out.empty() ? "" : " ") + py_repr(c.idx_tuple) + py_repr(c.env);
    return out;
  } catch (const PyError& e) {
    return e.type_name() + ": " + e.what();
  }
}

// Here each range is evaluated with the loop values already bound, and the last iterator moves
// fastest. The triangle therefore gives 3 + 2 + 1 = 6 pairs. An empty iterator list yields one
// combination, the empty tuple with the caller's environment, whereas empty inner domains yield
// none. With a repeated name the tuple keeps both values, (1, 5), but the environment holds the
// later one, 5.
TEST(DependentIteration, Combinations) {
  // S takes its elements from the data record and T from its declaration, so both sources are
  // exercised.
  auto gen =
      make_gen({typed_set("S"), typed_set("T", list({"p"}))},
               Value::dict({{"S", Value::dict({{"elements", list({"a", "b"})}})}, {"n", 2}}));
  Value e = Value::dict();
  Value r13 = range_spec(num(1), num(3));
  const std::vector<std::tuple<std::string, Value, Value, std::string>> cases = {
      {"empty list", list({}), Value::dict({{"k", 1}}), "(){'k': 1}"},
      {"triangle", list({iter("i", r13), iter("j", range_spec(name("i"), num(3)))}), e,
       "(1, 1){'i': 1, 'j': 1} (1, 2){'i': 1, 'j': 2} (1, 3){'i': 1, 'j': 3} (2, 2){'i': 2, 'j': "
       "2} "
       "(2, 3){'i': 2, 'j': 3} (3, 3){'i': 3, 'j': 3}"},
      {"empty inner domains",
       list({iter("i", range_spec(num(1), num(2))), iter("j", range_spec(num(3), name("i")))}), e,
       ""},
      {"set record", list({iter("s", named_set("S"))}), e, "('a',){'s': 'a'} ('b',){'s': 'b'}"},
      {"set dimension", list({iter("t", node({{"type", "named_set_dimension"}, {"name", "T"}}))}),
       e, "('p',){'t': 'p'}"},
      {"same name twice",
       list({iter("i", range_spec(num(1), num(1))), iter("i", range_spec(num(5), num(5)))}), e,
       "(1, 5){'i': 5}"},
      // The outer i bounds the inner i for every j, not only the first.
      {"shadowed outer variable",
       list({iter("j", range_spec(num(1), num(2))), iter("i", range_spec(num(1), name("i")))}),
       Value::dict({{"i", 2}}),
       "(1, 1){'i': 1, 'j': 1} (1, 2){'i': 2, 'j': 1} (2, 1){'i': 1, 'j': 2} (2, 2){'i': 2, 'j': "
       "2}"},
      {"undeclared named range", list({iter("i", named_range("Q"))}), e,
       "SemanticError: Not found: range or set 'Q'"},
      {"missing range", list({iter("i", Value::dict())}), e,
       "SemanticError: Semantic Error: Unsupported iterator range type type: None"},
  };
  for (const auto& [label, its, env, text] : cases) {
    // The copy is taken before the run so that a loop value written into the caller's environment
    // would show up as a difference. The check also covers the rows that end in an error.
    Value before = env.clone();
    EXPECT_EQ(combos(*gen, its, env), text) << label;
    EXPECT_EQ(py_repr(env), py_repr(before)) << label;
  }
}

}  // namespace
}  // namespace zelmar::sparse_emitter::test
