// Linear accumulation of constraint sides and sums into coefficient maps.
//
// A side becomes (coefficients, constant). Nothing of a side is ever dropped: a term whose value
// is no number, a coefficient on something that is no column, and a sum of comparisons over
// decision variables are errors, since leaving them out would lower a different constraint.
#include "sparse_emitter/constraints/constraint_support.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/iteration.hpp"
#include "sparse_emitter/linear_sum_plan.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

bool is_sum_node(const Value& v) { return node_type(v) == "sum"; }

// A "+" or "-" node that _accumulate_sum_to_dict reads as left side plus or minus right side
// (one with a sum for an operand goes through _accumulate_binop_with_sum instead).
bool is_plain_add_or_sub(const Value& v) {
  if (!v.is_dict() || !is_text(v.at("type"), "binop")) return false;
  if (is_sum_node(v.get("left")) || is_sum_node(v.get("right"))) return false;
  return is_text(v.get("op"), "+") || is_text(v.get("op"), "-");
}

// const_ref += factor * v for a number; any other value is a term the row cannot hold.
void add_number(double& const_ref, const Value& v, double factor) {
  if (v.is_number()) {
    const_ref += factor * v.as_float();
    return;
  }
  throw SemanticError("Non-numeric term '" + printed(v) +
                      "' in linear constraint; cannot linearize");
}

void add_coefs(LinearCoefs& into, const LinearCoefs& from, double factor) {
  for (std::size_t i = 0; i < from.size(); ++i) {
    const auto& [key, coef] = from.entry(i);
    into.get_or_insert(key, 0.0, from.hint(i)) += factor * coef;
  }
}

// The coefficients of an evaluation pair under their column positions.
void add_by_position(SciPyCSCCodeGenerator& gen, LinearCoefs& into, const CoefMap& coefs,
                     double factor) {
  for (const auto& [name, coef] : coefs)
    into.get_or_insert(ColumnKey(indexed_column(gen, name)), 0.0) += factor * coef;
}

}  // namespace

std::pair<LinearCoefs, double> SciPyCSCCodeGenerator::_accumulate_sum_to_dict(const Value& expr,
                                                                              const Value& env,
                                                                              double sign) {
  LinearCoefs coef_dict;
  double const_ref = 0.0;
  const Value& typev = expr.at("type");
  const std::string type = typev.is_str() ? typev.as_str() : std::string();

  if (type == "sum") {
    _accumulate_sum_expr(expr, env, coef_dict, sign, const_ref);
  } else if (type == "binop" && (is_sum_node(expr.get("left")) || is_sum_node(expr.get("right")))) {
    _accumulate_binop_with_sum(expr, env, coef_dict, sign, const_ref);
  } else if (type == "indexed_name") {
    EvalResult r = _eval_expr(expr, env);
    for (const auto& [name, coef] : r.coef_dict)
      coef_dict.get_or_insert(ColumnKey(name), 0.0) += coef * sign;
    add_number(const_ref, r.value, sign);
  } else if (type == "name") {
    // A lookup that fails is an error of the model (missing data, unknown name), not a zero.
    const Value& id = expr.at("value");
    if (!id.is_str()) throw TypeError(std::string("name must be a str, not ") + id.type_name());
    LookupResult found = _lookup_var_or_param(id.as_str(), Value(), env);
    if (found.is_var) {
      std::string column = found.value.is_str() ? found.value.as_str() : id.as_str();
      coef_dict.get_or_insert(ColumnKey(column), 0.0) += sign * 1.0;
    } else if (!found.is_symbolic && found.value.is_number()) {
      const_ref += sign * found.value.as_float();
    } else {
      throw SemanticError("Non-numeric term '" + printed(found.value) + "' (name '" + id.as_str() +
                          "') in linear constraint; cannot linearize");
    }
  } else if (type == "number") {
    Value v = expr.get("value");
    if (!v.is_none()) add_number(const_ref, v, sign);
  } else if (is_plain_add_or_sub(expr)) {
    // a + b - c + ...: each operator's left operand is the chain so far. Adding the left operand's
    // map into a fresh one at every level would cost the square of the chain's length, so the
    // left spine is walked once and every right operand added into one map, bottom up: the same
    // terms in the same order, the same sums.
    std::vector<Value> spine{expr};
    for (Value left = expr.get("left"); is_plain_add_or_sub(left); left = left.get("left"))
      spine.push_back(left);
    auto [acc_coefs, acc_const] = _accumulate_sum_to_dict(spine.back().get("left"), env, 1);
    for (auto node = spine.rbegin(); node != spine.rend(); ++node) {
      const double factor = is_text(node->get("op"), "+") ? 1.0 : -1.0;
      auto [right_coefs, right_const] = _accumulate_sum_to_dict(node->get("right"), env, 1);
      add_coefs(acc_coefs, right_coefs, factor);
      acc_const = 0.0 + (acc_const + factor * right_const);
    }
    add_coefs(coef_dict, acc_coefs, sign);
    const_ref += sign * acc_const;
  } else if (type == "parenthesized_expression") {
    auto [inner_coefs, inner_const] = _accumulate_sum_to_dict(expr.get("expression"), env, 1);
    add_coefs(coef_dict, inner_coefs, sign);
    const_ref += sign * inner_const;
  } else {
    EvalResult r;
    {
      ResolverOverride zero_default(*this, ParamResolver());
      _resolve_param_value = ZeroDefaultForward{&zero_default.previous()};
      r = _eval_expr(expr, env);
    }
    for (const auto& [name, coef] : r.coef_dict)
      coef_dict.get_or_insert(ColumnKey(name), 0.0) += coef * sign;
    add_number(const_ref, r.value, sign);
  }
  return {std::move(coef_dict), const_ref};
}

void SciPyCSCCodeGenerator::_accumulate_sum_expr(const Value& expr, const Value& env,
                                                 LinearCoefs& coef_dict, double sign,
                                                 double& const_ref) {
  const Value& iterators = expr.at("iterators");
  Value index_constraint = expr.get("index_constraint");
  Value outer = env.is_dict() && env.size() > 0 ? env : Value::dict();
  // A sum the compiled plan covers gives the same terms at once; the loop below is the general
  // way, which every other sum (and every error) takes.
  PlannedTerms planned;
  if (plan_sum_terms(*this, expr, outer, planned)) {
    const bool fresh = coef_dict.empty() && planned.distinct;
    for (const auto& [entry, coef] : planned.coefs) {
      const std::string& name = var_indices.entry(entry).first;
      if (fresh)
        coef_dict.append_absent(ColumnKey(name), 0.0 + sign * coef, entry);
      else
        coef_dict.get_or_insert(ColumnKey(name), 0.0, entry) += sign * coef;
    }
    for (double c : planned.constants) const_ref += sign * c;
    return;
  }
  // The body and whether it is a comparison are read at the first term (a sum without terms reads
  // nothing) and are the same for every term.
  const Value* body_node = nullptr;
  Value unwrapped;
  bool comparison_body = false;
  for_each_index_combination(
      *this, iterators, outer, [&](const Value& term_env, const std::vector<Value>&) {
        if (!index_constraint.is_none() &&
            !index_filter_passes(*this, index_constraint, term_env, "sum"))
          return;
        if (!body_node) {
          body_node = &expr.at("expression");
          unwrapped = _local_unwrap_paren(*body_node);
          comparison_body =
              node_type(unwrapped) == "binop" && is_comparison_op(unwrapped.get("op"));
        }
        const Value& body = *body_node;
        if (comparison_body && involves_decision_variables(*this, unwrapped))
          throw SemanticError(
              "Semantic Error: Unsupported sum of comparisons over decision variables in a "
              "linear expression");
        // A comparison of data alone counts as 1 or 0, so such a sum counts the true instances.
        EvalResult term = _eval_expr(body, term_env);
        for (const auto& [name, coef] : term.coef_dict) {
          const std::size_t at = var_indices.position(name);
          if (at != VarIndices::npos) {
            coef_dict.get_or_insert(ColumnKey(name), 0.0, at) += sign * coef;
            continue;
          }
          std::optional<std::int64_t> pos = _resolve_tuple_index_varname(name);
          if (!pos) throw SemanticError("Variable '" + name + "' not found in environment.");
          coef_dict.get_or_insert(ColumnKey(*pos), 0.0) += sign * coef;
        }
        add_number(const_ref, term.value, sign);
      });
}

void SciPyCSCCodeGenerator::_accumulate_binop_with_sum(const Value& expr, const Value& env,
                                                       LinearCoefs& coef_dict, double sign,
                                                       double& const_ref) {
  Value op = expr.get("op");
  Value left = expr.get("left");
  Value right = expr.get("right");
  const bool left_sum = is_sum_node(left);
  const bool right_sum = is_sum_node(right);

  if (!left_sum && !right_sum) {
    EvalResult r = _eval_expr(expr, env);
    add_by_position(*this, coef_dict, r.coef_dict, sign);
    add_number(const_ref, r.value, sign);
    return;
  }

  // Every operand is read before the operator is examined, and nothing reaches the caller's map
  // or box before it is.
  LinearCoefs left_coefs, right_coefs;
  double left_const = 0.0, right_const = 0.0;
  EvalResult other;
  if (left_sum) _accumulate_sum_expr(left, env, left_coefs, 1, left_const);
  if (right_sum) _accumulate_sum_expr(right, env, right_coefs, 1, right_const);
  if (!left_sum) other = _eval_expr(left, env);
  if (!right_sum) other = _eval_expr(right, env);
  if (is_comparison_op(op) && left_coefs.empty() && right_coefs.empty() &&
      other.coef_dict.empty()) {
    // A comparison of data alone is a constant, 1 or 0, decided as any comparison of data is.
    EvalResult r = _eval_expr(expr, env);
    add_by_position(*this, coef_dict, r.coef_dict, sign);
    add_number(const_ref, r.value, sign);
    return;
  }
  if (!is_text(op, "+") && !is_text(op, "-"))
    throw _unsupported_operator_error("binop-with-sum", op);
  const double factor = is_text(op, "+") ? 1.0 : -1.0;

  // Contributions in operand order: left, then right (scaled by the operator's factor).
  auto add_operand = [&](bool is_sum, const LinearCoefs& coefs, double box, double f) {
    if (is_sum) {
      add_coefs(coef_dict, coefs, sign * f);
      const_ref += sign * f * box;
    } else {
      add_by_position(*this, coef_dict, other.coef_dict, sign * f);
      add_number(const_ref, other.value, sign * f);
    }
  };
  add_operand(left_sum, left_coefs, left_const, 1.0);
  add_operand(right_sum, right_coefs, right_const, factor);
}

}  // namespace zelmar::sparse_emitter
