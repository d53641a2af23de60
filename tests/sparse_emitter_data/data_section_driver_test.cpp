// The data section as a whole: the order of its lines, what it leaves in the data mapping, sets
// given as records, and a data error stopping it before any line.
#include <gtest/gtest.h>

#include "data_test_support.hpp"
#include "shared_types/pytext.hpp"

namespace zelmar::sparse_emitter::data_testing {
namespace {

using Lines = std::vector<std::string>;

TEST(DataSectionDriver, RealModelsGiveTheirLinesAndDataInOrder) {
  struct Case {
    const char* what;
    const char* mod;
    const char* dat;
    Lines lines;
    const char* data;
  };
  std::vector<Case> cases = {
      {"no data and nothing declared that writes data",
       "dvar float x;\nminimize x;\n",
       "",
       {""},
       "{}"},
      {"a typed set declared with values, no data file: written twice, stored",
       "{string} C = {\"x\", \"y\"};\nminimize 0;\n",
       "",
       {"C = ['x', 'y']", "C_index = {v: i for i, v in enumerate(C)}", "# Data from .dat file",
        "C = ['x', 'y']", "C_index = {v: i for i, v in enumerate(C)}", ""},
       "{'C': ['x', 'y']}"},
      {"typed set, tuple array, set of tuples: declaration lines in model order",
       "tuple Arc { string src; string dst; }\n{int} K = {1, 2};\nArc arcs[K] = ...;\n"
       "{Arc} E = {<\"a\", \"b\">};\nminimize 0;\n",
       "arcs = [<a, b>, <b, c>];",
       {"K = [1, 2]", "K_index = {v: i for i, v in enumerate(K)}",
        "arcs_data = [{'src': 'a', 'dst': 'b'}, {'src': 'b', 'dst': 'c'}]",
        "arcs = {idx: rec for idx, rec in zip(K, arcs_data)}", "E = [('a', 'b')]",
        "# Data from .dat file", "K = [1, 2]", "K_index = {v: i for i, v in enumerate(K)}",
        "E = [('a', 'b')]", ""},
       "{'arcs': {1: {'src': 'a', 'dst': 'b'}, 2: {'src': 'b', 'dst': 'c'}}, 'K': [1, 2], "
       "'E': [('a', 'b')]}"},
      {"scalars, a list, a set and a named range from the data file",
       "int n = ...;\nfloat cost[1..2] = ...;\n{string} CITIES = ...;\nstring hub = ...;\n"
       "range R = ...;\nminimize 0;\n",
       "n = 3; cost = [1.5, 2.0]; CITIES = {Rome, Oslo}; hub = Oslo; R = 1..3;",
       {"CITIES = ['Rome', 'Oslo']", "CITIES_index = {v: i for i, v in enumerate(CITIES)}",
        "# Data from .dat file", "n = 3", "cost = [1.5, 2.0]", "CITIES = ['Rome', 'Oslo']",
        "CITIES_index = {v: i for i, v in enumerate(CITIES)}", "hub = 'Oslo'", ""},
       "{'n': 3, 'cost': [1.5, 2.0], 'CITIES': ['Rome', 'Oslo'], 'hub': 'Oslo', "
       "'R': {'type': 'range_data', 'start': 1, 'end': 3}}"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    Section s = section_of(tc.mod, tc.dat);
    EXPECT_EQ(s.lines, tc.lines);
    EXPECT_EQ(py_repr(s.data), tc.data);
  }
}

TEST(DataSectionDriver, ADataErrorStopsTheSectionBeforeAnyLine) {
  const char* mod = "{string} S = ...;\nfloat p[S] = ...;\nminimize 0;\n";
  Value ast = ast_of(mod, "S = {a b}; p = [1 2];");
  // The compiler core refuses this data itself; the back end must refuse it as well.
  Failure f = failure_of(ast, dat("S = {a b}; p = #[a: 2.0, b: [2.0]]#;"));
  EXPECT_EQ(f.type, "SemanticError");
  EXPECT_EQ(f.message,
            "Parameter 'p' declared as 1-D over 'S' expects scalar values per key, but data "
            "provides an array for key 'b'. Use scalar values (e.g., 2.0), not [2.0].");
  EXPECT_TRUE(f.lines.empty());
}

// A set may arrive as a record {"elements": [...]}: every reader sees its elements (never the
// record's keys), and the data mapping keeps the list.
TEST(DataSectionDriver, SetRecordsAreReadAsTheirElements) {
  const char* mod =
      "{string} S = ...;\nrange R = 1..2;\nfloat p[S] = ...;\nfloat q[S][R] = ...;\nminimize 0;\n";
  Value ast = ast_of(mod, "S = {a b}; p = [1 2]; q = [[1 2][3 4]];");
  Value record = D({{"elements", L({"a", "b"})}});

  Section s =
      section_with(ast, D({{"S", record}, {"p", L({1.0, 2.0})}, {"q", L({L({1, 2}), L({3, 4})})}}));
  EXPECT_EQ(s.lines, (Lines{"S = ['a', 'b']", "S_index = {v: i for i, v in enumerate(S)}",
                            "# Data from .dat file", "S = ['a', 'b']",
                            "S_index = {v: i for i, v in enumerate(S)}", "p = [1.0, 2.0]",
                            "q = {'a': {1: 1.0, 2: 2.0}, 'b': {1: 3.0, 2: 4.0}}", ""}));
  EXPECT_EQ(
      py_repr(s.data),
      "{'S': ['a', 'b'], 'p': [1.0, 2.0], 'q': {'a': {1: 1.0, 2: 2.0}, 'b': {1: 3.0, 2: 4.0}}}");

  // The record's two elements are what the data of p is checked against.
  Failure f = failure_of(ast, D({{"S", record}, {"p", L({1.0})}}));
  EXPECT_EQ(f.message, "Parameter 'p' has 1 items but declared set 'S' has 2 elements.");
}

TEST(DataSectionDriver, OnlySetsAreTakenForRecords) {
  // A parameter keyed by the label "elements" is data, not a set record.
  const char* mod = "{string} S = ...;\nfloat g[S] = ...;\nminimize 0;\n";
  Section s = section_of(mod, "S = {elements x}; g = #[elements: 1.5, x: 2.5]#;");
  EXPECT_EQ(py_repr(s.data.at("g")), "{'elements': 1.5, 'x': 2.5}");
  EXPECT_EQ(s.lines.back(), "");
  EXPECT_EQ(s.lines[s.lines.size() - 2], "g = {'elements': 1.5, 'x': 2.5}");

  // An undeclared entry in record form, and a typed set declared with a record as its value.
  Value ast = model(
      L({D({{"type", "typed_set"}, {"name", "V"}, {"value", D({{"elements", L({"x", "y"})}})}})}));
  Section r = section_with(ast, D({{"U", D({{"elements", L({1, 2})}})}}));
  EXPECT_EQ(r.lines, (Lines{"V = ['x', 'y']", "V_index = {v: i for i, v in enumerate(V)}",
                            "# Data from .dat file", "U = [1, 2]",
                            "U_index = {v: i for i, v in enumerate(U)}", "V = ['x', 'y']",
                            "V_index = {v: i for i, v in enumerate(V)}", ""}));
  EXPECT_EQ(py_repr(r.data), "{'U': [1, 2], 'V': ['x', 'y']}");
}

}  // namespace
}  // namespace zelmar::sparse_emitter::data_testing
