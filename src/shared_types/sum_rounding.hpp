// The rounding of a sum in floating point, as both back ends' checks after the solve allow it a
// row (row_check.row_room in the scripts' Python) and as the generators read it where a row's
// rounding may swallow what the row states.
#pragma once

#include <cstddef>

#include "shared_types/numeric_rules.hpp"

namespace zelmar::rules {

// How far a sum of `terms` terms, less its side, may lie from its exact value by rounding alone:
// (terms + 2) times SUM_ROUNDING_UNIT of `size`, the magnitudes it adds (its terms' and its
// side's). The rounding part of row_check.row_room, which reads the same numbers.
inline double sum_rounding(std::size_t terms, double size) {
  return static_cast<double>(terms + 2) * SUM_ROUNDING_UNIT * size;
}

}  // namespace zelmar::rules
