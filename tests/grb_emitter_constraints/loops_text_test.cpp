// The loop text of the Gurobi script: forall headers (one loop, a product of independent
// domains, nested loops for dependent domains), index guards, domains over declared ranges and
// sets, constraint names inside loops, and the sum clauses.
#include <gtest/gtest.h>

#include "constraint_test_support.hpp"
#include "shared_types/script_text.hpp"

namespace zelmar::grb_emitter::test {
namespace {

struct LoopTextCase {
  const char* label;
  std::string mod;
  // The lines the loop writes, in order and with their indentation; a line ending in "..."
  // stands for any line with that beginning.
  std::vector<std::string> lines;
};

// "@v" in an expected text stands for the script name of the loop variable v.
std::string with_script_names(std::string text) {
  std::string out;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '@' && k + 1 < text.size()) {
      out += script_name(std::string(1, text[k + 1]));
      ++k;
    } else {
      out += text[k];
    }
  }
  return out;
}

bool line_matches(const std::string& got, std::string want) {
  want = with_script_names(want);
  if (ends_with(want, "...")) return starts_with(got, want.substr(0, want.size() - 3));
  return got == want;
}

class LoopText : public ::testing::TestWithParam<LoopTextCase> {};

TEST_P(LoopText, WritesTheExpectedLines) {
  const LoopTextCase& c = GetParam();
  const std::vector<std::string> lines = script_lines(c.mod);
  // The constraints section's own lines (the prologue has lines of the same text).
  const std::size_t section = find_line(lines, "# Constraints");
  ASSERT_NE(section, std::string::npos);
  const std::size_t at = find_line(lines, with_script_names(c.lines.front()), section);
  ASSERT_NE(at, std::string::npos) << c.lines.front() << " is not in the script";
  ASSERT_LE(at + c.lines.size(), lines.size());
  for (std::size_t k = 0; k < c.lines.size(); ++k)
    EXPECT_TRUE(line_matches(lines[at + k], c.lines[k]))
        << "line " << k << ": got [" << lines[at + k] << "], want [" << c.lines[k] << "]";
}

// Without bounds on x, so the model's own constraints are the first of the script.
const std::string kHead = "int n = 3;\ndvar int+ x[1..3];\nminimize sum(i in 1..3) x[i];\n";

INSTANTIATE_TEST_SUITE_P(
    Forall, LoopText,
    ::testing::Values(
        LoopTextCase{"OneIterator",
                     kHead + "subject to { forall(i in 1..n) x[i] <= 1; }",
                     {"for @i in range(1, 3 + 1):", "    model.addConstr(..."}},
        LoopTextCase{"DeclaredRangeIsRebuilt",
                     "int n = 3;\nrange R = 2..n;\ndvar int+ x[1..3];\n"
                     "minimize sum(i in 1..3) x[i];\nsubject to { forall(i in R) x[i] <= 1; }",
                     {"for @i in range(2, 3 + 1):", "    model.addConstr(..."}},
        LoopTextCase{"IndependentDomainsShareOneProduct",
                     kHead + "subject to { forall(i in 1..3, j in 1..2) x[i] <= j + 1; }",
                     {"import itertools  # needed for multi-index forall",
                      "for @i, @j in itertools.product(range(1, 3 + 1), range(1, 2 + 1)):",
                      "    model.addConstr(..."}},
        LoopTextCase{"DependentDomainIsANestedLoop",
                     kHead + "subject to { forall(i in 1..n, j in i + 1..n) x[i] + x[j] <= 4; }",
                     {"for @i in range(1, 3 + 1):", "    for @j in range((@i + 1), 3 + 1):",
                      "        model.addConstr(..."}},
        LoopTextCase{
            "FilterIsAGuardOneLevelDeeper",
            kHead + "subject to { forall(i in 1..3 : i != 2) x[i] <= 1; }",
            {"for @i in range(1, 3 + 1):", "    if (@i != 2):", "        model.addConstr(..."}},
        LoopTextCase{"DependentDomainsWithAFilter",
                     kHead + "subject to { forall(i in 1..3, j in 1..i : i + j == 4) x[j] <= 2; }",
                     {"for @i in range(1, 3 + 1):", "    for @j in range(1, @i + 1):",
                      "        if ((@i + @j) == 4):", "            model.addConstr(..."}},
        LoopTextCase{"NestedForallBlocks",
                     kHead + "subject to { forall(i in 1..2) forall(j in 1..i) x[j] <= i; }",
                     {"for @i in range(1, 2 + 1):", "    for @j in range(1, @i + 1):",
                      "        model.addConstr(..."}},
        LoopTextCase{"DeclaredSetByItsName",
                     "{int} S = {1, 3};\ndvar int+ x[1..3];\n"
                     "minimize sum(i in 1..3) x[i];\nsubject to { forall(s in S) x[s] <= 1; }",
                     {"for @s in S:", "    model.addConstr(..."}}),
    [](const ::testing::TestParamInfo<LoopTextCase>& info) { return info.param.label; });

// Names of the constraints written inside loops: the block's prefix and its loop variables, and
// the position of each element of a body list.
TEST(LoopText, ConstraintNamesCarryTheLoopVariables) {
  const std::vector<std::string> lines =
      script_lines(kHead +
                   "subject to { x[1] >= 0;\n"
                   "  forall(i in 1..3) { x[i] <= 4; x[i] >= 0; }\n"
                   "  forall(i in 1..2, j in 1..2) x[i] + x[j] <= 8;\n"
                   "  forall(i in 1..2) forall(j in i..3) x[j] <= 5; }");
  std::vector<std::string> names;
  for (const std::string& line : lines) {
    std::size_t at = line.find("name='");
    if (at == std::string::npos || line.find("addConstr") == std::string::npos) continue;
    names.push_back(line.substr(at + 6, line.find('\'', at + 6) - at - 6));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"c0", "c1_i_0", "c1_i_1", "c2_i_j", "c3_i_j"}));
}

// A loop variable named like a name the script binds is bound under its script name.
TEST(LoopText, LoopVariablesGoThroughTheScriptNames) {
  const std::vector<std::string> lines =
      script_lines(kHead + "subject to { forall(model in 1..3) x[model] <= model; }");
  const std::string loop_name = script_name("model");
  ASSERT_NE(loop_name, "model");
  EXPECT_NE(find_line(lines, "for " + loop_name + " in range(1, 3 + 1):"), std::string::npos);
  for (const std::string& line : lines) EXPECT_FALSE(starts_with(line, "for model in"));
}

struct SumTextCase {
  const char* label;
  std::string constraint;
  std::vector<std::string> pieces;  // each must stand in the constraint's line, in this order
};

class SumText : public ::testing::TestWithParam<SumTextCase> {};

TEST_P(SumText, ClausesFollowTheIterators) {
  const SumTextCase& c = GetParam();
  const std::vector<std::string> lines = script_lines(
      "int n = 3;\nint p[1..3] = [2, 0, 1];\ndvar int x[1..3] in 0..5;\n"
      "maximize sum(i in 1..3) x[i];\nsubject to { " +
      c.constraint + " }");
  std::string line;
  for (const std::string& l : lines)
    if (l.find("addConstr(") != std::string::npos && l.find("gp.quicksum(") != std::string::npos)
      line = l;
  ASSERT_FALSE(line.empty()) << "no constraint line with a sum";
  std::size_t from = 0;
  for (const std::string& piece : c.pieces) {
    std::size_t at = line.find(with_script_names(piece), from);
    ASSERT_NE(at, std::string::npos) << "[" << piece << "] not (in order) in [" << line << "]";
    from = at + piece.size();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sums, SumText,
    ::testing::Values(SumTextCase{"OneIterator",
                                  "sum(i in 1..n) x[i] <= 5;",
                                  {"gp.quicksum(", " for @i in range(1, 3 + 1))"}},
                      SumTextCase{"DependentSecondIterator",
                                  "sum(i in 1..n, j in i..n) x[j] <= 9;",
                                  {"gp.quicksum(",
                                   " for @i in range(1, 3 + 1) for @j in range(@i, 3 + 1))"}},
                      SumTextCase{"FilterAfterTheClauses",
                                  "sum(i in 1..n : p[i] > 0) x[i] <= 5;",
                                  {"gp.quicksum(", " for @i in range(1, 3 + 1) if ", ")"}},
                      SumTextCase{"NestedSumSeesTheOuterVariable",
                                  "sum(i in 1..n) sum(j in i..n) x[j] <= 9;",
                                  {"gp.quicksum(gp.quicksum(", " for @j in range(@i, 3 + 1))",
                                   " for @i in range(1, 3 + 1))"}}),
    [](const ::testing::TestParamInfo<SumTextCase>& info) { return info.param.label; });

// A sum over data alone is Python's sum (a number); one over decision variables gp.quicksum.
TEST(SumText, DataSumIsPythonsSum) {
  const std::vector<std::string> lines = script_lines(
      "int p[1..3] = [2, 0, 1];\ndvar int+ x[1..3];\nminimize sum(i in 1..3) x[i];\n"
      "subject to { x[1] <= sum(j in 1..3) p[j]; }");
  std::string line;
  for (const std::string& l : lines)
    if (l.find("addConstr(") != std::string::npos) line = l;
  EXPECT_NE(line.find("<= sum("), std::string::npos) << line;
  EXPECT_EQ(line.find("gp.quicksum("), std::string::npos) << line;
}

}  // namespace
}  // namespace zelmar::grb_emitter::test
