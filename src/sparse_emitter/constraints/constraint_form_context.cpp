// The form helpers that read the dispatcher call's environment, its flag column or the build's
// rows: column names, 0/1 column tests, truth columns of expressions, sums of boolean variables,
// counted comparisons, implication sides, flag and relation rows, literals of and/or chains and
// the conjunct-by-conjunct lowering of a conjunction.
#include <cmath>

#include "sparse_emitter/constraints/bool_support.hpp"
#include "sparse_emitter/constraints/constraint_forms.hpp"
#include "sparse_emitter/constraints/constraint_support.hpp"
#include "sparse_emitter/constraints/dispatcher.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/iteration.hpp"
#include "sparse_emitter/lookup_caches.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

// Supplies the right side when a boolean operand is restated as `operand == true`.
Value boolean_literal(bool value) {
  return Value::dict({{"type", "boolean_literal"}, {"value", value}, {"sem_type", "boolean"}});
}

}  // namespace

// True for a reference to a declared parameter that has no value yet, neither written in its
// declaration nor present in the data.
bool ConstraintLowering::_is_unbound_param_node(const Value& node) const {
  if (!node.is_dict()) return false;
  const std::string t = node_type(node);
  if (t != "name" && t != "indexed_name") return false;
  Value base = node.get(t == "name" ? "value" : "name");
  if (base.is_none()) return false;
  Value decl = find_decl_fast(gen, base);
  if (decl.is_none()) return false;
  const std::string dt = node_type(decl);
  if (dt != "parameter_inline" && dt != "parameter_inline_indexed" && dt != "parameter_external" &&
      dt != "parameter_external_indexed" && dt != "parameter_external_explicit" &&
      dt != "parameter_external_explicit_indexed")
    return false;
  // An inline value counts as a binding on its own. The external kinds skip this test and are
  // judged by the data alone.
  if ((dt == "parameter_inline" || dt == "parameter_inline_indexed") &&
      !decl.get("value").is_none())
    return false;
  return gen.data_dict.get(base).is_none();
}

// The name of the column a reference stands for. It depends on `env` for an indexed reference, so
// the same node can name another column in another iteration.
std::string ConstraintLowering::_var_name(const Value& node) {
  if (node_type(node) == "indexed_name") {
    // Index expressions (x[i + 1]) are evaluated under the environment.
    SciPyCSCCodeGenerator& g = gen;
    return g._multi_indexed_var_name(
        node, env, [&g](const Value& d, const Value& e) { return g._eval_index_expr(d, e); });
  }
  const Value& id = node.at("value");
  return id.is_str() ? id.as_str() : printed(id);
}

// Judged by the recorded column, not by the declared type: integrality 1 with bounds exactly 0 and
// 1. An integer variable bounded to 0..1 passes too.
bool ConstraintLowering::_is_decl_bool_var(const Value& node) {
  if (!_is_var(node)) return false;
  const std::string name = _var_name(node);
  const std::int64_t* pos = gen.var_indices.find(name);
  if (!pos || !gen.integrality) return false;
  const auto p = static_cast<std::size_t>(*pos);
  // Both vectors are checked against the position before they are read, since either may be
  // shorter than the column count.
  if (p >= gen.integrality->size() || (*gen.integrality)[p] != 1 || p >= gen.bounds.size())
    return false;
  // A bound that is not a number fails the test, so an open-ended column is never taken for a
  // boolean one.
  const BoundPair& b = gen.bounds[p];
  return b.lower.is_number() && b.lower.as_float() == 0.0 && b.upper.is_number() &&
         b.upper.as_float() == 1.0;
}

std::optional<std::string> ConstraintLowering::_try_expr(const Value& node) {
  try {
    return build._bool_expr_var(node, env);
  } catch (const SemanticError&) {
    // This side has no truth column; the form tries its other orientation or the next form.
    return std::nullopt;
  }
}

// Succeeds only if the whole tree consists of `+`, plain boolean names and numbers: `a + b + a +
// 2` gives a the coefficient 2, b the coefficient 1 and the constant 2. An indexed name, a bracket
// or a minus rejects the whole expression, not just that term.
std::optional<std::pair<CoefMap, double>> ConstraintLowering::_collect_sum(const Value& node) {
  CoefMap names;
  double constant = 0.0;
  std::vector<Value> stack{node};
  while (!stack.empty()) {
    Value n = std::move(stack.back());
    stack.pop_back();
    if (!n.is_dict()) return std::nullopt;
    const std::string& t = node_type(n);
    if (t == "name" && _is_boolean_var(gen, n)) {
      const Value& id = n.at("value");
      names.get_or_insert(id.is_str() ? id.as_str() : printed(id), 0.0) += 1.0;
    } else if (t == "binop" && is_text(n.get("op"), "+")) {
      // The right operand is pushed first so that the left one is popped first and the names are
      // met in written order.
      stack.push_back(n.at("right"));
      stack.push_back(n.at("left"));
    } else if (t == "number") {
      Value v = n.get("value", Value(0));
      if (!v.is_number()) return std::nullopt;
      constant += v.as_float();
    } else {
      return std::nullopt;
    }
  }
  return std::make_pair(std::move(names), constant);
}

// Expands a sum into one environment per instance that passes its filter, in iteration order. The
// body is not evaluated, so callers can treat it once per environment.
std::vector<Value> ConstraintLowering::sum_instances(const Value& sum_node) {
  Value iterators = sum_node.get("iterators");
  if (iterators.is_none()) iterators = Value::list();
  Value filter = sum_node.get("index_constraint");
  std::vector<Value> out;
  for_each_index_combination(
      gen, iterators, env.is_dict() ? env : Value::dict(),
      [&](const Value& instance_env, const std::vector<Value>&) {
        if (!filter.is_none() && !index_filter_passes(gen, filter, instance_env, "sum")) return;
        out.push_back(instance_env);
      });
  return out;
}

// Matches only `sum(...) (comparison) >= k` or `== k`, with the sum on the left and a number node
// on the right. Each early return hands back `found` before any field is filled, so callers must
// test `found.found` before reading the rest.
SumOfComparisons ConstraintLowering::_detect_sum_of_comparisons(const Value& left_in,
                                                                const Value& right_in,
                                                                const Value& op) {
  SumOfComparisons found;
  Value l = _local_unwrap_paren(left_in);
  Value r = _local_unwrap_paren(right_in);
  if (node_type(l) != "sum" || node_type(r) != "number") return found;
  if (!is_text(op, ">=") && !is_text(op, "==")) return found;
  Value inner = _local_unwrap_paren(l.get("expression"));
  if (!_local_is_simple_comparison(inner)) return found;
  found.found = true;
  found.inner = inner;
  // The value is passed on as the number node holds it, without a check that it is whole or within
  // the number of instances.
  found.k = r.get("value");
  found.sum_node = l;
  return found;
}

std::pair<Value, Value> ConstraintLowering::_normalize_implication_nodes(const Value& ant,
                                                                         const Value& cons) {
  // A side `X == lit` or `X != lit` with X a condition that is not a single comparison (an "and",
  // "or", "not", "=>", a comparison in brackets compared with false, ...): its truth column,
  // as the 0/1 quantity `aux == 1` or `aux == 0`. Its leaves are never asserted on their own.
  auto as_truth_column = [&](const Value& side) -> Value {
    if (node_type(side) != "constraint") return side;
    const Value op = side.get("op");
    if (!is_text(op, "==") && !is_text(op, "!=")) return side;
    Value l = _local_unwrap_paren(side.get("left"));
    Value r = _local_unwrap_paren(side.get("right"));
    // Without a literal on either side this is an ordinary equation and stays as written.
    if (!_is_bool_literal(l) && !_is_bool_literal(r)) return side;
    Value x = _is_bool_literal(l) ? r : l;
    Value lit = _is_bool_literal(l) ? l : r;
    // A plain variable compared with a literal needs no extra column, and two literals hold no
    // condition. Both are left for the forms that read them directly.
    if (_is_var(x) || _is_bool_literal(x) || !is_bool_operand(build, x, env)) return side;
    // The operator `!=` flips the literal: `(a and b) != true` wants 0, `(a and b) != false` wants
    // 1, and with `==` the literal is taken as it stands.
    const bool wanted = lit.get("value").truthy() != is_text(op, "!=");
    // Requested only after all tests have passed, so a side that is returned unchanged asks for no
    // truth column.
    std::string z = build._bool_expr_var(x, env);
    return Value::dict(
        {{"type", "constraint"},
         {"op", "=="},
         {"left", Value::dict({{"type", "aux_var"}, {"name", z}, {"sem_type", "boolean"}})},
         {"right", Value::dict({{"type", "number"}, {"value", wanted ? 1 : 0}})}});
  };
  // The unwrapping must come first: it turns `(x >= 1) == true` into the plain constraint `x >=
  // 1`, which then needs no truth column. What still compares a condition with a literal goes
  // through the column.
  Value a = as_truth_column(_unwrap_bool_eq_true(ant));
  Value c = as_truth_column(_unwrap_bool_eq_true(cons));
  return {a, c};
}

// The form is evaluated under the current `env`, so any condition inside the side enters as its
// truth column.
LinearForm ConstraintLowering::_lin_imp(const Value& expr) {
  if (!expr.is_dict()) throw SemanticError("Unsupported expression in implication linearization");
  auto [a, c] = build.linear_form(expr, env);
  return LinearForm{std::move(a), c};
}

// Left minus right, with the constant kept on the same side: `2x + 3` against `x + 5` gives x with
// coefficient 1 and constant -2. A row for `left <= right` therefore has 2, the negated constant,
// on its right side.
LinearForm ConstraintLowering::_diff_imp(const Value& left_side, const Value& right_side) {
  LinearForm l = _lin_imp(left_side);
  LinearForm r = _lin_imp(right_side);
  for (const auto& [name, coef] : r.a) l.a.get_or_insert(name, 0.0) -= coef;
  l.c -= r.c;
  return l;
}

LinearForm ConstraintLowering::_emit_consequent(const Value& cons_node) {
  return _diff_imp(cons_node.get("left"), cons_node.get("right"));
}

// Writes `sum(coef * column) + flag_coef * flag <= rhs`. To hold `x <= 5` only while the flag is
// 1, with a slack of 10, pass flag_coef 10 and rhs 15: flag 1 leaves `x <= 5`, flag 0 leaves `x <=
// 15`. The column in `flag_name` must be set before the call.
void ConstraintLowering::_add_le(const CoefMap& coef_dict, double flag_coef, double rhs) {
  RowBuilder row = build.new_row();
  for (const auto& [name, coef] : coef_dict) row.add(indexed_column(gen, name), coef);
  row.add(column_at(gen, flag_name), flag_coef);
  build.append_ub_row(row, rhs, false);
}

// Relates two truth columns in one row by `rel_op`. The returned text tells the caller whether the
// row went to the equalities or to the upper-bound rows.
std::string ConstraintLowering::_emit_bool_relation(const std::string& lhs_var,
                                                    const std::string& rhs_var) {
  const std::int64_t l = column_at(gen, lhs_var);
  const std::int64_t r = column_at(gen, rhs_var);
  RowBuilder row = build.new_row();
  if (rel_op == "==" || rel_op == "<=") {
    row.set(l, 1.0);
    row.add(r, -1.0);
  } else {
    // An upper-bound row can only say "at most", so lhs >= rhs is written with both signs turned:
    // `-lhs + rhs <= 0`.
    row.set(l, -1.0);
    row.add(r, 1.0);
  }
  if (rel_op == "==") {
    build.append_eq_row(row, 0.0, false);
    return "eq";
  }
  build.append_ub_row(row, 0.0, false);
  return "ub";
}

// Accepts `v == 0`, `v == 1` and their mirrored forms, and returns the column name with its
// polarity. The checks run from the shape of the node to the column itself, so each error names
// the first thing that does not fit.
std::pair<std::string, int> ConstraintLowering::resolve_var_and_polarity(const Value& atom) {
  if (node_type(atom) != "constraint" || !is_text(atom.get("op"), "=="))
    throw SemanticError("Unsupported atomic boolean term for SciPy AND/OR linearization");
  if (!_is_atomic_bool(atom))
    throw SemanticError("Unsupported comparison in boolean linearization (expected v == 0/1)");
  auto [varname, polarity] = build._atomic_bool(atom, env);
  if (!gen.var_indices.contains(varname))
    throw SemanticError("Variable '" + varname + "' not found for boolean linearization");
  // v == 1 is v itself only when v takes the values 0 and 1 alone.
  const Value& l = atom.at("left");
  // The shape test above ensures that one side is a variable, so if the left is not, the right is.
  if (!build.zero_one_column_of(_is_var(l) ? l : atom.at("right"), env))
    throw SemanticError("Variable '" + varname + "' is not a 0/1 column for boolean linearization");
  return {varname, polarity};
}

// Each conjunct becomes a constraint of its own instead of one truth column for the whole
// conjunction, which is enough where the conjunction must hold.
void ConstraintLowering::_emit_conj(const Value& node_in) {
  std::vector<Value> stack{node_in};
  while (!stack.empty()) {
    Value node = _local_unwrap_paren(stack.back());
    stack.pop_back();
    // A conjunct that is no node would be a constraint dropped.
    if (!node.is_dict()) throw gen._unsupported_type_error("boolean leaf", node);
    const std::string t = node_type(node);
    if (t == "and") {
      // Conjuncts in their written order, left operand first.
      stack.push_back(node.get("right"));
      stack.push_back(node.get("left"));
      continue;
    }
    // Conjuncts are read left to right: one over data alone that fails makes the conjunction
    // fail, which its own row states, and the conjuncts after it are never read.
    const bool fails = build.data_truth(node, env) == false;
    if (t == "constraint") {
      // The failing conjunct is handed on before the return. Leaving without it would lose the
      // only statement that the conjunction cannot hold.
      build.handle_constraint(node, env);
      if (fails) return;
      continue;
    }
    Value pseudo;
    if (t == "binop" && is_comparison_op(node.get("op"))) {
      // A comparison used as an expression is restated as a constraint with the same operator and
      // operands, so it gets direct rows rather than a truth column compared with true.
      pseudo = Value::dict({{"type", "constraint"},
                            {"op", node.at("op")},
                            {"left", node.at("left")},
                            {"right", node.at("right")}});
    } else if (is_bool_operand(build, node, env) || _is_bool_literal(node) ||
               is_text(node.get("sem_type"), "boolean")) {
      // A connective, literal or other boolean operand has no two sides of its own, so it is
      // stated as equal to true.
      pseudo = Value::dict(
          {{"type", "constraint"}, {"op", "=="}, {"left", node}, {"right", boolean_literal(true)}});
    } else {
      throw gen._unsupported_type_error("boolean leaf", node);
    }
    build.handle_constraint(pseudo, env);
    if (fails) return;
  }
}

}  // namespace zelmar::sparse_emitter
