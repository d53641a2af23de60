// Models of tests/e2e/models whose answer the solvers once gave in some orders of the rows only,
// solved by both back ends in many orders of the rows the solver gets (row_orders.py: the rows of
// A_ub and A_eq at every linprog call, Gurobi's constraints before its first solve). Every order
// must give the answer of the model's header (see expectations.hpp).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "expectations.hpp"
#include "support/run_program.hpp"

namespace zelmar::e2e {
namespace {

// Orders of each model, per back end.
constexpr int kOrders = 60;

// Comparisons on lattices whose rows, scaled to whole numbers, reached far beyond their columns'
// values: a target of six-decimal data over 50001 pallets, a count of such comparisons over a
// column 10^6 wide, a disjunction over one, and the two models whose Gurobi script once needed
// its most careful numerics (and its aggressive presolve) for such rows; and big-M rows that put
// 1.7e6 beside 3e-6, where HiGHS's presolve proved a wrong optimum, and a small model whose rows
// span far less where it did too (and Gurobi stopped at its root within its gap); a model whose
// every column is bounded, beside such a row, which no order may answer UNBOUNDED.
const std::vector<std::string>& permuted_models() {
  static const std::vector<std::string> stems = {
      "lattice_boxed_model",     "lattice_count_target",         "lattice_disjunction_wide",
      "lattice_target_bonus",    "presolve_small_wrong_optimum", "presolve_wide_row_spread",
      "wide_indicator_presolve", "wide_scaled_numerics"};
  return stems;
}

struct Param {
  std::string stem, solver;
};

void PrintTo(const Param& p, std::ostream* os) { *os << p.stem << " " << p.solver; }

std::vector<Param> params() {
  std::vector<Param> out;
  for (const std::string& stem : permuted_models())
    for (const char* solver : {"scipy", "gurobi"}) out.push_back({stem, solver});
  return out;
}

class RowOrders : public ::testing::TestWithParam<Param> {};

TEST_P(RowOrders, EveryOrderOfTheRowsGivesTheExpectedAnswer) {
  const Param& p = GetParam();
  const fs::path dir(ZELMAR_E2E_MODELS);
  const fs::path mod = dir / (p.stem + ".mod");
  const fs::path dat = dir / (p.stem + ".dat");
  Expectation expect = expectation_of(mod);
  ASSERT_TRUE(expect.status) << mod << " has no expected status";

  std::vector<std::string> argv = {ZELMAR_PROGRAM, "solve", mod.string()};
  if (fs::exists(dat)) argv.push_back(dat.string());
  argv.insert(argv.end(), {"--solver", p.solver == "gurobi" ? "gurobi" : "highs", "--out", "py"});
  testing::ProgramRun script = testing::run_program(argv);
  ASSERT_EQ(script.exit_code, 0) << script.err;

  std::string folder = (fs::temp_directory_path() / "zelmar_row_orders_XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  const fs::path py = fs::path(folder) / "script.py";
  testing::write_file(py, script.out);
  testing::RunOptions options;
  // About a second an order on a busy machine; the bound catches a hang only.
  options.timeout_seconds = 900;
  testing::ProgramRun run = testing::run_program(
      {ZELMAR_E2E_PYTHON, ZELMAR_ROW_ORDERS, py.string(), p.solver, "0", std::to_string(kOrders)},
      options);
  fs::remove_all(folder);
  ASSERT_FALSE(run.timed_out);
  if (p.solver == "gurobi" && run.exit_code != 0 &&
      run.err.find("No module named 'gurobipy'") != std::string::npos)
    GTEST_SKIP() << run.err;
  ASSERT_EQ(run.exit_code, 0) << run.err;

  int orders = 0;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("ORDER ")) continue;
    ++orders;
    nlohmann::json r = nlohmann::json::parse(line.substr(6));
    SCOPED_TRACE("order " + r["order"].dump());
    EXPECT_EQ(r["status"], *expect.status) << line;
    if (expect.objective) {
      ASSERT_TRUE(r["objective"].is_number()) << line;
      EXPECT_TRUE(close_to(r["objective"].get<double>(), *expect.objective)) << line;
    }
  }
  EXPECT_EQ(orders, kOrders) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Models, RowOrders, ::testing::ValuesIn(params()),
                         [](const ::testing::TestParamInfo<Param>& info) {
                           return test_name(info.param.stem) + "_" + info.param.solver;
                         });

}  // namespace
}  // namespace zelmar::e2e
