// The order of a model's constraints never changes the Gurobi script's answer: models whose
// margins, lattices or big-M rows are read from bounds or pins that other rows imply, solved on
// the real gurobipy with their constraints in several orders, each optimum worked out by hand.
#include <algorithm>
#include <vector>

#include "grb_emitter_constraints/constraint_test_support.hpp"
#include "shared_types/pytext.hpp"

namespace zelmar::grb_emitter::test {
namespace {

struct Permuted {
  const char* label;
  std::string head;               // declarations and objective
  std::vector<std::string> rows;  // constraints, one per entry
  double objective;               // OPTIMAL at this value, in every order
  bool every_order;               // all permutations, else a few
};

void PrintTo(const Permuted& c, std::ostream* os) { *os << c.label; }

std::string model_of(const std::string& head, const std::vector<std::string>& rows) {
  std::string mod = head + "subject to {\n";
  for (const std::string& row : rows) mod += "  " + row + "\n";
  return mod + "}\n";
}

// The orders a case is solved in: every permutation, or the rows as given, reversed and each
// rotation of both.
std::vector<std::vector<std::string>> orders(const Permuted& c) {
  std::vector<std::vector<std::string>> out;
  if (c.every_order) {
    std::vector<std::size_t> at(c.rows.size());
    for (std::size_t i = 0; i < at.size(); ++i) at[i] = i;
    do {
      std::vector<std::string> rows;
      rows.reserve(at.size());
      for (std::size_t i : at) rows.push_back(c.rows[i]);
      out.push_back(rows);
    } while (std::next_permutation(at.begin(), at.end()));
    return out;
  }
  for (bool reversed : {false, true}) {
    std::vector<std::string> rows = c.rows;
    if (reversed) std::reverse(rows.begin(), rows.end());
    for (std::size_t k = 0; k < rows.size(); ++k) {
      out.push_back(rows);
      std::rotate(rows.begin(), rows.begin() + 1, rows.end());
    }
  }
  return out;
}

class RowOrder : public ::testing::TestWithParam<Permuted> {};

TEST_P(RowOrder, EveryOrderReachesTheSameOptimum) {
  ZELMAR_REQUIRE_GUROBIPY();
  const Permuted& c = GetParam();
  for (const std::vector<std::string>& rows : orders(c)) {
    const std::string mod = model_of(c.head, rows);
    SCOPED_TRACE(mod);
    const Value result = solve_with_gurobi(mod);
    ASSERT_EQ(result.get("status"), Value("OPTIMAL")) << py_repr(result);
    EXPECT_NEAR(result.get("objective_value").as_float(), c.objective, 1e-6) << py_repr(result);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RowOrder,
    ::testing::Values(
        // c = 2.2 and a = 4.5 - 2.2 = 2.3: a <= 2 is false (a's real range is the point 2.3,
        // margin 1e-4), so k may be 1.
        Permuted{"ConditionBeforeTheRowsThatPinIt",
                 "dvar float a in 0..50000;\ndvar float c in 0..10;\ndvar int k in 0..1;\n"
                 "maximize k;\n",
                 {"(a <= 2) => (k == 0);", "a + c == 4.5;", "c == 2.2;"},
                 1,
                 true},
        // w[1] = 1 and each w[i + 1] = w[i] + 0.5, so w[8] = 4.5 < 4.501 and b = 0: the chain
        // is followed to its end in any order of its rows.
        Permuted{"ChainOfEqualitiesFromEitherEnd",
                 "dvar float w[1..8] in -500000..500000;\ndvar boolean b;\nmaximize b;\n",
                 {"forall(i in 2..8) w[10 - i] == w[9 - i] + 0.5;", "w[1] == 1;",
                  "b == (w[8] >= 4.501);", "w[3] - w[2] == 0.5;"},
                 0,
                 true},
        // Stated one row at a time from the far end: w[8] = 1 + 7 * 0.5 = 4.5 > 4.499 by more
        // than the margin of its real range (1e-4), so b = 1.
        Permuted{"ChainRowByRow",
                 "dvar float w[1..8] in -500000..500000;\ndvar boolean b;\nmaximize b;\n",
                 {"w[8] == w[7] + 0.5;", "w[7] == w[6] + 0.5;", "w[6] == w[5] + 0.5;",
                  "w[5] == w[4] + 0.5;", "w[4] == w[3] + 0.5;", "w[3] == w[2] + 0.5;",
                  "w[2] == w[1] + 0.5;", "w[1] == 1;", "b == (w[8] > 4.499);"},
                 1,
                 false},
        // y = x + 3 takes whole values only, so y > 5.9999 is y >= 6: x = 3 gives b = 1.
        Permuted{"LatticeOfAPinnedColumn",
                 "dvar int x in 0..1000000;\ndvar float y in -10000000..10000000;\n"
                 "dvar boolean b;\nmaximize b;\n",
                 {"b == (y > 5.9999);", "y == x + 3;", "x <= 3;"},
                 1,
                 true},
        // y = x + 3 with x whole: y <= 4.5 is y <= 4 there, so x <= 1, and x = 1 makes b = 1:
        // 1 + 10.
        Permuted{"PlainRowOnThePinnedLattice",
                 "dvar int x in 0..1000000;\ndvar float y in -10000000..10000000;\n"
                 "dvar boolean b;\nmaximize x + 10 * b;\n",
                 {"y <= 4.5;", "y == x + 3;", "b == (x >= 1);"},
                 11,
                 true}),
    [](const ::testing::TestParamInfo<Permuted>& info) { return info.param.label; });

}  // namespace
}  // namespace zelmar::grb_emitter::test
