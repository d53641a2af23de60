// The declaration pass: tuple types, tuple sets, typed sets, tuple arrays and inline indexed
// parameters, their lines and what they leave in the data mapping.
#include <gtest/gtest.h>

#include "data_test_support.hpp"
#include "shared_types/pytext.hpp"
#include "sparse_emitter/data_section.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter::data_testing {
namespace {

using Lines = std::vector<std::string>;

// Lines and data are copied out whether or not the pass threw, so a failing case can also check
// what had been written and stored before the error.
struct PassResult {
  Lines lines;
  Value data;
  std::string failure;  // "<Type>: <message>", or ""
};

// The declaration pass alone, on a generator made from `decls` and `data`.
PassResult declaration_pass(const Value& decls, const Value& data) {
  // The run works on the generator's own mapping, so what the pass stores is read back from
  // gen.data_dict and not from `data`.
  SciPyCSCCodeGenerator gen(model(decls), data);
  data_section::DataSectionRun run(gen, gen.data_dict);
  PassResult r;
  try {
    // A PyError becomes text that a case can compare; an exception of another kind leaves the
    // helper and fails the test.
    run.declaration_pass();
  } catch (const PyError& e) {
    r.failure = e.type_name() + ": " + e.what();
  }
  r.lines = gen.scipy_code_lines;
  r.data = gen.data_dict;
  return r;
}

// Without a value the key is left out altogether instead of being set to None. An empty list is
// not None, so passing one would still set the key.
Value typed_set(const std::string& name, const Value& value = Value()) {
  Value d = D({{"type", "typed_set"}, {"name", name}});
  if (!value.is_none()) d.set("value", value);
  return d;
}

// Each name is wrapped as a record, so a and b give [{'name': 'a'}, {'name': 'b'}]. The order
// counts, because tuple values are matched to field names by position.
Value tuple_type(const std::string& name, std::initializer_list<Value> fields) {
  Value list = Value::list();
  for (const Value& f : fields) list.as_list().items.push_back(D({{"name", f}}));
  return D({{"type", "tuple_type"}, {"name", name}, {"fields", list}});
}

// Tuple type and index set are held by name only. Neither has to exist when the declaration is
// built, which is how the cases with an unknown type or no index data are made.
Value tuple_array(const std::string& name, const std::string& type, const std::string& index) {
  return D({{"type", "tuple_array"}, {"name", name}, {"tuple_type", type}, {"index_set", index}});
}

// P is declared twice with Q in between. The later P replaces the earlier one, so three
// declarations leave two types.
TEST(DataSectionDecls, TupleTypesAreRecordedWithoutLines) {
  Value first = tuple_type("P", {"a", "b"});
  Value second = tuple_type("P", {"c"});
  // The generator is built here because the helper hands back lines, data and failure, while
  // tuple_types stays on the generator.
  SciPyCSCCodeGenerator gen(model(L({first, tuple_type("Q", {"x"}), second})), D({}));
  data_section::DataSectionRun run(gen, gen.data_dict);
  run.declaration_pass();
  EXPECT_TRUE(gen.scipy_code_lines.empty());
  ASSERT_TRUE(gen.tuple_types.has_value());
  ASSERT_EQ(gen.tuple_types->size(), 2u);
  // This tests identity, not equality: the stored fields must be the very list of the second
  // declaration, and a copy with equal contents would fail.
  EXPECT_TRUE(gen.tuple_types->find("P")->same_object(second.at("fields")));
  EXPECT_EQ(py_repr(*gen.tuple_types->find("Q")), "[{'name': 'x'}]");
}

// Data given under a set's name wins over the declared value: with [(5, 6)] in the data, the
// declared (1, 2) and (2, 3) appear nowhere. A tuple set that is external or declared empty writes
// no line and leaves the mapping as it was.
TEST(DataSectionDecls, TupleSetsAndTypedSets) {
  Value arcs = D({{"type", "set_of_tuples"},
                  {"name", "Arcs"},
                  {"tuple_type", "A"},
                  {"value", L({D({{"elements", L({1, 2})}}), D({{"elements", L({2, 3})}})})}});
  Value empty_arcs = D({{"type", "set_of_tuples"}, {"name", "E"}, {"value", L({})}});
  Value external = D({{"type", "set_of_tuples_external"}, {"name", "X"}});
  // Expected after a typed set's own line when its value is a list of texts or integers, or an
  // empty list. A real or a None among the elements, or a value that is no list, leaves this line
  // out.
  const std::string map_s = "S_index = {v: i for i, v in enumerate(S)}";
  struct Case {
    const char* what;
    Value decls;
    Value data;
    Lines lines;
    // The repr covers the whole mapping, so a stray extra entry or a changed order of keys fails
    // the case as well.
    std::string data_after;
  };
  // Line and stored value may differ in kind: a typed set given as the tuple ('a', 'b') is written
  // as that tuple but stored as a list. A number given for a set passes through both unchanged.
  std::vector<Case> cases = {
      {"tuple set from its declaration",
       L({arcs}),
       D({}),
       {"Arcs = [(1, 2), (2, 3)]"},
       "{'Arcs': [(1, 2), (2, 3)]}"},
      {"tuple set from the data",
       L({arcs}),
       D({{"Arcs", L({T({5, 6})})}}),
       {"Arcs = [(5, 6)]"},
       "{'Arcs': [(5, 6)]}"},
      {"empty tuple set: nothing", L({empty_arcs}), D({}), {}, "{}"},
      {"external tuple set: nothing here",
       L({external}),
       D({{"X", L({T({1, 2})})}}),
       {},
       "{'X': [(1, 2)]}"},
      {"typed set of texts",
       L({typed_set("S")}),
       D({{"S", L({"Paris", "Rome"})}}),
       {"S = ['Paris', 'Rome']", map_s},
       "{'S': ['Paris', 'Rome']}"},
      {"typed set neither declared with values nor given",
       L({typed_set("S")}),
       D({}),
       {"S = []", map_s},
       "{'S': []}"},
      {"typed set kept as given",
       L({typed_set("S")}),
       D({{"S", L({3, 1, 2})}}),
       {"S = [3, 1, 2]", map_s},
       "{'S': [3, 1, 2]}"},
      {"typed set with a real",
       L({typed_set("S")}),
       D({{"S", L({1, 1.5})}}),
       {"S = [1, 1.5]"},
       "{'S': [1, 1.5]}"},
      {"typed set with a None",
       L({typed_set("S")}),
       D({{"S", L({"a", Value()})}}),
       {"S = ['a', None]"},
       "{'S': ['a', None]}"},
      {"typed set given as a tuple",
       L({typed_set("S")}),
       D({{"S", T({"a", "b"})}}),
       {"S = ('a', 'b')"},
       "{'S': ['a', 'b']}"},
      {"typed set given as a number", L({typed_set("S")}), D({{"S", 5}}), {"S = 5"}, "{'S': 5}"},
      {"typed set from its declaration",
       L({typed_set("S", L({"x"}))}),
       D({}),
       {"S = ['x']", map_s},
       "{'S': ['x']}"},
      {"declaration order",
       L({arcs, typed_set("S", L({1}))}),
       D({}),
       {"Arcs = [(1, 2), (2, 3)]", "S = [1]", map_s},
       "{'Arcs': [(1, 2), (2, 3)], 'S': [1]}"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    PassResult r = declaration_pass(tc.decls, tc.data);
    EXPECT_EQ(r.failure, "");
    EXPECT_EQ(r.lines, tc.lines);
    EXPECT_EQ(py_repr(r.data), tc.data_after);
  }
}

// A tuple array becomes two script lines, a list of records and a mapping built from it, while the
// data entry is replaced by the finished mapping. The index set A is never declared here; its
// values come from the data alone.
TEST(DataSectionDecls, TupleArrays) {
  Value xyz = tuple_type("Arc", {"x", "y", "z"});
  Value arr = tuple_array("arcs", "Arc", "A");
  // The script does this zip itself when it runs, so the line is the same whether or not the
  // values of A are known to the pass.
  const std::string zip_line = "arcs = {idx: rec for idx, rec in zip(A, arcs_data)}";
  // Values meet field names by position: the tuple a, b, 5 over the fields x, y, z becomes {'x':
  // 'a', 'y': 'b', 'z': 5}.
  const std::string recs =
      "arcs_data = [{'x': 'a', 'y': 'b', 'z': 5}, {'x': 'b', 'y': 'c', 'z': 7}]";
  // The stored form when keys are known: the first record goes to the first value of A, the second
  // to the next, here 1 and 2.
  const std::string keyed = "{1: {'x': 'a', 'y': 'b', 'z': 5}, 2: {'x': 'b', 'y': 'c', 'z': 7}}";
  Value tuples = L({L({"a", "b", 5}), L({"b", "c", 7})});
  struct Case {
    const char* what;
    Value decls;
    Value data;
    Lines lines;
    std::string arcs_after;  // repr of the data's arcs entry
    std::string failure;
  };
  // Lengths are compared only when A has data. Without it a plain list is written but stays stored
  // as a list, while keyed data supplies its own keys and order. Each failing case expects no
  // lines and an untouched entry, so the checks must come before anything is written or stored.
  // Index values such as [1] cannot be mapping keys, so the lines are written and the list is
  // kept.
  std::vector<Case> cases = {
      {"records keyed by the index set",
       L({xyz, arr}),
       D({{"arcs", tuples}, {"A", L({1, 2})}}),
       {recs, zip_line},
       keyed,
       ""},
      {"index set given nowhere: lines, the list kept",
       L({xyz, arr}),
       D({{"arcs", tuples}}),
       {recs, zip_line},
       py_repr(tuples),
       ""},
      {"keyed data in the index set's order",
       L({xyz, arr}),
       D({{"arcs", D({{2, T({"b", "c", 7})}, {1, T({"a", "b", 5})}})}, {"A", L({1, 2})}}),
       {recs, zip_line},
       keyed,
       ""},
      {"keyed data without index data: in its own order",
       L({xyz, arr}),
       D({{"arcs", D({{1, T({"a", "b", 5})}, {2, T({"b", "c", 7})}})}}),
       {recs, zip_line},
       keyed,
       ""},
      {"no data: nothing", L({xyz, arr}), D({{"A", L({1})}}), {}, "None", ""},
      {"unknown tuple type: nothing", L({arr}), D({{"arcs", tuples}}), {}, py_repr(tuples), ""},
      {"empty data and empty index set",
       L({xyz, arr}),
       D({{"arcs", L({})}, {"A", L({})}}),
       {"arcs_data = []", zip_line},
       "{}",
       ""},
      {"more tuples than index values",
       L({xyz, arr}),
       D({{"arcs", tuples}, {"A", L({1})}}),
       {},
       py_repr(tuples),
       "SemanticError: Tuple array 'arcs' has 2 tuples but index set 'A' has 1 elements."},
      {"fewer tuples than index values",
       L({xyz, arr}),
       D({{"arcs", L({})}, {"A", L({1})}}),
       {},
       "[]",
       "SemanticError: Tuple array 'arcs' has 0 tuples but index set 'A' has 1 elements."},
      {"a short tuple",
       L({xyz, arr}),
       D({{"arcs", L({L({1, 2})})}}),
       {},
       "[[1, 2]]",
       "SemanticError: Tuple array 'arcs' has a tuple of 2 values but tuple type 'Arc' has 3 "
       "fields: [1, 2]."},
      {"a long tuple",
       L({xyz, arr}),
       D({{"arcs", L({L({1, 2, 3, 4})})}}),
       {},
       "[[1, 2, 3, 4]]",
       "SemanticError: Tuple array 'arcs' has a tuple of 4 values but tuple type 'Arc' has 3 "
       "fields: [1, 2, 3, 4]."},
      {"keyed data missing an index",
       L({xyz, arr}),
       D({{"arcs", D({{1, T({"a", "b", 5})}, {3, T({"b", "c", 7})}})}, {"A", L({1, 2})}}),
       {},
       "{1: ('a', 'b', 5), 3: ('b', 'c', 7)}",
       "SemanticError: Tuple array 'arcs' has no tuple for 2 of index set 'A'."},
      {"index values that cannot key a mapping",
       L({xyz, arr}),
       D({{"arcs", tuples}, {"A", L({L({1}), L({2})})}}),
       {recs, zip_line},
       py_repr(tuples),
       ""},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    PassResult r = declaration_pass(tc.decls, tc.data);
    EXPECT_EQ(r.failure, tc.failure);
    EXPECT_EQ(r.lines, tc.lines);
    // get is used because the case without data has no arcs entry; it then yields None, which the
    // case expects as text.
    EXPECT_EQ(py_repr(r.data.get("arcs")), tc.arcs_after);
  }
}

// Over a single tuple set the values are paired with the tuples and written as a mapping, but p is
// not stored. Over other dimensions the value is written as it stands and stored.
TEST(DataSectionDecls, InlineIndexedParameters) {
  Value tset = D({{"type", "set_of_tuples"}, {"name", "T"}, {"tuple_type", "P"}});
  Value text = D({{"type", "set_of_tuples_external"}, {"name", "X"}, {"tuple_type", "P"}});
  auto inline_param = [](const Value& dims, const Value& value) {
    return D({{"type", "parameter_inline_indexed"},
              {"name", "p"},
              {"dimensions", dims},
              {"value", value}});
  };
  // One element is a tuple and one is a list; both must come out as tuples, since a list could not
  // serve as a key in the line for p.
  Value pairs = L({T({"a", 1}), L({"b", 2})});
  struct Case {
    const char* what;
    Value decls;
    Value data;
    Lines lines;
    std::string p_after;
    std::string failure;
  };
  // Pairing goes by position: 10 belongs to ('a', 1) and 20 to ('b', 2). With a third value the
  // pass fails, yet the line for T remains because its declaration came first. The external set X
  // has no data, so three values pass there without a length check. Naming T twice makes two
  // dimensions, which also takes the plain path.
  std::vector<Case> cases = {
      {"over a set of tuples",
       L({tset, inline_param(L({set_dim("T")}), L({10, 20}))}),
       D({{"T", pairs}}),
       {"T = [('a', 1), ('b', 2)]", "p = {('a', 1): 10, ('b', 2): 20}"},
       "None",
       ""},
      {"more values than tuples",
       L({tset, inline_param(L({set_dim("T")}), L({10, 20, 30}))}),
       D({{"T", pairs}}),
       {"T = [('a', 1), ('b', 2)]"},
       "None",
       "SemanticError: Parameter 'p' has 3 values but tuple set 'T' has 2 elements."},
      {"over an external tuple set: the plain path",
       L({text, inline_param(L({set_dim("X")}), L({10, 20, 30}))}),
       D({}),
       {"p = [10, 20, 30]"},
       "[10, 20, 30]",
       ""},
      {"over a typed set",
       L({typed_set("S", L({"a"})), inline_param(L({set_dim("S")}), L({4}))}),
       D({}),
       {"S = ['a']", "S_index = {v: i for i, v in enumerate(S)}", "p = [4]"},
       "[4]",
       ""},
      {"over two dimensions",
       L({tset, inline_param(L({set_dim("T"), set_dim("T")}), L({L({1})}))}),
       D({}),
       {"p = [[1]]"},
       "[[1]]",
       ""},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    PassResult r = declaration_pass(tc.decls, tc.data);
    EXPECT_EQ(r.failure, tc.failure);
    EXPECT_EQ(r.lines, tc.lines);
    EXPECT_EQ(py_repr(r.data.get("p")), tc.p_after);
  }
}

// An inline parameter over a tuple set is written once; the others again among the entries.
TEST(DataSectionDecls, InlineParametersThroughTheWholeSection) {
  const char* mod =
      "tuple P { string a; int b; }\n{P} T = {<\"a\", 1>, <\"b\", 2>};\n"
      "float w[T] = [10, 20];\nrange R = 1..2;\nint u[R] = [5, 6];\nminimize 0;\n";
  Section s = section_of(mod, "");
  // Above the heading stand the lines of the declaration pass, below it those of the stored
  // entries. w is missing below because it was never stored, and u gains its position map only
  // there. The range R gives no line in either part.
  EXPECT_EQ(s.lines, (Lines{"T = [('a', 1), ('b', 2)]", "w = {('a', 1): 10, ('b', 2): 20}",
                            "u = [5, 6]", "# Data from .dat file", "T = [('a', 1), ('b', 2)]",
                            "u = [5, 6]", "u_index = {v: i for i, v in enumerate(u)}", ""}));
  EXPECT_EQ(py_repr(s.data), "{'T': [('a', 1), ('b', 2)], 'u': [5, 6]}");
}

}  // namespace
}  // namespace zelmar::sparse_emitter::data_testing
