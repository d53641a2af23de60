// How large a model may grow while the default back end lowers it, checked before the work is done
// where the size can be counted ahead (the columns of a declaration, the instances of a forall over
// fixed ranges) and as it grows elsewhere (rows, auxiliary columns, loop steps): the generator's
// counts handed to the checks both back ends share.
#pragma once

#include <cstdint>
#include <string>

#include "shared_types/size_limits.hpp"
#include "shared_types/value.hpp"

namespace zelmar::sparse_emitter {

class SciPyCSCCodeGenerator;
class ConstraintBuildState;

// The limits and their refusals, shared with the Gurobi back end (shared_types/size_limits.hpp).
using sizes::available_memory_bytes;
using sizes::BYTES_PER_ELEMENT;
using sizes::default_size_limits;
using sizes::MIN_EXPANSION_STEPS;
using sizes::raised_size_limits;
using sizes::SizeLimits;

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
