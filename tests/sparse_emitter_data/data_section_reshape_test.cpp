// Reshaping passes: set elements, data over a set and a named range, over two sets, and over a
// (tuple) set and a range. Each pass is run on its own, then a few real models run them all.
#include <gtest/gtest.h>

#include <functional>

#include "data_test_support.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"
#include "sparse_emitter/data_section.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter::data_testing {
namespace {

using Pass = std::function<void(data_section::DataSectionRun&)>;

// The name is fixed to p because after_pass reads that entry, so each case must put its data under
// the same name.
Value param(const Value& dims) {
  return D({{"type", "parameter_external_indexed"}, {"name", "p"}, {"dimensions", dims}});
}

// p after the pass, as its repr; or "<Type>: <message>" (then p must be unchanged).
std::string after_pass(const Pass& pass, const Value& decls, const Value& data) {
  // Each call builds a new generator, so nothing one case stores can reach the next.
  SciPyCSCCodeGenerator gen(model(decls), data);
  data_section::DataSectionRun run(gen, gen.data_dict);
  Value before = gen.data_dict.get("p");
  // The text is taken before the pass runs. The handle in `before` alone would not reveal a change
  // made in place, since it would show the changed contents too.
  std::string before_text = py_repr(before);
  try {
    pass(run);
  } catch (const PyError& e) {
    // Two checks for two kinds of damage: the text catches an entry altered in place, the identity
    // check below catches one replaced by an equal copy. A pass therefore has to finish building
    // its result before it stores it.
    EXPECT_EQ(py_repr(gen.data_dict.get("p")), before_text) << "entry changed by a failed pass";
    EXPECT_TRUE(gen.data_dict.get("p").same_object(before));
    return e.type_name() + ": " + e.what();
  }
  return py_repr(gen.data_dict.get("p"));
}

// The lookup goes to the data first and to the declarations only if the data has no entry for the
// name. An entry that is present but empty still counts, so S = [] in the data hides a declared
// ['a', 'b'].
TEST(DataSectionReshape, SetElementsFromDataThenDeclarations) {
  Value typed_ab = D({{"type", "typed_set"}, {"name", "S"}, {"value", L({"a", "b"})}});
  // The same pairs given as data come back as tuples, but from a typed set's declaration they stay
  // lists, because that value is returned untouched.
  Value typed_pairs =
      D({{"type", "typed_set"}, {"name", "S"}, {"value", L({L({"a", 1}), L({"b", 2})})}});
  Value typed_none = D({{"type", "typed_set"}, {"name", "S"}});
  Value set_decl = D({{"type", "set_declaration"}, {"name", "S"}, {"value", L({})}});
  // The two items have different forms, a record and a plain list; both must end up as tuples.
  Value tuples = D({{"type", "set_of_tuples"},
                    {"name", "S"},
                    {"tuple_type", "P"},
                    {"value", L({D({{"elements", L({"a", 1})}}), L({"b", 2})})}});
  // A record item without an elements key is read as a mapping, so its keys form the tuple: ('x',
  // 'y') and not (1, 2).
  Value tuples_keys = D({{"type", "set_of_tuples"},
                         {"name", "S"},
                         {"tuple_type", "P"},
                         {"value", L({D({{"x", 1}, {"y", 2}})})}});
  // Here the whole value is a record, so it has to be unwrapped before its items are turned into
  // tuples.
  Value tuples_record = D({{"type", "set_of_tuples"},
                           {"name", "S"},
                           {"tuple_type", "P"},
                           {"value", D({{"elements", L({L({"a", 1})})}})}});
  // An empty set of tuples does not end the search: a typed set of the same name declared after it
  // still supplies the elements. An empty typed set or set declaration does end it, with [].
  Value tuples_empty = D({{"type", "set_of_tuples"}, {"name", "S"}, {"value", L({})}});
  struct Case {
    const char* what;
    Value decls;
    Value data;
    std::string expected;
  };
  // A None result means that no elements are known, which differs from an empty list. External
  // declarations hold no values, so without data they give None as well.
  std::vector<Case> cases = {
      {"list", L({}), D({{"S", L({"a", "b"})}}), "['a', 'b']"},
      {"record of pairs", L({}), D({{"S", D({{"elements", L({L({"a", 1}), T({"b", 2})})}})}}),
       "[('a', 1), ('b', 2)]"},
      {"mixed", L({}), D({{"S", L({1, L({2, 3})})}}), "[1, (2, 3)]"},
      {"mapping without elements: its keys", L({}), D({{"S", D({{"x", 1}, {"y", 2}})}}),
       "['x', 'y']"},
      {"text: its characters", L({}), D({{"S", "ab"}}), "['a', 'b']"},
      {"empty data wins over the declaration", L({typed_ab}), D({{"S", L({})}}), "[]"},
      {"None data", L({}), D({{"S", Value()}}), "TypeError: 'NoneType' object is not iterable"},
      {"typed set", L({typed_ab}), D({}), "['a', 'b']"},
      {"typed set of lists, unchanged", L({typed_pairs}), D({}), "[['a', 1], ['b', 2]]"},
      {"typed set without value", L({typed_none}), D({}), "[]"},
      {"set declaration with an empty value", L({set_decl}), D({}), "[]"},
      {"set of tuples", L({tuples}), D({}), "[('a', 1), ('b', 2)]"},
      {"set of tuples, record item without elements", L({tuples_keys}), D({}), "[('x', 'y')]"},
      {"set of tuples given as a record", L({tuples_record}), D({}), "[('a', 1)]"},
      {"empty set of tuples, then a typed set", L({tuples_empty, typed_ab}), D({}), "['a', 'b']"},
      {"external declarations give nothing",
       L({D({{"type", "typed_set_external"}, {"name", "S"}}),
          D({{"type", "set_of_tuples_external"}, {"name", "S"}})}),
       D({}), "None"},
      {"unknown", L({}), D({}), "None"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    SciPyCSCCodeGenerator gen(model(tc.decls), tc.data);
    data_section::DataSectionRun run(gen, gen.data_dict);
    std::string got;
    try {
      // The name is passed as a Value. The result or the error goes into one string, so the None
      // case can expect its TypeError in the same column as the others.
      got = py_repr(run.resolve_set_elems(Value("S")));
    } catch (const PyError& e) {
      got = e.type_name() + ": " + e.what();
    }
    EXPECT_EQ(got, tc.expected);
  }
  // A declared value is handed back itself.
  SciPyCSCCodeGenerator gen(model(L({typed_ab})), D({}));
  data_section::DataSectionRun run(gen, gen.data_dict);
  // Because the declared list itself is returned, a caller that changed it in place would change
  // the model's declaration too.
  EXPECT_TRUE(run.resolve_set_elems(Value("S")).same_object(typed_ab.at("value")));
}

// This pass turns rows over a set and a range into nested mappings with real values. Where the set
// is unknown or the bounds cannot be used, p is left exactly as it was instead of raising an
// error.
TEST(DataSectionReshape, SetAndNamedRange) {
  const Pass pass = [](data_section::DataSectionRun& r) { r.reshape_set_and_range(); };
  // Both bounds belong to the range, so 1..3 asks for three values per row.
  Value over13 = L({param(L({set_dim("S"), range_dim("R", num(1), num(3))}))});
  // With a start of 0 the keys are 0 and 1. Inner keys are the range's values, counted from its
  // start, not from a fixed 1.
  Value over01 = L({param(L({set_dim("S"), range_dim("R", num(0), num(1))}))});
  // The start key is absent altogether, so the dimension carries no usable pair of bounds.
  Value no_start = L({param(
      L({set_dim("S"), D({{"type", "named_range_dimension"}, {"name", "R"}, {"end", num(3)}})}))});
  // The upper bound is an expression with an operator that the bound evaluation does not support.
  // The pass must then leave p alone and not pass the error on.
  Value bad_bound = L({param(L({set_dim("S"), range_dim("R", num(1), bin("%", num(7), num(2)))}))});
  Value ab = L({"a", "b"});
  Value rows = L({L({1, 2, 3}), L({4, 5, 6})});
  // Row i goes to the i-th element of S and column j to the j-th value of the range: the last
  // number of the second row, 6, lands under 'b' at key 3.
  const std::string ab13 = "{'a': {1: 1.0, 2: 2.0, 3: 3.0}, 'b': {1: 4.0, 2: 5.0, 3: 6.0}}";
  struct Case {
    const char* what;
    Value decls;
    Value data;
    std::string expected;
  };
  // List rows are checked for length, also inside a mapping. Mapping rows are not: keys 1 and 3
  // pass without a 2, and the key 3.9 is cut to 3. Outer keys are not compared with S, so 'z'
  // stays. Rows are counted before equal elements merge, so S = ['a', 'a'] accepts two rows and
  // keeps the second. An empty set accepts no rows as {}, but leaves data that has rows unchanged.
  std::vector<Case> cases = {
      {"row list", over13, D({{"S", ab}, {"p", rows}}), ab13},
      {"rows as tuples", over13, D({{"S", ab}, {"p", L({T({1, 2, 3}), T({4, 5, 6})})}}), ab13},
      {"range from 0", over01, D({{"S", L({"x"})}, {"p", L({L({5, 6})})}}),
       "{'x': {0: 5.0, 1: 6.0}}"},
      {"mapping row: keys read as integers, values as reals", over13,
       D({{"S", ab}, {"p", D({{"a", D({{"1", 2}, {3.9, "4"}})}})}}), "{'a': {1: 2.0, 3: 4.0}}"},
      {"row mapping in its own order", over13,
       D({{"S", ab}, {"p", D({{"b", D({{"2", 7}})}, {"a", L({1, 2, 3})}})}}),
       "{'b': {2: 7.0}, 'a': {1: 1.0, 2: 2.0, 3: 3.0}}"},
      {"row mapping with a short row", over13,
       D({{"S", ab}, {"p", D({{"a", L({1, 2})}, {"b", L({1, 2, 3})}})}}),
       "SemanticError: Parameter 'p' row for 'a' has 2 values but declared range 'R' expects 3."},
      {"empty mapping", over13, D({{"S", ab}, {"p", D({})}}), "{}"},
      {"outer key outside the set is kept", over13, D({{"S", ab}, {"p", D({{"z", L({1, 2, 3})}})}}),
       "{'z': {1: 1.0, 2: 2.0, 3: 3.0}}"},
      {"more rows than elements", over13,
       D({{"S", ab}, {"p", L({L({1, 2, 3}), L({4, 5, 6}), L({7, 8, 9})})}}),
       "SemanticError: Parameter 'p' has 3 rows but declared set 'S' has 2 elements."},
      {"a short row", over13, D({{"S", ab}, {"p", L({L({1, 2, 3}), L({4, 5})})}}),
       "SemanticError: Parameter 'p' row for 'b' has 2 values but declared range 'R' expects 3."},
      {"set that cannot be resolved", over13, D({{"p", rows}}), py_repr(rows)},
      {"pairs with scalar values", over13, D({{"S", ab}, {"p", D({{T({"a", 1}), 2.0}})}}),
       "{('a', 1): 2.0}"},
      {"rows that are mappings in a list", over13, D({{"S", ab}, {"p", L({D({}), D({})})}}),
       "[{}, {}]"},
      {"dimension without start", no_start, D({{"S", ab}, {"p", rows}}), py_repr(rows)},
      {"bound that cannot be evaluated", bad_bound, D({{"S", ab}, {"p", rows}}), py_repr(rows)},
      {"elements that are lists give tuple keys", over13,
       D({{"S", L({L({"a", 1}), L({"b", 2})})}, {"p", rows}}),
       "{('a', 1): {1: 1.0, 2: 2.0, 3: 3.0}, ('b', 2): {1: 4.0, 2: 5.0, 3: 6.0}}"},
      {"a repeated element keeps its last row", over13, D({{"S", L({"a", "a"})}, {"p", rows}}),
       "{'a': {1: 4.0, 2: 5.0, 3: 6.0}}"},
      {"a value that is no number", over13,
       D({{"S", ab}, {"p", L({L({1, 2, 3}), L({4, "abc", 6})})}}),
       "ValueError: could not convert string to float: 'abc'"},
      {"empty set, no rows", over13, D({{"S", L({})}, {"p", L({})}}), "{}"},
      {"empty set, some rows", over13, D({{"S", L({})}, {"p", L({L({1, 2, 3})})}}), "[[1, 2, 3]]"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    EXPECT_EQ(after_pass(pass, tc.decls, tc.data), tc.expected);
  }
}

// The same reshaping as over a range, except that the inner keys are the second set's elements and
// so take their order from that set.
TEST(DataSectionReshape, TwoSets) {
  const Pass pass = [](data_section::DataSectionRun& r) { r.reshape_two_sets(); };
  // One declaration serves all cases; what varies is the data for X, Y and p.
  Value decls = L({param(L({set_dim("X"), set_dim("Y")}))});
  Value ab = L({"a", "b"}), xy = L({"x", "y"});
  Value rows = L({L({1, 2}), L({3, 4})});
  // Rows follow X and columns follow Y: the 3 opens the second row, so it lands under 'b' at 'x'.
  const std::string abxy = "{'a': {'x': 1.0, 'y': 2.0}, 'b': {'x': 3.0, 'y': 4.0}}";
  struct Case {
    const char* what;
    Value data;
    std::string expected;
  };
  // Keys of a mapping row are kept as given: the text '1' stays text, where the range pass would
  // make it the integer 1, and it need not be an element of Y. If either set is empty or unknown,
  // mapping data is not touched at all, so an integer 1 stays 1 and does not become 1.0. Elements
  // that are lists become tuples, since a list cannot be a key.
  std::vector<Case> cases = {
      {"row list", D({{"X", ab}, {"Y", xy}, {"p", rows}}), abxy},
      {"rows as tuples", D({{"X", ab}, {"Y", xy}, {"p", L({T({1, 2}), T({3, 4})})}}), abxy},
      {"second set of pairs, first set of lists",
       D({{"X", L({L({"a"}), L({"b"})})}, {"Y", L({T({"p", 1}), T({"q", 2})})}, {"p", rows}}),
       "{('a',): {('p', 1): 1.0, ('q', 2): 2.0}, ('b',): {('p', 1): 3.0, ('q', 2): 4.0}}"},
      {"mapping row keeps text keys", D({{"X", ab}, {"Y", xy}, {"p", D({{"a", D({{"1", 2}})}})}}),
       "{'a': {'1': 2.0}}"},
      {"row mapping in its own order",
       D({{"X", ab}, {"Y", xy}, {"p", D({{"b", D({{"y", "5"}})}, {"a", L({1, 2})}})}}),
       "{'b': {'y': 5.0}, 'a': {'x': 1.0, 'y': 2.0}}"},
      {"row mapping with a short row",
       D({{"X", ab}, {"Y", xy}, {"p", D({{"a", L({1})}, {"b", L({1, 2})}})}}),
       "SemanticError: Parameter 'p' row for 'a' has 1 values but declared set 'Y' has 2 "
       "elements."},
      {"empty mapping", D({{"X", ab}, {"Y", xy}, {"p", D({})}}), "{}"},
      {"outer key outside the first set is kept",
       D({{"X", ab}, {"Y", xy}, {"p", D({{"z", L({1, 2})}})}}), "{'z': {'x': 1.0, 'y': 2.0}}"},
      {"an empty set leaves mapping data alone",
       D({{"X", ab}, {"Y", L({})}, {"p", D({{"a", D({{"x", 1}})}})}}), "{'a': {'x': 1}}"},
      {"an unknown set leaves mapping data alone", D({{"X", ab}, {"p", D({{"a", D({{"x", 1}})}})}}),
       "{'a': {'x': 1}}"},
      {"more rows than elements",
       D({{"X", ab}, {"Y", xy}, {"p", L({L({1, 2}), L({3, 4}), L({5, 6})})}}),
       "SemanticError: Parameter 'p' has 3 rows but declared set 'X' has 2 elements."},
      {"a short row", D({{"X", ab}, {"Y", xy}, {"p", L({L({1, 2}), L({3})})}}),
       "SemanticError: Parameter 'p' row for 'b' has 1 values but declared set 'Y' has 2 "
       "elements."},
      {"a repeated first element takes the later row",
       D({{"X", L({"a", "a"})}, {"Y", xy}, {"p", rows}}), "{'a': {'x': 3.0, 'y': 4.0}}"},
      {"pairs with scalar values", D({{"X", ab}, {"Y", xy}, {"p", D({{T({"a", "x"}), 2.0}})}}),
       "{('a', 'x'): 2.0}"},
      {"a value that is no number", D({{"X", ab}, {"Y", xy}, {"p", L({L({1, 2}), L({"abc", 4})})}}),
       "ValueError: could not convert string to float: 'abc'"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    EXPECT_EQ(after_pass(pass, decls, tc.data), tc.expected);
  }
}

// This pass applies to rows over a set of tuples. Unlike the set and range pass, it raises an
// error when the range has no bounds anywhere, and it leaves p alone when p is already a mapping.
TEST(DataSectionReshape, TupleSetAndRange) {
  const Pass pass = [](data_section::DataSectionRun& r) { r.reshape_tuple_set_and_range(); };
  Value t12 = range_decl("T", num(1), num(2));
  // The dimension names T but has no bounds of its own, so they must come from the range
  // declaration or from range data.
  Value over = param(L({set_dim("Arcs"), range_dim("T")}));
  // Its own bounds 1..3 differ from the declared 1..2, so rows of three values fit only if the
  // dimension's bounds are used first.
  Value over_own = param(L({set_dim("Arcs"), range_dim("T", num(1), num(3))}));
  Value declared = D({{"type", "set_of_tuples"},
                      {"name", "Arcs"},
                      {"tuple_type", "A"},
                      {"value", L({D({{"elements", L({1, 2})}}), D({{"elements", L({2, 3})}})})}});
  // A typed set of the same name does not count as a tuple set, even though it has as many
  // elements as there are rows; p must stay as it is.
  Value typed = D({{"type", "typed_set"}, {"name", "Arcs"}, {"value", L({1, 2})}});
  Value arcs = L({L({1, 2}), L({2, 3})});
  Value rows = L({L({10, 20}), L({30, 40})});
  // The set's elements arrive as lists or records and become tuples here, because they serve as
  // keys.
  const std::string keyed = "{(1, 2): {1: 10.0, 2: 20.0}, (2, 3): {1: 30.0, 2: 40.0}}";
  Value range_data = D({{"type", "range_data"}, {"start", 1}, {"end", 2}});
  struct Case {
    const char* what;
    Value decls;
    Value data;
    std::string expected;
  };
  // The number of rows must equal the number of elements, so two rows for three tuples is an
  // error. Plain elements are wrapped, 'a' becoming ('a',). When (1, 2) appears twice, both rows
  // are counted, but one key remains and holds the later row, 30 and 40.
  std::vector<Case> cases = {
      {"rows keyed by the set's tuples", L({t12, over}), D({{"Arcs", arcs}, {"p", rows}}), keyed},
      {"rows as tuples", L({t12, over}), D({{"Arcs", arcs}, {"p", L({T({10, 20}), T({30, 40})})}}),
       keyed},
      {"set record", L({t12, over}), D({{"Arcs", D({{"elements", arcs}})}, {"p", rows}}), keyed},
      {"set declared in the model", L({declared, t12, over}), D({{"p", rows}}), keyed},
      {"no tuple set anywhere", L({typed, t12, over}), D({{"p", rows}}), py_repr(rows)},
      {"plain elements give one-item tuples", L({t12, over}),
       D({{"Arcs", L({"a", "b"})}, {"p", rows}}),
       "{('a',): {1: 10.0, 2: 20.0}, ('b',): {1: 30.0, 2: 40.0}}"},
      {"the dimension's own bounds first", L({t12, over_own}),
       D({{"Arcs", arcs}, {"p", L({L({1, 2, 3}), L({4, 5, 6})})}}),
       "{(1, 2): {1: 1.0, 2: 2.0, 3: 3.0}, (2, 3): {1: 4.0, 2: 5.0, 3: 6.0}}"},
      {"range data", L({over}), D({{"T", range_data}, {"Arcs", arcs}, {"p", rows}}), keyed},
      {"no bounds anywhere", L({over}), D({{"Arcs", L({L({1, 2})})}, {"p", rows}}),
       "SemanticError: Named range 'T' has no bounds."},
      {"three elements, two rows", L({t12, over}),
       D({{"Arcs", L({L({1, 2}), L({2, 3}), L({3, 4})})}, {"p", rows}}),
       "SemanticError: Parameter 'p' has 2 rows but declared set 'Arcs' has 3 elements."},
      {"a short row", L({t12, over}), D({{"Arcs", arcs}, {"p", L({L({10, 20}), L({30})})}}),
       "SemanticError: Parameter 'p' row for (2, 3) has 1 values but declared range 'T' expects "
       "2."},
      {"numeral texts", L({t12, over}), D({{"Arcs", arcs}, {"p", L({L({"2.5", 1}), L({3, 4})})}}),
       "{(1, 2): {1: 2.5, 2: 1.0}, (2, 3): {1: 3.0, 2: 4.0}}"},
      {"a value that is no number", L({t12, over}),
       D({{"Arcs", arcs}, {"p", L({L({"abc", 1}), L({3, 4})})}}),
       "ValueError: could not convert string to float: 'abc'"},
      {"equal elements: first place, later row", L({t12, over}),
       D({{"Arcs", L({L({1, 2}), L({1, 2})})}, {"p", rows}}), "{(1, 2): {1: 30.0, 2: 40.0}}"},
      {"no elements, no rows", L({t12, over}), D({{"Arcs", L({})}, {"p", L({})}}), "{}"},
      {"data that is a mapping already", L({t12, over}), D({{"Arcs", arcs}, {"p", D({{"a", 1}})}}),
       "{'a': 1}"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    EXPECT_EQ(after_pass(pass, tc.decls, tc.data), tc.expected);
  }
}

// All passes on real models: the compiler core's AST and data.
TEST(DataSectionReshape, RealModels) {
  // q, r and f cover the three shapes: set by range, set by set, and tuple set by range. C takes
  // its elements from the model while S and Arcs take theirs from the data, so r needs both
  // sources at once.
  const char* mod =
      "{string} S = ...;\n{string} C = {\"x\", \"y\"};\nrange R = 1..3;\n"
      "tuple Arc { string src; string dst; }\n{Arc} Arcs = ...;\n"
      "float q[S][R] = ...;\nfloat r[S][C] = ...;\nfloat f[Arcs][R] = ...;\nminimize 0;\n";
  struct Case {
    const char* what;
    const char* dat;
    const char* q;
    const char* r;
    const char* f;
  };
  // In the keyed case the order of the data survives: 'b' stays before 'a' in q, and 'y' before
  // 'x' in r. The plain row [3 4] beside it still follows the order of C, giving 3 to 'x' and 4 to
  // 'y'.
  std::vector<Case> cases = {
      {"rows",
       "S = {a b}; Arcs = {<a,b> <b,c>}; q = [[1 2 3][4 5 6]]; r = [[1 2][3 4]]; "
       "f = [[1 2 3][4 5 6]];",
       "{'a': {1: 1.0, 2: 2.0, 3: 3.0}, 'b': {1: 4.0, 2: 5.0, 3: 6.0}}",
       "{'a': {'x': 1.0, 'y': 2.0}, 'b': {'x': 3.0, 'y': 4.0}}",
       "{('a', 'b'): {1: 1.0, 2: 2.0, 3: 3.0}, ('b', 'c'): {1: 4.0, 2: 5.0, 3: 6.0}}"},
      {"keyed rows",
       "S = {a b}; Arcs = {<a,b>}; q = #[b: [4 5 6], a: [1 2 3]]#; "
       "r = #[a: #[y: 2, x: 1]#, b: [3 4]]#; f = #[<a,b>: [7 8 9]]#;",
       "{'b': {1: 4.0, 2: 5.0, 3: 6.0}, 'a': {1: 1.0, 2: 2.0, 3: 3.0}}",
       "{'a': {'y': 2.0, 'x': 1.0}, 'b': {'x': 3.0, 'y': 4.0}}",
       "{('a', 'b'): {1: 7.0, 2: 8.0, 3: 9.0}}"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    Section s = section_of(mod, tc.dat);
    EXPECT_EQ(py_repr(s.data.at("q")), tc.q);
    EXPECT_EQ(py_repr(s.data.at("r")), tc.r);
    EXPECT_EQ(py_repr(s.data.at("f")), tc.f);
  }
}

// Keyed arrays nested in positional ones (and the other way round) are keyed by the dimensions'
// values at every level: a row's items follow its set's order, a keyed row keeps its keys, and an
// element of an int set is never read as a position.
TEST(DataSectionReshape, MixedKeyedAndPositionalLevels) {
  // K and S are not in ascending order, so a mix-up of values and positions shows. Over K = {2, 1}
  // the row [30, 40] must give {2: 30.0, 1: 40.0}; reading the elements as positions would swap
  // the two numbers.
  const char* mod =
      "{int} K = {2, 1};\n{string} S = {\"y\", \"x\"};\n"
      "float a[1..2][K] = ...;\nfloat b[S][1..1][K] = ...;\nminimize 0;\n";
  struct Case {
    const char* what;
    const char* dat;
    const char* a;
    const char* b;
  };
  // A single keyed level is enough to have every level keyed and the values turned into reals. In
  // the second case b's first item goes to 'y', the first element of S, and its inner mapping
  // keeps its own key order. Data that is positional throughout is left as nested lists, with its
  // integers unchanged.
  std::vector<Case> cases = {
      {"keyed outer, positional rows",
       "a = #[2: [30, 40], 1: [10, 20]]#; b = #[x: [[5, 6]], y: [[7, 8]]]#;",
       "{2: {2: 30.0, 1: 40.0}, 1: {2: 10.0, 1: 20.0}}",
       "{'x': {1: {2: 5.0, 1: 6.0}}, 'y': {1: {2: 7.0, 1: 8.0}}}"},
      {"positional outer, keyed rows",
       "a = [#[1: 20, 2: 10]#, #[2: 30, 1: 40]#]; b = [#[1: #[1: 8, 2: 7]#]#, [[5, 6]]];",
       "{1: {1: 20.0, 2: 10.0}, 2: {2: 30.0, 1: 40.0}}",
       "{'y': {1: {1: 8.0, 2: 7.0}}, 'x': {1: {2: 5.0, 1: 6.0}}}"},
      {"positional throughout stays positional",
       "a = [[10, 20], [30, 40]]; b = [[[7, 8]], [[5, 6]]];", "[[10, 20], [30, 40]]",
       "[[[7, 8]], [[5, 6]]]"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    Section s = section_of(mod, tc.dat);
    EXPECT_EQ(py_repr(s.data.at("a")), tc.a);
    EXPECT_EQ(py_repr(s.data.at("b")), tc.b);
  }
}

// Data the compiler core would refuse itself is refused by the back end too, naming the lengths.
TEST(DataSectionReshape, RowsThatDoNotFitRealModels) {
  const char* mod =
      "{string} S = ...;\nrange R = 1..3;\n{string} C = {\"x\", \"y\"};\n"
      "float q[S][R] = ...;\nfloat r[S][C] = ...;\nminimize 0;\n";
  // The AST is made with data that fits, because the compiler core would refuse the misfits below.
  // Those are then handed to the back end directly, together with this AST.
  Value ast = ast_of(mod, "S = {a b}; q = [[1 2 3][4 5 6]]; r = [[1 2][3 4]];");
  struct Case {
    const char* dat;
    const char* message;
  };
  // Each case gives data for just one of q and r, so the message can only concern that parameter.
  // Uneven rows such as [1 2] and [3 4 5] are reported as not rectangular. Rows of equal but wrong
  // length get past that check and are then compared with the set, which names the first row, 'a'.
  std::vector<Case> cases = {
      {"S = {a b}; q = [[1 2 3][4 5 6][7 8 9]];",
       "Parameter 'q' has 3 rows but declared set 'S' has 2 elements."},
      {"S = {a b}; q = #[a: [1 2 3], b: [4 5]]#;",
       "Parameter 'q' row for 'b' has 2 values but declared range 'R' expects 3."},
      {"S = {a b}; r = [[1 2][3 4 5]];",
       "Parameter 'r' 2-D data must be rectangular (all rows same length)."},
      {"S = {a b}; r = [[1 2 3][3 4 5]];",
       "Parameter 'r' row for 'a' has 3 values but declared set 'C' has 2 elements."},
      {"S = {a b}; r = #[a: [1]]#;",
       "Parameter 'r' row for 'a' has 1 values but declared set 'C' has 2 elements."},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.dat);
    Failure f = failure_of(ast, dat(tc.dat));
    EXPECT_EQ(f.type, "SemanticError");
    EXPECT_EQ(f.message, tc.message);
    // The misfit must be found before the first line is written, so not even the declaration of C
    // may have left a line.
    EXPECT_TRUE(f.lines.empty());
  }
}

}  // namespace
}  // namespace zelmar::sparse_emitter::data_testing
