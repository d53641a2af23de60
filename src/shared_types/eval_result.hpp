// The evaluation pair of the SciPy back end: coefficient map and value.
#pragma once

#include <string>

#include "shared_types/ordered_map.hpp"
#include "shared_types/value.hpp"

namespace zelmar {

// Column name to coefficient, in insertion order (the order triplets are written in).
using CoefMap = OrderedMap<std::string, double>;

// What evaluating an expression gives: the linear part (`coef_dict`) and the value (a float
// constant, a symbolic Python text or a tuple).
struct EvalResult {
  CoefMap coef_dict;
  Value value = 0.0;

  EvalResult() = default;
  EvalResult(CoefMap coefs, Value v) : coef_dict(std::move(coefs)), value(std::move(v)) {}
  explicit EvalResult(Value v) : value(std::move(v)) {}
};

}  // namespace zelmar
