// Compiled plans for the sums of a large model.
//
// A sum such as sum(p in P, m in M) cost[p][m] * ship[p][m] is evaluated term by term: an
// environment per index combination, a coefficient map keyed by column name per term, a name
// search per coefficient. A plan does the same work once per sum: the iterators become integer
// loops, each indexed name a planned look-up (a column-grid entry or a nested-list element), the
// body a small program over them, and the terms come out as (column-index entry, coefficient)
// pairs and constants in flat vectors. Every coefficient and every constant is computed with the
// same floating-point operations in the same order as the evaluator computes it, so the result
// is the same to the last bit.
//
// A plan covers what it knows for certain: integer domains that do not depend on the sum's own
// loop variables, no index condition, and a body of numbers, loop variables, planned indexed
// names and + - * / and unary minus (anything without a loop variable is evaluated once, by the
// evaluator). A sum it does not cover, or any term it cannot vouch for (a look-up the evaluator
// would answer differently, a non-linear product, an error), makes it decline before anything
// has been added; the caller then evaluates the sum term by term, errors included.
#pragma once

#include <cstddef>
#include <vector>

#include "shared_types/value.hpp"
#include "sparse_emitter/column_index.hpp"

namespace zelmar::sparse_emitter {

class SciPyCSCCodeGenerator;

// The terms of one sum, in term order.
struct PlannedTerms {
  struct Coef {
    std::size_t entry;  // column-index entry of the column
    double coef;
  };
  // Every term's coefficients, term after term (within a term as the evaluator's map holds them).
  std::vector<Coef> coefs;
  // Every term's constant part.
  std::vector<double> constants;
  // Whether no column appears twice in `coefs`.
  bool distinct = true;
  // Whether every entry in `coefs` is its own column position (no look-up in the column index
  // needed).
  bool entries_are_columns = false;

  // The column of entry `entry` of `columns`.
  std::int64_t column(std::size_t entry, const ColumnIndex& columns) const {
    return entries_are_columns ? static_cast<std::int64_t>(entry) : columns.entry(entry).second;
  }
};

// Fills `out` with the terms of the sum node `sum` under `env` (a mapping: the environment the
// sum is evaluated in) and returns true; returns false, with `out` in no particular state, when
// the sum must be evaluated term by term.
bool plan_sum_terms(SciPyCSCCodeGenerator& gen, const Value& sum, const Value& env,
                    PlannedTerms& out);

// How many sums were evaluated through a plan so far in this process (for tests).
std::size_t sum_plans_taken();

// Turns the plans off for as long as it lives (every sum is then evaluated term by term), so that
// tests and benchmarks can compare both ways. Not for concurrent use.
class SumPlansOff {
 public:
  SumPlansOff();
  ~SumPlansOff();
  SumPlansOff(const SumPlansOff&) = delete;
  SumPlansOff& operator=(const SumPlansOff&) = delete;

 private:
  bool previous_;
};

}  // namespace zelmar::sparse_emitter
