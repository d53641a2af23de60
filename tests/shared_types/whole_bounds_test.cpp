// The whole values read from computed bounds: a bound within rounding noise of a whole number is
// that number, and an integer column's bounds are the whole values they allow.
#include "shared_types/whole_bounds.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zelmar::rules {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct WholeCase {
  const char* what;
  double value;
  double lower;  // whole_lower_bound(value)
  double upper;  // whole_upper_bound(value)
};

TEST(WholeBounds, AnIntegerColumnsBoundsAreTheWholeValuesTheyAllow) {
  // 0.1 * 3 * 10 and 4.35 * 100 are a unit in the last place off 3 and 435; 1e6 + 1e-8 is within
  // 1e-13 of its size (1e-7) of 1e6, 1e6 + 1e-6 is not; 1974721.999992 (a six-place decimal) is
  // 8e-6 from a whole number, beyond the rounding noise.
  const WholeCase cases[] = {
      {"a fraction above", 185.100471, 186.0, 185.0},
      {"a large fraction", 340687.782237, 340688.0, 340687.0},
      {"just above 3", 0.1 * 3 * 10, 3.0, 3.0},
      {"just below 435", 4.35 * 100, 435.0, 435.0},
      {"within the window of 1e6", 1e6 + 1e-8, 1e6, 1e6},
      {"beyond the window of 1e6", 1e6 + 1e-6, 1e6 + 1, 1e6},
      {"a six-place decimal near a whole number", 1974721.999992, 1974722.0, 1974721.0},
      {"a whole number", 2.0, 2.0, 2.0},
      {"a negative fraction", -2.5, -2.0, -3.0},
      {"just below -2", -2.0000000000000004, -2.0, -2.0},
      {"a fraction between 0 and 1", 0.2, 1.0, 0.0},
      {"an open lower side", -kInf, -kInf, -kInf},
      {"an open upper side", kInf, kInf, kInf},
  };
  for (const WholeCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(whole_lower_bound(c.value), c.lower);
    EXPECT_EQ(whole_upper_bound(c.value), c.upper);
  }
}

TEST(WholeBounds, ABoundBetweenMinusOneAndZeroIsWrittenZeroNotMinusZero) {
  // Python writes -0.0 as "-0.0": the script's bound is 0.0.
  EXPECT_FALSE(std::signbit(whole_lower_bound(-0.5)));
  EXPECT_FALSE(std::signbit(whole_upper_bound(0.5)));
  EXPECT_FALSE(std::signbit(whole_lower_bound(-1e-20)));
  EXPECT_EQ(whole_upper_bound(-0.5), -1.0);
}

TEST(WholeBounds, NearlyWholeKeepsWhatIsNoRoundingNoise) {
  EXPECT_EQ(nearly_whole(0.1 * 3 * 10), 3.0);
  EXPECT_EQ(nearly_whole(4.35 * 100), 435.0);
  EXPECT_EQ(nearly_whole(1974721.999992), 1974721.999992);
  EXPECT_EQ(nearly_whole(0.5), 0.5);
  EXPECT_EQ(nearly_whole(kInf), kInf);
  EXPECT_TRUE(std::isnan(nearly_whole(std::nan(""))));
}

}  // namespace
}  // namespace zelmar::rules
