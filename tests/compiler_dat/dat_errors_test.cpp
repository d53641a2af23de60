// Bad .dat inputs and the error each must give: line, column, message, and the quoted line with
// its caret. Also the guarantees that no input crashes the parser.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dat_fuzz_check.hpp"
#include "platform/compiler/core/dat_parser.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/utf8.hpp"

namespace zelmar::platform {
namespace {

// Checks how parse_dat refuses bad input, first through a table of cases and then through separate
// tests of the full error text and of wide input. Each row feeds one text to the parser, and the
// parameterised test compares the first line of the exception's text, then the line and column the
// exception carries. error_text turns the same exception into a string, so that the tests after
// the table can compare the quoted line and the caret. The last two tests send generated noise
// through parse_dat and replay saved files through dat_fuzz_problem.
struct BadCase {
  const char* label;
  // Held as a std::string because some rows are built at run time by deep(), the longest with a
  // million openers.
  std::string dat;
  // Line and column count from 1, and a tab or a multi-byte character is one column. In the row
  // with the tab, the second line has the tab at 1, c at 2, '=' at 4, the quoted text at 6 to 8
  // and the stray 3 at 10.
  int line;
  int column;
  std::string message;  // the first line of the error text, after the place
};

// Gives "x = " followed by n openers and no closer. The value starts at column 5, so opener k
// stands at column k + 4. The 101st is at column 105, where all three depth rows expect the
// refusal, however many openers follow it.
std::string deep(char open, int n) {
  return "x = " + std::string(static_cast<std::size_t>(n), open);
}

const BadCase kBad[] = {
    {"array never closed", "x = [1 2", 1, 9,
     "expected ',' or ']' in the array opened at line 1, column 5, found end of file"},
    {"missing semicolon at end of file", "x = 3", 1, 6,
     "expected ';' after the value of 'x', found end of file"},
    {"missing semicolon before the next line", "x = 3\ny = 4;", 1, 6,
     "expected ';' after the value of 'x', found 'y'"},
    {"missing equals", "x 3;", 1, 3, "expected '=' after the data name 'x', found '3'"},
    {"missing value", "x = ;", 1, 5, "expected a value, found ';'"},
    {"not a name", "3 = 4;", 1, 1, "expected a data name, found '3'"},
    {"stray semicolon", "x = [1 2];;", 1, 11, "expected a data name, found ';'"},
    {"unexpected character", "x = @;", 1, 5, "expected a value, found '@'"},
    {"control character", "x = \x01;", 1, 5, "expected a value, found character U+0001"},
    {"byte that is not UTF-8", "x = \xFF;", 1, 5,
     "expected a value, found byte 0xFF (not UTF-8 text)"},
    {"lone hash", "x = #a;", 1, 5, "expected a value, found '#'"},
    {"duplicate name", "x = 1;\n x = 2;", 2, 2, "duplicate data for 'x' (first given at line 1)"},
    {"unterminated string", "s = \"abc;\nt = 1;", 1, 5,
     "unterminated string: the closing '\"' is missing on this line"},
    {"unterminated comment", "x = 1;\n/* abc\n", 2, 1,
     "unterminated comment: '/*' is never closed by '*/'"},
    {"unknown escape", "s = \"a\\qb\";", 1, 7,
     "unknown escape sequence in string: '\\q' (known: \\\" \\\\ \\' \\/ \\n \\t \\r \\b \\f)"},
    {"escape of a byte that is not UTF-8", "s = \"\\\xE4\";", 1, 6,
     "unknown escape sequence in string: '\\' followed by byte 0xE4 (not UTF-8 text) (known: "
     "\\\" \\\\ \\' \\/ \\n \\t \\r \\b \\f)"},
    {"string that is not UTF-8", "s = \"a\xC3\";", 1, 5, "string is not valid UTF-8 text"},
    {"duplicate label key", "k = #[a: 1, a: 2]#;", 1, 13, "duplicate key in the keyed array"},
    {"duplicate numeric key, 1 and 1.0 are one key", "k = #[1: 1, 1.0: 2]#;", 1, 13,
     "duplicate key in the keyed array"},
    {"duplicate tuple key", "k = #[<1,a>: 1 <1,a>: 2]#;", 1, 16,
     "duplicate key in the keyed array"},
    {"exponent without digits", "x = 1e;", 1, 5, "malformed number '1e'"},
    {"letters glued to a number", "x = 12ab;", 1, 5, "malformed number '12ab'"},
    {"two decimal points", "x = [1.2.3];", 1, 6, "malformed number '1.2.3'"},
    {"integer beyond 64 bits", "x = 99999999999999999999;", 1, 5,
     "integer out of range: '99999999999999999999'"},
    {"integer just beyond 64 bits", "x = -9223372036854775809;", 1, 5,
     "integer out of range: '-9223372036854775809'"},
    {"real beyond double", "x = 1e999;", 1, 5, "number out of range: '1e999'"},
    {"malformed numbers inside a list of integers", "x = [3, 12ab];", 1, 9,
     "malformed number '12ab'"},
    {"exponent without digits inside a list", "x = [3 4 1e];", 1, 10, "malformed number '1e'"},
    {"integer beyond 64 bits inside a list", "x = [1, -99999999999999999999];", 1, 9,
     "integer out of range: '-99999999999999999999'"},
    {"sign without a number", "x = - ;", 1, 7, "expected a number after the sign, found ';'"},
    {"empty tuple", "x = <>;", 1, 5, "a tuple needs at least one field"},
    {"empty named tuple", "x = #<>#;", 1, 5, "a tuple needs at least one field"},
    {"array inside a tuple", "x = <1, [2]>;", 1, 9,
     "expected a tuple field (a number, a string, a name or a tuple), found '['"},
    {"range inside an array", "x = [1, 2..3];", 1, 10,
     "a range ('..') is allowed only as the whole value of an entry"},
    {"range of names", "R = a..3;", 1, 5, "the bounds of a range must be numbers"},
    {"range without an end", "R = 1..;", 1, 8, "expected a number after '..', found ';'"},
    {"trailing comma", "x = [1,];", 1, 8, "expected an item after ',' in the array, found ']'"},
    {"two commas", "x = {1,,2};", 1, 8, "expected an item after ',' in the set, found ','"},
    {"keyed array closed without hash", "k = #[a: 1];", 1, 11,
     "expected ',' or ']#' in the keyed array opened at line 1, column 5, found ']'"},
    {"key without colon", "k = #[a 1]#;", 1, 9, "expected ':' after the key, found '1'"},
    {"array as a key", "k = #[[1]: 1]#;", 1, 7,
     "expected a key (a number, a string, a name or a tuple), found '['"},
    {"tuple never closed", "t = <1, 2;", 1, 10,
     "expected ',' or '>' in the tuple opened at line 1, column 5, found ';'"},
    {"named tuple field twice", "t = #<a: 1, a: 2>#;", 1, 13, "field 'a' is given twice"},
    {"named tuple field without a name", "t = #<1: 2>#;", 1, 7, "expected a field name, found '1'"},
    {"named tuple field without colon", "t = #<a 2>#;", 1, 9,
     "expected ':' after the field name 'a', found '2'"},
    {"set never closed across lines", "S = {1,\n2,\n3\n", 3, 2,
     "expected ',' or '}' in the set opened at line 1, column 5, found end of file"},
    {"column counts code points and tabs", "a = 1;\n\tc = \"\xC3\xA9\" 3;", 2, 10,
     "expected ';' after the value of 'c', found '3'"},
    {"include refused", "include \"other.dat\";", 1, 1,
     "'include' is not supported in data files; give the data inline as 'name = value;'"},
    {"spreadsheet reads refused", "x from SheetRead(sheet, \"A1\");", 1, 3,
     "reading or writing data with 'from' (spreadsheets, databases) is not supported; give the "
     "data of 'x' inline as 'name = value;'"},
    {"nesting too deep", deep('[', 101), 1, 105, "data nested more than 100 levels deep"},
    {"tuples nested too deep", deep('<', 150), 1, 105, "data nested more than 100 levels deep"},
    {"deep nesting far beyond the stack", deep('{', 1000000), 1, 105,
     "data nested more than 100 levels deep"},
};

// The fixture has no state of its own; it only binds BadCase as the parameter type, so each row
// runs as a separate test.
class DatErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(DatErrors, ReportsLineColumnAndMessage) {
  const BadCase& c = GetParam();
  try {
    parse_dat(c.dat);
    // Reached only when parse_dat returns. An exception of another type passes the handler below
    // and gtest reports it as a failure.
    FAIL() << "no error for: " << c.dat;
  } catch (const SemanticError& e) {
    std::string text = e.what();
    // Cuts off the quoted line and the caret, which other tests compare. Were there no line break,
    // find would give npos and substr would keep the whole text.
    std::string first = text.substr(0, text.find('\n'));
    EXPECT_EQ(first, "Data error at line " + std::to_string(c.line) + ", column " +
                         std::to_string(c.column) + ": " + c.message);
    // Looks at the whole text and not just the first line, because the quoted line comes from the
    // input. The rows holding the bytes 0xFF, 0xE4 or a lone 0xC3 are the ones that put this to
    // the test.
    EXPECT_TRUE(utf8_valid(text));
    // ASSERT leaves the test here when the line is absent, since dereferencing an empty optional
    // is undefined behaviour. The column gets the same guard.
    ASSERT_TRUE(e.lineno().has_value());
    EXPECT_EQ(*e.lineno(), c.line);
    ASSERT_TRUE(e.column().has_value());
    EXPECT_EQ(*e.column(), c.column);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, DatErrors, ::testing::ValuesIn(kBad),
                         [](const ::testing::TestParamInfo<BadCase>& info) {
                           // A gtest parameter name may hold only letters, digits and underscores
                           // and must be unique in the suite, so two labels must still differ
                           // after the replacement. "integer beyond 64 bits" becomes
                           // integer_beyond_64_bits; a label that differs from it only in
                           // punctuation would clash.
                           std::string name;
                           // The cast to unsigned char matters where plain char is signed: isalnum
                           // is undefined for negative values other than EOF.
                           for (const char* p = info.param.label; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// Returns the complete error text, quoted line and caret included. A text that parses gives "(no
// error)", so a refusal that fails to come shows up as an ordinary mismatch in the caller's
// EXPECT_EQ.
std::string error_text(const std::string& dat) {
  try {
    parse_dat(dat);
  } catch (const SemanticError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(DatErrorText, QuotesTheLineWithACaret) {
  // The quoted line is indented by four spaces, so a caret for column 9 stands after 4 + 8 = 12
  // spaces.
  EXPECT_EQ(error_text("n = 1;\nx = [1 2;\n"),
            "Data error at line 2, column 9: expected ',' or ']' in the array opened at line 2, "
            "column 5, found ';'\n"
            "    x = [1 2;\n"
            "            ^");
  // The caret follows tabs and counts a multi-byte character as one column.
  EXPECT_EQ(error_text("\ts = \"\xC3\xA9\" 3;"),
            "Data error at line 1, column 10: expected ';' after the value of 's', found '3'\n"
            "    \ts = \"\xC3\xA9\" 3;\n"
            "    \t        ^");
  // Unprintable characters and bytes that are not UTF-8 are shown as '?'.
  EXPECT_EQ(error_text("x = \x01;"),
            "Data error at line 1, column 5: expected a value, found character U+0001\n"
            "    x = ?;\n"
            "        ^");
  // At the end of a file that ends in a line break, the caret stands after the last item.
  EXPECT_EQ(error_text("x = 3\n\n"),
            "Data error at line 1, column 6: expected ';' after the value of 'x', found end of "
            "file\n"
            "    x = 3\n"
            "         ^");
}

// A message that quotes the input (here a signed number whose sign and digits a comment holding a
// byte that is not UTF-8 separates) shows such bytes escaped, so the whole text stays UTF-8; a
// long quote is cut between characters, never inside one.
TEST(DatErrorText, QuotedInputEscapesBytesThatAreNotUtf8) {
  // The sign and the digits form one number, so the place is the sign at column 5. The same byte
  // is shown in two ways: as the four characters \xff in the message and as '?' in the quoted
  // line, where it must take up one column.
  EXPECT_EQ(error_text("a = - /* \xFF */ 1x;"),
            "Data error at line 1, column 5: malformed number '- /* \\xff */ 1x'\n"
            "    a = - /* ? */ 1x;\n"
            "        ^");
  // The 40th character of the quote is the first 'é', whose second byte would be the 41st.
  const std::string gap(35, ' ');
  EXPECT_EQ(error_text("a = - /*" + gap + "\xC3\xA9\xC3\xA9 */ 1x;"),
            "Data error at line 1, column 5: malformed number '- /*" + gap + "\xC3\xA9...'\n" +
                "    a = - /*" + gap + "\xC3\xA9...\n" + "        ^");
}

TEST(DatErrorText, LongLinesAreShortenedAroundTheColumn) {
  // These 5 characters and 300000 items of 2 characters put '@' at index 600005, hence column
  // 600006 in the expected text.
  std::string dat = "x = [";
  for (int i = 0; i < 300000; ++i) dat += "1 ";
  // The tail must run past the 40 code points kept from the caret on, or no "..." would follow. It
  // has 66 characters after the '@'.
  dat += "@ 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25];";
  std::string text = error_text(dat);
  std::string first = text.substr(0, text.find('\n'));
  EXPECT_EQ(first,
            "Data error at line 1, column 600006: expected ',' or ']' in the array opened at "
            "line 1, column 5, found '@'");
  // 60 code points before the caret and 40 from it, cut with "..." on both sides.
  const std::size_t at = dat.find('@');
  // The text is plain ASCII, so byte offsets and code points agree here. The caret's 67 spaces are
  // the indent of 4, the 3 dots of the left cut and the 60 characters kept before '@'.
  EXPECT_EQ(text.substr(first.size() + 1),
            "    ..." + dat.substr(at - 60, 100) + "...\n" + std::string(4 + 3 + 60, ' ') + "^");
}

// Deterministic noise built from the .dat alphabet: every input either parses or raises a
// SemanticError, nothing else.
TEST(DatRobustness, NoiseGivesValuesOrSemanticErrors) {
  // Characters are drawn byte by byte, so the two bytes of 'é' can come apart and 0xFF can appear
  // anywhere: the noise covers broken UTF-8 as well as broken syntax.
  const std::string alphabet = "x=;,:[]{}<>#.. \n\t\"\\/*-+e1234567890abc_\xC3\xA9\xFF";
  // A xorshift generator with a fixed start value, so each run sees the same inputs and a failure
  // can be repeated. The state must not start at zero, because shifts and xors would keep it
  // there.
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  int parsed = 0, refused = 0;
  for (int round = 0; round < 20000; ++round) {
    // One round in three starts with a name and '=', so that the noise reaches the value parser
    // instead of failing at the entry's name.
    std::string text = (round % 3 == 0) ? "x = " : "";
    std::size_t len = next() % 40;
    for (std::size_t i = 0; i < len; ++i) text += alphabet[next() % alphabet.size()];
    try {
      Value v = parse_dat(text);
      ASSERT_TRUE(v.is_dict());
      ++parsed;
    } catch (const SemanticError& e) {
      ASSERT_TRUE(e.lineno().has_value()) << text;
      ++refused;
    } catch (const std::exception& e) {
      // Handlers are tried in order, so a SemanticError has been counted above and only other
      // standard exceptions arrive here. FAIL ends the test at the first such input and prints it.
      FAIL() << "unexpected " << e.what() << " for input: " << text;
    }
  }
  // Both counts must be above zero, otherwise the loop could pass while exercising only one of the
  // two outcomes.
  EXPECT_GT(refused, 0);
  EXPECT_GT(parsed, 0);
}

// Inputs the fuzzer found troublesome, kept as files in the fuzzer's input form (a first byte
// choosing the schema, then the text), replayed through the fuzzer's own check.
TEST(DatRobustness, FuzzerRegressions) {
  namespace fs = std::filesystem;
  // directory_iterator throws when the directory cannot be opened, so a wrong path fails the test.
  const fs::path dir = ZELMAR_DAT_REGRESSION_DIR;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    // Binary mode keeps bytes such as CR LF as they are stored, on Windows too; a changed byte
    // would be a different fuzzer input.
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    ++files;
    // EXPECT rather than ASSERT, so one run goes through the remaining files after a failure and
    // names each failing path.
    EXPECT_EQ(dat_fuzz_problem(ss.str()), "") << entry.path();
  }
  // Guards against an empty directory, with which the loop would check nothing and still pass.
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace zelmar::platform
