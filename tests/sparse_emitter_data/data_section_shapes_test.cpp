// Validation of list data: one scalar per key, flat key/value lists, and check_shape against the
// declared ranges and sets.
#include <gtest/gtest.h>

#include "data_test_support.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"
#include "sparse_emitter/data_section.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter::data_testing {
namespace {

// `dims` is the finished dimension list, stored as given, so one list can serve several
// declarations. The values of the parameter come from the data mapping passed beside the model.
Value param(const std::string& name, const Value& dims) {
  return D({{"type", "parameter_external_indexed"}, {"name", name}, {"dimensions", dims}});
}

// Each case runs the whole data section on a model that declares only `p`, with one dimension, so
// the check has to work without a declaration of `S` or `R`. The key appears in the message in its
// Python repr: 'b' is quoted, while 1 and None are bare.
TEST(DataSectionShapes, ScalarPerKeyMessages) {
  // Every expected error ends with this same text, whatever key or dimension is at fault.
  const std::string tail = ". Use scalar values (e.g., 2.0), not [2.0].";
  struct Case {
    const char* what;
    Value dim;
    Value value;
    std::string message;  // "" : no error
  };
  // The node has no "name" entry at all; the message then shows the set name as ''.
  Value unnamed = D({{"type", "named_set_dimension"}});
  std::vector<Case> cases = {
      {"array value", set_dim("S"), D({{"a", 2.0}, {"b", L({2.0})}}),
       "Parameter 'p' declared as 1-D over 'S' expects scalar values per key, but data provides an "
       "array for key 'b'" +
           tail},
      {"tuple value, integer key", set_dim("S"), D({{1, T({2.0, 3.0})}}),
       "Parameter 'p' declared as 1-D over 'S' expects scalar values per key, but data provides an "
       "array for key 1" +
           tail},
      {"mapping value", set_dim("S"), D({{"a", D({{"x", 1}})}}),
       "Parameter 'p' declared as 1-D over 'S' expects scalar values per key, but data provides an "
       "array for key 'a'" +
           tail},
      {"first offending key in order", set_dim("S"), D({{"a", L({1.0})}, {"b", L({2.0})}}),
       "Parameter 'p' declared as 1-D over 'S' expects scalar values per key, but data provides an "
       "array for key 'a'" +
           tail},
      {"over a named range", range_dim("R"), D({{1, L({1.0})}}),
       "Parameter 'p' declared as 1-D over 'R' expects scalar values per key, but data provides an "
       "array for key 1" +
           tail},
      {"dimension without a name", unnamed, D({{"a", 2.0}, {"b", L({2.0})}}),
       "Parameter 'p' declared as 1-D over '' expects scalar values per key, but data provides an "
       "array for key 'b'" +
           tail},
      {"a None key is no excuse", set_dim("S"), D({{Value(), L({1.0})}}),
       "Parameter 'p' declared as 1-D over 'S' expects scalar values per key, but data provides an "
       "array for key None" +
           tail},
      {"scalars only", set_dim("S"), D({{"a", 1.0}, {"b", 2}}), ""},
      {"inline range dimension: not checked",
       D({{"type", "range_index"}, {"start", num(1)}, {"end", num(2)}}), D({{1, L({1.0})}}), ""},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    // failure_of turns a Python-style error into a result, so a case that passes comes back with
    // an empty message.
    Failure f = failure_of(model(L({param("p", L({tc.dim}))})), D({{"p", tc.value}}));
    EXPECT_EQ(f.message, tc.message);
    if (!tc.message.empty()) {
      EXPECT_EQ(f.type, "SemanticError");
      // The error has to come before the section has written its first line.
      EXPECT_TRUE(f.lines.empty());
    }
  }
  // Two dimensions are not this check's business.
  Failure two = failure_of(model(L({param("p", L({set_dim("S"), set_dim("S")}))})),
                           D({{"p", D({{"a", L({1.0})}})}}));
  // An empty type means that no step of the section raised an error, not merely that this message
  // was absent.
  EXPECT_EQ(two.type, "");
}

// A list is read as alternating keys and values only when its length is even, its keys are strings
// and its values are not: ["a", 1.5, "b", 2] becomes {'a': 1.5, 'b': 2}. A repeated key keeps the
// last value. The odd-length, all-number, all-string and empty lists stay as they were, and so
// does a tuple.
TEST(DataSectionShapes, FlatKeyValueListsBecomeMappings) {
  // An inline range is not compared with the number of items, so the lists that stay lists raise
  // no error although none has nine items.
  Value dims = L({D({{"type", "range_index"}, {"start", num(1)}, {"end", num(9)}})});
  struct Case {
    Value value;
    std::string after;
  };
  std::vector<Case> cases = {
      {L({"a", 1.5, "b", 2}), "{'a': 1.5, 'b': 2}"},
      {L({"a", true}), "{'a': True}"},
      {L({"a", 1, "a", 2}), "{'a': 2}"},
      {L({"a", 1, "b"}), "['a', 1, 'b']"},
      {L({1, 2, 3, 4}), "[1, 2, 3, 4]"},
      {L({"a", "b", "c", "d"}), "['a', 'b', 'c', 'd']"},
      {L({}), "[]"},
      {T({"a", 1}), "('a', 1)"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(py_repr(tc.value));
    // section_with catches nothing, so an unexpected error ends the test here instead of passing
    // as an unchanged value.
    Section s = section_with(model(L({param("p", dims)})), D({{"p", tc.value}}));
    EXPECT_EQ(py_repr(s.data.at("p")), tc.after);
  }
  // Without dimensions the list stays a list.
  Section s = section_with(model(L({D({{"type", "parameter_external"}, {"name", "p"}})})),
                           D({{"p", L({"a", 1})}}));
  EXPECT_EQ(py_repr(s.data.at("p")), "['a', 1]");
}

// check_shape on its own: (declarations, data, value, dims) -> message, or no error.
TEST(DataSectionShapes, CheckShapeAgainstDeclaredRangesAndSets) {
  // Both bounds count: 1..5 expects 5 - 1 + 1 = 5 items.
  Value r15 = range_decl("r", num(1), num(5));
  // The end is a name looked up in the data, so with n = 3 the range expects three items.
  Value r1n = range_decl("r", num(1), name("n"));
  // An end just below the start gives 0 - 1 + 1 = 0 items: the empty list fits and a single item
  // is already too many.
  Value r10 = range_decl("r", num(1), num(0));
  // With two values in the declaration the size is known even when the data has no `S`;
  // `typed_empty` has no "value" entry, so there is no size to compare with.
  Value typed_xy = D({{"type", "typed_set"}, {"name", "S"}, {"value", L({"x", "y"})}});
  Value typed_empty = D({{"type", "typed_set"}, {"name", "S"}});
  // Holds one tuple, yet a list of two items is accepted against it: the elements of a tuple set
  // found only in the model are not counted.
  Value tuple_set = D({{"type", "set_of_tuples"},
                       {"name", "S"},
                       {"tuple_type", "P"},
                       {"value", L({D({{"elements", L({"a", 1})}})})}});
  // Two dimensions switch the check from counting items to comparing row lengths. Rows [1, 2] and
  // (3, 4) pass even with `r` declared as 1..5, whereas [1, 2] and [3] fail as ragged.
  Value two_ranges = L({range_dim("r"), range_dim("r")});
  struct Case {
    const char* what;
    Value decls;
    Value data;
    Value value;
    Value dims;
    std::string message;  // "" : passes
  };
  // Where no size can be found, or the set in the data is empty, the expected outcome is silence
  // rather than an error. A set in the data may be a plain list or a record with its members under
  // "elements"; both are counted.
  std::vector<Case> cases = {
      {"range 1..5, three items", L({r15}), D({}), L({1, 2, 3}), L({range_dim("r")}),
       "Parameter 'p' has 3 items but declared range 'r' expects 5."},
      {"range 1..n with n = 3, three items", L({r1n}), D({{"n", 3}}), L({1, 2, 3}),
       L({range_dim("r")}), ""},
      {"range 1..0, empty list", L({r10}), D({}), L({}), L({range_dim("r")}), ""},
      {"range 1..0, one item", L({r10}), D({}), L({7}), L({range_dim("r")}),
       "Parameter 'p' has 1 items but declared range 'r' expects 0."},
      {"range not declared inline", L({}), D({}), L({1}), L({range_dim("r")}), ""},
      {"set in the data, three items for two", L({}), D({{"S", L({"a", "b"})}}), L({1, 2, 3}),
       L({set_dim("S")}), "Parameter 'p' has 3 items but declared set 'S' has 2 elements."},
      {"set record with three elements", L({}), D({{"S", D({{"elements", L({1, 2, 3})}})}}),
       L({1, 2, 3}), L({set_dim("S")}), ""},
      {"set declared with two values", L({typed_xy}), D({}), L({1, 2, 3}), L({set_dim("S")}),
       "Parameter 'p' has 3 items but declared set 'S' has 2 elements."},
      {"set declared without values", L({typed_empty}), D({}), L({1, 2, 3}), L({set_dim("S")}), ""},
      {"set given nowhere", L({}), D({}), L({1, 2, 3}), L({set_dim("S")}), ""},
      {"empty set in the data", L({}), D({{"S", L({})}}), L({1, 2, 3}), L({set_dim("S")}), ""},
      {"set of tuples declared only in the model", L({tuple_set}), D({}), L({1, 2}),
       L({set_dim("S")}), ""},
      {"ragged rows", L({}), D({}), L({L({1, 2}), L({3})}), two_ranges,
       "Parameter 'p' 2-D data must be rectangular (all rows same length)."},
      {"rectangular rows, sizes not compared", L({r15}), D({}), L({L({1, 2}), T({3, 4})}),
       two_ranges, ""},
      {"rows that are not all sequences", L({}), D({}), L({L({1, 2}), 3}), two_ranges, ""},
      {"a tuple is not checked", L({r15}), D({}), T({1, 2}), L({range_dim("r")}), ""},
      {"a mapping is not checked", L({r15}), D({}), D({{1, 2}}), L({range_dim("r")}), ""},
      {"inline range dimension", L({}), D({}), L({1}),
       L({D({{"type", "range_index"}, {"start", num(1)}, {"end", num(3)}})}), ""},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    SciPyCSCCodeGenerator gen(model(tc.decls), tc.data);
    // Calling check_shape directly keeps the section's other steps, such as turning flat lists
    // into mappings, from changing or rejecting the value first.
    data_section::DataSectionRun run(gen, gen.data_dict);
    std::string message;
    try {
      run.check_shape(tc.value, tc.dims, gen.data_dict, Value("p"));
    } catch (const SemanticError& e) {
      // Only SemanticError counts as a verdict on the shape; an error of another kind leaves the
      // loop and fails the test.
      message = e.what();
    }
    EXPECT_EQ(message, tc.message);
  }
}

// An error raised while working out a range bound reaches the caller with its own type and text,
// not reworded as a shape error. The messages match Python's where Python has one: a KeyError
// shows the missing name in quotes, and 7 / 0 reports an integer division.
TEST(DataSectionShapes, CheckShapeBoundFaultsPassThrough) {
  struct Case {
    Value end;
    std::string type;
    std::string message;
  };
  std::vector<Case> cases = {
      {bin("%", num(7), num(2)), "Exception", "Unsupported binop in range bound expr: %"},
      {D({{"type", "uminus"}, {"value", num(3)}}), "Exception", "Unsupported range bound expr"},
      {name("missing"), "KeyError", "'missing'"},
      {bin("/", num(7), num(0)), "ZeroDivisionError", "integer division or modulo by zero"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.message);
    // `p` runs over the faulty range and is given as a list, because check_shape passes over
    // tuples and mappings.
    Value ast = model(L({range_decl("r", num(1), tc.end), param("p", L({range_dim("r")}))}));
    Failure f = failure_of(ast, D({{"p", L({1, 2, 3})}}));
    EXPECT_EQ(f.type, tc.type);
    EXPECT_EQ(f.message, tc.message);
  }
}

}  // namespace
}  // namespace zelmar::sparse_emitter::data_testing
