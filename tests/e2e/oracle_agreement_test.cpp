// Every model of tests/e2e/models that expects a status states how that expectation was found
// (its "// derivation:" line), and the independent oracle that tests/e2e/oracles registers under
// its stem, of the kind the line names, finds the same status and objective. A restatement runs
// in PuLP with its CBC; where PuLP is missing those tests skip and say so.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "expectations.hpp"
#include "support/run_program.hpp"

namespace zelmar::e2e {
namespace {

// The kind of oracle a derivation line names: the first words of the line.
std::optional<std::string> kind_of(const std::string& derivation) {
  for (const char* kind : {"enumeration", "restatement", "by hand"})
    if (derivation.rfind(kind, 0) == 0) return std::string(kind);
  return std::nullopt;
}

class OracleAgreement : public ::testing::TestWithParam<std::string> {};

TEST_P(OracleAgreement, TheIndependentOracleFindsTheExpectedOptimum) {
  const std::string stem = GetParam();
  Expectation expect = expectation_of(fs::path(ZELMAR_E2E_MODELS) / (stem + ".mod"));
  ASSERT_TRUE(expect.derivation)
      << "model " << stem << " does not say how its expected optimum was found: add a line "
      << "'// derivation: enumeration|restatement|by hand ...' and its oracle in tests/e2e/oracles";
  std::optional<std::string> kind = kind_of(*expect.derivation);
  ASSERT_TRUE(kind) << "model " << stem << ": the derivation '" << *expect.derivation
                    << "' names no kind (enumeration, restatement or by hand)";

  testing::RunOptions options;
  options.timeout_seconds = 120;
  testing::ProgramRun run =
      testing::run_program({ZELMAR_E2E_PYTHON, ZELMAR_E2E_ORACLES "/check.py", stem}, options);
  if (run.exit_code == 4) GTEST_SKIP() << run.err;
  ASSERT_NE(run.exit_code, 3) << "model " << stem
                              << " names no oracle in tests/e2e/oracles: " << run.err;
  ASSERT_EQ(run.exit_code, 0) << run.err;
  nlohmann::json found = nlohmann::json::parse(run.out);
  EXPECT_EQ(found["kind"], *kind) << "model " << stem << " says '" << *expect.derivation
                                  << "' but its oracle is a " << found["kind"];
  EXPECT_EQ(found["status"], *expect.status) << "model " << stem << ": " << run.out;
  if (expect.objective) {
    ASSERT_TRUE(found["objective"].is_number()) << run.out;
    double got = found["objective"].get<double>();
    EXPECT_TRUE(close_to(got, *expect.objective))
        << "model " << stem << ": the oracle finds " << got << ", the header expects "
        << *expect.objective;
  }
}

// The models that expect a status; those that expect an error have no optimum to derive.
std::vector<std::string> models_with_a_status() {
  std::vector<std::string> out;
  for (const std::string& stem : model_stems(ZELMAR_E2E_MODELS))
    if (!expectation_of(fs::path(ZELMAR_E2E_MODELS) / (stem + ".mod")).error) out.push_back(stem);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Models, OracleAgreement, ::testing::ValuesIn(models_with_a_status()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return test_name(info.param);
                         });

}  // namespace
}  // namespace zelmar::e2e
