// How large a model may grow while it is lowered, checked before the work is done where the size
// can be counted ahead (the columns of a declaration, the instances of a forall over fixed
// ranges) and as it grows elsewhere (rows, auxiliary columns, loop steps). A model past a limit
// is a SemanticError that names the declaration or constraint and its size, instead of a process
// that fills the machine's memory or runs for hours.
#pragma once

#include <cstdint>
#include <string>

#include "shared_types/value.hpp"

namespace zelmar::sparse_emitter {

class SciPyCSCCodeGenerator;
class ConstraintBuildState;

// Memory a column, a constraint row and a nonzero of the matrix take on their way through the
// generator, the script and the solver in Python (measured at about 650, 700 and 280 bytes): a
// generous estimate, so that a model inside the limit fits.
inline constexpr std::uint64_t BYTES_PER_ELEMENT = 1024;
inline constexpr std::uint64_t BYTES_PER_NONZERO = 512;
// The measured figures themselves: what a model raised above the default limits (--max-size)
// must still find in the machine's available memory.
inline constexpr std::uint64_t MEASURED_BYTES_PER_COLUMN = 650;
inline constexpr std::uint64_t MEASURED_BYTES_PER_ROW = 700;
inline constexpr std::uint64_t MEASURED_BYTES_PER_NONZERO = 280;
// Loop steps allowed however small the size limit (a model within its rows may still filter a
// large loop).
inline constexpr std::uint64_t MIN_EXPANSION_STEPS = 20'000'000;

struct SizeLimits {
  // Columns (decision variables and auxiliary 0/1 columns).
  std::uint64_t max_columns;
  // Constraint rows (equalities and inequalities together).
  std::uint64_t max_rows;
  // Combinations visited by the loops of forall blocks and sums, in all passes together.
  std::uint64_t max_expansion_steps;
  // Whether the limits came from the machine's memory (the messages say so).
  bool from_memory;
  // The memory the whole program may take by the estimate above; 0: not checked.
  std::uint64_t memory_budget = 0;
  // The budget is checked with the measured figures instead of the generous ones.
  bool measured_estimate = false;

  // `elements` columns and as many rows, with the loop steps that go with them.
  static SizeLimits for_size(std::uint64_t elements, bool from_memory = false);
};

// The memory this process can still use: what the system has available, less where a control
// group or an address-space limit allows less.
std::uint64_t available_memory_bytes();

// The limits for this machine: as many columns and rows as its available memory holds at
// BYTES_PER_ELEMENT each, and that memory as the budget of the estimate with the nonzeros.
SizeLimits default_size_limits();

// The limits of --max-size N: N columns and N rows, but the machine's available memory still
// bounds the model by the measured figures, so that no value of N lets a model grow until the
// system's out-of-memory killer ends it.
SizeLimits raised_size_limits(std::uint64_t elements);

// Counts `steps` more loop steps; SemanticError past the limit.
void count_expansion_steps(SciPyCSCCodeGenerator& gen, std::uint64_t steps);

// SemanticError unless a range of `count` values fits the loop steps still allowed.
void check_range_size(SciPyCSCCodeGenerator& gen, std::uint64_t count, std::int64_t start,
                      std::int64_t end);

// SemanticError unless `more` columns fit beside the `existing` ones, by count and (when the limits
// have a memory budget) by the memory they need; `decl` is the declaration that asks for them and
// `shape` its size as text ("100000 x 100000").
void check_new_columns(const SciPyCSCCodeGenerator& gen, std::uint64_t existing, std::uint64_t more,
                       const Value& decl, const std::string& shape);

// SemanticError when the build has more rows or columns than allowed, or is estimated to need
// more memory than the budget.
void check_build_size(const SciPyCSCCodeGenerator& gen, const ConstraintBuildState& build);

// "constraint 3 (c1: forall(i in 1..20))": a constraint of the model by its position (from 1),
// its label and its loops, for messages.
std::string describe_constraint(SciPyCSCCodeGenerator& gen, const Value& node,
                                std::size_t position);

// Names what is being expanded while it lives (a constraint, the objective), for the messages.
class ExpansionContext {
 public:
  ExpansionContext(SciPyCSCCodeGenerator& gen, std::string what);
  ~ExpansionContext();
  ExpansionContext(const ExpansionContext&) = delete;
  ExpansionContext& operator=(const ExpansionContext&) = delete;

 private:
  SciPyCSCCodeGenerator& gen_;
  std::string saved_;
};

}  // namespace zelmar::sparse_emitter
