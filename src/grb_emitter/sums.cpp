// Sums of the Gurobi script: one gp.quicksum over a generator expression whose `for` clauses are
// the sum's iterators, in order, so a later domain may read an earlier loop variable (Python
// evaluates each clause's iterable under the clauses before it). A sum over data alone is
// Python's built-in sum over the same generator.
#include <string>

#include "grb_emitter/grb_emitter.hpp"
#include "grb_emitter/loops_support.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/script_text.hpp"

namespace zelmar::grb_emitter {

Value GurobiCodeGenerator::_expr_sum(const Value& expr_node, const Iterators& current_iterators,
                                     bool /*symbolic: the text is the same either way*/) {
  const Value& iterators = expr_node.at("iterators");
  const Value& inner_expression = expr_node.at("expression");
  const Value index_constraint = expr_node.get("index_constraint");
  logging::Logger& log = module_logger();
  if (log.is_enabled_for(logging::DEBUG))
    log.debug("[GurobiCodeGen] SUM: iterators=" + py_repr(iterators) + ", index_constraint=" +
              py_repr(index_constraint) + ", inner_expression=" + py_repr(inner_expression));

  std::vector<std::string> loop_vars;
  std::vector<std::string> loop_ranges;
  Iterators temp_iter_map = current_iterators;
  for (const Value& it : iterators.items()) {
    const std::string name = loop_variable_name(it.at("iterator"));
    const Value& rng = it.at("range");
    if (log.is_enabled_for(logging::DEBUG))
      log.debug("[GurobiCodeGen] SUM iterator: " + py_repr(it));
    loop_ranges.push_back(loop_domain_text(*this, rng, temp_iter_map, "sum"));
    loop_vars.push_back(name);
    temp_iter_map.set(Value(name), Value(script_name(name)));
  }
  if (loop_vars.empty()) throw ValueError("A sum needs at least one iterator.");
  const Iterators new_iterators = temp_iter_map;
  if (log.is_enabled_for(logging::DEBUG)) {
    std::string vars = "[";
    std::string ranges = "[";
    for (std::size_t k = 0; k < loop_vars.size(); ++k) {
      if (k) vars += ", ", ranges += ", ";
      vars += py_repr(Value(loop_vars[k]));
      ranges += py_repr(Value(loop_ranges[k]));
    }
    log.debug("[GurobiCodeGen] SUM loop_vars=" + vars + "], loop_ranges=" + ranges + "]");
  }

  // The sum's loop variables are in scope, with their domains, while its term and filter are
  // written; the enclosing scope comes back on every exit.
  struct Restore {
    GurobiCodeGenerator& gen;
    std::vector<std::pair<std::string, std::string>> ranges;
    ~Restore() { gen._active_iterator_ranges = std::move(ranges); }
  } restore{*this, _active_iterator_ranges};
  for (std::size_t k = 0; k < loop_vars.size(); ++k)
    set_active_range(_active_iterator_ranges, loop_vars[k], loop_ranges[k]);

  const Value unwrapped = unwrap_parens(inner_expression);
  const bool over_data = !mentions_decision_variable(*this, inner_expression);
  // A count of data comparisons counts the terms whose comparison holds; a count of comparisons
  // over decision variables sums one truth column per term (reify.cpp).
  // ('!=' over decision variables too: its truth column, never Python's comparison of two
  // gurobipy objects.)
  std::optional<std::string> truth;
  if (!over_data) truth = _truth_value_text(unwrapped, new_iterators);
  const std::string inner_expr_str =
      truth ? *truth
      : is_comparison_node(unwrapped)
          ? (over_data ? "(1 if (" + _expression_text(unwrapped, new_iterators, false) + ") else 0)"
                       : _reify_scoped_comparison(unwrapped, new_iterators))
          : _expression_text(inner_expression, new_iterators, /*symbolic=*/false);
  if (log.is_enabled_for(logging::DEBUG))
    log.debug("[GurobiCodeGen] SUM inner_expr_str: " + inner_expr_str);
  std::string body = inner_expr_str + " ";
  for (std::size_t k = 0; k < loop_vars.size(); ++k) {
    if (k) body += " ";
    body += "for " + script_name(loop_vars[k]) + " in " + loop_ranges[k];
  }
  if (!index_constraint.is_none()) {
    // The filter is decided by Python while the script runs; a decision variable there would be
    // tested for its truth instead of being modelled.
    if (mentions_decision_variable(*this, index_constraint))
      throw ValueError("Index constraint may not reference decision variables.");
    const std::string cond_str =
        _expression_text(index_constraint, new_iterators, /*symbolic=*/false);
    if (log.is_enabled_for(logging::DEBUG)) log.debug("[GurobiCodeGen] SUM cond_str: " + cond_str);
    body += " if " + cond_str;
  }
  // A sum over data alone is Python's own sum, a number: gp.quicksum would give a constant
  // LinExpr, and a LinExpr compared inside a condition or a data expression is a gurobipy
  // constraint object (or, for "<" and ">", an error), never the truth value the model means.
  const std::string call = over_data ? "sum(" : "gp.quicksum(";
  if (log.is_enabled_for(logging::DEBUG))
    log.debug("[GurobiCodeGen] SUM generated quicksum: " + call + body + ")");
  return Value(call + body + ")");
}

}  // namespace zelmar::grb_emitter
