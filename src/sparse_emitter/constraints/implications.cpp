// Implications `A => B`: the antecedent's exact truth column f switches the consequent's rows on.
//
// f equals the truth of A in both directions (a comparison's truth column states A's boundary
// and its margin: `x >= 3` is true at x = 3, `x > 3` only from 3 + 1 over whole values), so B is
// enforced wherever A holds and nowhere else. A comparison consequent d op 0 (d = left - right)
// becomes big-M rows over f whose M is the extent of d over the box of its columns:
//   d <= 0 :  d <= M_above (1 - f)      d >= 0 :  -d <= M_below (1 - f)
//   d == 0 :  both rows.
// A strict consequent is first restated non-strict with its margin (1 over whole values, the
// continuous margin otherwise). A conjunction consequent is each of its conjuncts under f; any
// other condition consequent is its truth column z with f <= z.
#include <algorithm>
#include <cmath>

#include "sparse_emitter/constraints/bool_support.hpp"
#include "sparse_emitter/constraints/constraint_forms.hpp"
#include "sparse_emitter/constraints/constraint_support.hpp"
#include "sparse_emitter/constraints/dispatcher.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/model_notation.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

// A comparison of two numeric sides: none of them a condition with a truth column of its own or
// a truth literal (`b == 1` over a 0/1 column b is the column itself; over any other b it is a
// comparison of numbers).
bool numeric_comparison(ConstraintBuildState& st, const Value& node, const Value& env) {
  if (!is_comparison_node(node) || is_text(node.get("op"), "!=")) return false;
  for (const char* side : {"left", "right"}) {
    const Value s = _local_unwrap_paren(node.get(side));
    if (_is_bool_literal(s) || is_bool_operand(st, s, env)) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> ConstraintLowering::zero_one_literal_column(const Value& node) {
  const Value one = _extract_var_eq_val(node, 1);
  const Value v = one.is_none() ? _extract_var_eq_val(node, 0) : one;
  if (v.is_none()) return std::nullopt;
  std::optional<std::string> column = build.zero_one_column_of(v, env);
  if (column && one.is_none()) return build.negation_column(*column);
  return column;
}

void ConstraintLowering::implication_branch() {
  const Value ant_in = constr.get("antecedent");
  const Value cons_in = constr.get("consequent");
  if (!ant_in.is_dict() || !cons_in.is_dict())
    throw SemanticError("Semantic Error: An implication needs a condition on each side of '=>'");
  if (!build.mentions_variables(ant_in)) {
    // A condition over data alone (a loop index, a parameter, any connective of them): decided
    // now; when it holds the consequent is a constraint of its own, when it fails nothing is
    // asked and the consequent is never read (`t > 1 => x[t] >= x[t-1]` at t = 1).
    const std::optional<bool> truth = build.data_truth(ant_in, env);
    if (!truth)
      throw SemanticError("Semantic Error: The condition before '=>' cannot be decided: " +
                          model_notation(_unwrap_bool_eq_true(ant_in)));
    if (*truth) build.handle_constraint(cons_in, env);
    return;
  }
  auto [ant, cons] = _normalize_implication_nodes(ant_in, Value());
  (void)cons;
  // An antecedent `b == 1` or `b == 0` over a 0/1 column is that column or its negation; any
  // other condition is its truth column.
  std::optional<std::string> literal = zero_one_literal_column(ant);
  flag_name = literal ? *literal : build._bool_expr_var(ant, env);
  enforce_under_flag(cons_in);
}

void ConstraintLowering::enforce_under_flag(const Value& node_in) {
  Value node = _unwrap_bool_eq_true(_local_unwrap_paren(node_in));
  const std::string t = node_type(node);
  // A conjunction asserted true: each conjunct under the flag.
  Value conj;
  if (t == "and") conj = node;
  if (t == "constraint" && is_text(node.get("op"), "==")) {
    Value l = _local_unwrap_paren(node.get("left"));
    Value r = _local_unwrap_paren(node.get("right"));
    if (node_type(l) == "and" && _is_true(r)) conj = l;
    if (node_type(r) == "and" && _is_true(l)) conj = r;
  }
  if (!conj.is_none()) {
    // Left to right: a conjunct over data alone that fails holds the flag at 0 by its own row,
    // and the conjunct after it is never read.
    enforce_under_flag(conj.get("left"));
    if (build.data_truth(conj.get("left"), env) == false) return;
    enforce_under_flag(conj.get("right"));
    return;
  }
  if (numeric_comparison(build, node, env) && build.mentions_variables(node)) {
    const std::string op = node.at("op").as_str();
    LinearForm d = _emit_consequent(node);
    // Whole rows get their whole threshold and margin 1; others continuous_margin for a strict
    // operator.
    const NormalComparison n = normal_comparison(gen, d.a, d.c, op);
    if (n.unreachable) {
      // a.x is whole at every integer point and never meets a threshold that is not: the flag is
      // 0. Its two rows would let the solver hold an integer column within its integrality
      // tolerance of the threshold instead (x = -334.999999 passing for -335).
      _add_le(CoefMap(), 1.0, 0.0);
      ++build.ub_row_idx;
      return;
    }
    // A strict consequent holds by its margin (a non-strict one is stated exactly).
    const bool strict = op == "<" || op == ">";
    // Off whole numbers, over integer columns only, the M keeps room beyond the reach of the
    // consequent's side (a margin, and the rounding of M beside the threshold): the check after
    // the solve holds such a row at whole values exactly, at the box's corner too, where M - c
    // rounded down would break it by a unit in its last place. (A row with a continuous column
    // is held within the solver's tolerance.)
    auto integer_columns_only = [&] {
      for (const auto& [name, coef] : n.a) {
        const std::int64_t* pos = gen.var_indices.find(name);
        if (!pos || !gen.integrality || (*gen.integrality)[static_cast<std::size_t>(*pos)] != 1)
          return false;
      }
      return true;
    };
    auto room = [&](double M) {
      if (n.whole || !(M > 0.0) || !std::isfinite(M) || !integer_columns_only()) return M;
      const double size = std::fabs(M) + std::fabs(n.c);
      return M + std::max(n.margin, 16.0 * (std::nextafter(size, HUGE_VAL) - size));
    };
    if (n.op == "<=" || n.op == "==") {
      const double M = room(big_m_above(gen, n.a, n.c));
      const std::size_t first_row = build.b_ub.size();
      _add_le(n.a, M, M - n.c);
      ++build.ub_row_idx;
      note_tie_row(gen, first_row, flag_name, M, -n.c, n.margin, n.a);
      if (strict) note_margin_rows(gen, n, first_row, build.b_ub.size());
      note_assumed_rows(gen, first_row, {flag_name});
    }
    if (n.op == ">=" || n.op == "==") {
      CoefMap neg;
      for (const auto& [name, coef] : n.a) neg.set(name, -coef);
      const double M = room(big_m_below(gen, n.a, n.c));
      const std::size_t first_row = build.b_ub.size();
      _add_le(neg, M, M + n.c);
      ++build.ub_row_idx;
      note_tie_row(gen, first_row, flag_name, M, n.c, n.margin, n.a);
      if (strict) note_margin_rows(gen, n, first_row, build.b_ub.size());
      note_assumed_rows(gen, first_row, {flag_name});
    }
    return;
  }
  // Any other condition (a disjunction, a negation, '!=', a 0/1 variable, a comparison over
  // data alone): its exact truth column z, with flag <= z (`v == 1` over a 0/1 column: flag <= v).
  std::optional<std::string> literal = zero_one_literal_column(node);
  const std::string z = literal ? *literal : build._bool_expr_var(node, env);
  CoefMap row;
  row.set(z, -1.0);
  _add_le(row, 1.0, 0.0);
  ++build.ub_row_idx;
}

}  // namespace zelmar::sparse_emitter
