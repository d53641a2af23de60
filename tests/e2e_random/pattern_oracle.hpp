// The oracle for models beyond point enumeration (wide integer boxes, columns with an open side,
// continuous columns compared in conditions): pattern_oracle.py gives every comparison inside a
// condition a truth value, replaces it by itself or its exact complement on the integer lattice,
// and solves each resulting linear model with SciPy's milp. No big-M and no margin enter it.
#pragma once

#include <string>

#include "brute_force.hpp"

namespace zelmar_random {

struct PatternResult {
  enum Status { Optimal, Infeasible, Unbounded, Skip } status = Skip;
  Rational optimum;             // exact; 0 when the model has no objective
  std::vector<Rational> point;  // an optimal point, one value per column
  std::string reason;           // Skip: why the oracle cannot tell
};

// The model as the JSON that pattern_oracle.py reads (rationals as "n/d" texts).
std::string pattern_oracle_input(const Expanded& model);

// Runs pattern_oracle.py under `python` on the model.
PatternResult pattern_oracle(const Expanded& model, const std::string& python);

}  // namespace zelmar_random
