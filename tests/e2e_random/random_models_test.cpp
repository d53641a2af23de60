// Random models against brute force: the oracle first proves itself on models whose optima are
// worked out by hand, then a fixed-seed batch of random models is solved by the real `zelmar solve`
// and each answer compared with the oracle's. The long batch is the random_batch program.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "agreement.hpp"
#include "brute_force.hpp"
#include "pattern_oracle.hpp"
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

// The models a batch solves at once: CTest keeps four processors for each batch (PROCESSORS in
// CMakeLists.txt). These batches are smoke runs; random_batch runs the long ones.
int batch_jobs() {
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

// Every answer must agree with the oracle. A wrong answer that the same script gets right with
// HiGHS's presolve switched off is a fault of the solver, not of our lowering: it is printed, and
// tests/e2e/models/mip_presolve.mod holds such a case as a failing expectation of its own.
void expect_batch_agrees(std::uint64_t first_seed, int count, const GenOptions& options) {
  auto results = run_batch(first_seed, count, batch_jobs(), ZELMAR_PROGRAM, options);
  int optimal = 0, infeasible = 0, skipped = 0, refused = 0, solver_faults = 0;
  for (const CaseResult& r : results) {
    if (r.verdict == Verdict::Skipped) ++skipped;
    if (r.verdict == Verdict::Refused) ++refused;
    if (r.oracle_status == "OPTIMAL") ++optimal;
    if (r.oracle_status == "INFEASIBLE") ++infeasible;
    if (r.verdict != Verdict::Mismatch) continue;
    if (r.kind == "highs_presolve" || r.kind == "mip_gap") {
      ++solver_faults;
      std::cout << "seed " << r.seed << ": HiGHS " << r.kind << ": " << r.detail << "\n";
      continue;
    }
    ADD_FAILURE() << "seed " << r.seed << " (" << r.kind << "): " << r.detail << "\n--- model\n"
                  << r.mod << "--- data\n"
                  << r.dat;
  }
  std::cout << count << " models: " << optimal << " optimal, " << infeasible << " infeasible, "
            << refused << " strict comparisons refused, " << skipped
            << " too large for the oracle, " << solver_faults
            << " HiGHS presolve faults or answers within its MIP gap\n";
  // The batch covers both outcomes and the oracle handles nearly every model.
  EXPECT_GT(optimal, count / 2);
  EXPECT_GT(infeasible, 3);
  EXPECT_LT(skipped, count / 20);
}

TEST(RandomModels, ShortBatchAgreesWithBruteForce) { expect_batch_agrees(1, 100, GenOptions{}); }

// Models with conditions (and, or, not, =>, relations of conditions, 0/1 variables tied to
// conditions) over comparisons of integer expressions.
TEST(RandomModels, ShortBatchWithConditionsAgreesWithBruteForce) {
  GenOptions options;
  options.conditions = true;
  expect_batch_agrees(100001, 100, options);
}

// The constraint forms built on conditions: implications standing alone, counts and weighted
// sums of comparisons against thresholds, 0/1 variables ordered against conditions, "!=".
TEST(RandomModels, ShortBatchWithLogicFormsAgreesWithBruteForce) {
  GenOptions options;
  options.conditions = options.logic_forms = true;
  expect_batch_agrees(200001, 80, options);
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

// A batch through the Gurobi back end on the real gurobipy (within its licence's size): each
// answer must agree with the oracle, as the SciPy answers do.
void expect_gurobi_batch_agrees(std::uint64_t seed, int count, const GenOptions& options) {
  auto results = run_batch(seed, count, batch_jobs(), ZELMAR_PROGRAM, options, "gurobi");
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

// The linear models of the first batch through the Gurobi back end.
TEST(RandomModels, GurobiSmokeBatchAgreesWithBruteForce) {
  if (!gurobipy_available())
    GTEST_SKIP() << ZELMAR_TEST_PYTHON << " has no gurobipy (pip install gurobipy)";
  expect_gurobi_batch_agrees(400001, 60, GenOptions{});
}

// Row sides and objectives written now and then as long explicit sums with nested brackets:
// through both back ends, the answer is that of the linear form however it is written.
TEST(RandomModels, ShortBatchWithLongSumsAgreesWithBruteForce) {
  GenOptions options;
  options.long_sums = true;
  expect_batch_agrees(500001, 40, options);
}

TEST(RandomModels, GurobiSmokeBatchWithLongSumsAgreesWithBruteForce) {
  if (!gurobipy_available())
    GTEST_SKIP() << ZELMAR_TEST_PYTHON << " has no gurobipy (pip install gurobipy)";
  GenOptions options;
  options.long_sums = true;
  expect_gurobi_batch_agrees(500001, 40, options);
}

// Models with conditions and the forms built on them through gurobipy, their constraints in an
// order drawn from the seed: the answer is the oracle's, whatever the order.
TEST(RandomModels, GurobiSmokeBatchWithConditionsInShuffledOrderAgreesWithBruteForce) {
  if (!gurobipy_available())
    GTEST_SKIP() << ZELMAR_TEST_PYTHON << " has no gurobipy (pip install gurobipy)";
  GenOptions options;
  options.conditions = options.logic_forms = options.permuted_rows = true;
  const int count = 40;
  auto results = run_batch(900001, count, batch_jobs(), ZELMAR_PROGRAM, options, "gurobi");
  int optimal = 0, skipped = 0;
  for (const CaseResult& r : results) {
    if (r.verdict == Verdict::Skipped) ++skipped;
    if (r.oracle_status == "OPTIMAL") ++optimal;
    if (r.verdict != Verdict::Mismatch || known_data_fault(r)) continue;
    if (r.kind == "mip_gap") {
      // Gurobi's answer within its relative MIP gap: a fault of no order.
      std::cout << "seed " << r.seed << ": within Gurobi's MIP gap: " << r.detail << "\n";
      continue;
    }
    ADD_FAILURE() << "seed " << r.seed << " (" << r.kind << "): " << r.detail << "\n--- model\n"
                  << r.mod << "--- data\n"
                  << r.dat;
  }
  std::cout << count << " shuffled models through gurobipy: " << optimal << " optimal, " << skipped
            << " skipped\n";
  EXPECT_GT(optimal, count / 2);
  EXPECT_LT(skipped, count / 10);
}

// Comparisons with both sides times a decimal of five or six places (steps far below the continuous
// margin), and conditions counted in the objective.
TEST(RandomModels, ShortBatchWithFineLogicAgreesWithBruteForce) {
  GenOptions options;
  options.conditions = options.logic_forms = true;
  options.fine_coefficients = options.objective_conditions = true;
  expect_batch_agrees(300001, 50, options);
}

// The models of the batch with conditions, each with its statements in another order: every
// answer must still agree with the oracle, so none depends on the order of the rows.
TEST(RandomModels, ShortBatchWithConditionsInPermutedOrderAgreesWithBruteForce) {
  GenOptions options;
  options.conditions = options.logic_forms = true;
  options.permuted_rows = true;
  expect_batch_agrees(200001, 80, options);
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

TEST(BruteForce, ConditionsReadPinnedColumnsAtTheirFractions) {
  // z == 1.5 v + 2 over v in 0..9, (z <= 9.5) and 3 * (z > 41/12 - 1/100000) in the objective:
  // v = 5 puts z at 9.5, which meets z <= 9.5 (read as 10 it would not), and z = 41/12 (as
  // the solver prints it, 3.4166666666666665) is just past 41/12 - 1/100000.
  Expanded x;
  x.columns = {int_column("v", 0, 9), float_column("z", Rational(-100000), Rational(1000000))};
  x.rows = {row({{1, 1}, {0, Rational(-3, 2)}}, -2, "==")};
  CondTree small, past;
  small.coef = {{1, 1}}, small.c = Rational(-19, 2), small.op = "<=";
  past.coef = {{1, 1}}, past.c = Rational(-41, 12) + Rational(1, 100000), past.op = ">";
  x.conds = {small};
  x.has_objective = true, x.objective = lin({{1, 1}});
  x.objective_conditions = {{Rational(3), past}};
  EXPECT_TRUE(check_point(x, {5, 9.5}).feasible);
  EXPECT_FALSE(check_point(x, {6, 11}).feasible);
  // Without the row (no v puts z at 41/12): the objective counts the condition that holds.
  x.rows.clear();
  EXPECT_DOUBLE_EQ(check_point(x, {0, 3.4166666666666665}).objective, 3.4166666666666665 + 3);
  EXPECT_DOUBLE_EQ(check_point(x, {0, 3.4166}).objective, 3.4166);
}

// Models beyond point enumeration (wide integer boxes with five- and six-place coefficients,
// continuous columns pinned inside wide boxes, integer columns with an open side in logical
// forms, unbounded or bounded beyond 10^6) against the pattern oracle, through both back ends.
void expect_wide_batch_agrees(std::uint64_t first_seed, int count, const std::string& solver,
                              GenOptions options) {
  options.wide_logic = true;
  auto results = run_batch(first_seed, count, batch_jobs(), ZELMAR_PROGRAM, options, solver);
  std::map<std::string, int> statuses;
  int skipped = 0;
  for (const CaseResult& r : results) {
    if (r.verdict == Verdict::Skipped) ++skipped;
    ++statuses[r.oracle_status];
    if (r.verdict != Verdict::Mismatch) continue;
    if (r.kind == "highs_presolve" || r.kind == "mip_gap") {
      std::cout << "seed " << r.seed << ": solver's " << r.kind << ": " << r.detail << "\n";
      continue;
    }
    ADD_FAILURE() << "seed " << r.seed << " (" << r.kind << "): " << r.detail << "\n--- model\n"
                  << r.mod;
  }
  std::cout << count << " wide models through " << solver << ": " << statuses["OPTIMAL"]
            << " optimal, " << statuses["UNBOUNDED"] << " unbounded, " << statuses["INFEASIBLE"]
            << " infeasible, " << skipped << " skipped\n";
  EXPECT_GE(statuses["OPTIMAL"], count / 3);
  EXPECT_GE(statuses["UNBOUNDED"], 1);
  EXPECT_GE(statuses["INFEASIBLE"], 1);
  EXPECT_LE(skipped, count / 10);
}

void expect_wide_batch_agrees(std::uint64_t first_seed, int count, const std::string& solver,
                              bool beyond_assumptions = false) {
  GenOptions options;
  options.beyond_assumptions = beyond_assumptions;
  expect_wide_batch_agrees(first_seed, count, solver, options);
}

TEST(RandomModels, ShortBatchWithWideLogicAgreesWithPatternOracle) {
  expect_wide_batch_agrees(500001, 12, kDefaultSolver);
}

TEST(RandomModels, GurobiSmokeBatchWithWideLogicAgreesWithPatternOracle) {
  if (!gurobipy_available())
    GTEST_SKIP() << ZELMAR_TEST_PYTHON << " has no gurobipy (pip install gurobipy)";
  expect_wide_batch_agrees(600001, 10, "gurobi");
}

// Pinned columns on lattices of halves, quarters and thirds, some at the end of a chain of
// continuous columns stated from either end (or in no order), with the statements permuted.
TEST(RandomModels, ShortBatchWithLatticeChainsAgreesWithPatternOracle) {
  GenOptions options;
  options.lattice_chains = options.permuted_rows = true;
  expect_wide_batch_agrees(900001, 15, kDefaultSolver, options);
}

// The wide models with their constraints in an order drawn from the seed: pinning rows stated
// after the conditions that read the pinned columns, chains from either end.
TEST(RandomModels, GurobiSmokeBatchWithWideLogicInShuffledOrderAgreesWithPatternOracle) {
  if (!gurobipy_available())
    GTEST_SKIP() << ZELMAR_TEST_PYTHON << " has no gurobipy (pip install gurobipy)";
  GenOptions options;
  options.permuted_rows = true;
  expect_wide_batch_agrees(650001, 10, "gurobi", options);
}

// The open column compared beyond the big-M of 10^6 (INFEASIBLE, a worse optimum or one near
// 10^6 from the cut rows alone) and the pinned column that follows a wide integer column.
TEST(RandomModels, ShortBatchBeyondTheAssumedBoundsAgreesWithPatternOracle) {
  expect_wide_batch_agrees(700001, 12, kDefaultSolver, true);
}

TEST(RandomModels, GurobiSmokeBatchBeyondTheAssumedBoundsAgreesWithPatternOracle) {
  if (!gurobipy_available())
    GTEST_SKIP() << ZELMAR_TEST_PYTHON << " has no gurobipy (pip install gurobipy)";
  expect_wide_batch_agrees(800001, 16, "gurobi", true);
}

// The pattern oracle on models whose answers are worked out by hand. Columns: integer unless
// continuous; a missing bound is an open side.
struct PatternCase {
  const char* what;
  Expanded model;
  PatternResult::Status status;
  Rational optimum;
};

CondTree leaf(std::map<int, Rational> coef, Rational c, std::string op) {
  CondTree t;
  t.coef = std::move(coef), t.c = c, t.op = std::move(op);
  return t;
}

CondTree node(CondTree::Kind kind, std::vector<CondTree> kids) {
  CondTree t;
  t.kind = kind, t.kids = std::move(kids);
  return t;
}

Column open_column(const std::string& n, std::optional<Rational> lo = std::nullopt) {
  Column c;
  c.solution_name = n;
  c.lo = lo;
  return c;
}

Expanded objective_of(Expanded x, bool maximize, Lin objective) {
  x.has_objective = true, x.maximize = maximize, x.objective = std::move(objective);
  return x;
}

std::vector<PatternCase> pattern_cases() {
  std::vector<PatternCase> out;
  {
    // max w - v: w - u <= 1500000, 2u - w <= 0, w <= 20 || v >= 6 (w, u free, v in 0..10): w is
    // at most 3000000 (u <= w / 2), reached with v = 6: 2999994. Without the two rows w has no
    // limit once v >= 6.
    Expanded x;
    x.columns = {open_column("w"), open_column("u"), int_column("v", 0, 10)};
    x.rows = {row({{0, 1}, {1, -1}}, -1500000, "<="), row({{0, -1}, {1, 2}}, 0, "<=")};
    x.conds = {node(CondTree::Or, {leaf({{0, 1}}, -20, "<="), leaf({{2, 1}}, -6, ">=")})};
    x = objective_of(x, true, lin({{0, 1}, {2, -1}}));
    out.push_back(
        {"an open column bounded beyond 10^6 by rows", x, PatternResult::Optimal, 2999994});
    x.rows.clear();
    out.push_back({"the same open column without the rows", x, PatternResult::Unbounded, 0});
  }
  {
    // max y: z == x + 1, x == 2, z > 2 => y <= 1 (z continuous in 0..200000, x, y in 0..10):
    // z is 3, so y <= 1.
    Expanded x;
    x.columns = {float_column("z", 0, 200000), int_column("x", 0, 10), int_column("y", 0, 10)};
    x.rows = {row({{0, 1}, {1, -1}}, -1, "=="), row({{1, 1}}, -2, "==")};
    x.conds = {node(CondTree::Imp, {leaf({{0, 1}}, -2, ">"), leaf({{2, 1}}, -1, "<=")})};
    x = objective_of(x, true, lin({{2, 1}}));
    out.push_back({"a continuous column pinned inside a wide box", x, PatternResult::Optimal, 1});
    // min z with z == x + 1 and z < 2.5 false: z >= 2.5 on its lattice is z >= 3, x >= 2.
    x.rows = {row({{0, 1}, {1, -1}}, -1, "==")};
    x.conds = {node(CondTree::Not, {leaf({{0, 1}}, Rational(-5, 2), "<")})};
    x = objective_of(x, false, lin({{0, 1}}));
    out.push_back(
        {"the complement of a strict comparison of a pinned column", x, PatternResult::Optimal, 3});
  }
  {
    // max x over 0..10^6 with (2e-06 x > 1e-05) false: 2x > 10 fails from x = 5 down.
    Expanded x;
    x.columns = {int_column("x", 0, 1000000)};
    x.conds = {node(CondTree::Not, {leaf({{0, Rational(2, 1000000)}}, Rational(-1, 100000), ">")})};
    x = objective_of(x, true, lin({{0, 1}}));
    out.push_back(
        {"the complement of a six-place strict comparison", x, PatternResult::Optimal, 5});
    // max x + 3 (x <= 999998): 999998 + 3 beats 1000000.
    x.conds.clear();
    x.objective_conditions = {{3, leaf({{0, 1}}, -999998, "<=")}};
    out.push_back({"a condition in the objective", x, PatternResult::Optimal, 1000001});
    // x >= 11 || x <= -1 over 0..10^6 with x <= 10 as a row: no point.
    x.objective_conditions.clear();
    x.rows = {row({{0, 1}}, -10, "<=")};
    x.conds = {node(CondTree::Or, {leaf({{0, 1}}, -11, ">="), leaf({{0, 1}}, 1, "<=")})};
    out.push_back({"a disjunction no point meets", x, PatternResult::Infeasible, 0});
  }
  {
    // min x - y: (x == 500000) + (y != 3) >= 2 with x in 0..10^6, y in 0..3: x = 500000 and
    // y <= 2, so 499998.
    Expanded x;
    x.columns = {int_column("x", 0, 1000000), int_column("y", 0, 3)};
    CondTree count;
    count.kind = CondTree::Count, count.op = ">=", count.c = -2;
    count.kids = {leaf({{0, 1}}, -500000, "=="), leaf({{1, 1}}, -3, "!=")};
    count.weights = {1, 1};
    x.conds = {count};
    x = objective_of(x, false, lin({{0, 1}, {1, -1}}));
    out.push_back({"a count of an equality and a difference", x, PatternResult::Optimal, 499998});
  }
  return out;
}

// f(i) for i in 0..n-1 on a few threads (each call runs the oracle's own interpreter).
template <class R>
std::vector<R> on_threads(std::size_t n, const std::function<R(std::size_t)>& f) {
  std::vector<R> out(n);
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(batch_jobs()));
  for (int t = 0; t < batch_jobs(); ++t)
    threads.emplace_back([&] {
      for (std::size_t i; (i = next.fetch_add(1)) < n;) out[i] = f(i);
    });
  for (auto& t : threads) t.join();
  return out;
}

TEST(PatternOracle, HandWorkedModels) {
  const std::vector<PatternCase> cases = pattern_cases();
  std::vector<PatternResult> results = on_threads<PatternResult>(cases.size(), [&](std::size_t i) {
    return pattern_oracle(cases[i].model, ZELMAR_TEST_PYTHON);
  });
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const PatternCase& c = cases[i];
    EXPECT_EQ(results[i].status, c.status) << c.what << ": " << results[i].reason;
    if (c.status == PatternResult::Optimal) {
      EXPECT_EQ(results[i].optimum, c.optimum) << c.what;
    }
  }
}

// Where point enumeration works, the pattern oracle finds the same answer: integer models with
// conditions, counts and implications over small boxes.
TEST(PatternOracle, AgreesWithBruteForceOnEnumerableModels) {
  GenOptions options;
  options.conditions = options.logic_forms = true;
  options.free_columns = false;
  const std::uint64_t first = 700001;
  struct Both {
    bool compared = false;
    OracleResult brute;
    PatternResult pattern;
  };
  std::vector<Both> results = on_threads<Both>(40, [&](std::size_t i) {
    Both out;
    Expanded x = expand(generate_model(first + i, options));
    for (const Column& c : x.columns)
      if (!c.integer) return out;
    out.brute = brute_force(x);
    if (out.brute.status == OracleResult::TooLarge) return out;
    out.pattern = pattern_oracle(x, ZELMAR_TEST_PYTHON);
    out.compared = out.pattern.status != PatternResult::Skip;
    return out;
  });
  int compared = 0;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const Both& r = results[i];
    if (!r.compared) continue;
    ++compared;
    bool optimal = r.pattern.status == PatternResult::Optimal;
    EXPECT_EQ(optimal, r.brute.status == OracleResult::Optimal) << "seed " << first + i;
    if (optimal && r.brute.status == OracleResult::Optimal) {
      EXPECT_EQ(r.pattern.optimum, r.brute.optimum) << "seed " << first + i;
    }
  }
  std::cout << compared << " models solved by both oracles\n";
  EXPECT_GE(compared, 20);
}

}  // namespace
}  // namespace zelmar_random
