// Every model of tests/e2e/models, solved by the real `zelmar solve` (a child process) through the
// real Python and SciPy, against the expectations in its header comment (see expectations.hpp).
// The data file of a model is the .dat of the same stem, when there is one.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "expectations.hpp"
#include "support/run_program.hpp"

namespace zelmar::e2e {
namespace {

class E2EModel : public ::testing::TestWithParam<std::string> {};

TEST_P(E2EModel, SolvesAsExpected) {
  const fs::path dir(ZELMAR_E2E_MODELS);
  const fs::path mod = dir / (GetParam() + ".mod");
  const fs::path dat = dir / (GetParam() + ".dat");
  Expectation expect = expectation_of(mod);
  ASSERT_TRUE(expect.status || expect.error) << mod << " has no expectation header";

  std::vector<std::string> argv = {ZELMAR_PROGRAM, "solve", mod.string()};
  if (fs::exists(dat)) argv.push_back(dat.string());
  testing::RunOptions options;
  options.timeout_seconds = 280;
  testing::ProgramRun run = testing::run_program(argv, options);
  ASSERT_FALSE(run.timed_out) << "zelmar solve did not finish";

  if (expect.error) {
    EXPECT_NE(run.exit_code, 0) << run.out;
    EXPECT_NE(run.err.find(*expect.error), std::string::npos) << "stderr: " << run.err;
    return;
  }
  ASSERT_EQ(run.exit_code, 0) << "stderr: " << run.err;
  nlohmann::json result = nlohmann::json::parse(run.out);
  ASSERT_TRUE(result.contains("status")) << run.out;
  EXPECT_EQ(result["status"], *expect.status) << run.out;
  if (expect.objective) {
    ASSERT_TRUE(result["objective_value"].is_number()) << run.out;
    EXPECT_TRUE(objective_agrees(result, *expect.objective, expect.within_gap))
        << "objective " << result["objective_value"] << ", expected " << *expect.objective << ": "
        << run.out;
  }
  for (const auto& [name, value] : expect.solution) {
    ASSERT_TRUE(result["solution"].contains(name)) << name << " missing from " << run.out;
    double got = result["solution"][name].get<double>();
    EXPECT_TRUE(close_to(got, value)) << name << " = " << got << ", expected " << value;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, E2EModel, ::testing::ValuesIn(model_stems(ZELMAR_E2E_MODELS)),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return test_name(info.param);
                         });

}  // namespace
}  // namespace zelmar::e2e
