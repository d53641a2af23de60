// The bounds of integer columns are whole: the column bounds the script writes and the bounds
// recorded for big-M sizing hold the whole values a bound allows (x <= 185.100471 is x <= 185),
// a bound within rounding noise of a whole number as that number; continuous columns keep theirs.
#include "bounds_test_support.hpp"

namespace zelmar::sparse_emitter::bounds_test {
namespace {

const char* kColumns =
    "{int} S = {1, 2};\n"
    "dvar float x;\n"
    "dvar int+ n;\n"
    "dvar int k;\n"
    "dvar boolean b;\n"
    "dvar int z[1..2];\n"
    "dvar int w[S];\n"
    "minimize x;\n"
    "subject to {\n";

struct WholeCase {
  const char* constraints;
  std::map<std::string, std::string> bounds;  // column -> its bounds as the script writes them
};

TEST(IntegerBounds, TheScriptsBoundsOfAnIntegerColumnAreWhole) {
  // 0.1 * 3 * 10 is 3.0000000000000004 and 4.35 * 100 is 434.99999999999994 in doubles: a unit in
  // the last place off a whole number, read as that number. 1974721.999992 is 8e-6 off one, and
  // not rounding noise.
  const WholeCase cases[] = {
      {"n <= 185.100471;", {{"n", "[0, 185.0]"}}},
      {"n >= 340687.782237;", {{"n", "[340688.0, None]"}}},
      {"n >= 0.1 * 3 * 10;", {{"n", "[3.0, None]"}}},
      {"n <= 0.1 * 3 * 10;", {{"n", "[0, 3.0]"}}},
      {"n >= 4.35 * 100;", {{"n", "[435.0, None]"}}},
      {"n <= 4.35 * 100;", {{"n", "[0, 435.0]"}}},
      {"n <= 1974721.999992;", {{"n", "[0, 1974721.0]"}}},
      {"k >= -0.5;", {{"k", "[0.0, None]"}}},
      {"k <= -0.5;", {{"k", "[None, -1.0]"}}},
      {"k >= -2.5; k <= 2.5;", {{"k", "[-2.0, 2.0]"}}},
      {"b <= 0.5;", {{"b", "[0, 0.0]"}}},
      {"forall(i in 1..2) z[i] <= i + 0.5;", {{"z_1", "[None, 1.0]"}, {"z_2", "[None, 2.0]"}}},
      {"z[2] >= 1.5;", {{"z_1", "[None, None]"}, {"z_2", "[2.0, None]"}}},
      // A continuous column keeps the bound as stated.
      {"x <= 185.100471; x >= 0.1 * 3 * 10;", {{"x", "[3.0000000000000004, 185.100471]"}}},
  };
  for (const WholeCase& c : cases) {
    SCOPED_TRACE(c.constraints);
    auto gen = columns_of(std::string(kColumns) + c.constraints + "\n}\n");
    for (const auto& [column, expected] : c.bounds)
      EXPECT_EQ(bounds_of(*gen, column), expected) << column;
  }
}

TEST(IntegerBounds, ABoxWithoutAWholeValueIsWrittenCrossed) {
  // No whole number lies in 0.2..0.8 or equals 2.5: the crossed bounds make the solver report the
  // model infeasible, as it is.
  const WholeCase cases[] = {
      {"n >= 0.2; n <= 0.8;", {{"n", "[1.0, 0.0]"}}},
      {"k == 2.5;", {{"k", "[3.0, 2.0]"}}},
      {"forall(i in 1..2) z[i] == i - 0.5;", {{"z_1", "[1.0, 0.0]"}, {"z_2", "[2.0, 1.0]"}}},
  };
  for (const WholeCase& c : cases) {
    SCOPED_TRACE(c.constraints);
    auto gen = columns_of(std::string(kColumns) + c.constraints + "\n}\n");
    for (const auto& [column, expected] : c.bounds)
      EXPECT_EQ(bounds_of(*gen, column), expected) << column;
  }
  auto gen = columns_of("dvar int x in 0.2..0.8;\nminimize x;\nsubject to {\n}\n");
  EXPECT_EQ(bounds_text(gen->bounds), "[[1.0, 0.0]]");
}

TEST(IntegerBounds, TheBoundsRecordedForAnIntegerColumnAreWhole) {
  // Bounds over a set are not column bounds of the script, but recorded for big-M sizing: those
  // of an integer column as the whole values they allow, those of a continuous one as stated
  // (the implication makes the build record them before it lowers any row).
  auto gen = columns_of(std::string(kColumns) +
                        "forall(s in S) w[s] <= s + 0.5;\n"
                        "forall(s in S) w[s] >= -s - 0.5;\n"
                        "2 * k <= 5;\n"
                        "-3 * k <= 4;\n"
                        "n == 2.5;\n"
                        "x <= 185.100471;\n"
                        "b == 1 => x <= 100;\n}\n");
  gen->_build_constraints();
  const auto lower = [&](const char* key) { return *gen->_collected_lbs->find(key); };
  const auto upper = [&](const char* key) { return *gen->_collected_ubs->find(key); };
  EXPECT_EQ(upper("w_1"), 1.0);
  EXPECT_EQ(upper("w_2"), 2.0);
  EXPECT_EQ(lower("w_1"), -1.0);  // w >= -1.5
  EXPECT_EQ(lower("w_2"), -2.0);  // w >= -2.5
  EXPECT_EQ(upper("k"), 2.0);     // 2k <= 5: k <= 2.5
  EXPECT_EQ(lower("k"), -1.0);    // -3k <= 4: k >= -4/3
  EXPECT_EQ(lower("n"), 3.0);
  EXPECT_EQ(upper("n"), 2.0);
  EXPECT_EQ(upper("x"), 185.100471);
}

}  // namespace
}  // namespace zelmar::sparse_emitter::bounds_test
