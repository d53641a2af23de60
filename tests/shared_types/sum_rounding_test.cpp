// The rounding a sum is allowed (rules::sum_rounding), case by case from the table that the tests
// of the scripts' check of a row read too (tests/rules/sum_rounding.tsv), and against sums that
// floating point really rounds.
#include "shared_types/sum_rounding.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/files.hpp"

namespace zelmar::rules {
namespace {

struct Case {
  std::string name;
  std::size_t terms = 0;
  double size = 0.0;
  double rounding = 0.0;
};

std::vector<Case> cases() {
  std::vector<Case> out;
  for (const std::vector<std::string>& f : testing::table_rows(SUM_ROUNDING_CASES)) {
    EXPECT_EQ(f.size(), 4u) << f[0];
    if (f.size() != 4) continue;
    out.push_back({f[0], static_cast<std::size_t>(std::stoul(f[1])),
                   std::strtod(f[2].c_str(), nullptr), std::strtod(f[3].c_str(), nullptr)});
  }
  return out;
}

TEST(SumRounding, EveryCaseOfTheSharedTable) {
  const std::vector<Case> all = cases();
  ASSERT_GE(all.size(), 5u);
  for (const Case& c : all) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(sum_rounding(c.terms, c.size), c.rounding, 1e-12 * c.rounding);
  }
}

// The allowance covers what rounding to nearest really does to a sum: each sum below is computed
// in doubles and compared with its exact value, worked out by hand.
TEST(SumRounding, CoversTheRoundingOfRealSums) {
  struct Sum {
    const char* what;
    std::vector<double> terms;
    double side;   // the exact value of the terms' sum
    double error;  // by hand: how far the double sum lies from it
  };
  const std::vector<Sum> sums = {
      // 0.1 + 0.2 is 0.30000000000000004 in doubles: 2^-54 above the double 0.3.
      {"0.1 + 0.2 against 0.3", {0.1, 0.2}, 0.3, std::ldexp(1.0, -54)},
      // Ten tenths add up to 0.9999999999999999, one unit in the last place below 1.
      {"ten tenths against 1", std::vector<double>(10, 0.1), 1.0, std::ldexp(1.0, -53)},
      // 1e16 + 1 rounds to 1e16 (the unit in the last place there is 2): 1 is lost.
      {"1e16 + 1 - 1e16 against 1", {1e16, 1.0, -1e16}, 1.0, 1.0},
  };
  for (const Sum& s : sums) {
    SCOPED_TRACE(s.what);
    double sum = 0.0;
    double size = std::fabs(s.side);
    for (double t : s.terms) {
      sum += t;
      size += std::fabs(t);
    }
    EXPECT_EQ(std::fabs(sum - s.side), s.error);
    EXPECT_LE(s.error, sum_rounding(s.terms.size(), size));
  }
}

}  // namespace
}  // namespace zelmar::rules
