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
  // A filter comparing a tuple loop variable with another one or with a tuple literal
  // (`t != s`, `t == <"a", 1>`):
  bool tuple_identity_filters = true;
  // An array over a set of tuples given positionally in the data file (`a = [1, 2];`):
  bool positional_tuple_data = true;
  // Continuous columns with no bounds of their own: free ones kept bounded by rows tying them to
  // the other variables, and now and then one whose objective pull makes the model unbounded.
  bool free_columns = true;
  // Forms zelmar gets wrong today (each has a fixture in tests/e2e/models); off so that the batch
  // keeps finding new faults. A sum scaled by a number: `2 * sum(...)`, or a dexpr over a sum
  // times or over a number:
  bool scaled_sums = false;
  // Conditions that must hold (and, or, not, =>, "==" / "!=" between conditions, 0/1 variables
  // tied to conditions) over comparisons of integer expressions, standing alone or compared with
  // a truth literal, in integer models (which then come up more often).
  bool conditions = false;
  // With the conditions, the constraint forms built on them: implications standing alone
  // (`a => b;`) or compared with a truth value, counts and weighted sums of comparisons against
  // thresholds (`sum(i in S) (x[i] >= 2) >= 1.5;`, `b == (sum(...) > 1)`), orderings of a 0/1
  // variable and a condition (`b <= (x <= y)`), and "!=" between integer expressions or 0/1
  // variables standing alone.
  bool logic_forms = false;
  // With the conditions, comparisons whose sides are multiplied by a decimal of five or six places
  // (`0.31623 * (x + 2) >= 0.31623 * (y)`, `2e-06 * (...)`): the same truth on a far finer lattice,
  // whose steps lie well below the continuous margin (1e-4 at least).
  bool fine_coefficients = false;
  // With the conditions, conditions counted in the objective (`+ 3 * (x[1] <= y)`).
  bool objective_conditions = false;
  // Models of their own beyond point enumeration, solved by the pattern oracle: integer columns
  // over boxes up to 0..10^6 in comparisons with coefficients of five or six decimal places,
  // continuous columns pinned by equalities inside wide boxes and compared in conditions, integer
  // columns with an open side in disjunctions, implications and counts under objectives that
  // leave the model unbounded or bounded beyond 10^6, conditions in the objective.
  bool wide_logic = false;
  // With wide_logic, also the forms that lie beyond the bounds a lowering could take for granted
  // (each warned about): the open column compared far from its values, beyond the big-M of
  // BIG_M_DEFAULT (answered by the search over the conditions' truth values after the solve),
  // and the pinned column following a wide integer column, whose margins would exceed its steps
  // were it not counted as integer.
  bool beyond_assumptions = false;
  // Now and then a row side or the objective as a long explicit sum (33 to 400 terms, some of
  // them in brackets nested up to 40 deep, subtracted or added): the answer is that of the same
  // linear form however it is written.
  bool long_sums = false;
  // With wide_logic, the pinned column on lattices that are not whole (z == 0.5 * x + 0.25,
  // scales of halves, quarters and thirds) and, now and then, at the end of a chain of continuous
  // columns pinned one by the next, its rows stated from either end of the chain.
  bool lattice_chains = false;
  // The constraint statements in another order, drawn from a generator of their own: the same
  // seed gives the same model with its rows permuted, whose answer must be the same.
  bool permuted_rows = false;
};

// The model of one seed: the same seed always gives the same model.
RandomModel generate_model(std::uint64_t seed, const GenOptions& options = {});

// True when the model holds a strict comparison that may be refused (see GenOptions).
bool allows_strict_refusal(const RandomModel& m);

}  // namespace zelmar_random
