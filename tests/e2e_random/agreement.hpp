// Solving random models with the real `zelmar solve` (a child process, through the real Python
// and SciPy) and comparing each result with the brute-force oracle; batches in parallel; shrinking
// a disagreeing model to fewer constraints.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model_gen.hpp"

namespace zelmar_random {

enum class Verdict {
  Agree,     // same status, optimum and a feasible optimal solution
  Refused,   // a strict comparison without exact linear form, refused as it should be
  Skipped,   // too large for the oracle (or for the Gurobi licence)
  Mismatch,  // zelmar's answer is wrong (or it failed); kind "highs_presolve" and "mip_gap" are the
             // solver's (presolve off, or a MIP gap of 0, gives the oracle's answer), kind
             // "oracle" the pattern oracle's (zelmar's point is feasible and better)
};

const char* verdict_name(Verdict v);

struct CaseResult {
  std::uint64_t seed = 0;
  Verdict verdict = Verdict::Agree;
  std::string kind;    // Mismatch: status, objective, solution, error
  std::string detail;  // expected vs got
  std::string oracle_status;
  // An objective mismatch whose answer is feasible and worse than the optimum by less than the
  // solver's default relative MIP gap (1e-4).
  bool within_solver_gap = false;
  std::string mod, dat;
};

// The back end a batch solves with: the user's solver name, "highs" (SciPy) or "gurobi" (the
// real gurobipy, whose licence limits a model to 2000 variables and 2000 constraints).
inline const std::string kDefaultSolver = "highs";

// Solves one model with the program at `zelmar` and compares with the oracle.
CaseResult check_model(const RandomModel& m, const std::string& zelmar,
                       const std::string& solver = kDefaultSolver);

// check_model of the model of each seed first_seed .. first_seed+count-1, on `jobs` threads; the
// results come back in seed order.
std::vector<CaseResult> run_batch(std::uint64_t first_seed, int count, int jobs,
                                  const std::string& zelmar, const GenOptions& options,
                                  const std::string& solver = kDefaultSolver);

// The model with as many non-bounding constraints (and the objective) removed as keep the same kind
// of disagreement.
RandomModel shrink(const RandomModel& m, const std::string& zelmar, const std::string& kind,
                   const std::string& solver = kDefaultSolver);

}  // namespace zelmar_random
