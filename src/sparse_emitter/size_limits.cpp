/*
 * Feeds the generator's counts, and those of a running constraint build, to the shared size
 * checks. The step total carries over from one expansion context to the next, so the limit covers
 * them together.
 */
#include "sparse_emitter/size_limits.hpp"

#include "shared_types/work_stop.hpp"
#include "sparse_emitter/constraint_build_state.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

void count_expansion_steps(SciPyCSCCodeGenerator& gen, std::uint64_t steps) {
  poll_stop();
  // Added before the test, and a total equal to the limit passes: with a limit of 1000, 990 + 10
  // returns early and one more step reaches the check.
  gen._expansion_steps += steps;
  // Every loop step comes here: the refusal is built only past the limit.
  if (gen._expansion_steps <= gen.size_limits.max_expansion_steps) return;
  sizes::check_steps(gen.size_limits, gen._expansion_steps, gen._expansion_context);
}

void check_range_size(SciPyCSCCodeGenerator& gen, std::uint64_t count, std::int64_t start,
                      std::int64_t end) {
  sizes::check_range(gen.size_limits, gen._expansion_steps, count, start, end,
                     gen._expansion_context);
}

void check_new_columns(const SciPyCSCCodeGenerator& gen, std::uint64_t existing, std::uint64_t more,
                       const Value& decl, const std::string& shape) {
  sizes::check_new_columns(gen.size_limits, existing, more, decl, shape);
}

void check_build_size(const SciPyCSCCodeGenerator& gen, const ConstraintBuildState& build) {
  // Each row has one right-hand side, so 3 in b_eq and 5 in b_ub count as 8 rows.
  sizes::check_build(gen.size_limits, build.b_eq.size() + build.b_ub.size(), gen.var_names.size(),
                     build.A_eq_data.size() + build.A_ub_data.size(), gen._expansion_context);
}

std::string describe_constraint(SciPyCSCCodeGenerator& gen, const Value& node,
                                std::size_t position) {
  return sizes::describe_constraint(
      node, position, [&](const Value& bound) { return gen._emit_symbolic_expr(bound); });
}

ExpansionContext::ExpansionContext(SciPyCSCCodeGenerator& gen, std::string what)
    : gen_(gen), saved_(std::move(gen._expansion_context)) {
  gen_._expansion_context = std::move(what);
}

// Runs on an exception too; nested contexts must end in reverse order, or an outer name would be
// restored wrongly.
ExpansionContext::~ExpansionContext() { gen_._expansion_context = std::move(saved_); }

}  // namespace zelmar::sparse_emitter
