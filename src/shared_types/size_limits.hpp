// How large a model may grow, for both back ends: the limits of the counts (columns, constraint
// rows, loop steps), the memory they are measured against, and the refusals. Each back end counts
// what it will build before it builds it (the columns of a declaration, the combinations of a
// loop) and hands its counts here; a model past a limit is one SemanticError, worded alike in both
// back ends, instead of a process that fills the machine's memory or runs for hours.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "shared_types/value.hpp"

namespace zelmar::sizes {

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

// a * b, or UINT64_MAX where the product does not fit.
std::uint64_t saturating_times(std::uint64_t a, std::uint64_t b);

// SemanticError when `steps` loop steps, counted over the whole model, pass the limit;
// `context` names what is being expanded ("constraint 2 (forall(i in R))"; empty: the model).
void check_steps(const SizeLimits& limits, std::uint64_t steps, const std::string& context);

// SemanticError unless a range of `count` values (start..end) fits the loop steps still allowed
// after the `steps` already counted.
void check_range(const SizeLimits& limits, std::uint64_t steps, std::uint64_t count,
                 std::int64_t start, std::int64_t end, const std::string& context);

// SemanticError unless `more` columns fit beside the `existing` ones, by count and (when the limits
// have a memory budget) by the memory they need; `decl` is the declaration that asks for them
// (its name and line) and `shape` its size as text ("100000 x 100000").
void check_new_columns(const SizeLimits& limits, std::uint64_t existing, std::uint64_t more,
                       const Value& decl, const std::string& shape);

// SemanticError when the model reaches more rows than allowed, or more columns (with the
// auxiliary 0/1 columns the back end adds), or is estimated to need more memory than the budget.
void check_build(const SizeLimits& limits, std::uint64_t rows, std::uint64_t columns,
                 std::uint64_t nonzeros, const std::string& context);

// "constraint 3 (c1: forall(i in 1..20))": a constraint of the model by its position (from 1),
// its label and its loops, for messages; `bound_text` writes one bound of a range the loops run
// over as the back end writes expressions.
std::string describe_constraint(const Value& node, std::size_t position,
                                const std::function<std::string(const Value&)>& bound_text);

}  // namespace zelmar::sizes
