// The data section's lines for each shape of data, from real .mod/.dat text through the compiler
// core and from hand-built declarations where the compiler core would refuse the data first; the
// faults that lengths, records, literals and precedence used to cause; and the lines read back by
// Python.
#include "grb_emitter/data_section.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "data_support.hpp"
#include "grb_emitter/grb_emitter.hpp"
#include "shared_types/pytext.hpp"

namespace zelmar::grb_emitter::data_testing {
namespace {

// Completes a fragment of declarations into a model the compiler accepts. The leading blank keeps
// it apart from the text it is appended to, and its objective and constraint use none of the data
// under test.
const char* kTail = " dvar float x; minimize x; subject to { x >= 0; }";

// The mod text holds declarations only, and kTail is added when the case runs. The expected lines
// are joined by newlines with none at the end.
struct GoldenCase {
  const char* what;
  std::string mod;
  std::string dat;
  std::string lines;  // the data section, joined
};

// The section is compared as one text, so the order of the lines and the repeated bindings of a
// set are part of what is expected. Dropping a repeat or moving a table in the emitter changes
// these strings even where Python would end up with the same values.
TEST(DataSection, WritesEveryShapeFromModelAndDataText) {
  // Positions become labels through the declared dimension: with C = 5..6, the row [3, 4] at
  // position 1 of R = 0..2 gives (1, 5): 3 and (1, 6): 4. Entries that carry keys keep the order
  // of the data instead of the set's, so #[1: 40, 2: 30]# over K = {2, 1} writes (2, 1) before (2,
  // 2). Tables with two dimensions stand directly after the header here, ahead of the repeated
  // sets, while one-dimensional tables follow those sets.
  const GoldenCase cases[] = {
      {"one-dimensional data over a set and over a range",
       "{string} S = ...; float p[S] = ...; range R = 1..3; float q[R] = ...;",
       "S = {\"a\", \"b\"}; p = [1, 2.5]; q = [1.5, 2, 3];",
       "S = ['a', 'b']\n"
       "S_index = {v:i for i,v in enumerate(S)}\n"
       "# Data from .dat file\n"
       "S = ['a', 'b']\n"
       "S_index = {v:i for i,v in enumerate(S)}\n"
       "S = ['a', 'b']\n"
       "S_index = {v:i for i,v in enumerate(S)}\n"
       "p = {'a': 1, 'b': 2.5}\n"
       "q = {1: 1.5, 2: 2, 3: 3}"},
      {"nested lists over ranges that start at 0 and at 5",
       "range R = 0..2; range C = 5..6; "
       "float m[R][C] = ...;",
       "m = [[1, 2], [3, 4], [5, 6]];",
       "# Data from .dat file\n"
       "m = {(0, 5): 1, (0, 6): 2, (1, 5): 3, (1, 6): 4, (2, 5): 5, (2, 6): 6}"},
      {"one-dimensional data over a range from 0 whose end is data",
       "int n = ...; range R = 0..n-1; float w[R] = ...;", "n = 3; w = [7, 8, 9];",
       "# Data from .dat file\n"
       "w = {0: 7, 1: 8, 2: 9}"},
      {"a keyed mapping of rows over a set and an inline range",
       "{string} S = {\"a\", \"b\"}; float p[S][1..2] = ...;", "p = #[a: [1, 2], b: [3, 4]]#;",
       "S = ['a', 'b']\n"
       "S_index = {v:i for i,v in enumerate(S)}\n"
       "# Data from .dat file\n"
       "p = {('a', 1): 1, ('a', 2): 2, ('b', 1): 3, ('b', 2): 4}\n"
       "S = ['a', 'b']\n"
       "S_index = {v:i for i,v in enumerate(S)}\n"
       "S = ['a', 'b']\n"
       "S_index = {v:i for i,v in enumerate(S)}"},
      {"tuple sets, data over them and a tuple array",
       "tuple P {string a; int b;} {P} T = ...; float w[T] = ...; {string} U = ...; "
       "P arr[U] = ...; float m[U][T] = ...;",
       "T = {<\"x\", 1>, <\"y\", 2>}; w = [1.5, 2.5]; U = {\"u\", \"v\"}; "
       "arr = [<\"q\", 3>, <\"r\", 4>]; m = [[1, 2], [3, 4]];",
       "T = [('x', 1), ('y', 2)]\n"
       "U = ['u', 'v']\n"
       "U_index = {v:i for i,v in enumerate(U)}\n"
       "arr_data = [{'a': 'q', 'b': 3}, {'a': 'r', 'b': 4}]\n"
       "arr = {idx: rec for idx, rec in zip(U, arr_data)}\n"
       "# Data from .dat file\n"
       "m = {('u', ('x', 1)): 1, ('u', ('y', 2)): 2, ('v', ('x', 1)): 3, ('v', ('y', 2)): 4}\n"
       "T = [('x', 1), ('y', 2)]\n"
       "U = ['u', 'v']\n"
       "U_index = {v:i for i,v in enumerate(U)}\n"
       "arr_data = [{'a': 'q', 'b': 3}, {'a': 'r', 'b': 4}]\n"
       "arr = {idx: rec for idx, rec in zip(U, arr_data)}\n"
       "w = {('x', 1): 1.5, ('y', 2): 2.5}\n"
       "U = ['u', 'v']\n"
       "U_index = {v:i for i,v in enumerate(U)}"},
      {"positional rows whose entries are keyed by a set's elements",
       "{int} K = {2, 1}; float a[1..2][K] = ...;", "a = [#[2: 10, 1: 20]#, #[1: 40, 2: 30]#];",
       "K = [2, 1]\n"
       "K_index = {v:i for i,v in enumerate(K)}\n"
       "# Data from .dat file\n"
       "a = {(1, 2): 10, (1, 1): 20, (2, 1): 40, (2, 2): 30}\n"
       "K = [2, 1]\n"
       "K_index = {v:i for i,v in enumerate(K)}\n"
       "K = [2, 1]\n"
       "K_index = {v:i for i,v in enumerate(K)}"},
      {"strings with quotes and a character beyond the basic plane",
       "{string} S = ...; float p[S] = ...;",
       "S = {\"it's\", \"say \\\"hi\\\"\", \"\xF0\x9F\x98\x80\"}; p = [1, 2, 3];",
       "S = [\"it's\", 'say \"hi\"', '\xF0\x9F\x98\x80']\n"
       "S_index = {v:i for i,v in enumerate(S)}\n"
       "# Data from .dat file\n"
       "S = [\"it's\", 'say \"hi\"', '\xF0\x9F\x98\x80']\n"
       "S_index = {v:i for i,v in enumerate(S)}\n"
       "S = [\"it's\", 'say \"hi\"', '\xF0\x9F\x98\x80']\n"
       "S_index = {v:i for i,v in enumerate(S)}\n"
       "p = {\"it's\": 1, 'say \"hi\"': 2, '\xF0\x9F\x98\x80': 3}"},
  };
  for (const GoldenCase& c : cases) {
    Section s = section_of(c.mod + kTail, c.dat);
    EXPECT_EQ(s.text(), c.lines) << c.what;
  }
}

// Both ends belong to the range, so start 0 and end 2 stand for three labels, and the length
// checks below count end - start + 1.
Value range_data(std::int64_t start, std::int64_t end) {
  return D({{"type", "range_data"}, {"start", start}, {"end", end}});
}
// A named range known only by name: its bounds come from the data's range record.
Value bare_range_dim(const std::string& r) {
  // The node carries no bounds, unlike the one range_dim builds, so a case that uses it must put a
  // range_data record under the same name in its data.
  return node({{"type", "named_range_dimension"}, {"name", r}});
}

// Beside the text, a case states dict_params, the names of the parameters that the section itself
// wrote out as dicts from labels to values. Tuple arrays do not count: the case with only a tuple
// array expects an empty set.
struct HandCase {
  const char* what;
  Value ast;
  Value data;
  std::string lines;
  std::set<std::string> dict_params;
};

// These cases skip the parser and hand the section its declarations and data directly, which
// allows forms such as key and row pairs, None values or a set with a repeated element. Both the
// text and dict_params are checked, because a table can be written correctly and still be missing
// from the set.
TEST(DataSection, WritesHandBuiltShapesAsPythonLiterals) {
  const double inf = std::numeric_limits<double>::infinity();
  // Pairs and plain rows are both lists of two-item lists, told apart by their content. In [["a",
  // [1, 2]], ...] the first item is the key, giving ('a', 1): 1 and ('a', 2): 2, whereas [[1, 2],
  // [3, 4]] is read by position, so over S = [a, b] and R = 3..4 the value 3 lands at ('b', 3).
  // With S = [a, a], the second row overwrites the first: ('a', 1) is set to 1, then to 3, and
  // keeps its first place in the dict.
  const HandCase cases[] = {
      {"pairs of key and row over a set and a range keep their keys, tuples as tuples",
       model({typed_set("S", L({"a", "b"})), param("p", {set_dim("S"), bare_range_dim("R")})}),
       D({{"R", range_data(1, 2)}, {"p", L({L({"a", L({1, 2})}), L({L({"a", "x"}), L({3, 4})})})}}),
       "S = ['a', 'b']\n"
       "S_index = {v:i for i,v in enumerate(S)}\n"
       "# Data from .dat file\n"
       "S = ['a', 'b']\n"
       "S_index = {v:i for i,v in enumerate(S)}\n"
       "p = {('a', 1): 1, ('a', 2): 2, (('a', 'x'), 1): 3, (('a', 'x'), 2): 4}\n"
       "S = ['a', 'b']\n"
       "S_index = {v:i for i,v in enumerate(S)}",
       {"p"}},
      {"rows in the set's order are keyed by the plain element, not a one-item tuple",
       model({typed_set("S"), param("p", {set_dim("S"), bare_range_dim("R")})}),
       D({{"S", L({"a", "b"})}, {"R", range_data(3, 4)}, {"p", L({L({1, 2}), L({3, 4})})}}),
       "S = ['a', 'b']\n"
       "S_index = {v:i for i,v in enumerate(S)}\n"
       "# Data from .dat file\n"
       "S = ['a', 'b']\n"
       "S_index = {v:i for i,v in enumerate(S)}\n"
       "S = ['a', 'b']\n"
       "S_index = {v:i for i,v in enumerate(S)}\n"
       "p = {('a', 3): 1, ('a', 4): 2, ('b', 3): 3, ('b', 4): 4}",
       {"p"}},
      {"a set holding one element twice: the later value wins, in the first place",
       model({param("p", {set_dim("S"), range_index(1, 2)}),
              param("q", {set_dim("T"), set_dim("S")})}),
       D({{"S", L({"a", "a"})},
          {"T", L({"x"})},
          {"p", L({L({1, 2}), L({3, 4})})},
          {"q", D({{"x", L({5, 6})}})}}),
       "# Data from .dat file\n"
       "p = {('a', 1): 3, ('a', 2): 4}\n"
       "q = {('x', 'a'): 6}",
       {"p", "q"}},
      {"rows keyed by the elements of a tuple set, one by position and one by key",
       model({node({{"type", "set_of_tuples"},
                    {"name", "T"},
                    {"value",
                     L({D({{"elements", L({"a", "b"})}}), D({{"elements", L({"b", "c"})}})})}}),
              typed_set("S", L({"x", "y"})), param("g", {set_dim("T"), set_dim("S")})}),
       D({{"g", D({{T({"a", "b"}), D({{"y", 1}, {"x", 2}})}, {T({"b", "c"}), L({3, 4})}})}}),
       "T = [('a', 'b'), ('b', 'c')]\n"
       "S = ['x', 'y']\n"
       "S_index = {v:i for i,v in enumerate(S)}\n"
       "# Data from .dat file\n"
       "g = {(('a', 'b'), 'y'): 1, (('a', 'b'), 'x'): 2, (('b', 'c'), 'x'): 3, (('b', 'c'), 'y'): "
       "4}\n"
       "T = [('a', 'b'), ('b', 'c')]\n"
       "S = ['x', 'y']\n"
       "S_index = {v:i for i,v in enumerate(S)}\n"
       "S = ['x', 'y']\n"
       "S_index = {v:i for i,v in enumerate(S)}",
       {"g"}},
      {"a mapping keyed by tuples over two scalar sets",
       model({param("p", {set_dim("A"), set_dim("B")})}),
       D({{"A", L({"a", "b"})}, {"B", L({1, 2})}, {"p", D({{T({"a", 1}), 5}, {T({"b", 2}), 6}})}}),
       "# Data from .dat file\n"
       "p = {('a', 1): 5, ('b', 2): 6}",
       {"p"}},
      {"infinite, NaN and None values are written as Python reads them",
       model({param("p", {range_index(1, 3)}), param("q", {range_index(1, 2), range_index(1, 2)}),
              inline_range("R", num(1), num(3)), param("r", {range_dim("R", 1, 3)})}),
       D({{"r", L({inf, -inf, std::nan("")})}, {"q", L({L({Value(), true}), L({false, 0.1})})}}),
       "# Data from .dat file\n"
       "q = {(1, 1): None, (1, 2): True, (2, 1): False, (2, 2): 0.1}\n"
       "r = {1: float('inf'), 2: float('-inf'), 3: float('nan')}",
       {"q", "r"}},
      {"a set given as a record is written as its elements",
       model({typed_set("S"), param("p", {set_dim("S")})}),
       D({{"S", D({{"elements", L({"x", "y"})}})}, {"p", L({5, 6})}}),
       "S = ['x', 'y']\n"
       "S_index = {v:i for i,v in enumerate(S)}\n"
       "# Data from .dat file\n"
       "S = ['x', 'y']\n"
       "S_index = {v:i for i,v in enumerate(S)}\n"
       "S = ['x', 'y']\n"
       "S_index = {v:i for i,v in enumerate(S)}\n"
       "p = {'x': 5, 'y': 6}",
       {"p"}},
      {"a set given in the model and in the data is bound to the data's elements everywhere",
       model({typed_set("S", L({"a", "b"})), param("p", {set_dim("S")})}),
       D({{"S", L({"c", "d"})}, {"p", L({1, 2})}}),
       "S = ['c', 'd']\n"
       "S_index = {v:i for i,v in enumerate(S)}\n"
       "# Data from .dat file\n"
       "S = ['c', 'd']\n"
       "S_index = {v:i for i,v in enumerate(S)}\n"
       "S = ['c', 'd']\n"
       "S_index = {v:i for i,v in enumerate(S)}\n"
       "p = {'c': 1, 'd': 2}",
       {"p"}},
      {"tuple-array records with None and booleans stay Python values",
       model({node({{"type", "tuple_type"},
                    {"name", "P"},
                    {"fields", L({D({{"name", "a"}}), D({{"name", "b"}})})}}),
              typed_set("I", L({1, 2})),
              node({{"type", "tuple_array"},
                    {"name", "A"},
                    {"tuple_type", "P"},
                    {"index_set", "I"}})}),
       D({{"A", L({T({Value(), true}), T({"true", false})})}}),
       "I = [1, 2]\n"
       "I_index = {v:i for i,v in enumerate(I)}\n"
       "A_data = [{'a': None, 'b': True}, {'a': 'true', 'b': False}]\n"
       "A = {idx: rec for idx, rec in zip(I, A_data)}\n"
       "# Data from .dat file\n"
       "I = [1, 2]\n"
       "I_index = {v:i for i,v in enumerate(I)}\n"
       "A_data = [{'a': None, 'b': True}, {'a': 'true', 'b': False}]\n"
       "A = {idx: rec for idx, rec in zip(I, A_data)}\n"
       "I = [1, 2]\n"
       "I_index = {v:i for i,v in enumerate(I)}",
       {}},
  };
  // The table's own order of data entries does not decide the order of the lines: r precedes q in
  // the data of the infinity case, yet the two-dimensional q is written first.
  for (const HandCase& c : cases) {
    Section s = section_with(c.ast, c.data);
    EXPECT_EQ(s.text(), c.lines) << c.what;
    EXPECT_EQ(s.dict_params, c.dict_params) << c.what;
  }
}

// The error is the complete text that failure_with returns, with the exception's kind in front, so
// a change of wording or of the check that fires first shows up here.
struct FaultCase {
  const char* what;
  Value ast;
  Value data;
  std::string error;
};

// A length that differs must stop the section rather than drop values or leave labels without one.
// Each message names the parameter and both counts, and where a keyed row is at fault it also
// names the key of that row.
TEST(DataSection, RefusesDataWhoseLengthDiffersFromItsDimension) {
  // Two fields are declared, so the tuple (3,) in the cases is one value short. Fields are matched
  // to values by position, which is why a short tuple cannot be written as a record.
  const Value tuple_type = node({{"type", "tuple_type"},
                                 {"name", "P"},
                                 {"fields", L({D({{"name", "a"}}), D({{"name", "b"}})})}});
  const Value tuple_array =
      node({{"type", "tuple_array"}, {"name", "A"}, {"tuple_type", "P"}, {"index_set", "I"}});
  // A tuple set given in the model, in the compiler core's record form.
  const Value inline_tuples =
      node({{"type", "set_of_tuples"},
            {"name", "T"},
            {"value", L({D({{"elements", L({"x", 1})}}), D({{"elements", L({"y", 2})}})})}});
  // Nested lists report the dimension by its number, counted from 1: in [[1, 2, 3], [4, 5]] the
  // outer length 2 fits 1..2, and the short second row fails at dimension 2. Rows over a tuple set
  // report the element instead: the second row of [[1, 2], [3, 4, 5]] belongs to ('y', 2) and has
  // 3 values where R = 1..2 expects 2. A list of one value, [2.0], is refused where a scalar is
  // due and is not unwrapped.
  const FaultCase cases[] = {
      {"a list over a set given in the model, one value short",
       model({typed_set("S", L({"a", "b", "c"})), param("p", {set_dim("S")})}),
       D({{"p", L({1, 2})}}),
       "SemanticError: Parameter 'p' data length 2 does not match declared dimension 'S' of "
       "length 3 at dimension 1."},
      {"a list over a tuple set given in the model, one value short",
       model({inline_tuples, param("p", {set_dim("T")})}), D({{"p", L({1})}}),
       "SemanticError: Parameter 'p' has 1 items but declared set 'T' has 2 elements."},
      {"a row of a keyed mapping one value short",
       model({typed_set("S", L({"a", "b"})), param("p", {set_dim("S"), range_dim("R", 1, 2)})}),
       D({{"p", D({{"a", L({1, 2})}, {"b", L({3})}})}}),
       "SemanticError: Parameter 'p' row for 'b' has 1 values but declared range 'R' expects 2."},
      {"a row over a second set one value long",
       model({typed_set("S", L({"a"})), typed_set("U", L({"x", "y"})),
              param("p", {set_dim("S"), set_dim("U")})}),
       D({{"p", D({{"a", L({1, 2, 3})}})}}),
       "SemanticError: Parameter 'p' row for 'a' has 3 values but declared set 'U' has 2 "
       "elements."},
      {"a single value where a row is expected",
       model({typed_set("S", L({"a"})), param("p", {set_dim("S"), range_dim("R", 1, 3)})}),
       D({{"p", D({{"a", 5}})}}),
       "SemanticError: Parameter 'p' expected a 1D array, got scalar at dimension 2."},
      {"a short row of nested lists over inline ranges",
       model({param("p", {range_index(1, 2), range_index(1, 3)})}),
       D({{"p", L({L({1, 2, 3}), L({4, 5})})}}),
       "SemanticError: Parameter 'p' data length 2 does not match declared dimension '1..3' of "
       "length 3 at dimension 2."},
      {"a long row of nested lists over inline ranges",
       model({param("p", {range_index(1, 2), range_index(1, 2)})}),
       D({{"p", L({L({1, 2}), L({3, 4, 5})})}}),
       "SemanticError: Parameter 'p' data length 3 does not match declared dimension '1..2' of "
       "length 2 at dimension 2."},
      {"a key and row pair whose row is short",
       model({typed_set("S", L({"a", "b"})), param("p", {set_dim("S"), bare_range_dim("R")})}),
       D({{"R", range_data(1, 2)}, {"p", L({L({"a", L({1, 2})}), L({"b", L({3})})})}}),
       "SemanticError: Parameter 'p' row for 'b' has 1 values but declared range 'R' expects 2."},
      {"rows in the set's order, one row short",
       model({inline_tuples, param("p", {set_dim("T"), bare_range_dim("R")})}),
       D({{"R", range_data(1, 2)}, {"p", L({L({1, 2})})}}),
       "SemanticError: Parameter 'p' has 1 rows but declared set 'T' has 2 elements."},
      {"rows in the set's order, one row long",
       model({inline_tuples, param("p", {set_dim("T"), bare_range_dim("R")})}),
       D({{"R", range_data(1, 2)}, {"p", L({L({1, 2}), L({3, 4, 5})})}}),
       "SemanticError: Parameter 'p' row for ('y', 2) has 3 values but declared range 'R' "
       "expects 2."},
      {"a list over a range given in the data, one value short",
       model({param("p", {bare_range_dim("R")})}), D({{"R", range_data(0, 2)}, {"p", L({1, 2})}}),
       "SemanticError: Parameter 'p' has 2 items but declared range 'R' expects 3."},
      {"a tuple array with a tuple more than its index set has elements",
       model({tuple_type, typed_set("I", L({1, 2})), tuple_array}),
       D({{"A", L({T({1, 2}), T({3, 4}), T({5, 6})})}}),
       "SemanticError: Tuple array 'A' has 3 tuples but index set 'I' has 2 elements."},
      {"a tuple array with a tuple short of its type's fields",
       model({tuple_type, typed_set("I", L({1, 2})), tuple_array}),
       D({{"A", L({T({1, 2}), T({3})})}}),
       "SemanticError: Tuple array 'A' has a tuple of 1 values but tuple type 'P' has 2 fields: "
       "(3,)."},
      {"an inline range's list checked before anything is keyed",
       model({inline_range("R", num(0), num(2)), param("q", {range_dim("R", 0, 2)})}),
       D({{"q", L({1, 2})}}),
       "SemanticError: Parameter 'q' data length 2 does not match declared dimension 'R' of "
       "length 3 at dimension 1."},
      {"an array where one value per key is expected",
       model({typed_set("S", L({"a", "b"})), param("p", {set_dim("S")})}),
       D({{"p", D({{"a", 1.0}, {"b", L({2.0})}})}}),
       "SemanticError: Parameter 'p' declared as 1-D over 'S' expects scalar values per key, but "
       "data provides an array for key 'b'. Use scalar values (e.g., 2.0), not [2.0]."},
  };
  // A case that raises nothing also fails here, since whatever failure_with returns then cannot
  // equal the expected error text.
  for (const FaultCase& c : cases) EXPECT_EQ(failure_with(c.ast, c.data), c.error) << c.what;
}

// The section changes the generator's data as well as writing lines, and code that reads the data
// afterwards sees the new forms. This test fixes those forms: a record with elements for a tuple
// set, and a mapping for a flat list of labels and values.
TEST(DataSection, RewritesTupleSetListsAndFlatLabelListsInPlace) {
  // Kept in a variable so that the check further down can compare object identity with the list
  // that ends up inside the record.
  Value tuples = L({L({1, 2}), L({3, 4})});
  Value ast = model({node({{"type", "set_of_tuples_external"}, {"name", "T"}}),
                     param("p", {set_dim("S")}), typed_set("S", L({"a", "b"}))});
  // The four items of p alternate label and value, so over the two elements of S they are two
  // cells, a: 1 and b: 2.5, and not a list that is too long for its set. S is declared after p, so
  // the reading cannot depend on the order of the declarations.
  Section s = section_with(ast, D({{"T", tuples}, {"p", L({"a", 1, "b", 2.5})}}));
  EXPECT_EQ(py_repr(s.data), "{'T': {'elements': [[1, 2], [3, 4]]}, 'p': {'a': 1, 'b': 2.5}}");
  // The record wraps the very list that was passed in; a copy with equal contents would fail this
  // check.
  EXPECT_TRUE(s.data.at("T").at("elements").same_object(tuples));
  // The converted mapping has scalar keys: the declarations section writes it as it stands.
  EXPECT_EQ(s.dict_params, std::set<std::string>{});
}

// A full key has exactly one component per dimension, a tuple where the dimension is a tuple set
// and a scalar elsewhere. The answer decides whether a mapping's key already names a cell or only
// the start of one.
TEST(DataSection, TellsFullKeysByTheKindOfEachDimension) {
  // T is declared without elements, so the keys below are judged by shape alone: ('a', 'b') passes
  // as an element of T although T holds nothing.
  const Value tuples = node({{"type", "set_of_tuples"}, {"name", "T"}});
  // The declarations are needed even though no data is given, because they are what tells that T
  // is a set of tuples and S a set of scalars.
  GurobiCodeGenerator gen(model({typed_set("S", L({"a"})), tuples}), Value::dict());
  data_section::DataRun run(gen, gen.data_dict);
  const Value over_range_and_set = L({range_dim("R", 1, 3), set_dim("S")});
  const Value over_tuples_and_range = L({set_dim("T"), range_dim("R", 1, 3)});
  struct Case {
    Value dims;
    Value key;
    bool full;
  };
  // The count alone is not enough: over T and a range, ('a', 3) has two components but its first
  // is no tuple, so it is not full. With T as the single dimension, (('a', 'b'),) is full while
  // ('a', 'b') is not, as it reads as two components. A list serves as well as a tuple, an
  // undeclared set takes a scalar, and a bare value is not a full key even with one dimension.
  const Case cases[] = {
      {over_range_and_set, T({1, "a"}), true},
      {over_range_and_set, L({1, "a"}), true},
      {over_range_and_set, T({1, T({"a", "b"})}), false},
      {over_range_and_set, T({1, "a", 2}), false},
      {over_range_and_set, Value("a"), false},
      {over_tuples_and_range, T({T({"a", "b"}), 3}), true},
      {over_tuples_and_range, T({"a", 3}), false},
      {over_tuples_and_range, T({T({"a", "b"}), T({3})}), false},
      {L({set_dim("Unknown"), range_dim("R", 1, 3)}), T({"x", 1}), true},
      {L({}), T({}), true},
      {L({}), T({"a"}), false},
      {L({set_dim("T")}), T({T({"a", "b"})}), true},
      {L({set_dim("T")}), T({"a", "b"}), false},
      {L({set_dim("S")}), Value(3), false},
  };
  for (const Case& c : cases) {
    // Only the dimensions change between cases, so one run object serves them all, and is_full_key
    // must read them afresh at each call.
    run.dims = c.dims;
    EXPECT_EQ(run.is_full_key(c.key), c.full) << py_repr(c.dims) << " " << py_repr(c.key);
  }
}

// A composite key can stand for a whole cell, for the first index of a row, or for a single index
// wrapped in a one-item tuple, and each reading gives different Python keys.
TEST(DataSection, WritesMappingsWithCompositeKeysInTheirThreeForms) {
  const Value tuples = node({{"type", "set_of_tuples"}, {"name", "T"}});
  const Value over_set_and_tuples =
      model({typed_set("R", L({"r"})), tuples, param("p", {set_dim("R"), set_dim("T")})});
  // Two elements, so a row of two values can be spread over T and a row of three cannot.
  const Value pairs = L({T({"x", 1}), T({"y", 2})});
  // The key ('r', 's') has as many items as p has dimensions, but 's' is no element of a tuple
  // set, so the pair is taken whole as the first index. Its row [10, 20] then matches the two
  // tuples of T and gives (('r', 's'), ('x', 1)): 10 and (('r', 's'), ('y', 2)): 20. With [10, 20,
  // 30] the lengths differ, and the row is written unchanged under its key without an error. In
  // one dimension the wrapper is removed: ('a',) becomes 'a', and (('x', 1),) becomes ('x', 1).
  const HandCase cases[] = {
      {"a row per key spread over a tuple set",
       over_set_and_tuples,
       D({{"T", pairs}, {"p", D({{T({"r", "s"}), L({10, 20})}})}}),
       "R = ['r']\n"
       "R_index = {v:i for i,v in enumerate(R)}\n"
       "T = [('x', 1), ('y', 2)]\n"
       "# Data from .dat file\n"
       "p = {(('r', 's'), ('x', 1)): 10, (('r', 's'), ('y', 2)): 20}\n"
       "R = ['r']\n"
       "R_index = {v:i for i,v in enumerate(R)}\n"
       "T = [('x', 1), ('y', 2)]\n"
       "R = ['r']\n"
       "R_index = {v:i for i,v in enumerate(R)}",
       {"p"}},
      {"a row whose length is not the tuple set's stays a row",
       over_set_and_tuples,
       D({{"T", pairs}, {"p", D({{T({"r", "s"}), L({10, 20, 30})}})}}),
       "R = ['r']\n"
       "R_index = {v:i for i,v in enumerate(R)}\n"
       "T = [('x', 1), ('y', 2)]\n"
       "# Data from .dat file\n"
       "p = {('r', 's'): [10, 20, 30]}\n"
       "R = ['r']\n"
       "R_index = {v:i for i,v in enumerate(R)}\n"
       "T = [('x', 1), ('y', 2)]\n"
       "R = ['r']\n"
       "R_index = {v:i for i,v in enumerate(R)}",
       {"p"}},
      {"one dimension: keys are the index itself, never a one-item tuple",
       model({param("p", {set_dim("S")}), param("w", {set_dim("T")}), tuples}),
       D({{"S", L({"a", "b"})},
          {"T", pairs},
          {"p", D({{T({"a"}), 1}, {"b", 2}})},
          {"w", D({{T({T({"x", 1})}), 3}})}}),
       "T = [('x', 1), ('y', 2)]\n"
       "# Data from .dat file\n"
       "p = {'a': 1, 'b': 2}\n"
       "w = {('x', 1): 3}\n"
       "T = [('x', 1), ('y', 2)]",
       {"p", "w"}},
  };
  for (const HandCase& c : cases) {
    Section s = section_with(c.ast, c.data);
    EXPECT_EQ(s.text(), c.lines) << c.what;
    // The row that was left as a list still counts as written here, so p is expected in
    // dict_params in that case too.
    EXPECT_EQ(s.dict_params, c.dict_params) << c.what;
  }
}

TEST(DataSection, RunsAgainOnItsOwnRewritesAndWithoutDeclarations) {
  // A second run on the same generator finds the records and mappings of the first and writes
  // the same lines again.
  Value ast =
      model({node({{"type", "set_of_tuples_external"}, {"name", "T"}}), param("p", {set_dim("T")}),
             param("q", {range_index(1, 2), range_index(1, 1)})});
  // The data starts in its raw forms: T as a list of lists, p as a list over T, and q as nested
  // lists. The first run therefore has something to convert in each of them.
  GurobiCodeGenerator gen(ast,
                          D({{"T", L({L({1, 2})})}, {"p", L({7})}, {"q", L({L({8}), L({9})})}}));
  gen._generate_data_declarations(gen.data_dict);
  // A copy is required, because the second run appends to the same vector and a reference would
  // grow with it.
  const std::vector<std::string> first = gen.gurobi_code_lines;
  gen._generate_data_declarations(gen.data_dict);
  // This must stop the test on failure: the comparison after it builds a range that starts
  // first.size() lines in, which would be out of bounds if the second run had replaced the lines
  // with fewer.
  ASSERT_EQ(gen.gurobi_code_lines.size(), 2 * first.size());
  EXPECT_EQ(std::vector<std::string>(gen.gurobi_code_lines.begin() + first.size(),
                                     gen.gurobi_code_lines.end()),
            first);
  // Equal runs could still be equally wrong, so the first run's text is checked on its own. The
  // two-dimensional q comes before the repeated T, and p after it.
  EXPECT_EQ(joined(first),
            "T = [(1, 2)]\n# Data from .dat file\nq = {(1, 1): 8, (2, 1): 9}\nT = [(1, 2)]\n"
            "p = {(1, 2): 7}");
  EXPECT_EQ(gen.dict_params, (std::set<std::string>{"p", "q"}));

  // With an empty model there is nothing that declares p, so its data is passed over without an
  // error and only the header line is written.
  Section bare = section_with(Value::dict(), D({{"p", L({1, 2})}}));
  EXPECT_EQ(bare.text(), "# Data from .dat file");
  EXPECT_TRUE(bare.dict_params.empty());
}

// Comparing text shows what is written, not that Python accepts it. Here the lines are executed
// and the values are read back, which also covers the zip and enumerate lines that the other tests
// see only as strings.
TEST(DataSection, ScriptReadsBackTheIntendedValues) {
  // Every shape in one model; Python runs the section's lines and shows what they bound.
  const std::string mod =
      "tuple P {string a; int b;} {P} T = ...; {string} S = ...; range R = 0..1; "
      "float cost[S][R] = ...; float w[T] = ...; float vals[R] = ...; P arr[S] = ...; "
      "float m[S][T] = ...;" +
      std::string(kTail);
  // The data mixes an apostrophe, a character outside the basic plane and numbers at both ends of
  // the exponent range, each of which would be damaged by careless quoting or number formatting.
  const std::string dat =
      "T = {<\"x\", 1>, <\"\xF0\x9F\x98\x80\", 2>}; S = {\"it's\", \"b\"}; "
      "cost = [[1, 2], [3, 4]]; w = [0.5, 1e-7]; vals = [-1, 1e300]; arr = [<\"q\", 3>, <\"r\", "
      "4>]; "
      "m = [[1, 2], [3, 4]];";
  Section s = section_of(mod, dat);
  // The result maps each requested name to the text Python shows for it. The entry "!exit" holds
  // the exit status, also as text, and tells a script that failed from one that bound the wrong
  // values.
  auto shown = python_values(s.text(), {"cost", "w", "vals", "arr", "m", "S_index"});
  EXPECT_EQ(shown["!exit"], "0");
  EXPECT_EQ(shown["cost"], "{(\"it's\", 0): 1, (\"it's\", 1): 2, ('b', 0): 3, ('b', 1): 4}");
  // The exponent is written by Python here, so 1e-7 comes back as 1e-07, and the emoji is printed
  // as itself inside the tuple key.
  EXPECT_EQ(shown["w"], "{('x', 1): 0.5, ('\xF0\x9F\x98\x80', 2): 1e-07}");
  EXPECT_EQ(shown["vals"], "{0: -1, 1: 1e+300}");
  // The helper list arr_data is paired with S by position: the first tuple goes to "it's" and the
  // second to 'b', each as a dict of field names.
  EXPECT_EQ(shown["arr"], "{\"it's\": {'a': 'q', 'b': 3}, 'b': {'a': 'r', 'b': 4}}");
  EXPECT_EQ(shown["m"],
            "{(\"it's\", ('x', 1)): 1, (\"it's\", ('\xF0\x9F\x98\x80', 2)): 2, ('b', ('x', 1)): 3, "
            "('b', ('\xF0\x9F\x98\x80', 2)): 4}");
  // Indices count from 0 in the order of the set.
  EXPECT_EQ(shown["S_index"], "{\"it's\": 0, 'b': 1}");

  // Values JSON has no word for, and Python's own None and booleans.
  const double inf = std::numeric_limits<double>::infinity();
  // The range R = 0..2 starts at 0 here, so the three values of r must land at 0, 1 and 2, whereas
  // the hand-built case above used 1..3.
  Section odd = section_with(
      model({param("q", {range_index(1, 2), range_index(1, 2)}), inline_range("R", num(0), num(2)),
             param("r", {range_dim("R", 0, 2)})}),
      D({{"r", L({inf, -inf, std::nan("")})}, {"q", L({L({Value(), true}), L({false, 0.1})})}}));
  auto odd_shown = python_values(odd.text(), {"q", "r"});
  EXPECT_EQ(odd_shown["!exit"], "0");
  EXPECT_EQ(odd_shown["q"], "{(1, 1): None, (1, 2): True, (2, 1): False, (2, 2): 0.1}");
  // The section writes float('inf') and its like because a bare inf or nan is an undefined name in
  // Python. Comparing printed text also avoids comparing NaN by value, which is unequal even to
  // itself.
  EXPECT_EQ(odd_shown["r"], "{0: inf, 1: -inf, 2: nan}");
}

}  // namespace
}  // namespace zelmar::grb_emitter::data_testing
