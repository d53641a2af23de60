// Comparison truth columns: a 0/1 column z tied by big-M rows to the truth of lhs op rhs.
//
// With d = lhs - rhs = a.x + c and M >= |d|, every truth column is exact in both directions:
//   "<=": z = 1 gives d <= 0, z = 0 gives d >= m;
//   ">=": z = 1 gives d >= 0, z = 0 gives d <= -m;
//   "==": z = 1 gives d = 0, z = 0 gives d >= m or d <= -m (a side column w chooses which);
//   "!=": z = 1 - (the truth column of "==" on the same sides);
//   "<", ">": d < 0 and d > 0 stated as the non-strict comparison of a shifted d.
// When a.x can only take whole values (whole coefficients on integer columns), an ordering is
// first stated against a whole threshold (a.x + 2.5 <= 0 is a.x <= -3, a.x < 3 is a.x <= 2), so
// that the margin m is 1: the exact strict margin there, clear of the solver's tolerances.
// Over integer columns with coefficients of many decimal places (2e-06 * n, 0.31623 * n - m) the
// expression still moves in steps of its own: one column is compared with its exact integer
// threshold (so is one column with any coefficient that is not whole), several are scaled by the
// power of ten that makes their coefficients whole, so the margin is again 1 on the scaled row;
// where that row would reach beyond what the solvers resolve, it keeps the model's units and m is
// one step. Otherwise m is continuous_margin (see constraint_support.hpp), and a strict
// comparison d < 0 reads d + m <= 0. normal_comparison.cpp states these forms.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

#include "shared_types/numeric_rules.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/whole_bounds.hpp"
#include "sparse_emitter/constraint_build_state.hpp"
#include "sparse_emitter/constraints/constraint_support.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/iteration.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

CoefMap negated(const CoefMap& a) {
  CoefMap out;
  out.reserve(a.size() + 1);
  for (const auto& [name, coef] : a) out.set(name, -coef);
  return out;
}

CoefMap with(CoefMap row, const std::string& column, double coef) {
  double* slot = row.find(column);
  if (slot)
    *slot += coef;
  else
    row.set(column, 0.0 + coef);
  return row;
}

// The linear form of a comparison side: the count of its instances' truth columns when it is a
// sum of comparisons, conditions standing as their truth columns when it holds any, its
// evaluation otherwise.
EvalResult side_form(ConstraintBuildState& st, const Value& expr, const Value& env,
                     const std::optional<std::vector<std::string>>& instances) {
  if (!instances) {
    if (!st.has_condition(expr)) return st.generator._eval_expr(expr, env);
    auto [a, c] = st.linear_form(expr, env);
    return EvalResult(std::move(a), Value(c));
  }
  CoefMap count;
  for (const std::string& z : *instances) count.get_or_insert(z, 0.0) += 1.0;
  return EvalResult(std::move(count), Value(0.0));
}

}  // namespace

std::pair<CoefMap, double> difference_form(const EvalResult& lhs, const EvalResult& rhs) {
  double lhs_const = _coerce_numeric(lhs.value);
  double rhs_const = _coerce_numeric(rhs.value);
  CoefMap a = lhs.coef_dict;
  for (const auto& [name, coef] : rhs.coef_dict) {
    double* slot = a.find(name);
    double present = slot ? *slot : 0.0;
    a.set(name, present - coef);
  }
  return {std::move(a), lhs_const - rhs_const};
}

std::optional<std::vector<std::string>> ConstraintBuildState::_sum_comparison_truth_vars(
    const Value& sum_node, const Value& env_local) {
  Value s = _local_unwrap_paren(sum_node);
  if (!s.is_dict() || node_type(s) != "sum") return std::nullopt;
  Value body = _local_unwrap_paren(s.get("expression"));
  if (!_local_is_simple_comparison(body)) return std::nullopt;
  Value iterators = s.get("iterators");
  if (iterators.is_none()) iterators = Value::list();
  Value index_constraint = s.get("index_constraint");
  std::vector<std::string> columns;
  // Domains are computed under the loop values before them, so a dependent range (j in i+1..n)
  // yields its true instances.
  for_each_index_combination(
      generator, iterators, env_local.is_dict() ? env_local : Value::dict(),
      [&](const Value& instance_env, const std::vector<Value>&) {
        if (!index_constraint.is_none() &&
            !index_filter_passes(generator, index_constraint, instance_env, "sum"))
          return;
        Value instance = Value::dict({{"type", "binop"},
                                      {"op", body.get("op")},
                                      {"left", body.get("left")},
                                      {"right", body.get("right")},
                                      {"sem_type", "boolean"}});
        const Value& op = instance.at("op");
        columns.push_back(is_text(op, "<") || is_text(op, ">")
                              ? _strict_comparison_truth_var(instance, instance_env)
                              : _comparison_truth_var(instance, instance_env));
      });
  return columns;
}

std::string ConstraintBuildState::_comparison_truth_var(const Value& node, const Value& env) {
  auto supported = [&] {
    if (!node.is_dict() || !is_text(node.get("type"), "binop") ||
        !is_text(node.get("sem_type"), "boolean"))
      return false;
    Value op = node.get("op");
    return is_text(op, "<=") || is_text(op, ">=") || is_text(op, "!=") || is_text(op, "==");
  };
  if (!supported()) throw SemanticError("Not a supported comparison binop for truth var");
  return comparison_truth_with_key(node, env, _comparison_key(node, env));
}

std::string ConstraintBuildState::comparison_truth_with_key(const Value& node, const Value& env,
                                                            const Value& key) {
  SciPyCSCCodeGenerator& g = generator;
  if (const std::string* known = comparison_truth_cache.find(key)) return *known;
  const std::string op = node.get("op").as_str();
  if (op == "<" || op == ">") return strict_truth_column(node, env, key);

  if (op == "!=") {
    // The negation of the equality's truth: both sides of the difference stay possible.
    Value equality = Value::dict({{"type", "binop"},
                                  {"op", "=="},
                                  {"left", node.get("left")},
                                  {"right", node.get("right")},
                                  {"sem_type", "boolean"}});
    std::string z_eq = _comparison_truth_var(equality, env);
    std::string z = truth_column_name();
    CoefMap both;
    both.set(z, 1.0);
    both.set(z_eq, 1.0);
    add_ub(both, 1.0);
    add_ub(negated(both), -1.0);
    comparison_truth_cache.set(key, z);
    g._add_code_line("# comparison truth var for !=");
    return z;
  }

  // A side that is a sum of simple comparisons counts its true instances: the sum of their truth
  // columns (made here, left side first).
  std::optional<std::vector<std::string>> left_list =
      _sum_comparison_truth_vars(node.get("left"), env);
  std::optional<std::vector<std::string>> right_list =
      _sum_comparison_truth_vars(node.get("right"), env);
  if (op == "==" && (left_list.has_value() != right_list.has_value())) {
    const std::vector<std::string>& instances = left_list ? *left_list : *right_list;
    Value other = left_list ? node.get("right") : node.get("left");
    std::optional<double> k_value = _ground_numeric_value(g, other, env);
    const double n = static_cast<double>(instances.size());
    if (k_value && std::fabs(*k_value - n) < 1e-12) {
      // All instances hold: one conjunction column.
      std::string b = truth_column_name();
      for (const std::string& z : instances) {
        RowBuilder row = new_row();
        row.add(*g.var_indices.find(b), 1.0);
        row.add(*g.var_indices.find(z), -1.0);
        append_ub_row(row, 0.0);
      }
      RowBuilder all = new_row();
      for (const std::string& z : instances) all.add(*g.var_indices.find(z), 1.0);
      all.add(*g.var_indices.find(b), -1.0);
      append_ub_row(all, n - 1.0);
      comparison_truth_cache.set(key, b);
      g._add_code_line("# comparison truth var for conjunction of sum-comparisons");
      return b;
    }
  }

  EvalResult lhs = side_form(*this, node.get("left"), env, left_list);
  EvalResult rhs = side_form(*this, node.get("right"), env, right_list);
  auto [a, c] = difference_form(lhs, rhs);
  std::string z = reify_linear(a, c, op, big_m_of_linear(g, a, c));
  comparison_truth_cache.set(key, z);
  g._add_code_line("# comparison truth var for " + op);
  return z;
}

std::string ConstraintBuildState::_strict_comparison_truth_var(const Value& node,
                                                               const Value& env) {
  const Value op_value = node.is_dict() ? node.get("op") : Value();
  if (!node.is_dict() || !is_text(node.get("type"), "binop") ||
      !is_text(node.get("sem_type"), "boolean") ||
      !(is_text(op_value, "<") || is_text(op_value, ">")))
    throw SemanticError("Not a strict comparison binop for truth var");
  return comparison_truth_with_key(node, env, _comparison_key(node, env));
}

std::string ConstraintBuildState::strict_truth_column(const Value& node, const Value& env,
                                                      const Value& key) {
  SciPyCSCCodeGenerator& g = generator;
  const std::string op = node.get("op").as_str();
  std::optional<std::vector<std::string>> left_list =
      _sum_comparison_truth_vars(node.get("left"), env);
  std::optional<std::vector<std::string>> right_list =
      _sum_comparison_truth_vars(node.get("right"), env);
  EvalResult lhs = side_form(*this, node.get("left"), env, left_list);
  EvalResult rhs = side_form(*this, node.get("right"), env, right_list);
  auto [a, c] = difference_form(lhs, rhs);
  double M = big_m_of_linear(g, a, c);
  std::string z = reify_linear(a, c, op, M);
  comparison_truth_cache.set(key, z);
  g._add_code_line("# comparison truth var for " + op);
  return z;
}

std::string ConstraintBuildState::truth_column_name() {
  return add_zero_one_column("cmp_flag_" + std::to_string(comparison_truth_cache.size()));
}

std::string ConstraintBuildState::reify_linear(const CoefMap& a_in, double c_in,
                                               const std::string& op_in, double M_in) {
  if (op_in != "<=" && op_in != ">=" && op_in != "==" && op_in != "<" && op_in != ">")
    throw generator._unsupported_operator_error("comparison truth var", Value(op_in));
  std::string z = truth_column_name();
  reify_linear_into(z, a_in, c_in, op_in, M_in);
  return z;
}

void ConstraintBuildState::reify_linear_into(const std::string& z, const CoefMap& a_in, double c_in,
                                             const std::string& op_in, double M_in) {
  if (op_in != "<=" && op_in != ">=" && op_in != "==" && op_in != "<" && op_in != ">")
    throw generator._unsupported_operator_error("comparison truth var", Value(op_in));
  const NormalComparison n = normal_comparison(generator, a_in, c_in, op_in, M_in);
  if (!n.whole && !n.steps && n.margin > rules::LARGE_MARGIN && op_in != "<" && op_in != ">")
    warn_large_margin(generator, n.margin);
  const std::size_t first_row = b_ub.size();
  const CoefMap& a = n.a;
  const std::string& op = n.op;
  const double c = n.c;
  const double m = n.margin;
  const double M = n.M;
  // A strict comparison carries its margin on its true side (the first row), a non-strict one on
  // its false side (the second).
  const bool strict = op_in == "<" || op_in == ">";
  // The rows that z = 1 (or w = 1) makes the condition carry M in their right-hand side: each is
  // noted with the threshold it states then, which M's rounding may swallow.
  if (op == "<=") {
    add_ub(with(a, z, M), M - c);
    note_tie_row(generator, first_row, z, M, -c, m, a);
    add_ub(with(negated(a), z, -M), c - m);
    note_margin_rows(generator, n, first_row + (strict ? 0 : 1), first_row + (strict ? 1 : 2));
  } else if (op == ">=") {
    add_ub(with(negated(a), z, M), M + c);
    note_tie_row(generator, first_row, z, M, c, m, a);
    add_ub(with(a, z, -M), -c - m);
    note_margin_rows(generator, n, first_row + (strict ? 0 : 1), first_row + (strict ? 1 : 2));
  } else if (op == "==") {
    if (n.unreachable) {
      // a.x is whole at every integer point and never equals a threshold that is not: the
      // comparison is false. Stated by its rows, x = -c would let the solver keep an integer
      // column within its integrality tolerance of -c (334.999999 passes for 335).
      add_ub(with(CoefMap{}, z, 1.0), 0.0);
      return;
    }
    add_ub(with(a, z, M), M - c);
    note_tie_row(generator, first_row, z, M, -c, m, a);
    add_ub(with(negated(a), z, M), M + c);
    note_tie_row(generator, first_row + 1, z, M, c, m, a);
    // z = 0: d >= m when w = 0, d <= -m when w = 1.
    std::string w = _new_aux();
    const double K = M + m;
    add_ub(with(with(negated(a), z, -K), w, -K), c - m);
    add_ub(with(with(a, z, -K), w, K), M - c);
    // At w = 1 (and z = 0, its term then nothing) the last row is d <= -m.
    note_tie_row(generator, first_row + 3, w, K, -c - m, m, a, 1);
    // z = 0 states d >= m or d <= -m: the last two rows.
    note_margin_rows(generator, n, first_row + 2, first_row + 4);
    note_assumed_rows(generator, first_row, {z, w});
    return;
  }
  note_assumed_rows(generator, first_row, {z});
}

}  // namespace zelmar::sparse_emitter
