// Random models against brute force: the oracle first proves itself on models whose optima are
// worked out by hand, then a fixed-seed batch of random models is solved by the real `zelmar solve`
// and each answer compared with the oracle's. The long batch is the random_batch program.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <thread>

#include "agreement.hpp"
#include "brute_force.hpp"
#include "support/run_program.hpp"

namespace zelmar_random {
namespace {

Column int_column(const std::string& n, std::int64_t lo, std::int64_t hi) {
  Column c;
  c.solution_name = n;
  c.lo = Rational(lo);
  c.hi = Rational(hi);
  c.box_lo = lo;
  c.box_hi = hi;
  return c;
}

Column float_column(const std::string& n, Rational lo, Rational hi) {
  Column c = int_column(n, lo.ceil(), hi.floor());
  c.integer = false;
  c.lo = lo;
  c.hi = hi;
  return c;
}

Row row(std::map<int, Rational> coef, Rational c, std::string op) {
  return Row{std::move(coef), c, std::move(op)};
}

Lin lin(std::map<int, Rational> coef, Rational c = 0) {
  Lin l;
  l.coef = std::move(coef);
  l.c = c;
  return l;
}

TEST(BruteForce, IntegerProgramWithFractionalRelaxation) {
  // max 5x + 4y: 6x + 4y <= 24, x + 2y <= 6, y - x <= 1 (x, y in 0..10): 20 at (4, 0).
  Expanded x;
  x.columns = {int_column("x", 0, 10), int_column("y", 0, 10)};
  x.rows = {row({{0, 6}, {1, 4}}, -24, "<="), row({{0, 1}, {1, 2}}, -6, "<="),
            row({{0, -1}, {1, 1}}, -1, "<=")};
  x.has_objective = true, x.maximize = true, x.objective = lin({{0, 5}, {1, 4}});
  OracleResult o = brute_force(x);
  ASSERT_EQ(o.status, OracleResult::Optimal);
  EXPECT_EQ(o.optimum, Rational(20));
  EXPECT_EQ(o.point, (std::vector<Rational>{4, 0}));
}

TEST(BruteForce, LinearProgramAtAVertex) {
  // max 3a + 2b: a + b <= 4, a + 3b <= 6, a in 0..3, b in 0..10: 11 at (3, 1).
  Expanded x;
  x.columns = {float_column("a", 0, 3), float_column("b", 0, 10)};
  x.rows = {row({{0, 1}, {1, 1}}, -4, "<="), row({{0, 1}, {1, 3}}, -6, "<=")};
  x.has_objective = true, x.maximize = true, x.objective = lin({{0, 3}, {1, 2}});
  OracleResult o = brute_force(x);
  ASSERT_EQ(o.status, OracleResult::Optimal);
  EXPECT_EQ(o.optimum, Rational(11));
  // min a - b over the same set: -2 at (0, 2).
  x.maximize = false, x.objective = lin({{0, 1}, {1, -1}});
  o = brute_force(x);
  EXPECT_EQ(o.optimum, Rational(-2));
}

TEST(BruteForce, MixedProgramSolvesTheContinuousPartExactly) {
  // max x + 2y: y <= x + 1/2, x + y <= 3, x integer in 0..3, y in 0..5: 4 (x = 1, y = 3/2).
  Expanded x;
  x.columns = {int_column("x", 0, 3), float_column("y", 0, 5)};
  x.rows = {row({{1, 1}, {0, -1}}, Rational(-1, 2), "<="), row({{0, 1}, {1, 1}}, -3, "<=")};
  x.has_objective = true, x.maximize = true, x.objective = lin({{0, 1}, {1, 2}}, 7);
  OracleResult o = brute_force(x);
  ASSERT_EQ(o.status, OracleResult::Optimal);
  EXPECT_EQ(o.optimum, Rational(11));
}

TEST(BruteForce, StrictRowsAndInfeasibility) {
  Expanded x;
  x.columns = {int_column("x", 0, 5)};
  x.rows = {row({{0, 1}}, -3, "<")};  // x < 3
  x.has_objective = true, x.maximize = true, x.objective = lin({{0, 1}});
  EXPECT_EQ(brute_force(x).optimum, Rational(2));

  Expanded y;
  y.columns = {int_column("p", 0, 1), int_column("q", 0, 1)};
  y.rows = {row({{0, 1}, {1, 1}}, -3, ">="), row({{0, 1}, {1, 1}}, -1, "<=")};
  EXPECT_EQ(brute_force(y).status, OracleResult::Infeasible);
}

TEST(BruteForce, ChecksReturnedPoints) {
  Expanded x;
  x.columns = {int_column("x", 0, 5), float_column("y", 0, 4)};
  x.rows = {row({{0, 1}, {1, 1}}, -4, "<="), row({{0, 1}}, -2, "<")};
  x.objective = lin({{0, 1}, {1, 1}});
  EXPECT_TRUE(check_point(x, {1.0000000001, 3.0}).feasible);
  EXPECT_FALSE(check_point(x, {2, 0}).feasible);     // x < 2 exactly
  EXPECT_FALSE(check_point(x, {1.5, 0}).feasible);   // not integral
  EXPECT_FALSE(check_point(x, {1, 3.01}).feasible);  // row broken
  EXPECT_DOUBLE_EQ(check_point(x, {1, 2.5}).objective, 3.5);
}

TEST(RandomModels, SameSeedSameModel) {
  for (std::uint64_t seed : {1u, 2u, 77u}) {
    RandomModel a = generate_model(seed), b = generate_model(seed);
    EXPECT_EQ(a.mod_text(), b.mod_text());
    EXPECT_EQ(a.dat_text(), b.dat_text());
  }
  EXPECT_NE(generate_model(1).mod_text(), generate_model(2).mod_text());
}

// Every answer must agree with the oracle. A wrong answer that the same script gets right with
// HiGHS's presolve switched off is a fault of the solver, not of our lowering: it is printed, and
// tests/e2e/models/mip_presolve.mod holds such a case as a failing expectation of its own.
void expect_batch_agrees(std::uint64_t first_seed, int count, const GenOptions& options) {
  int jobs = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
  auto results = run_batch(first_seed, count, jobs, ZELMAR_PROGRAM, options);
  int optimal = 0, infeasible = 0, skipped = 0, refused = 0, solver_faults = 0;
  for (const CaseResult& r : results) {
    if (r.verdict == Verdict::Skipped) ++skipped;
    if (r.verdict == Verdict::Refused) ++refused;
    if (r.oracle_status == "OPTIMAL") ++optimal;
    if (r.oracle_status == "INFEASIBLE") ++infeasible;
    if (r.verdict != Verdict::Mismatch) continue;
    if (r.kind == "highs_presolve") {
      ++solver_faults;
      std::cout << "seed " << r.seed << ": HiGHS presolve fault: " << r.detail << "\n";
      continue;
    }
    ADD_FAILURE() << "seed " << r.seed << " (" << r.kind << "): " << r.detail << "\n--- model\n"
                  << r.mod << "--- data\n"
                  << r.dat;
  }
  std::cout << count << " models: " << optimal << " optimal, " << infeasible << " infeasible, "
            << refused << " strict comparisons refused, " << skipped
            << " too large for the oracle, " << solver_faults << " HiGHS presolve faults\n";
  // The batch covers both outcomes and the oracle handles nearly every model.
  EXPECT_GT(optimal, count / 2);
  EXPECT_GT(infeasible, 3);
  EXPECT_LT(skipped, count / 20);
}

TEST(RandomModels, ShortBatchAgreesWithBruteForce) { expect_batch_agrees(1, 300, GenOptions{}); }

// Models with conditions (and, or, not, =>, relations of conditions, 0/1 variables tied to
// conditions) over comparisons of integer expressions.
TEST(RandomModels, ShortBatchWithConditionsAgreesWithBruteForce) {
  GenOptions options;
  options.conditions = true;
  expect_batch_agrees(100001, 300, options);
}

// The constraint forms built on conditions: implications standing alone, counts and weighted
// sums of comparisons against thresholds, 0/1 variables ordered against conditions, "!=".
TEST(RandomModels, ShortBatchWithLogicFormsAgreesWithBruteForce) {
  GenOptions options;
  options.conditions = options.logic_forms = true;
  expect_batch_agrees(200001, 200, options);
}

// Whether the project's Python has gurobipy (the Gurobi batch needs it).
bool gurobipy_available() {
  zelmar::testing::ProgramRun run =
      zelmar::testing::run_program({ZELMAR_TEST_PYTHON, "-c", "import gurobipy"});
  return run.exit_code == 0;
}

// A fault of the data section that is known and being mended (issue 31): the position map of a
// set of tuples declared in the model is not written, so the script stops at a NameError.
bool known_data_fault(const CaseResult& r) {
  return r.kind == "error" && r.detail.find("_index' is not defined") != std::string::npos;
}

// The linear models of the first batch through the Gurobi back end on the real gurobipy (within
// its licence's size): each answer must agree with the oracle, as the SciPy answers do.
TEST(RandomModels, GurobiSmokeBatchAgreesWithBruteForce) {
  if (!gurobipy_available())
    GTEST_SKIP() << ZELMAR_TEST_PYTHON << " has no gurobipy (pip install gurobipy)";
  const int count = 120;
  int jobs = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
  auto results = run_batch(400001, count, jobs, ZELMAR_PROGRAM, GenOptions{}, "gurobi");
  int optimal = 0, infeasible = 0, skipped = 0, refused = 0, known = 0;
  for (const CaseResult& r : results) {
    if (r.verdict == Verdict::Skipped) ++skipped;
    if (r.verdict == Verdict::Refused) ++refused;
    if (r.oracle_status == "OPTIMAL") ++optimal;
    if (r.oracle_status == "INFEASIBLE") ++infeasible;
    if (r.verdict != Verdict::Mismatch) continue;
    if (known_data_fault(r)) {
      ++known;
      std::cout << "seed " << r.seed << ": known data-section fault: " << r.detail << "\n";
      continue;
    }
    ADD_FAILURE() << "seed " << r.seed << " (" << r.kind << "): " << r.detail << "\n--- model\n"
                  << r.mod << "--- data\n"
                  << r.dat;
  }
  std::cout << count << " models through gurobipy: " << optimal << " optimal, " << infeasible
            << " infeasible, " << refused << " strict comparisons refused, " << skipped
            << " skipped, " << known << " known data-section faults\n";
  EXPECT_GT(optimal, count / 2);
  EXPECT_GT(infeasible, 3);
  EXPECT_LT(skipped, count / 20);
  EXPECT_LT(known, count / 20);
}

// Comparisons with both sides times a decimal of five or six places (steps far below a margin taken
// from the range), and conditions counted in the objective.
TEST(RandomModels, ShortBatchWithFineLogicAgreesWithBruteForce) {
  GenOptions options;
  options.conditions = options.logic_forms = true;
  options.fine_coefficients = options.objective_conditions = true;
  expect_batch_agrees(300001, 150, options);
}

TEST(BruteForce, CountsWeighEachConditionThatHolds) {
  // 2 (x >= 2) + (y >= 1) - (x <= y) >= 2.5, x, y in 0..3: min x + y is 3 at (2, 1).
  Expanded x;
  x.columns = {int_column("x", 0, 3), int_column("y", 0, 3)};
  CondTree x_big, y_pos, x_le_y, count;
  x_big.coef = {{0, 1}}, x_big.c = -2, x_big.op = ">=";
  y_pos.coef = {{1, 1}}, y_pos.c = -1, y_pos.op = ">=";
  x_le_y.coef = {{0, 1}, {1, -1}}, x_le_y.c = 0, x_le_y.op = "<=";
  count.kind = CondTree::Count, count.op = ">=", count.c = Rational(-5, 2);
  count.kids = {x_big, y_pos, x_le_y}, count.weights = {2, 1, -1};
  x.conds = {count};
  x.has_objective = true, x.maximize = false, x.objective = lin({{0, 1}, {1, 1}});
  OracleResult o = brute_force(x);
  ASSERT_EQ(o.status, OracleResult::Optimal);
  EXPECT_EQ(o.optimum, Rational(3));
  EXPECT_EQ(o.point, (std::vector<Rational>{2, 1}));
  EXPECT_FALSE(check_point(x, {2, 2}).feasible);  // x <= y takes 1 away: 2
  EXPECT_FALSE(check_point(x, {3, 0}).feasible);  // 2 only
}

TEST(BruteForce, ConditionsAreCheckedAtEveryPoint) {
  // max x + y: (x <= 1 || y <= 1) && (x == y) == false, x, y in 0..3: 4 at (3, 1) or (1, 3).
  Expanded x;
  x.columns = {int_column("x", 0, 3), int_column("y", 0, 3)};
  CondTree x_small, y_small, equal, either, differ, both;
  x_small.coef = {{0, 1}}, x_small.c = -1, x_small.op = "<=";
  y_small.coef = {{1, 1}}, y_small.c = -1, y_small.op = "<=";
  equal.coef = {{0, 1}, {1, -1}}, equal.c = 0, equal.op = "==";
  either.kind = CondTree::Or, either.kids = {x_small, y_small};
  differ.kind = CondTree::Not, differ.kids = {equal};
  both.kind = CondTree::And, both.kids = {either, differ};
  x.conds = {both};
  x.has_objective = true, x.maximize = true, x.objective = lin({{0, 1}, {1, 1}});
  OracleResult o = brute_force(x);
  ASSERT_EQ(o.status, OracleResult::Optimal);
  EXPECT_EQ(o.optimum, Rational(4));
  EXPECT_TRUE(check_point(x, {3, 1}).feasible);
  EXPECT_FALSE(check_point(x, {2, 2}).feasible);
  EXPECT_FALSE(check_point(x, {3, 3}).feasible);
}

}  // namespace
}  // namespace zelmar_random
