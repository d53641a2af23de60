// Generator of small random OPL models (a .mod text, a .dat text and the model's meaning) whose
// optimum brute force can find: every variable lives in a small box, fixed by its declaration or
// by bounding constraints, so each model is bounded by construction.
#pragma once

#include <cstdint>

#include "random_model.hpp"

namespace zelmar_random {

struct GenOptions {
  // Allow fractional data and division by constants (coefficients with denominators 2 and 4).
  bool fractional = true;
  // Now and then name a declaration like a Python built-in or a common script variable (`time`,
  // `np`, `bounds`): a model may use any name that is not a keyword.
  bool python_names = true;
  // Now and then keep a strict comparison whose exact form is not linear (continuous variables or
  // fractional coefficients); the pipeline refuses those with a clear error, which then counts
  // as agreement.
  bool inexact_strict = true;
};

// The model of one seed: the same seed always gives the same model.
RandomModel generate_model(std::uint64_t seed, const GenOptions& options = {});

// True when the model holds a strict comparison that may be refused (see GenOptions).
bool allows_strict_refusal(const RandomModel& m);

}  // namespace zelmar_random
