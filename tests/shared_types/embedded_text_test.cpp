// The glue that writes the script's own Python from the embedded files, for both back ends:
// includes, fills of whole identifiers and placeholders, indentation, and the faults it refuses.
#include "shared_types/embedded_text.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace zelmar {
namespace {

// Short texts go through embedded_lines, which expands the include markers and applies the fills,
// and the outcome is compared with literals, without running Python. This helper joins the level
// and text of every line through `indented`, for tests that care about the final layout; others
// call embedded_lines directly to look at level and text apart. The last test covers input that
// must be refused with std::logic_error.
std::vector<std::string> written(std::string_view text, std::vector<EmbeddedPiece> pieces = {},
                                 std::vector<EmbeddedFill> fills = {},
                                 std::vector<PlacedPiece>* placed = nullptr) {
  std::vector<std::string> out;
  for (EmbeddedLine& line : embedded_lines(text, pieces, fills, placed))
    out.push_back(indented(std::move(line)));
  return out;
}

TEST(EmbeddedText, IncludesAreIndentedAsTheirLineAndPlaced) {
  // The marker replaces its whole line, `y = None` included, and the piece takes over that line's
  // indentation. `inner` lands at level 1 and `inmost`, included from within it, at level 2.
  const std::string outer =
      "def f():\n    x = 1\n    y = None  # zelmar-include: inner\n\n    return y\n";
  const std::string middle = "if x:\n    y = 2  # zelmar-include: inmost\n\nz = 3\n";
  const std::string inmost = "y = 2\nw = 4\n";
  std::vector<PlacedPiece> placed;
  // The fill of `y` reaches included text as well: "y = 2" from `inmost` comes out as "why = 2",
  // just like the outer "return y".
  const auto lines =
      written(outer, {{"inner", middle}, {"inmost", inmost}}, {{"y", "why"}}, &placed);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"def f():", "    x = 1", "    if x:", "        why = 2",
                                      "        w = 4", "", "    z = 3", "", "    return why"}));
  ASSERT_EQ(placed.size(), 2U);
  EXPECT_EQ(placed[0].name, "inner");
  // Lines count from zero in the finished output: "    if x:" is the third line, so 2. The
  // enclosing piece is listed before the one inside it.
  EXPECT_EQ(placed[0].line, 2U);
  EXPECT_EQ(placed[1].name, "inmost");
  EXPECT_EQ(placed[1].line, 3U);
}

TEST(EmbeddedText, LevelsAreWholeFoursAndContinuationLinesKeepTheirSpaces) {
  const auto lines = embedded_lines("if x:\n    f(a,\n      b)\n  \n", {}, {});
  ASSERT_EQ(lines.size(), 4U);
  EXPECT_EQ(lines[0].level, 0);
  EXPECT_EQ(lines[1].level, 1);
  EXPECT_EQ(lines[1].text, "f(a,");
  // Six spaces are one whole level of four plus two left over, and those two stay at the front of
  // the text.
  EXPECT_EQ(lines[2].level, 1);
  EXPECT_EQ(lines[2].text, "  b)");
  // A blank line is empty, whatever spaces it held.
  EXPECT_EQ(lines[3].level, 0);
  EXPECT_EQ(lines[3].text, "");
  // Inside an include one level deep, the continuation moves with its statement.
  EXPECT_EQ(written("if y:\n    pass  # zelmar-include: call\n", {{"call", "f(a,\n  b)\n"}}),
            (std::vector<std::string>{"if y:", "    f(a,", "      b)"}));
}

TEST(EmbeddedText, FillsReplaceWholeIdentifiersOutsideStringsAndComments) {
  struct Case {
    std::string line;
    std::string filled;
  };
  // Names inside strings and comments stay, as do longer identifiers that merely contain a filled
  // name. The escaped quote in 'it\'s results' must not end the string, or the word after it would
  // be replaced.
  const std::vector<Case> cases = {
      {"results['status'] = 'results'", "res_map['status'] = 'results'"},
      {"results_container['x'] = results", "results_container['x'] = res_map"},
      {"print(\"results\", results)  # results", "print(\"results\", res_map)  # results"},
      {"m = 'it\\'s results' + results", "m = 'it\\'s results' + res_map"},
      {"myresults = results2 + results", "myresults = results2 + res_map"},
      {"f(rows, where)", "f([(1, 2, 0)], ['c'])"},
      // A placeholder is a whole identifier too; the fill's text is never read again.
      {"d = gp.LinExpr(_ZMT_D)", "d = gp.LinExpr(x[1] - _ZMT_N)"},
      {"model.addConstr(d <= 0, name=_ZMT_N)", "model.addConstr(d <= 0, name='c1')"},
      {"_ZMT_DX + _ZMT_D", "dx + x[1] - _ZMT_N"},
  };
  // The fill of _ZMT_D contains _ZMT_N, which has a fill of its own. The expected text still shows
  // _ZMT_N, so a second pass over the filled text would break these cases.
  const std::vector<EmbeddedFill> fills = {{"results", "res_map"}, {"rows", "[(1, 2, 0)]"},
                                           {"where", "['c']"},     {"_ZMT_D", "x[1] - _ZMT_N"},
                                           {"_ZMT_N", "'c1'"},     {"_ZMT_DX", "dx"}};
  for (const Case& c : cases) {
    const auto lines = embedded_lines(c.line + "\n", {}, fills);
    ASSERT_EQ(lines.size(), 1U) << c.line;
    EXPECT_EQ(lines[0].text, c.filled) << c.line;
  }
}

TEST(EmbeddedText, AnUnwritableTextIsAFaultOfTheProgram) {
  // In order: an include with no piece, a tab as indentation, a placeholder without a fill, and a
  // filled placeholder that also stands in a string or a comment. Ordinary names may stay there,
  // as the test above shows, but a placeholder may not.
  const std::vector<std::string> texts = {
      "x = 1  # zelmar-include: missing\n",
      "if x:\n\ty = 1\n",
      "f(_ZMT_UNFILLED)\n",
      "f(_ZMT_D, '_ZMT_D')\n",
      "f(_ZMT_D)  # the _ZMT_D\n",
  };
  const std::vector<EmbeddedFill> fills = {{"_ZMT_D", "d"}};
  for (const std::string& text : texts)
    EXPECT_THROW(embedded_lines(text, {}, fills), std::logic_error) << text;
}

}  // namespace
}  // namespace zelmar
