// The entry lines of the data mapping: literals, position maps, skipped entries, the last length
// check, and script names that cannot clash with the script's own or break it.
#include <gtest/gtest.h>

#include <limits>

#include "data_test_support.hpp"
#include "shared_types/pytext.hpp"

namespace zelmar::sparse_emitter::data_testing {
namespace {

using Lines = std::vector<std::string>;

// The entry lines of `data` for a model with `decls` (the heading and the closing "" left out).
Lines entry_lines(const Value& decls, const Value& data) {
  Section s = section_with(model(decls), data);
  auto it = std::find(s.lines.begin(), s.lines.end(), "# Data from .dat file");
  EXPECT_NE(it, s.lines.end());
  EXPECT_EQ(s.lines.back(), "");
  if (it == s.lines.end()) return s.lines;
  return Lines(it + 1, s.lines.end() - 1);
}

std::string map_of(const std::string& n) {
  return n + "_index = {v: i for i, v in enumerate(" + n + ")}";
}

TEST(DataSectionEntries, LiteralsAndPositionMaps) {
  struct Case {
    const char* what;
    Value value;
    Lines lines;
  };
  std::vector<Case> cases = {
      {"integer", 7, {"k = 7"}},
      {"small real", 0.000001, {"k = 1e-06"}},
      {"whole real", 2.0, {"k = 2.0"}},
      {"infinity", std::numeric_limits<double>::infinity(), {"k = float('inf')"}},
      {"boolean", true, {"k = True"}},
      {"None", Value(), {"k = None"}},
      {"text", "Oslo", {"k = 'Oslo'"}},
      {"text with quotes and a line break", "it's \"x\"\n", {"k = 'it\\'s \"x\"\\n'"}},
      {"text that looks like code", "'); import os; ('", {"k = \"'); import os; ('\""}},
      {"tuple", T({1, 2}), {"k = (1, 2)"}},
      {"labels", L({"a", "b"}), {"k = ['a', 'b']", map_of("k")}},
      {"integers", L({3, 1, 2}), {"k = [3, 1, 2]", map_of("k")}},
      {"booleans", L({true, false}), {"k = [True, False]", map_of("k")}},
      {"text and integer", L({"a", 1}), {"k = ['a', 1]", map_of("k")}},
      {"reals", L({0.5, 1.0}), {"k = [0.5, 1.0]"}},
      {"empty list", L({}), {"k = []"}},
      {"rows", L({L({1, 2}), L({3, 4})}), {"k = [[1, 2], [3, 4]]"}},
      {"tuple keys", D({{T({1, 2}), 3.0}}), {"k = {(1, 2): 3.0}"}},
      {"set record", D({{"elements", 5}}), {"k = {'elements': 5}"}},
      {"named range", D({{"type", "range_data"}, {"start", 1}, {"end", 3}}), {}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    EXPECT_EQ(entry_lines(L({}), D({{"k", tc.value}})), tc.lines);
  }
}

TEST(DataSectionEntries, DeclaredKindsThatGetNoLineOrNoMap) {
  Value tset = D({{"type", "set_of_tuples_external"}, {"name", "T"}, {"tuple_type", "P"}});
  Value arr =
      D({{"type", "tuple_array"}, {"name", "arr"}, {"tuple_type", "Missing"}, {"index_set", "A"}});
  // The tuple set's list of texts gets no position map; the tuple array no entry line.
  EXPECT_EQ(entry_lines(L({tset, arr}), D({{"T", L({"a", "b"})}, {"arr", L({T({1})})}, {"n", 1}})),
            (Lines{"T = ['a', 'b']", "n = 1"}));
}

TEST(DataSectionEntries, LengthChecksOfTheLastPass) {
  // Inline values reach the data mapping only in the declaration pass, so the last pass is the
  // one that checks them.
  auto inline_d = [](const Value& dim, const Value& value) {
    return D({{"type", "parameter_inline_indexed"},
              {"name", "d"},
              {"dimensions", L({dim})},
              {"value", value}});
  };
  Value external_d =
      D({{"type", "parameter_external_indexed"}, {"name", "d"}, {"dimensions", L({set_dim("S")})}});
  Value i13 = range_decl("I", num(1), num(3));
  struct Case {
    const char* what;
    Value decls;
    Value data;
    std::string type;
    std::string message;  // "" : passes
  };
  std::vector<Case> cases = {
      {"four values over 1..3", L({i13, inline_d(range_dim("I"), L({10, 20, 30, 40}))}), D({}),
       "SemanticError", "Parameter 'd' has 4 items but declared range 'I' expects 3."},
      {"three values over 1..3", L({i13, inline_d(range_dim("I"), L({10, 20, 30}))}), D({}), "",
       ""},
      {"a range from 5 to 3",
       L({range_decl("I", num(5), num(3)), inline_d(range_dim("I"), L({1}))}), D({}),
       "SemanticError", "Parameter 'd' has 1 items but declared range 'I' expects -1."},
      {"a bound it cannot read",
       L({range_decl("I", num(1), bin("%", num(3), num(2))), inline_d(range_dim("I"), L({1}))}),
       D({}), "Exception", "Unsupported binop in range bound expr: %"},
      {"a set the declaration pass made empty",
       L({D({{"type", "typed_set"}, {"name", "S"}}), external_d}), D({{"d", L({1.0, 2.0, 3.0})}}),
       "SemanticError", "Parameter 'd' has 3 items but declared set 'S' has 0 elements."},
      {"a two-element set record", L({external_d}),
       D({{"S", D({{"elements", L({"a", "b"})}})}, {"d", L({1.0, 2.0, 3.0})}}), "SemanticError",
       "Parameter 'd' has 3 items but declared set 'S' has 2 elements."},
      {"a set without data", L({external_d}), D({{"d", L({1.0, 2.0, 3.0})}}), "", ""},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    Failure f = failure_of(model(tc.decls), tc.data);
    EXPECT_EQ(f.type, tc.type);
    EXPECT_EQ(f.message, tc.message);
  }
  // Lines already written stay; the entries before the failing one are among them.
  Failure f = failure_of(model(L({i13, inline_d(range_dim("I"), L({1}))})), D({{"n", 1}}));
  EXPECT_EQ(f.lines, (Lines{"d = [1]", "# Data from .dat file", "n = 1"}));
  // An inline parameter that fits is written twice, the second time with its position map.
  Section s = section_with(model(L({i13, inline_d(range_dim("I"), L({10, 20, 30}))})), D({}));
  EXPECT_EQ(s.lines, (Lines{"d = [10, 20, 30]", "# Data from .dat file", "d = [10, 20, 30]",
                            map_of("d"), ""}));
}

// Names that the script uses itself, Python keywords and names that are no identifiers are
// written under names of their own; a derived name follows its base.
TEST(DataSectionEntries, ScriptNamesKeepTheScriptIntact) {
  struct Case {
    std::string name;
    Value value;
    Lines lines;
  };
  std::vector<Case> cases = {
      {"c", 1, {"_zm_c = 1"}},
      {"sense", "max", {"_zm_sense = 'max'"}},
      {"lambda", L({1}), {"_zm_lambda = [1]", map_of("_zm_lambda")}},
      {"results_container", 0, {"_zm_results_container = 0"}},
      {"x = 1\nimport os", 0, {"_zmx78203d20310a696d706f7274206f73 = 0"}},
      {"é", L({"a"}), {"_zmxc3a9 = ['a']", map_of("_zmxc3a9")}},
      {"plain_name", 2, {"plain_name = 2"}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    EXPECT_EQ(entry_lines(L({}), D({{tc.name, tc.value}})), tc.lines);
  }
}

}  // namespace
}  // namespace zelmar::sparse_emitter::data_testing
