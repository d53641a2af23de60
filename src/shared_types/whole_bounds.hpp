// Whole numbers read from computed values: a threshold or bound within rounding noise of a whole
// number is that number, and the bounds of an integer column are whole. Both back ends follow
// these, so the rows and the bounds of one model say the same in either script.
#pragma once

#include <algorithm>
#include <cmath>

#include "shared_types/numeric_rules.hpp"

namespace zelmar::rules {

// `v` as the whole number it is within rounding noise of (0.1 * 30 is 3.0000000000000004): within
// WHOLE_TOLERANCE of its size. Any other value, and a value that is not finite, as it is. The
// window is a few hundred units in the last place, no more: a six-place decimal 8e-6 from a whole
// number (1974721.999992) stays where it is.
inline double nearly_whole(double v) {
  if (std::isfinite(v) &&
      std::fabs(v - std::round(v)) <= WHOLE_TOLERANCE * std::max(1.0, std::fabs(v)))
    return std::round(v);
  return v;
}

// The lower bound `lo` of an integer column as the least whole value it allows (x >= 340687.78 is
// x >= 340688), a bound within rounding noise of a whole number as that number. An integer
// column with a fractional bound is a problem that HiGHS's presolve has answered wrongly; written
// whole, the bound states exactly the values the column can take. An open side (infinite) stays
// open; -0.0 is written 0.0.
inline double whole_lower_bound(double lo) { return std::ceil(nearly_whole(lo)) + 0.0; }

// The upper bound `hi` of an integer column as the greatest whole value it allows (x <= 185.1 is
// x <= 185), as whole_lower_bound reads it. A box with no whole value in it comes out crossed
// (0.2..0.8 is 1..0): the model is infeasible, and the solver reports it so.
inline double whole_upper_bound(double hi) { return std::floor(nearly_whole(hi)) + 0.0; }

}  // namespace zelmar::rules
