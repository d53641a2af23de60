// Declarations and data: small models (with data where they need it) and the declaration nodes
// and data mapping the compiler gives the back ends, worked out from the AST contract by hand.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "error_cases.hpp"
#include "platform/compiler/core/model_compiler.hpp"
#include "test_values.hpp"

namespace zelmar::platform {
namespace {

using ::zelmar::testing::lit;
using ::zelmar::testing::without_keys;

// One row of the table below. The name is free prose, while GoogleTest accepts only letters,
// digits and underscores in a parameter name, so it goes through case_name instead of being
// returned as it stands.
struct DeclCase {
  const char* name;
  const char* mod;
  const char* dat;  // null: no data file
  // The whole expected list in source order, written as a literal that lit turns into a Value. It
  // owns its text because one row is joined with R13 at run time, and a plain pointer into that
  // temporary would dangle.
  std::string declarations;
};

// Keeps "no data file" apart from "an empty data file": a null dat leaves the optional empty,
// while "" would be passed on as data. The test also matters because building a string_view from a
// null pointer is undefined.
ParsedModel parse(const char* mod, const char* dat) {
  std::optional<std::string_view> d;
  if (dat) d = dat;
  return parse_model(mod, d);
}

// Reused expected nodes.
const std::string R13 =
    "{'type': 'named_range_dimension', 'name': 'R', 'start': {'type': 'number', 'value': 1}, "
    "'end': {'type': 'number', 'value': 3}}";

// Must stay below R13, since constants in one file are initialised top to bottom and a row here
// copies it. External declarations expect no 'value', because their data stays in the data
// mapping, but bounds that depend on data are already numbers: with n = 5, 2..n + 1 gives 2..6 and
// 1..n div 2 gives 1..2. The remainder takes the sign of the dividend, so -7 mod 3 is -1, not 2.
const DeclCase kDeclCases[] = {
    {"scalar parameters keep int, real and text values",
     "int n = 3;\nfloat f = 2.5;\nstring s = \"a b\";\nfloat g = 3;\nstring q = \"say "
     "\\\"hi\\\"\\n\";",
     nullptr,
     "[{'type': 'parameter_inline', 'name': 'n', 'value': 3},"
     " {'type': 'parameter_inline', 'name': 'f', 'value': 2.5},"
     " {'type': 'parameter_inline', 'name': 's', 'value': 'a b'},"
     " {'type': 'parameter_inline', 'name': 'g', 'value': 3},"
     " {'type': 'parameter_inline', 'name': 'q', 'value': 'say \"hi\"\\n'}]"},
    {"external parameters with and without '= ...'", "int n = ...;\nfloat c;", "n = 4; c = 1.5;",
     "[{'type': 'parameter_external_explicit', 'name': 'n'},"
     " {'type': 'parameter_external', 'name': 'c'}]"},
    {"ground initialisers are evaluated with OPL arithmetic",
     "int a = 7 div 2;\nint b = -7 mod 3;\nfloat h = 7 / 2;\nint p = 2 * (3 + 4) - 1;\nint q = 10 "
     "% 4;",
     nullptr,
     "[{'type': 'parameter_inline', 'name': 'a', 'value': 3},"
     " {'type': 'parameter_inline', 'name': 'b', 'value': -1},"
     " {'type': 'parameter_inline', 'name': 'h', 'value': 3.5},"
     " {'type': 'parameter_inline', 'name': 'p', 'value': 13},"
     " {'type': 'parameter_inline', 'name': 'q', 'value': 2}]"},
    {"an array over a named range repeats the range's bounds on its dimension",
     "range R = 1..3;\nfloat c[R] = [1, 2.5, 3];", nullptr,
     "[{'type': 'range_declaration_inline', 'name': 'R', 'start': {'type': 'number', 'value': 1},"
     "  'end': {'type': 'number', 'value': 3}},"
     " {'type': 'parameter_inline_indexed', 'name': 'c', 'value': [1, 2.5, 3], 'dimensions': [" +
         R13 + "]}]"},
    {"range bounds over data are evaluated to numbers",
     "int n = ...;\nrange R = 2..n + 1;\nfloat w[1..n div 2] = ...;", "n = 5; w = [1, 2];",
     "[{'type': 'parameter_external_explicit', 'name': 'n'},"
     " {'type': 'range_declaration_inline', 'name': 'R', 'start': {'type': 'number', 'value': 2},"
     "  'end': {'type': 'number', 'value': 6}},"
     " {'type': 'parameter_external_explicit_indexed', 'name': 'w', 'dimensions': [{'type': "
     "'range_index',"
     "  'start': {'type': 'number', 'value': 1}, 'end': {'type': 'number', 'value': 2}}]}]"},
    {"a range from the data becomes a range with its bounds", "range R = ...;\nint c[R] = ...;",
     "R = 2..4; c = [7, 8, 9];",
     "[{'type': 'range_declaration_inline', 'name': 'R', 'start': {'type': 'number', 'value': 2},"
     "  'end': {'type': 'number', 'value': 4}},"
     " {'type': 'parameter_external_explicit_indexed', 'name': 'c', 'dimensions': [{'type':"
     "  'named_range_dimension', 'name': 'R', 'start': {'type': 'number', 'value': 2},"
     "  'end': {'type': 'number', 'value': 4}}]}]"},
    {"typed sets: literal (duplicates dropped), comprehension, data, copy",
     "{string} S = {\"a\", \"b\", \"a\"};\n{int} E = {i | i in 1..6 : i mod 2 == 0};\n{float} F = "
     "...;\n{int} T = E;",
     "F = {0.5 1};",
     "[{'type': 'typed_set', 'name': 'S', 'value': ['a', 'b']},"
     " {'type': 'typed_set', 'name': 'E', 'value': [2, 4, 6]},"
     " {'type': 'typed_set_external', 'name': 'F'},"
     " {'type': 'typed_set', 'name': 'T', 'value': [2, 4, 6]}]"},
    {"aggregates and arrays computed index by index",
     "int a[1..3] = [4, 9, 2];\nint top = max(r in 1..3) a[r];\nint low = min(r in 1..3 : r > 1) "
     "a[r];\n"
     "int total = sum(r in 1..3) a[r];\nfloat c[i in 1..3] = i * 1.5;\nint m[i in 1..2][j in 1..3] "
     "= i * 10 + j;\n"
     "float k = minl(3, 1.5, 2);",
     nullptr,
     "[{'type': 'parameter_inline_indexed', 'name': 'a', 'value': [4, 9, 2], 'dimensions': "
     "[{'type': 'range_index',"
     "  'start': {'type': 'number', 'value': 1}, 'end': {'type': 'number', 'value': 3}}]},"
     " {'type': 'parameter_inline', 'name': 'top', 'value': 9},"
     " {'type': 'parameter_inline', 'name': 'low', 'value': 2},"
     " {'type': 'parameter_inline', 'name': 'total', 'value': 15},"
     " {'type': 'parameter_inline_indexed', 'name': 'c', 'value': [1.5, 3.0, 4.5], 'dimensions': "
     "[{'type':"
     "  'range_index', 'start': {'type': 'number', 'value': 1}, 'end': {'type': 'number', 'value': "
     "3}}]},"
     " {'type': 'parameter_inline_indexed', 'name': 'm', 'value': [[11, 12, 13], [21, 22, 23]], "
     "'dimensions': ["
     "  {'type': 'range_index', 'start': {'type': 'number', 'value': 1}, 'end': {'type': 'number', "
     "'value': 2}},"
     "  {'type': 'range_index', 'start': {'type': 'number', 'value': 1}, 'end': {'type': 'number', "
     "'value': 3}}]},"
     " {'type': 'parameter_inline', 'name': 'k', 'value': 1.5}]"},
    {"tuple types, tuple sets, tuple arrays and arrays over tuple sets",
     "tuple Arc { string src; string dst; float cost; }\n{Arc} Inline = {<\"a\", \"b\", "
     "2>};\n{Arc} Arcs = ...;\n"
     "{string} Nodes = {\"a\", \"b\"};\nArc info[Nodes] = ...;\nfloat w[Arcs] = ...;",
     "Arcs = {<\"a\",\"b\",1.5> <\"b\",\"a\",2>}; info = [<\"a\",\"b\",1> <\"b\",\"a\",2>]; w = [3 "
     "4];",
     "[{'type': 'tuple_type', 'name': 'Arc', 'fields': [{'name': 'src', 'type': 'string'},"
     "  {'name': 'dst', 'type': 'string'}, {'name': 'cost', 'type': 'float'}]},"
     " {'type': 'set_of_tuples', 'name': 'Inline', 'tuple_type': 'Arc', 'value': [{'elements': "
     "['a', 'b', 2]}]},"
     " {'type': 'set_of_tuples_external', 'name': 'Arcs', 'tuple_type': 'Arc'},"
     " {'type': 'typed_set', 'name': 'Nodes', 'value': ['a', 'b']},"
     " {'type': 'tuple_array_external', 'name': 'info', 'tuple_type': 'Arc', 'index_set': 'Nodes'},"
     " {'type': 'parameter_external_explicit_indexed', 'name': 'w', 'dimensions': [{'type':"
     "  'named_set_dimension', 'name': 'Arcs'}]}]"},
    {"decision variables of every type over sets, ranges and literal ranges",
     "{string} S = {\"a\"};\nrange R = 1..2;\ndvar float x;\ndvar float+ y[S];\ndvar int "
     "z[R][1..3];\n"
     "dvar int+ w[i in R];\ndvar boolean b[S, R];",
     nullptr,
     "[{'type': 'typed_set', 'name': 'S', 'value': ['a']},"
     " {'type': 'range_declaration_inline', 'name': 'R', 'start': {'type': 'number', 'value': 1},"
     "  'end': {'type': 'number', 'value': 2}},"
     " {'type': 'dvar', 'name': 'x', 'var_type': 'float'},"
     " {'type': 'dvar_indexed', 'name': 'y', 'var_type': 'float+', 'dimensions': [{'type': "
     "'named_set_dimension', 'name': 'S'}]},"
     " {'type': 'dvar_indexed', 'name': 'z', 'var_type': 'int', 'dimensions': [{'type': "
     "'named_range_dimension',"
     "  'name': 'R', 'start': {'type': 'number', 'value': 1}, 'end': {'type': 'number', 'value': "
     "2}},"
     "  {'type': 'range_index', 'start': {'type': 'number', 'value': 1}, 'end': {'type': 'number', "
     "'value': 3}}]},"
     " {'type': 'dvar_indexed', 'name': 'w', 'var_type': 'int+', 'dimensions': [{'type': "
     "'named_range_dimension',"
     "  'name': 'R', 'start': {'type': 'number', 'value': 1}, 'end': {'type': 'number', 'value': "
     "2}}]},"
     " {'type': 'dvar_indexed', 'name': 'b', 'var_type': 'boolean', 'dimensions': [{'type': "
     "'named_set_dimension',"
     "  'name': 'S'}, {'type': 'named_range_dimension', 'name': 'R', 'start': {'type': 'number', "
     "'value': 1},"
     "  'end': {'type': 'number', 'value': 2}}]}]"},
};

// Holds no state; it only carries the table row. The plain TESTs further down share its name but
// not this class, and the parameterised ones run under the prefix Models/, so the two groups do
// not clash.
class DeclarationTest : public ::testing::TestWithParam<DeclCase> {};

TEST_P(DeclarationTest, GivesTheDeclarationNodes) {
  const DeclCase& c = GetParam();
  ParsedModel m = parse(c.mod, c.dat);
  // Places are stripped before comparing, so that the rows need not repeat a line and column for
  // each declaration; the next test checks them unstripped.
  EXPECT_SAME_VALUE(without_keys(m.ast.at("declarations"), {"lineno", "column"}),
                    lit(c.declarations));
}

// Makes one test per row, so a new model needs only a new entry in kDeclCases. The names produced
// here must differ from each other, or GoogleTest rejects the suite.
INSTANTIATE_TEST_SUITE_P(Models, DeclarationTest, ::testing::ValuesIn(kDeclCases),
                         test_cases::case_name<DeclCase>);

TEST(DeclarationTest, EveryDeclarationCarriesItsPlace) {
  ParsedModel m = parse("int n = 1;\n\n  dvar float x;\ntuple T {\n int a; }", nullptr);
  EXPECT_SAME_VALUE(
      m.ast.at("declarations"),
      lit("[{'type': 'parameter_inline', 'name': 'n', 'value': 1, 'lineno': 1, 'column': 1},"
          " {'type': 'dvar', 'name': 'x', 'var_type': 'float', 'lineno': 3, 'column': 3},"
          " {'type': 'tuple_type', 'name': 'T', 'fields': [{'name': 'a', 'type': "
          "'int'}], 'lineno': 4, 'column': 1}]"));
}

// The places a back end's error is shown at: each statement's first character after its label
// (both rows of a chain at the chain), a forall block and each statement inside it, the
// objective's keyword, and the bounds of a variable where they begin.
TEST(DeclarationTest, TheObjectiveAndEveryConstraintCarryTheirPlace) {
  // The spaces and line breaks in this model are part of the test: shifting any statement changes
  // the places expected below.
  ParsedModel m = parse(
      "dvar float x in 0..5;\n"
      "  maximize x;\n"
      "subject to {\n"
      "  c: x <= 4;\n"
      "  forall (i in 1..2) {\n"
      "     x >= i;\n"
      "    x <= 9; }\n"
      "  1 <= x <= 3;\n"
      "}",
      nullptr);
  // Joins line and column as "line:column", so one comparison checks both and a failure prints
  // both.
  auto place = [](const Value& n) {
    return std::to_string(n.at("lineno").as_int()) + ":" + std::to_string(n.at("column").as_int());
  };
  EXPECT_EQ(place(m.ast.at("objective")), "2:3");
  const Value& cs = m.ast.at("constraints");
  // Two rows from the bounds of x, one for c, one for the whole forall and two for the chain make
  // 6. This has to be an ASSERT, as the lines below index into the list.
  ASSERT_EQ(cs.size(), 6u);
  EXPECT_EQ(place(cs[0]), "1:17");  // x >= 0 from "in 0..5", at its lower bound
  // The upper bound is also placed where the bounds begin, not at its own 5 in column 20.
  EXPECT_EQ(place(cs[1]), "1:17");  // x <= 5
  // Column 6 is the x; the label c stands at column 3.
  EXPECT_EQ(place(cs[2]), "4:6");
  // The block stays a single node and is not unrolled for i = 1 and 2; its two statements are
  // found under its own "constraints".
  EXPECT_EQ(place(cs[3]), "5:3");
  EXPECT_EQ(place(cs[3].at("constraints")[0]), "6:6");
  EXPECT_EQ(place(cs[3].at("constraints")[1]), "7:5");
  EXPECT_EQ(place(cs[4]), "8:3");
  // 1 <= x <= 3 becomes two rows, and the second is placed at the leading 1 as well, not at the x
  // where its own comparison starts.
  EXPECT_EQ(place(cs[5]), "8:3");
}

// The first tuple names its fields in reverse, y before x, and must still come out as (1, 'b'), in
// the order the type P declares, just like the positional <2, "c">. The keyed array c stays a
// mapping from index to value and is not flattened into a list.
TEST(DataMappingTest, IsTheDataAsReadWithNamedTuplesInFieldOrder) {
  ParsedModel m =
      parse("tuple P { int x; string y; }\n{P} S = ...;\nint n = ...;\nfloat c[1..2] = ...;",
            "S = {#<y: \"b\", x: 1># <2, \"c\">};\nn = 3;\nc = #[1: 0.5, 2: 4]#;");
  EXPECT_SAME_VALUE(m.data_dict, lit("{'S': [(1, 'b'), (2, 'c')], 'n': 3, 'c': {1: 0.5, 2: 4}}"));
}

// An inline value such as n = 2 lives in its declaration node and is not copied into the mapping.
TEST(DataMappingTest, IsEmptyWithoutADataFile) {
  ParsedModel m = parse("int n = 2;", nullptr);
  EXPECT_SAME_VALUE(m.data_dict, lit("{}"));
}

// The keys of w are whole tuples, so w[e] has to find its entry by the value of e. The sum is
// worked out during compilation: 5 for <1, 2> plus 7 for <2, 3> gives 12, which is why t appears
// as an inline parameter.
TEST(DataMappingTest, KeyedArraysOverSetsOfTuplesAreAccepted) {
  ParsedModel m = parse(
      "tuple E { int a; int b; }\n{E} Es = ...;\nfloat w[Es] = ...;\nfloat t = sum(e in Es) w[e];",
      "Es = {<1, 2> <2, 3>};\nw = #[<1, 2>: 5, <2, 3>: 7]#;");
  // Index 3 is t, after the tuple type, Es and w.
  EXPECT_SAME_VALUE(m.ast.at("declarations")[3],
                    lit("{'type': 'parameter_inline', 'name': 't', 'value': 12, 'lineno': 4, "
                        "'column': 1}"));
}

}  // namespace
}  // namespace zelmar::platform
