// Inputs that the fuzzer found faults with (crashes, hangs, unsound errors, trees the back ends
// cannot read), replayed through the fuzz target's own check: each must now compile to a tree of
// known nodes or end in a sound SemanticError.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "mod_fuzz_check.hpp"

namespace zelmar::platform {
namespace {

TEST(ModRegressionTest, EveryRecordedInputEndsCleanly) {
  namespace fs = std::filesystem;
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(ZELMAR_MOD_REGRESSIONS_DIR)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    ++seen;
    EXPECT_EQ(mod_fuzz_problem(ss.str()), "") << entry.path().filename();
  }
  EXPECT_GE(seen, 2);
}

}  // namespace
}  // namespace zelmar::platform
