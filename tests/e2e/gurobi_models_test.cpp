// Every model of tests/e2e/models solved by the real `zelmar solve --solver gurobi` (a child
// process, through the real Python and gurobipy) against the same expectations as the SciPy back
// end (the header comment, see expectations.hpp), so both back ends reach the same status and
// optimum.
//
// One table lists the models the Gurobi back end cannot take yet, each with its reason and the
// text its refusal must hold. Such a model is never skipped: it must either be refused with that
// text or, once the form it needs has been built, solve to its expectation like any other.
// A second table lists the models whose expectation is a refusal of the SciPy back end's own
// (its column names, its lowering of products), with the optimum the Gurobi back end must reach
// instead and how that optimum was found. A third lists the models it answers wrongly today (a
// known fault whose fix follows), reported skipped with the reason until their answer agrees. A
// fourth lists the models whose optimum Gurobi cannot reach, where the script must say so.
//
// Every model is solved again under the oldest gurobipy that requirements.txt allows (the folder
// scripts/setup makes), against the same expectations: the scripts must read alike under every
// release the requirements allow. Those tests are skipped, saying why, where there is no such
// folder or its bundled licence has expired.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "expectations.hpp"
#include "support/oldest_gurobipy.hpp"
#include "support/run_program.hpp"

namespace zelmar::e2e {
namespace {

struct NotYet {
  std::string refusal;  // text the error output must hold
  std::string reason;
};

const std::map<std::string, NotYet>& not_yet() {
  // Empty: every model of the folder is taken. A form the back end cannot lower yet gets its
  // entry here, never a silent skip.
  static const std::map<std::string, NotYet> table = {};
  return table;
}

struct OwnOptimum {
  std::string status;
  double objective;
  std::string derivation;
};

const std::map<std::string, OwnOptimum>& own_optimum() {
  static const std::map<std::string, OwnOptimum> table = {
      // Gurobi names the two elements x[a_b,c] and x[a,b_c]: no clash. At most one of them is 1,
      // and x[a][b_c] weighs 2.
      {"name_collision", {"OPTIMAL", 2, "by hand"}},
      // Gurobi takes a condition times a variable as a product with a 0/1 truth column. The
      // product is r where q <= 1, else 0; q = 0 or 1 leaves r <= 3 (its box; q + r <= 4 allows
      // it), so 3 at (0, 3) or (1, 3), and q >= 2 gives 0.
      {"objective_condition_product", {"OPTIMAL", 3, "by hand"}},
      // total <= 4 (cap), x1 + x2 <= 2 (pair); x3 = 3 and x2 = 1 give 2 * (3 + 12) - 4 / 2 = 28,
      // and no other point with total <= 4 weighs more (x3 = 3, x1 = 1: 26; x3 = 2, x2 = 2: 26).
      {"scaled_sum", {"OPTIMAL", 28, "by hand"}},
  };
  return table;
}

// Models the Gurobi back end answers wrongly today, each with the reason: the fault is known and
// its fix follows in the Gurobi script's own helpers. Such a model is run, not skipped silently:
// the test is reported skipped with the reason while the answer still differs from the
// expectation, and fails once it agrees, so that the entry is removed.
const std::map<std::string, std::string>& known_wrong() {
  static const std::map<std::string, std::string> table = {};
  return table;
}

// Models whose optimum Gurobi's tolerances put out of its reach even at their tightest: each
// point it calls optimal breaks a row of the model at whole values of its integer columns. The
// script says so (status ERROR, a message naming the row and the amount) instead of reporting
// that point; the test checks the status and a text the message must hold, and fails once the
// answer agrees with the expectation, so that the entry is removed.
const std::map<std::string, std::string>& no_optimum_known() {
  static const std::map<std::string, std::string> table = {
      // x = 0, y = 2 misses the threshold by 5 * 2^-20; at IntFeasTol 1e-9 Gurobi moves y by
      // 4.8e-10 instead, which the coefficient 10^4 turns into the same 4.8e-6.
      {"condition_mixed_magnitudes", "breaks by 4.76837e-06"},
      // The same condition with y's box a hundred times wider: the same point, the same break.
      {"condition_mixed_magnitudes_wide", "breaks by 4.76837e-06"},
  };
  return table;
}

bool agrees(const testing::ProgramRun& run, const Expectation& expect) {
  if (run.exit_code != 0 || !expect.status) return false;
  nlohmann::json result = nlohmann::json::parse(run.out, nullptr, false);
  if (!result.is_object() || result.value("status", "") != *expect.status) return false;
  if (!expect.objective) return true;
  return result["objective_value"].is_number() &&
         objective_agrees(result, *expect.objective, expect.within_gap);
}

void expect_result(const testing::ProgramRun& run, const std::string& status,
                   std::optional<double> objective,
                   const std::vector<std::pair<std::string, double>>& solution,
                   bool within_gap = false) {
  ASSERT_EQ(run.exit_code, 0) << "stderr: " << run.err;
  nlohmann::json result = nlohmann::json::parse(run.out);
  ASSERT_TRUE(result.contains("status")) << run.out;
  EXPECT_EQ(result["status"], status) << run.out;
  if (objective) {
    ASSERT_TRUE(result["objective_value"].is_number()) << run.out;
    EXPECT_TRUE(objective_agrees(result, *objective, within_gap))
        << "objective " << result["objective_value"] << ", expected " << *objective << ": "
        << run.out;
  }
  // The solution's names are the SciPy back end's column names; Gurobi's variable names differ
  // (x[1] for x_1), so the values are compared only where the name is shared.
  for (const auto& [name, value] : solution) {
    if (!result["solution"].contains(name)) continue;
    double got = result["solution"][name].get<double>();
    EXPECT_TRUE(close_to(got, value)) << name << " = " << got << ", expected " << value;
  }
}

// The model `stem` solved by `zelmar solve --solver gurobi`, with `env` set in its environment.
testing::ProgramRun solve_through_gurobi(
    const std::string& stem, const std::vector<std::pair<std::string, std::string>>& env) {
  const fs::path dir(ZELMAR_E2E_MODELS);
  const fs::path mod = dir / (stem + ".mod");
  const fs::path dat = dir / (stem + ".dat");
  std::vector<std::string> argv = {ZELMAR_PROGRAM, "solve", mod.string()};
  if (fs::exists(dat)) argv.push_back(dat.string());
  argv.insert(argv.end(), {"--solver", "gurobi"});
  testing::RunOptions options;
  options.timeout_seconds = 280;
  options.env = env;
  return testing::run_program(argv, options);
}

// The answer of `run` to the model `stem` held against its expectation and the tables above.
void check_answer(const std::string& stem, const testing::ProgramRun& run) {
  const fs::path mod = fs::path(ZELMAR_E2E_MODELS) / (stem + ".mod");
  Expectation expect = expectation_of(mod);
  ASSERT_TRUE(expect.status || expect.error) << mod << " has no expectation header";
  ASSERT_FALSE(run.timed_out) << "zelmar solve did not finish";
  if (run.exit_code != 0 && run.err.find("gurobipy") != std::string::npos &&
      run.err.find("install") != std::string::npos)
    GTEST_SKIP() << run.err;

  if (auto it = not_yet().find(stem); it != not_yet().end() && run.exit_code != 0) {
    EXPECT_NE(run.err.find(it->second.refusal), std::string::npos)
        << "refused (" << it->second.reason << ") with another error: " << run.err;
    return;
  }
  if (auto it = known_wrong().find(stem); it != known_wrong().end()) {
    if (agrees(run, expect)) {
      ADD_FAILURE() << "solves as expected now: remove it from known_wrong()";
      return;
    }
    GTEST_SKIP() << "known wrong through Gurobi: " << it->second << "; got " << run.out;
  }
  if (auto it = no_optimum_known().find(stem); it != no_optimum_known().end()) {
    if (agrees(run, expect)) {
      ADD_FAILURE() << "solves as expected now: remove it from no_optimum_known()";
      return;
    }
    ASSERT_EQ(run.exit_code, 0) << "stderr: " << run.err;
    nlohmann::json result = nlohmann::json::parse(run.out);
    EXPECT_EQ(result["status"], "ERROR") << run.out;
    EXPECT_TRUE(result["objective_value"].is_null()) << run.out;
    EXPECT_FALSE(result.contains("solution")) << run.out;
    EXPECT_NE(result.value("message", "").find(it->second), std::string::npos) << run.out;
    return;
  }
  if (auto it = own_optimum().find(stem); it != own_optimum().end()) {
    expect_result(run, it->second.status, it->second.objective, {});
    return;
  }
  if (expect.error) {
    EXPECT_NE(run.exit_code, 0) << run.out;
    EXPECT_NE(run.err.find(*expect.error), std::string::npos) << "stderr: " << run.err;
    return;
  }
  expect_result(run, *expect.status, expect.objective, expect.solution, expect.within_gap);
}

class GurobiModel : public ::testing::TestWithParam<std::string> {};

TEST_P(GurobiModel, SolvesAsExpected) {
  check_answer(GetParam(), solve_through_gurobi(GetParam(), {}));
}

// The oldest gurobipy that requirements.txt allows, probed once.
const testing::OldestGurobipy& oldest_gurobipy() {
  static const testing::OldestGurobipy oldest = testing::probe_oldest_gurobipy(
      ZELMAR_E2E_PYTHON, ZELMAR_OLDEST_GUROBIPY, ZELMAR_OLDEST_GUROBIPY_PROBE, ZELMAR_REQUIREMENTS);
  return oldest;
}

class GurobiModelOldest : public ::testing::TestWithParam<std::string> {};

TEST_P(GurobiModelOldest, SolvesAsExpected) {
  const testing::OldestGurobipy& oldest = oldest_gurobipy();
  if (!oldest.skip.empty()) GTEST_SKIP() << oldest.skip;
  testing::ProgramRun run = solve_through_gurobi(GetParam(), oldest.env);
  // Gurobi's log names the release that solved, where the model came as far as a solve.
  if (std::size_t at = run.err.find("Gurobi Optimizer version "); at != std::string::npos) {
    EXPECT_EQ(run.err.compare(at + 25, oldest.version.size() + 1, oldest.version + " "), 0)
        << run.err.substr(at, 60);
  }
  check_answer(GetParam(), run);
}

std::string model_test_name(const ::testing::TestParamInfo<std::string>& info) {
  return test_name(info.param);
}

INSTANTIATE_TEST_SUITE_P(Models, GurobiModel, ::testing::ValuesIn(model_stems(ZELMAR_E2E_MODELS)),
                         model_test_name);
INSTANTIATE_TEST_SUITE_P(Models, GurobiModelOldest,
                         ::testing::ValuesIn(model_stems(ZELMAR_E2E_MODELS)), model_test_name);

// The tables name models that exist: an entry left behind by a renamed model would hide nothing,
// but it would claim a refusal nobody checks.
TEST(GurobiModelTables, NameExistingModels) {
  const fs::path dir(ZELMAR_E2E_MODELS);
  for (const auto& [stem, entry] : not_yet())
    EXPECT_TRUE(fs::exists(dir / (stem + ".mod"))) << stem << " (" << entry.reason << ")";
  for (const auto& [stem, entry] : own_optimum())
    EXPECT_TRUE(fs::exists(dir / (stem + ".mod"))) << stem;
  for (const auto& [stem, reason] : known_wrong())
    EXPECT_TRUE(fs::exists(dir / (stem + ".mod"))) << stem << " (" << reason << ")";
  for (const auto& [stem, text] : no_optimum_known())
    EXPECT_TRUE(fs::exists(dir / (stem + ".mod"))) << stem;
}

}  // namespace
}  // namespace zelmar::e2e
