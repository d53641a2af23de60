// Tuples as values: equality and inequality of tuples (loop variables over sets of tuples, tuples
// written in the model, fields holding tuples, elements of arrays of tuples), and parameters over
// a set of tuples whose data is a list in the set's order.
#include "eval_test_support.hpp"

namespace zelmar::sparse_emitter::test {
namespace {

// The order counts: data given as a plain list is matched to these elements by position, and the
// column names in the tests spell the same three tuples.
const Value kSlots = list({tup({"a", 1}), tup({"b", 2}), tup({"c", 3})});

// The type mark lets a field access on the name turn a field name into a position in the tuple.
Value typed_name(const std::string& id, const std::string& tuple_type) {
  return node({{"type", "name"}, {"value", id}, {"sem_type", tuple_type}});
}

// The size goes through a number node, so a caller can pass 1 or 1.0 and compare both with the
// same stored tuple.
Value pair_lit(const std::string& key, Value size) { return tuple_lit({str_lit(key), num(size)}); }

// A comparison of tuples must come out as a constant, 1.0 or 0.0 with no coefficients, both while
// constraints are built and outside of that.
TEST(EvaluatorTupleComparisons, EqualByValueInEveryPhase) {
  // spec: an array of tuples as the data section leaves it (index -> record in field order).
  Value spec = Value::dict({{"p", Value::dict({{"width", 2}, {"height", 5}})},
                            {"q", Value::dict({{"width", 1}, {"height", 1}})},
                            {"r", Value::dict({{"width", 2.0}, {"height", 5}})}});
  auto gen = make_gen({dvar("x")}, Value::dict({{"spec", spec}}), {"x"});
  // The registered field order gives each field its position: key is 0 and size is 1 in Item, arc
  // is 0 in Leg, from is 0 and to is 1 in Arc.
  gen->tuple_types = TupleTypes();
  gen->tuple_types->set("Item", list({Value::dict({{"name", "key"}, {"type", "string"}}),
                                      Value::dict({{"name", "size"}, {"type", "int"}})}));
  gen->tuple_types->set("Arc", list({Value::dict({{"name", "from"}}), Value::dict({{"name", "to"}}),
                                     Value::dict({{"name", "cost"}})}));
  gen->tuple_types->set("Leg",
                        list({Value::dict({{"name", "arc"}}), Value::dict({{"name", "day"}})}));
  // s holds a tuple equal to t's but not the same object.
  Value env = Value::dict({{"t", tup({"a", 1})},
                           {"s", tup({"a", 1})},
                           {"u", tup({"b", 2})},
                           {"leg", tup({tup({"s", "t", 2}), 1})}});
  Value arc = tuple_lit({str_lit("s"), str_lit("t"), num(2)});
  // leg.arc as the compiler writes it when a field of it is read: marked with its tuple type.
  Value leg_arc = field(typed_name("leg", "Leg"), "arc");
  // Without this mark the outer access would not know which type names the fields of the inner
  // tuple. With it, leg.arc.from goes from (('s', 't', 2), 1) to ('s', 't', 2) and then to 's'.
  leg_arc.set("sem_type", "Arc");
  struct Case {
    std::string label;
    Value left, right;
    bool equal;
  };
  // Equality needs the same number of fields, in the same order, with equal values at any depth.
  // Numbers compare by value, so 2 equals 2.0, and texts by exact case. A record such as {width:
  // 2, height: 5} counts as the tuple (2, 5).
  const std::vector<Case> cases = {
      {"two loop variables, equal tuples", name("t"), name("s"), true},
      {"two loop variables, other tuples", name("t"), name("u"), false},
      {"a loop variable against itself", name("t"), name("t"), true},
      {"int field written as 1", name("t"), pair_lit("a", 1), true},
      {"1 and 1.0 are one value", name("t"), pair_lit("a", 1.0), true},
      {"another int field", name("t"), pair_lit("a", 2), false},
      {"texts by content, case included", name("t"), pair_lit("A", 1), false},
      {"fields in order", name("t"), tuple_lit({num(1), str_lit("a")}), false},
      {"fewer fields", name("t"), tuple_lit({str_lit("a")}), false},
      {"more fields", name("t"), tuple_lit({str_lit("a"), num(1), num(1)}), false},
      {"two literals", pair_lit("c", 3), pair_lit("c", 3), true},
      {"a tuple is no number", name("t"), num(1), false},
      {"literal built from the fields",
       tuple_lit({field(typed_name("t", "Item"), "key"), field(typed_name("t", "Item"), "size")}),
       name("t"), true},
      {"nested tuples", name("leg"),
       tuple_lit({tuple_lit({str_lit("s"), str_lit("t"), num(2.0)}), num(1)}), true},
      {"nested tuples, inner field differs", name("leg"),
       tuple_lit({tuple_lit({str_lit("s"), str_lit("t"), num(3)}), num(1)}), false},
      {"field holding a tuple", field(typed_name("leg", "Leg"), "arc"), arc, true},
      {"field of a field", field(leg_arc, "from"), str_lit("s"), true},
      {"field of a field, another text", field(leg_arc, "to"), str_lit("s"), false},
      {"int field against a number", field(typed_name("t", "Item"), "size"), num(1), true},
      {"text field against a text", field(typed_name("t", "Item"), "key"), str_lit("a"), true},
      {"text field against another text", field(typed_name("t", "Item"), "key"), str_lit("b"),
       false},
      {"array-of-tuples element against a literal", idx("spec", {str_lit("p")}),
       tuple_lit({num(2), num(5)}), true},
      {"two array elements, 2 and 2.0", idx("spec", {str_lit("p")}), idx("spec", {str_lit("r")}),
       true},
      {"two array elements that differ", idx("spec", {str_lit("p")}), idx("spec", {str_lit("q")}),
       false},
  };
  // Both passes share one generator, so the flag has to be set or cleared at the start of each.
  // Cleared means that the optional is empty, not that it holds false.
  for (bool building : {false, true}) {
    if (building)
      gen->_allow_symbolic_bool = true;
    else
      gen->_allow_symbolic_bool.reset();
    for (const Case& c : cases) {
      const std::string phase = building ? " (constraint build)" : " (outside the build)";
      expect_pair(gen->_eval_expr(bin("==", c.left, c.right), env), {}, Value(c.equal ? 1.0 : 0.0),
                  c.label + ": ==" + phase);
      // The inequality is checked separately on the same operands and must be the exact complement
      // of the equality.
      expect_pair(gen->_eval_expr(bin("!=", c.left, c.right), env), {}, Value(c.equal ? 0.0 : 1.0),
                  c.label + ": !=" + phase);
    }
  }
  // The generator started with the single column x, so a count above 1 would mean that a
  // comparison had been turned into a new variable.
  EXPECT_EQ(gen->var_indices.size(), 1u) << "a decided comparison makes no column";
}

// The sum binds t to each tuple of T, and the filter decides which columns x[t] get the
// coefficient 1.0. The name s comes from the surrounding environment and is fixed at ("b", 2).
TEST(EvaluatorTupleComparisons, FiltersOfSumsOverATupleSet) {
  Value T = node({{"type", "set_of_tuples"}, {"name", "T"}, {"tuple_type", "Item"}});
  auto gen = make_gen({T, dvar_indexed("x", {set_dim("T")})}, Value::dict({{"T", kSlots}}),
                      {"x[('a', 1)]", "x[('b', 2)]", "x[('c', 3)]"});
  Value body = idx("x", {ref("t")});
  Value env = Value::dict({{"s", tup({"b", 2})}});
  // In the combined filter, !(t != s) keeps ("b", 2) and the second part adds ("a", 1), so two
  // columns remain. A filter that matches no element leaves an empty sum: no coefficients and the
  // constant 0.0.
  const std::vector<std::tuple<std::string, Value, Coefs>> cases = {
      {"t != s", bin("!=", name("t"), name("s")), {{"x[('a', 1)]", 1.0}, {"x[('c', 3)]", 1.0}}},
      {"t == s", bin("==", name("t"), name("s")), {{"x[('b', 2)]", 1.0}}},
      {"t == <\"c\", 3>", bin("==", name("t"), pair_lit("c", 3)), {{"x[('c', 3)]", 1.0}}},
      {"t != <\"a\", 1>",
       bin("!=", name("t"), pair_lit("a", 1)),
       {{"x[('b', 2)]", 1.0}, {"x[('c', 3)]", 1.0}}},
      {"!(t != s) || t == <\"a\", 1>",
       or_(not_(paren(bin("!=", name("t"), name("s")))), bin("==", name("t"), pair_lit("a", 1))),
       {{"x[('a', 1)]", 1.0}, {"x[('b', 2)]", 1.0}}},
      {"t == <\"d\", 4>, no element", bin("==", name("t"), pair_lit("d", 4)), {}},
  };
  for (bool building : {false, true}) {
    if (building)
      gen->_allow_symbolic_bool = true;
    else
      gen->_allow_symbolic_bool.reset();
    for (const auto& [label, filter, coefs] : cases)
      expect_pair(gen->_eval_expr(sum({iter("t", named_set("T"))}, body, filter), env), coefs,
                  Value(0.0), label + (building ? " (constraint build)" : ""));
  }
}

// A generator over the set of tuples T = {<"a", 1>, <"b", 2>, <"c", 3>} (declared with its
// elements in the model, or given in the data), the variable x over T and the parameters `params`
// over T, after its data section has run.
std::unique_ptr<SciPyCSCCodeGenerator> positional_gen(bool set_in_data, Value params_data,
                                                      const std::vector<std::string>& params) {
  Value T;
  Value data = params_data;
  if (set_in_data) {
    // The external form of the declaration carries no elements, so the set is complete only with
    // the entry added to the data below.
    T = node({{"type", "set_of_tuples_external"}, {"name", "T"}, {"tuple_type", "Item"}});
    data.set("T", kSlots);
  } else {
    std::vector<Value> entries;
    // In the declaration each tuple is a record with its fields in an "elements" list, so the
    // tuples of kSlots are repacked in the same order.
    for (const Value& e : kSlots.items())
      entries.push_back(Value::dict({{"elements", list(e.items())}}));
    T = node({{"type", "set_of_tuples"},
              {"name", "T"},
              {"tuple_type", "Item"},
              {"value", list(entries)}});
  }
  std::vector<Value> decls = {T, dvar_indexed("x", {set_dim("T")})};
  // The parameters are declared without values. Their lists come from params_data and are matched
  // to T later.
  for (const auto& p : params) decls.push_back(param_ext(p, {set_dim("T")}));
  auto gen = make_gen(decls, data, {"x[('a', 1)]", "x[('b', 2)]", "x[('c', 3)]"});
  // Runs on the generator's own data_dict, the mapping that parameter lookups read, so the caller
  // receives a generator in the state after this step.
  gen->_generate_data_declarations(gen->data_dict);
  return gen;
}

// The list [3, 5, -1] must be read as ('a', 1) -> 3, ('b', 2) -> 5 and ('c', 3) -> -1, wherever
// the elements of T are given.
TEST(EvaluatorTupleIndexedData, ListInTheSetsOrder) {
  // This is the expression dem[t], not the tuple itself; the cases below reuse it as value,
  // factor, summand and filter operand.
  Value t = idx("dem", {ref("t")});
  struct Case {
    std::string label;
    Value expr;
    Value env;
    Coefs coefs;
    Value value;
  };
  // At ("b", 2) the value 5 becomes the coefficient of that column. The sum over T is 3 + 5 - 1 =
  // 7, and the filter dem[t] >= 0 drops ("c", 3) because its value is -1.
  const std::vector<Case> cases = {
      {"tuple written in the model",
       idx("dem", {tuple_lit({str_lit("a"), lit_idx(1)})}),
       Value::dict(),
       {},
       Value(3.0)},
      {"loop variable", t, Value::dict({{"t", tup({"c", 3})}}), {}, Value(-1.0)},
      {"text values", idx("lbl", {ref("t")}), Value::dict({{"t", tup({"b", 2})}}), {}, Value("y")},
      {"coefficient of a column",
       bin("*", t, idx("x", {ref("t")})),
       Value::dict({{"t", tup({"b", 2})}}),
       {{"x[('b', 2)]", 5.0}},
       Value(0.0)},
      {"sum of the values", sum({iter("t", named_set("T"))}, t), Value::dict(), {}, Value(7.0)},
      {"filter on the values",
       sum({iter("t", named_set("T"))}, idx("x", {ref("t")}), bin(">=", t, num(0))),
       Value::dict(),
       {{"x[('a', 1)]", 1.0}, {"x[('b', 2)]", 1.0}},
       Value(0.0)},
  };
  for (bool set_in_data : {true, false}) {
    auto gen = positional_gen(
        set_in_data, Value::dict({{"dem", list({3, 5, -1})}, {"lbl", list({"x", "y", "z"})}}),
        {"dem", "lbl"});
    for (const Case& c : cases)
      expect_pair(gen->_eval_expr(c.expr, c.env), c.coefs, c.value,
                  c.label + (set_in_data ? " (set in the data)" : " (set in the model)"));
  }
}

// A list that is too short or too long is refused as a whole, so no element is left without a
// value or silently ignored. An array in place of a scalar is refused too, even [5] with its
// single item, and the message names the tuple at that position.
TEST(EvaluatorTupleIndexedData, ListThatDoesNotFitTheSet) {
  const std::vector<std::pair<Value, std::string>> cases = {
      {list({3, 5}),
       "SemanticError: Parameter 'dem' has 2 items but declared set 'T' has 3 elements."},
      {list({3, 5, -1, 4}),
       "SemanticError: Parameter 'dem' has 4 items but declared set 'T' has 3 elements."},
      {list({3, list({5}), -1}),
       "SemanticError: Parameter 'dem' declared as 1-D over 'T' expects scalar values per key, but "
       "data "
       "provides an array for key ('b', 2). Use scalar values (e.g., 2.0), not [2.0]."},
  };
  for (bool set_in_data : {true, false})
    for (const auto& [values, text] : cases)
      EXPECT_EQ(error_of([&] {
                  // The errors arise while the generator is set up, before any expression is
                  // evaluated, so the whole construction runs inside error_of.
                  positional_gen(set_in_data, Value::dict({{"dem", values}}), {"dem"});
                }),
                text)
          << py_repr(values) << (set_in_data ? " (set in the data)" : " (set in the model)");
}

}  // namespace
}  // namespace zelmar::sparse_emitter::test
