// ExpressionEvaluator: sums over iterator domains, with their index conditions.
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/iteration.hpp"
#include "sparse_emitter/model_notation.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

EvalResult ExpressionEvaluator::_eval_sum(const Value& expr, const Value& env) {
  if (!expr.is_dict()) throw TypeError(std::string("expr must be a dict, not ") + expr.type_name());
  const Value& iterators = expr.at("iterators");
  CoefMap total;
  Value const_total(0.0);
  // Domains are computed under the environment and the loop values before them, so a bound may
  // name an enclosing loop variable or an earlier iterator (j in i+1..n). A term or a condition
  // that cannot be evaluated is an error of the model, never a term that counts as zero.
  for_each_index_combination(parent, iterators, env.is_none() ? Value::dict() : env,
                             [&](const Value& env2, const std::vector<Value>&) {
                               if (!_sum_index_constraint_satisfied(expr, env2)) return;
                               EvalResult term = eval(expr.at("expression"), env2);
                               for (const auto& [name, coef] : term.coef_dict)
                                 total.get_or_insert(name, 0.0) += coef;
                               const Value& c = term.value;
                               if (const_total.is_str() || is_symbolic_const(c))
                                 const_total =
                                     Value("(" + printed(const_total) + ") + (" + printed(c) + ")");
                               else if (c.is_number())
                                 const_total = Value(const_total.as_float() + c.as_float());
                             });
  return EvalResult(std::move(total), std::move(const_total));
}

bool ExpressionEvaluator::_sum_index_constraint_satisfied(const Value& expr, const Value& env2) {
  Value cond = field_or_none(expr, "index_constraint");
  if (cond.is_none()) return true;
  EvalResult r = eval(cond, env2);
  logging::Logger& log = sparse_log();
  if (log.is_enabled_for(logging::DEBUG))
    log.debug("[SCIPY_SUM] index_constraint=" + printed(cond) + ", env2=" + printed(env2) +
              ", cond_val=" + printed(r.value));
  if (!r.coef_dict.empty())
    throw SemanticError("Non-ground index condition in sum: it depends on decision variables");
  if (r.value.is_str())
    throw SemanticError("Index condition of sum cannot be decided while the model is generated: " +
                        model_notation(cond));
  return r.value.truthy();
}

}  // namespace zelmar::sparse_emitter
