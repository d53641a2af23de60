// The constraint dispatcher: its entry, the branch of each node type, forall unrolling and the
// generic linear row.
//
// Every node either becomes rows or raises. Nothing is skipped: an unknown node type or operator
// is an error, never a constraint that silently holds. Conditions over decision variables stand
// as their exact 0/1 truth columns wherever a number may stand (counts, weighted sums, a truth
// compared with a number), so the generic row states those constraints exactly too.
#include "sparse_emitter/constraints/dispatcher.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>

#include "shared_types/numeric_rules.hpp"
#include "shared_types/refusal_text.hpp"
#include "shared_types/source_pos.hpp"
#include "shared_types/whole_bounds.hpp"
#include "sparse_emitter/constraints/bool_support.hpp"
#include "sparse_emitter/constraints/constraint_forms.hpp"
#include "sparse_emitter/constraints/constraint_support.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/iteration.hpp"
#include "sparse_emitter/lookup_caches.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

constexpr const char* kTag = "[SciPyCSCCodeGenerator] ";
constexpr double kInf = std::numeric_limits<double>::infinity();
// A plain row on its lattice is scaled to whole numbers where its scaled values stay within
// this, or where its smallest coefficient is below this ratio of its largest.
constexpr double kSmallScaledReach = rules::PLAIN_ROW_SCALED_REACH;
constexpr double kTinyCoefficientRatio = rules::PLAIN_ROW_TINY_COEFFICIENT;

std::string key_text(const ColumnKey& key) {
  if (const std::string* name = std::get_if<std::string>(&key)) return *name;
  return std::to_string(std::get<std::int64_t>(key));
}

bool is_integral(double v) { return std::isfinite(v) && v == std::trunc(v); }

// The column of entry `i` of a side's coefficient map.
std::int64_t column_of(const SciPyCSCCodeGenerator& gen, const LinearCoefs& coefs, std::size_t i) {
  const ColumnKey& key = coefs.entry(i).first;
  if (const std::int64_t* pos = std::get_if<std::int64_t>(&key)) return *pos;
  const std::string& name = std::get<std::string>(key);
  // Where the column index held the name when the term was added, if it still does.
  const VarIndices& columns = gen.var_indices;
  const std::size_t at = coefs.hint(i);
  if (at < columns.size() && columns.entry(at).first == name) return columns.entry(at).second;
  return indexed_column(gen, name);
}

}  // namespace

void ConstraintBuildState::handle_constraint(const Value& constr, const Value& env,
                                             const std::optional<std::string>& /*prefix*/) {
  ConstraintLowering(*this, constr, env).run();
}

ConstraintLowering::ConstraintLowering(ConstraintBuildState& build_state, const Value& node,
                                       const Value& environment)
    : build(build_state), gen(build_state.generator), constr(node), env(environment) {}

void ConstraintLowering::run() {
  const Value type = constr.get("type");
  if (is_text(type, "constraint")) {
    if (_is_unbound_param_node(constr.get("left")) || _is_unbound_param_node(constr.get("right")))
      throw SemanticError("Constraint references parameter with no data provided");
  }
  if (debug_on()) sparse_log().debug(std::string(kTag) + "handle_constraint: " + printed(constr));
  // Bounds stated by rows over one column are recorded by the generic row itself, for the big-M
  // sizing of the constraints lowered after it.
  if (is_text(type, "implication_constraint")) return implication_branch();
  const Value& t = constr.at("type");
  if (is_text(t, "constraint")) return constraint_branch();
  if (is_text(t, "forall_constraint")) return forall_branch();
  // A node nobody lowers would be a constraint that silently holds.
  throw gen._unsupported_type_error("constraint", t);
}

void ConstraintLowering::constraint_branch() {
  left = constr.at("left");
  right = constr.at("right");
  op_sym_top = constr.get("op");
  // A sum on the left is no condition and no truth literal, so no relation of booleans takes it:
  // a weighted sum of conditions compared with a value, and a count of comparisons compared with
  // a number, are rows over the conditions' truth columns (weighted), which the generic row
  // states exactly. "!=" over such a sum is the truth column of the inequality.
  if (!is_text(op_sym_top, "!=") && (_weighted_bool_sum_early(left).has_value() ||
                                     _detect_sum_of_comparisons(left, right, op_sym_top).found))
    return generic_linear_row();
  // A conjunction asserted true is each conjunct as a constraint of its own; a disjunction
  // asserted true its own row.
  const Value asserted = asserted_connective();
  if (node_type(asserted) == "and") return _emit_conj(asserted);
  if (node_type(asserted) == "or") return asserted_disjunction(asserted);
  if (relation_of_conditions()) return;
  if (boolean_relation()) return;
  if (is_text(op_sym_top, "!=") &&
      (build.mentions_variables(left) || build.mentions_variables(right)))
    return not_equal_row();
  generic_linear_row();
}

Value ConstraintLowering::asserted_connective() const {
  const Value l = _local_unwrap_paren(left);
  const Value r = _local_unwrap_paren(right);
  for (const auto& [side, other] : {std::pair<const Value&, const Value&>{l, r}, {r, l}}) {
    if (!is_and_or(side) || !_is_bool_literal(other)) continue;
    // `X == true` and `X != false` assert X; `== false` asks for its negation, which its truth
    // column states.
    const bool truth = other.get("value").truthy();
    if ((is_text(op_sym_top, "==") && truth) || (is_text(op_sym_top, "!=") && !truth)) return side;
  }
  return Value();
}

void ConstraintLowering::asserted_disjunction(const Value& tree) {
  // At least one leaf holds: sum of the leaves' 0/1 literals >= 1. A 0/1 variable (or its
  // negation, or `v == 0/1` over a 0/1 column) is its own literal; a comparison or a conjunction
  // of comparisons gets a flag that switches its rows on, as an implication's consequent is
  // (`d != 0` as the two flagged disjuncts d < 0 and d > 0); any other condition its truth
  // column.
  std::vector<std::pair<std::string, int>> literals;
  auto flagged = [&](const std::vector<Value>& comparisons) {
    flag_name = build._new_aux();
    literals.emplace_back(flag_name, 1);
    for (const Value& comparison : comparisons) enforce_under_flag(comparison);
  };
  std::vector<Value> leaves{tree};
  while (!leaves.empty()) {
    const Value n = _local_unwrap_paren(leaves.back());
    leaves.pop_back();
    if (node_type(n) == "or") {
      leaves.push_back(n.at("right"));
      leaves.push_back(n.at("left"));
      continue;
    }
    // The leaves are read left to right, and one over data alone is decided now: a true one makes
    // the disjunction hold, so nothing is asked and the leaves after it are never read (`t == 1 ||
    // x[t-1] >= 1` at t = 1 reads no x[0]); a false one adds no literal.
    std::optional<bool> known = build.data_truth(n, env);
    if (!known) known = build.decided_connective(n, env);
    if (known) {
      if (*known) return;
      continue;
    }
    const bool negated = node_type(n) == "not";
    const Value v = negated ? _local_unwrap_paren(n.get("value")) : n;
    if (_is_var(v)) {
      if (std::optional<std::string> col = build.zero_one_column_of(v, env)) {
        literals.emplace_back(*col, negated ? -1 : 1);
        continue;
      }
    }
    if (!negated && node_type(v) == "constraint" && _is_atomic_bool(v)) {
      try {
        literals.push_back(resolve_var_and_polarity(v));
        continue;
      } catch (const SemanticError&) {
        // Not over a 0/1 column: a comparison like any other.
      }
    }
    if (is_comparison_node(n) && is_text(n.get("op"), "!=") &&
        !is_bool_operand(build, _local_unwrap_paren(n.get("left")), env) &&
        !is_bool_operand(build, _local_unwrap_paren(n.get("right")), env) &&
        !_is_bool_literal(_local_unwrap_paren(n.get("left"))) &&
        !_is_bool_literal(_local_unwrap_paren(n.get("right")))) {
      for (const char* op : {"<", ">"})
        flagged({Value::dict({{"type", "binop"},
                              {"op", op},
                              {"left", n.at("left")},
                              {"right", n.at("right")},
                              {"sem_type", "boolean"}})});
      continue;
    }
    std::vector<std::vector<Value>> disjuncts;
    try {
      disjuncts = _disjuncts(gen, n);
    } catch (const SemanticError&) {
      literals.emplace_back(build._bool_expr_var(n, env), 1);
      continue;
    }
    for (const std::vector<Value>& comparisons : disjuncts) flagged(comparisons);
  }
  // sum(pos) + sum(1 - neg) >= 1, stored as -sum(pos) + sum(neg) <= n_neg - 1.
  RowBuilder row = build.new_row();
  double negatives = 0;
  for (const auto& [col, polarity] : literals) {
    row.add(column_at(gen, col), polarity > 0 ? -1.0 : 1.0);
    if (polarity < 0) negatives += 1;
  }
  build.append_ub_row(row, negatives - 1.0);
}

bool ConstraintLowering::relation_of_conditions() {
  if (!is_text(op_sym_top, "==") && !is_text(op_sym_top, "<=") && !is_text(op_sym_top, ">="))
    return false;
  const Value l = _local_unwrap_paren(left);
  const Value r = _local_unwrap_paren(right);
  if (!is_bool_operand(build, l, env) || !is_bool_operand(build, r, env)) return false;
  // Two 0/1 variables: the generic row says the same.
  if (_is_var(l) && _is_var(r)) return false;
  const std::string zl = build._bool_expr_var(l, env);
  const std::string zr = build._bool_expr_var(r, env);
  rel_op = op_sym_top.as_str();
  if (_emit_bool_relation(zl, zr) == "eq")
    ++build.eq_row_idx;
  else
    ++build.ub_row_idx;
  return true;
}

void ConstraintLowering::not_equal_row() {
  const Value relation = Value::dict(
      {{"type", "binop"}, {"op", "!="}, {"left", left}, {"right", right}, {"sem_type", "boolean"}});
  const std::string z = build._bool_expr_var(relation, env);
  RowBuilder row = build.new_row();
  row.add(column_at(gen, z), 1.0);
  build.append_eq_row(row, 1.0);
}

bool ConstraintLowering::boolean_relation() {
  if (!is_text(op_sym_top, "==") && !is_text(op_sym_top, "!=")) return false;
  const Value l = _local_unwrap_paren(left);
  const Value r = _local_unwrap_paren(right);
  const bool bl = is_bool_operand(build, l, env);
  const bool br = is_bool_operand(build, r, env);
  auto plain = [](const Value& s) {
    const std::string& t = node_type(s);
    return t == "name" || t == "indexed_name";
  };
  auto side_ok = [&](const Value& s, bool is_bool, bool other_bool) {
    if (is_bool) return true;
    if (node_type(s) == "boolean_literal") return true;
    return other_bool && truth_literal(s).has_value();
  };
  if (!side_ok(l, bl, br) || !side_ok(r, br, bl)) return false;
  const bool composite = (bl && !plain(l)) || (br && !plain(r));
  // b == c and b == true of 0/1 variables are linear rows already.
  if (is_text(op_sym_top, "==") && !composite) return false;
  if (!(bl && involves_decision_variables(gen, l)) &&
      !(br && involves_decision_variables(gen, r))) {
    // Data alone (`(sum(i in R) a[i] < 4) == true;`): decided now, as a row that holds (0 <= 0) or
    // fails (0 <= -1); a value only the script knows is left to the generic row.
    EvalResult r_ground = gen._eval_expr(Value::dict({{"type", "binop"},
                                                      {"op", op_sym_top},
                                                      {"left", left},
                                                      {"right", right},
                                                      {"sem_type", "boolean"}}),
                                         env);
    if (!r_ground.coef_dict.empty() || !r_ground.value.is_number()) return false;
    build.append_ub_row(build.new_row(), r_ground.value.truthy() ? 0.0 : -1.0);
    return true;
  }
  // The relation's truth column, fixed to 1.
  const std::string z = build._bool_expr_var(constr, env);
  RowBuilder row = build.new_row();
  row.add(*gen.var_indices.find(z), 1.0);
  build.append_eq_row(row, 1.0);
  return true;
}

void ConstraintLowering::generic_linear_row() {
  if (build.has_condition(left) || build.has_condition(right)) return condition_row();
  if (planned_sum_row()) return;
  auto [lhs_dict, lhs_const] = gen._accumulate_sum_to_dict(left, env, 1);
  auto [rhs_dict, rhs_const] = gen._accumulate_sum_to_dict(right, env, 1);
  const bool debug = debug_on();
  if (debug) {
    sparse_log().debug(std::string(kTag) + "lhs_const: " + printed(Value(lhs_const)) +
                       ", rhs_const: " + printed(Value(rhs_const)));
  }

  RowBuilder row = build.new_row();
  auto place = [&](const LinearCoefs& coefs, double factor, const char* side) {
    for (std::size_t i = 0; i < coefs.size(); ++i) {
      const auto& [key, coef] = coefs.entry(i);
      const std::int64_t idx = column_of(gen, coefs, i);
      if (debug)
        sparse_log().debug(std::string(kTag) + side + " vname: " + key_text(key) +
                           ", coef: " + printed(Value(coef)) + ", idx: " + std::to_string(idx));
      row.add(idx, factor * coef);
    }
  };
  place(lhs_dict, 1.0, "LHS");
  place(rhs_dict, -1.0, "RHS");
  const double rhs_value = rhs_const - lhs_const;
  if (debug)
    sparse_log().debug(std::string(kTag) +
                       "Final constraint row: " + std::to_string(row.finish().size()) +
                       " entries, rhs_value: " + printed(Value(rhs_value)));

  finish_row(row, rhs_value);
}

bool ConstraintLowering::planned_sum_row() {
  // A side that is one sum a compiled plan covers (the rows of a forall over a grid of columns,
  // each a sum over one of its lines) goes from the plan's (column entry, coefficient) pairs to
  // the row directly; the coefficients and the constant are the very sums the coefficient map
  // would hold. Anything else, and any plan that declines, takes the general way.
  if (debug_on() || node_type(left) != "sum") return false;
  const Value outer = env.is_dict() && env.size() > 0 ? env : Value::dict();
  // The build's buffer, lent for the while (its room is kept from row to row).
  struct Lent {
    PlannedTerms& home;
    PlannedTerms terms;
    explicit Lent(PlannedTerms& h) : home(h) { std::swap(terms, home); }
    ~Lent() { std::swap(terms, home); }
  } lent(build.planned_terms);
  PlannedTerms& planned = lent.terms;
  planned.coefs.clear();
  planned.constants.clear();
  planned.distinct = true;
  if (!plan_sum_terms(gen, left, outer, planned) || !planned.distinct) return false;
  double lhs_const = 0.0;
  for (double c : planned.constants) lhs_const += 1.0 * c;
  auto [rhs_dict, rhs_const] = gen._accumulate_sum_to_dict(right, env, 1);
  const VarIndices& columns = gen.var_indices;
  if (rhs_dict.empty()) {
    // Distinct columns, each met once: the finished row is the terms that do not vanish, in
    // column order (RowBuilder::finish of the same additions).
    const auto width = static_cast<std::int64_t>(gen.var_names.size());
    SparseRow entries;
    entries.reserve(planned.coefs.size());
    bool in_range = true;
    for (const auto& [entry, coef] : planned.coefs) {
      const std::int64_t col = planned.column(entry, columns);
      in_range = in_range && col >= 0 && col < width;
      const double value = 0.0 + 1.0 * (0.0 + 1.0 * coef);
      if (row_keeps(value)) entries.emplace_back(col, value);
    }
    if (in_range) {
      order_by_column(entries);
      finish_row(entries, rhs_const - lhs_const);
      return true;
    }
  }
  RowBuilder row = build.new_row();
  for (const auto& [entry, coef] : planned.coefs)
    row.add(planned.column(entry, columns), 1.0 * (0.0 + 1.0 * coef));
  for (std::size_t i = 0; i < rhs_dict.size(); ++i)
    row.add(column_of(gen, rhs_dict, i), -1.0 * rhs_dict.entry(i).second);
  finish_row(row, rhs_const - lhs_const);
  return true;
}

void ConstraintLowering::condition_row() {
  auto [la, lc] = build.linear_form(left, env);
  auto [ra, rc] = build.linear_form(right, env);
  RowBuilder row = build.new_row();
  for (const auto& [name, coef] : la) row.add(column_at(gen, name), coef);
  for (const auto& [name, coef] : ra) row.add(column_at(gen, name), -coef);
  finish_row(row, rc - lc);
}

void ConstraintLowering::finish_row(const RowBuilder& row, double rhs_value) {
  finish_row(row.finish(), rhs_value);
}

void ConstraintLowering::finish_row(const SparseRow& entries, double rhs_value) {
  const Value& op = constr.at("op");
  const std::string o = op.is_str() ? op.as_str() : std::string();
  if (o != "==" && o != "<=" && o != ">=" && o != "<" && o != ">" && o != "!=")
    throw gen._unsupported_operator_error("constraint", op);
  if (entries.empty() && (o == "<" || o == ">" || o == "!=")) {
    // Data alone: the row holds (0 <= 0) or fails (0 <= -1), as the comparison does.
    const double d = -rhs_value;  // lhs - rhs
    const bool holds = o == "<" ? d < 0 : o == ">" ? d > 0 : d != 0;
    return build.append_ub_entries(entries, holds ? 0.0 : -1.0);
  }
  if (o == "!=")
    throw SemanticError("Semantic Error: '!=' over decision variables reached the linear row");
  // A right-hand side within rounding noise of a whole number (0.1 * 30) counts as that number.
  // The window is a few hundred units in its last place: 1974721.999992, a six-place threshold,
  // is 8e-6 from a whole number and stays where it is.
  const double r = rules::nearly_whole(rhs_value);
  // Over integer columns with whole coefficients the row takes whole values only: row <= r is
  // row <= floor(r), row >= r is row >= ceil(r) (a count >= 2.5 is a count >= 3), row < r is
  // row <= ceil(r) - 1 and row > r is row >= floor(r) + 1.
  auto whole_row = [&] {
    if (!std::isfinite(r) || !gen.integrality.has_value()) return false;
    for (const auto& [col, value] : entries) {
      auto p = static_cast<std::size_t>(col);
      if (!is_integral(value) || p >= gen.integrality->size() || (*gen.integrality)[p] != 1)
        return false;
    }
    return true;
  };
  // Decimal coefficients on integer columns (0.5 * x == 0.4999995): scaled to whole numbers,
  // the row takes whole values only, and a threshold off that lattice is stated by floor and
  // ceil of the scaled threshold, as for a whole row. The solver would otherwise meet it within
  // its tolerances (x = 0.999999 passes for 1, and 0.5 * 0.999999 is 0.4999995). A threshold on
  // the lattice is stated on the scaled row too where the scaled row stays small, or where a
  // coefficient is tiny beside the others: in exact numbers, the solver's presolve cannot round
  // a bound it derives past a point on the threshold (a coefficient 0.000002 beside values near
  // 10^5 turns the rounding noise of the other terms into x >= 155215.0000001, which it rounds up
  // to 155216). Other rows on their lattice stay as written: HiGHS has stopped short of the
  // optimum of rows scaled to values near 2e12 that it solves as written.
  // Only a row whose every column is an integer column as declared has a lattice (what
  // scaled_lattice_row reads): read here by position, a row with a continuous column is passed
  // over without spelling its columns' names and looking each one up, which at millions of
  // columns would also make the column index hash every name.
  auto over_integer_columns = [&] {
    if (!gen.integrality.has_value()) return false;
    bool any = false;
    for (const auto& [col, value] : entries) {
      if (value == 0.0) continue;
      auto p = static_cast<std::size_t>(col);
      if (p >= gen.integrality->size() || (*gen.integrality)[p] != 1) return false;
      any = true;
    }
    return any;
  };
  // The row on its lattice, its threshold there and the divisor that puts that threshold back in
  // the row's units: 1 for the scaled row, F where an inequality keeps the model's units.
  auto lattice_row = [&]() -> std::optional<std::tuple<SparseRow, double, double>> {
    if (entries.empty() || o == "<" || o == ">" || whole_row() || !over_integer_columns())
      return std::nullopt;
    CoefMap a;
    a.reserve(entries.size());
    for (const auto& [col, value] : entries)
      a.set(gen.var_names.at(static_cast<std::size_t>(col)), value);
    std::optional<LatticeRow> lattice = scaled_lattice_row(gen, a, r);
    if (!lattice) return std::nullopt;
    if (is_integral(lattice->threshold)) {
      double smallest = kInf, largest = 0.0;
      for (const auto& [col, value] : entries) {
        smallest = std::min(smallest, std::fabs(value));
        largest = std::max(largest, std::fabs(value));
      }
      const auto [lo, hi] = linear_range(gen, a, -r);
      const double reach = lattice->factor * std::max({std::fabs(lo), std::fabs(hi), std::fabs(r)});
      if (smallest >= kTinyCoefficientRatio * largest && !(reach <= kSmallScaledReach))
        return std::nullopt;
    }
    // Off its lattice an inequality whose scaled row would reach beyond what the solver
    // resolves keeps its own coefficients, against the threshold on the lattice in its units
    // (an equality there holds nowhere, whatever its numbers).
    if (lattice->beyond && o != "==" && !is_integral(lattice->threshold))
      return std::tuple{entries, lattice->threshold, lattice->factor};
    SparseRow scaled;
    scaled.reserve(entries.size());
    for (const auto& [col, value] : entries)
      scaled.emplace_back(col, *lattice->a.find(gen.var_names.at(static_cast<std::size_t>(col))));
    return std::tuple{std::move(scaled), lattice->threshold, 1.0};
  };
  if (auto lattice = lattice_row()) {
    const auto& [scaled, t, units] = *lattice;
    if (o == "<=") {
      record_column_bound(scaled, o, std::floor(t) / units);
      return build.append_ub_entries(scaled, std::floor(t) / units);
    }
    if (o == ">=") {
      record_column_bound(scaled, o, std::ceil(t) / units);
      return build.append_negated_ub_entries(scaled, -(std::ceil(t) / units));
    }
    if (is_integral(t)) {
      record_column_bound(scaled, o, t);
      return build.append_eq_entries(scaled, t);
    }
    // "==" off the lattice: no point of it meets the threshold; both rows state that.
    build.append_ub_entries(scaled, std::floor(t));
    return build.append_negated_ub_entries(scaled, -std::ceil(t));
  }
  if (o == "==") {
    if (!entries.empty() && r != std::trunc(r) && whole_row()) {
      // A whole row never equals a threshold that is not whole. Stated as row <= r and row >= r
      // on the lattice (floor and ceil), the contradiction reaches the solver, which would
      // otherwise meet the threshold within its integrality tolerance (x == -334.999999 at
      // x = -334.999999 read as -335).
      build.append_ub_entries(entries, std::floor(r));
      return build.append_negated_ub_entries(entries, -std::ceil(r));
    }
    record_column_bound(entries, o, rhs_value);
    return build.append_eq_entries(entries, rhs_value);
  }
  if (o == "<=" || o == ">=") {
    double rounded = rhs_value;
    if (!entries.empty() && r != std::trunc(r) && whole_row())
      rounded = o == "<=" ? std::floor(r) : std::ceil(r);
    record_column_bound(entries, o, rounded);
    if (o == "<=") return build.append_ub_entries(entries, rounded);
    // The negation of a finished row keeps the same entries (the filter is symmetric) in the same
    // order.
    return build.append_negated_ub_entries(entries, -rounded);
  }
  if (!whole_row()) {
    // Decimal coefficients on integer columns (a weighted count `1.5 * t1 + 2 * t2 < 3.5`,
    // `2.5 * x < 2`): scaled by their common denominator the row takes whole values only, so the
    // strict row is exact against a whole threshold (3 t1 + 4 t2 <= 6).
    CoefMap a;
    a.reserve(entries.size());
    for (const auto& [col, value] : entries)
      a.set(gen.var_names.at(static_cast<std::size_t>(col)), value);
    const NormalComparison n = std::isfinite(r)
                                   ? normal_comparison(gen, a, -r, o, 0.0, ImpliedIntegers::Ignore)
                                   : NormalComparison{};
    if (!n.whole && !n.steps) throw SemanticError(refusal_text::strict_comparison(o));
    // n: n.a.x + n.c (<= or >=) 0, with whole n.a and n.c or on the lattice in the model's units.
    const double sign = n.op == "<=" ? 1.0 : -1.0;
    RowBuilder scaled = build.new_row();
    for (const auto& [name, coef] : n.a) scaled.add(column_at(gen, name), sign * coef);
    return build.append_ub_row(scaled, -sign * n.c);
  }
  if (o == "<") return build.append_ub_entries(entries, std::ceil(r) - 1.0);
  return build.append_negated_ub_entries(entries, std::ceil(-r) - 1.0);
}

void ConstraintLowering::record_column_bound(const SparseRow& entries, const std::string& op,
                                             double rhs) {
  if (entries.size() != 1 || !std::isfinite(rhs)) return;
  const auto [col, a] = entries.front();
  record_bound(gen, gen.var_names.at(static_cast<std::size_t>(col)), a, -rhs, op);
}

void ConstraintLowering::forall_branch() {
  Value iterators = constr.get("iterators");
  Value index_constraint = constr.get("index_constraint");
  if (iterators.is_none())
    throw gen._unsupported_type_error("forall_constraint", "missing iterators");
  std::vector<Value> inner_constraints;
  if (constr.has("constraint")) {
    inner_constraints.push_back(constr.at("constraint"));
  } else if (constr.has("constraints")) {
    const Value& body = constr.at("constraints");
    if (!body.is_sequence())
      throw TypeError(std::string("'constraints' must be a list, not ") + body.type_name());
    inner_constraints = body.items();
  } else {
    throw gen._unsupported_type_error("forall_constraint", "missing constraint(s)");
  }
  // Domains are computed under the loop values before them (j in i+1..n); the first iterator
  // varies slowest, as in the product of the value lists.
  for_each_index_combination(gen, iterators, env.is_dict() ? env : Value::dict(),
                             [&](const Value& env2, const std::vector<Value>&) {
                               if (!index_constraint.is_none() &&
                                   !index_filter_passes(gen, index_constraint, env2, "forall"))
                                 return;
                               // Each statement of a block is the place of its own faults.
                               for (const Value& inner : inner_constraints)
                                 lowering_node(inner,
                                               [&] { build.handle_constraint(inner, env2); });
                               check_build_size(gen, build);
                             });
}

}  // namespace zelmar::sparse_emitter
