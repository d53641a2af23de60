// .dat snippets and the data mapping each must give. Expectations are written as the Python
// literal text of the mapping and compared with its repr, which is stricter than value equality:
// it tells 1 from 1.0, a tuple from a list and keeps the order of dict keys.
#include <gtest/gtest.h>

#include <string>

#include "platform/compiler/core/dat_parser.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"

namespace zelmar::platform {
namespace {

// Checks what parse_dat and parse_dat_document give for well-formed data. Each table row is parsed
// and its whole mapping compared as repr text, which fixes values, number kinds, containers and
// key order in one comparison. The separate tests cover what that text leaves out or a short row
// cannot show: the Value kinds, a very long array, and the position and kind recorded for each
// entry of a document.
struct DatCase {
  const char* label;
  const char* dat;
  const char* expected;  // repr of the data mapping
};

const DatCase kCases[] = {
    {"scalars", "n = 3; x = 2.5; s = \"Rome\"; u = Oslo;",
     "{'n': 3, 'x': 2.5, 's': 'Rome', 'u': 'Oslo'}"},
    {"signs and number forms", "a = -4; b = +7; c = 1e3; d = .5; e = 5.; f = -2.5E-3; g = - 3;",
     "{'a': -4, 'b': 7, 'c': 1000.0, 'd': 0.5, 'e': 5.0, 'f': -0.0025, 'g': -3}"},
    {"ints stay ints, reals stay floats", "v = [1, 1.0, 2e0, -0.0, 0];",
     "{'v': [1, 1.0, 2.0, -0.0, 0]}"},
    {"int64 limits", "hi = 9223372036854775807; lo = -9223372036854775808;",
     "{'hi': 9223372036854775807, 'lo': -9223372036854775808}"},
    {"lists of integers of every length and sign",
     "a = [007, -0, 12,-5 6, - 7, +8]; "
     "b = [123456789012345678, 1234567890123456789, -9223372036854775808, 9223372036854775807];",
     "{'a': [7, 0, 12, -5, 6, -7, 8], 'b': [123456789012345678, 1234567890123456789, "
     "-9223372036854775808, 9223372036854775807]}"},
    {"integers next to reals and names in one list", "a = [1 2.5 3e1 4 x -6.];",
     "{'a': [1, 2.5, 30.0, 4, 'x', -6.0]}"},
    {"underflow gives zero as Python does", "t = 1e-400; s = 4e-320;", "{'t': 0.0, 's': 4e-320}"},
    {"array with commas", "a = [1, 2, 3];", "{'a': [1, 2, 3]}"},
    {"array with white space only", "a = [1 2\n 3\t4];", "{'a': [1, 2, 3, 4]}"},
    {"commas and white space mixed", "a = [1.5, 2 3 ,4];", "{'a': [1.5, 2, 3, 4]}"},
    {"items written without any separator", "a = [<1,2><3,4>]; b = [\"x\"\"y\"];",
     "{'a': [(1, 2), (3, 4)], 'b': ['x', 'y']}"},
    {"nested arrays by dimension", "m = [[1 2] [3 4]]; n = [[1, 2], [3, 4]];",
     "{'m': [[1, 2], [3, 4]], 'n': [[1, 2], [3, 4]]}"},
    {"three dimensions, ragged kept as written", "c = [[[1] [2 3]] [[4]]];",
     "{'c': [[[1], [2, 3]], [[4]]]}"},
    {"empty array and set", "e = []; s = {}; k = #[]#;", "{'e': [], 's': [], 'k': {}}"},
    {"sets keep the written order", "S = {3, 1, 2}; C = {\"Rome\" \"New York\"}; U = {a, b};",
     "{'S': [3, 1, 2], 'C': ['Rome', 'New York'], 'U': ['a', 'b']}"},
    {"a set holds each element once, where it first stands",
     "K = {3, 1, 3, 1.0}; S = {a, b, a}; T = {<1,2> <2,3> <1,2>};",
     "{'K': [3, 1], 'S': ['a', 'b'], 'T': [(1, 2), (2, 3)]}"},
    {"tuple and one-field tuple", "p = <1, \"a\", 2.5>; q = <7>; r = <1, <2, 3>>;",
     "{'p': (1, 'a', 2.5), 'q': (7,), 'r': (1, (2, 3))}"},
    {"tuple set", "A = {<1,2> <2,3>}; B = {<a b>, <c d>};",
     "{'A': [(1, 2), (2, 3)], 'B': [('a', 'b'), ('c', 'd')]}"},
    {"tuple array", "arcs = [<a,b,5>, <b,c,7>];", "{'arcs': [('a', 'b', 5), ('b', 'c', 7)]}"},
    {"named tuples keep the written order without a schema",
     "p = #<x: 1, y: \"a\">#; q = #<y:2 x:1>#; S = {#<a: 1>#, #<a: 2>#};",
     "{'p': (1, 'a'), 'q': (2, 1), 'S': [(1,), (2,)]}"},
    {"keyed array by labels", "k = #[a: 1, b: 2.5]#; w = #[a:1 b:2]#; q = #[\"New York\": 3]#;",
     "{'k': {'a': 1, 'b': 2.5}, 'w': {'a': 1, 'b': 2}, 'q': {'New York': 3}}"},
    {"keyed array by numbers", "k = #[1: 10 2: 20 3.5: 30]#;", "{'k': {1: 10, 2: 20, 3.5: 30}}"},
    {"keyed array by tuples", "c = #[<1,2>: 5, <2,3>: 6.5]#; d = #[#<x: 1, y: a>#: 1]#;",
     "{'c': {(1, 2): 5, (2, 3): 6.5}, 'd': {(1, 'a'): 1}}"},
    {"nested keyed arrays", "t = #[a: #[x: 1, y: 2]#, b: #[x: 3]#]#;",
     "{'t': {'a': {'x': 1, 'y': 2}, 'b': {'x': 3}}}"},
    {"keyed rows and arrays of keyed arrays", "r = #[a: [1 2], b: [3 4]]#; s = [#[a:1]# #[b:2]#];",
     "{'r': {'a': [1, 2], 'b': [3, 4]}, 's': [{'a': 1}, {'b': 2}]}"},
    {"keyed values that are tuples or sets", "t = #[1: <a, 2>, 2: <b, 3>]#; s = #[x: {1 2}]#;",
     "{'t': {1: ('a', 2), 2: ('b', 3)}, 's': {'x': [1, 2]}}"},
    {"keyed array closed right after an inner array", "r = #[a: [1 2]]#;", "{'r': {'a': [1, 2]}}"},
    {"ranges", "R = 1..3; S = -2 .. 5; F = 1.5..3;",
     "{'R': {'type': 'range_data', 'start': 1, 'end': 3}, "
     "'S': {'type': 'range_data', 'start': -2, 'end': 5}, "
     "'F': {'type': 'range_data', 'start': 1.5, 'end': 3}}"},
    {"comments everywhere",
     "// heading\na = /* x */ [1 /* y */ 2]; /* multi\nline */ b = 2; // end",
     "{'a': [1, 2], 'b': 2}"},
    {"comment markers inside strings are text", "s = \"a // b /* c */\";",
     "{'s': 'a // b /* c */'}"},
    {"string escapes", "s = \"a\\\"b\\\\c\\n\\t\\'\\/\";", "{'s': 'a\"b\\\\c\\n\\t\\'/'}"},
    {"UTF-8 text", "s = \"Z\xC3\xBCrich\"; t = {\"\xE6\x9D\xB1\xE4\xBA\xAC\"};",
     "{'s': 'Z\xC3\xBCrich', 't': ['\xE6\x9D\xB1\xE4\xBA\xAC']}"},
    {"entries in file order", "z = 1; a = 2; m = 3;", "{'z': 1, 'a': 2, 'm': 3}"},
    {"empty file", "", "{}"},
    {"only comments and blanks", "  // nothing\n/* here */\n\n", "{}"},
    {"CRLF line ends and a byte-order mark", "\xEF\xBB\xBFn = 1;\r\nm = [1\r\n2];\r\n",
     "{'n': 1, 'm': [1, 2]}"},
    {"names with digits and underscores", "_x1 = 1; Cap_2 = 2;", "{'_x1': 1, 'Cap_2': 2}"},
};

// Serves only to bind DatCase as the parameter type; the rows share no state.
class DatValues : public ::testing::TestWithParam<DatCase> {};

TEST_P(DatValues, GivesTheDataMapping) {
  const DatCase& c = GetParam();
  Value data;
  try {
    data = parse_dat(c.dat);
  } catch (const PyError& e) {
    // Reports the exception's type name as well as its text, and returns before the unfilled value
    // is looked at.
    FAIL() << e.type_name() << ": " << e.what();
  }
  ASSERT_TRUE(data.is_dict());
  EXPECT_EQ(py_repr(data), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, DatValues, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DatCase>& info) {
                           // The label becomes the test's name, in which gtest takes only letters,
                           // digits and underscores. Labels must stay distinct after the
                           // replacement.
                           std::string name;
                           for (const char* p = info.param.label; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// A plain TEST can share the suite name with the fixture above, because the table's tests are
// registered under Table/DatValues.
TEST(DatValues, KindsAreExact) {
  // repr already tells them apart; this pins the Value kinds the back ends test for.
  Value d = parse_dat("i = 2; f = 2.0; t = <1>; l = [1]; s = {1}; k = #[1: 2]#;");
  EXPECT_TRUE(d.at("i").is_int());
  EXPECT_TRUE(d.at("f").is_float());
  EXPECT_TRUE(d.at("t").is_tuple());
  EXPECT_TRUE(d.at("l").is_list());
  // A set arrives as a list, just like an array, so the Value alone does not tell them apart.
  // DatEntry's kind does.
  EXPECT_TRUE(d.at("s").is_list());
  EXPECT_TRUE(d.at("k").is_dict());
  // Looks at the key itself: the 1 in #[1: 2]# must stay an integer and not turn into text.
  EXPECT_TRUE(d.at("k").as_dict().entry(0).first.is_int());
}

TEST(DatValues, LargeArrayOnOneLine) {
  std::string text = "x = [";
  // Even numbers are followed by a comma and odd ones by a space alone. The count must stay even:
  // the last number, 199999, is odd, so no comma stands before the closing bracket, where the
  // parser would refuse it.
  for (int i = 0; i < 200000; ++i) text += std::to_string(i) + (i % 2 ? " " : ", ");
  text += "];";
  Value d = parse_dat(text);
  // x refers into d, so d must stay alive and unchanged while x is used.
  const Value& x = d.at("x");
  // ASSERT, because the indexing below relies on all 200000 items being there.
  ASSERT_EQ(x.size(), 200000u);
  EXPECT_EQ(x[0], Value(0));
  EXPECT_EQ(x[199999], Value(199999));
  EXPECT_TRUE(x[12345].is_int());
}

TEST(DatEntries, PositionsAndKindsOfEachEntry) {
  // The entries are spread over four lines with leading blanks, a tab, several entries on one line
  // and a two-byte character, so that each way of miscounting a position would show.
  DatDocument doc = parse_dat_document(
      "a = 1;\n  bb = [1 2];\nR = 1..2; S = {1};\n\tk = #[x: 1]#; t = #<f: 1>#; s = \"\xC3\xA9\";"
      " u = w;");
  struct Expect {
    const char* name;
    // The first pair is the place of the entry's name, the second that of the first character of
    // its value.
    int line, column, value_line, value_column;
    DatValueKind kind;
  };
  const Expect expected[] = {
      {"a", 1, 1, 1, 5, DatValueKind::Number},     {"bb", 2, 3, 2, 8, DatValueKind::Array},
      {"R", 3, 1, 3, 5, DatValueKind::Range},      {"S", 3, 11, 3, 15, DatValueKind::Set},
      {"k", 4, 2, 4, 6, DatValueKind::KeyedArray}, {"t", 4, 16, 4, 20, DatValueKind::Tuple},
      {"s", 4, 30, 4, 34, DatValueKind::String},   {"u", 4, 39, 4, 43, DatValueKind::String},
  };
  // Must hold before the loop, which uses one index for both sequences and would otherwise read
  // past the end of expected.
  ASSERT_EQ(doc.entries.size(), std::size(expected));
  for (std::size_t i = 0; i < doc.entries.size(); ++i) {
    const DatEntry& e = doc.entries[i];
    // Adds the entry's name to a failure message, since the comparisons below look alike for each
    // round of the loop.
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(e.name, expected[i].name);
    EXPECT_EQ(e.line, expected[i].line);
    EXPECT_EQ(e.column, expected[i].column);
    EXPECT_EQ(e.value_line, expected[i].value_line);
    EXPECT_EQ(e.value_column, expected[i].value_column);
    EXPECT_EQ(e.kind, expected[i].kind);
  }
  // Names in a file are distinct, as duplicates are refused, so the mapping must have exactly one
  // key for each entry.
  EXPECT_EQ(doc.data.size(), doc.entries.size());
}

}  // namespace
}  // namespace zelmar::platform
