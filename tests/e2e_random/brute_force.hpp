// The oracle: the exact optimum of an expanded random model, found without any solver. Every
// integer point of the box is enumerated; where continuous columns remain, their linear program is
// solved exactly at that point by enumerating the vertices of its (bounded) polytope in rationals.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "random_model.hpp"

namespace zelmar_random {

struct OracleResult {
  enum Status { Optimal, Infeasible, Unbounded, TooLarge } status = Infeasible;
  Rational optimum;             // 0 when the model has no objective
  std::vector<Rational> point;  // an optimal point, one value per column
  // A strict comparison over continuous columns: the optimum found is that of its closure.
  bool strict_over_continuous = false;
};

// work_limit bounds integer points times vertex candidates; beyond it the result is TooLarge.
OracleResult brute_force(const Expanded& model, std::int64_t work_limit = 40'000'000);

// How a returned point fares in the model: feasibility within a tolerance (integer columns must be
// integral within 1e-6 and are then rounded; strict rows over integers are checked exactly).
struct PointCheck {
  bool feasible = true;
  std::string violation;  // the first broken condition, for the report
  double objective = 0;
};

PointCheck check_point(const Expanded& model, const std::vector<double>& values);

}  // namespace zelmar_random
