// Bounds recorded before any constraint is lowered.
//
// A comparison's truth column is tied by big-M rows, and a big-M taken from the default (no bound
// known) is as large as 1e6, where the solver's integrality tolerance lets a 0/1 column slip by a
// whole unit. So in a model with conditions, the constraints that bound one column by data
// (`x <= 5`, `y[i] >= lo[i]` in a forall block, the rows a declaration `in lo..hi` becomes) are
// read first, wherever they stand in the model, and their bounds recorded under the column's
// name. Every such bound holds at every feasible point: the constraint is still lowered as a row.
// Anything that cannot be read here is left to the lowering, which reports it.
//
// Bounds a model implies only through rows over several columns (`z == x + 1; x == 2;` pins z at
// 3 inside a box of 0..200000) are found by a few rounds of interval propagation over the plain
// linear constraints, as MIP presolvers do: a row a.x + c <= 0 bounds each a_i x_i by -c minus the
// least value the other terms can take. Big-M values and margins sized from these bounds are then
// those of the values the model can really reach.
#include <algorithm>
#include <cmath>
#include <limits>

#include "shared_types/source_pos.hpp"
#include "sparse_emitter/constraints/constraint_forms.hpp"
#include "sparse_emitter/constraints/constraint_support.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/iteration.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

bool is_condition_node(const Value& node) {
  const std::string& t = node_type(node);
  if (t == "and" || t == "or" || t == "not" || t == "implies") return true;
  return t == "binop" && is_comparison_op(node.get("op"));
}

bool contains_condition(const Value& v) {
  if (v.is_dict()) {
    if (is_condition_node(v)) return true;
    for (const auto& kv : v.as_dict())
      if (contains_condition(kv.second)) return true;
  } else if (v.is_sequence()) {
    for (const Value& x : v.items())
      if (contains_condition(x)) return true;
  }
  return false;
}

std::vector<Value> body_of(const Value& forall) {
  if (forall.has("constraint")) return {forall.get("constraint")};
  Value body = forall.get("constraints");
  return body.is_sequence() ? body.items() : std::vector<Value>();
}

// Whether lowering `constr` needs big-M rows (a condition, an implication, "!=" or a strict
// comparison over columns).
bool needs_big_m(const Value& constr) {
  const std::string& t = node_type(constr);
  if (t == "implication_constraint") return true;
  if (t == "forall_constraint") {
    for (const Value& inner : body_of(constr))
      if (needs_big_m(inner)) return true;
    return false;
  }
  if (t != "constraint") return false;
  Value op = constr.get("op");
  if (is_text(op, "!=") || is_text(op, "<") || is_text(op, ">")) return true;
  return contains_condition(constr.get("left")) || contains_condition(constr.get("right"));
}

// Rows over more nonzeros than this are not propagated (generation stays linear in the model).
constexpr std::size_t kMaxPropagatedTerms = 1'000'000;
constexpr int kPropagationRounds = 5;

class BoundRecording {
 public:
  explicit BoundRecording(SciPyCSCCodeGenerator& gen) : gen_(gen) {}

  std::vector<LinearRow> rows;
  std::size_t terms = 0;

  void visit(const Value& constr, const Value& env) {
    const std::string& t = node_type(constr);
    if (t == "constraint") return record(constr, env);
    if (t != "forall_constraint") return;
    std::vector<Value> body = body_of(constr);
    Value filter = constr.get("index_constraint");
    try {
      for_each_index_combination(
          gen_, constr.get("iterators"), env, [&](const Value& env2, const std::vector<Value>&) {
            if (!filter.is_none() && !index_filter_passes(gen_, filter, env2, "forall")) return;
            for (const Value& inner : body) visit(inner, env2);
          });
    } catch (const std::exception&) {
      // The lowering of the block reports what cannot be iterated.
    }
  }

 private:
  // A variable against an expression of data: the shape of a bound.
  bool bound_shaped(const Value& constr) const {
    if (node_type(constr) != "constraint") return false;
    Value op = constr.get("op");
    if (!is_text(op, "<=") && !is_text(op, ">=") && !is_text(op, "==")) return false;
    auto variable = [](const Value& side) {
      const std::string& t = node_type(_local_unwrap_paren(side));
      return t == "name" || t == "indexed_name";
    };
    Value left = constr.get("left"), right = constr.get("right");
    return (variable(left) && !involves_decision_variables(gen_, right)) ||
           (variable(right) && !involves_decision_variables(gen_, left));
  }

  // Whether a forall block holds a bound anywhere (else its domain is not walked here).
  bool may_bound(const Value& forall) const {
    for (const Value& inner : body_of(forall)) {
      if (node_type(inner) == "forall_constraint" ? may_bound(inner) : bound_shaped(inner))
        return true;
    }
    return false;
  }

  // A constraint `lhs op rhs` (op <=, >=, ==) over columns with no condition inside.
  bool plain_linear(const Value& constr) const {
    if (node_type(constr) != "constraint") return false;
    Value op = constr.get("op");
    if (!is_text(op, "<=") && !is_text(op, ">=") && !is_text(op, "==")) return false;
    return !contains_condition(constr.get("left")) && !contains_condition(constr.get("right"));
  }

  void collect(const Value& constr, const Value& env) {
    if (terms > kMaxPropagatedTerms || !plain_linear(constr)) return;
    try {
      EvalResult l = gen_._eval_expr(constr.get("left"), env);
      EvalResult r = gen_._eval_expr(constr.get("right"), env);
      if (!l.value.is_number() || !r.value.is_number()) return;
      auto [a, c] = difference_form(l, r);
      const std::string op = constr.get("op").as_str();
      const double sign = op == ">=" ? -1.0 : 1.0;
      LinearRow row;
      row.c = sign * c;
      row.equality = op == "==";
      for (const auto& [name, v] : a) {
        if (v == 0.0) continue;
        if (!std::isfinite(v) || !gen_.var_indices.contains(name)) return;
        row.terms.emplace_back(name, sign * v);
      }
      if (row.terms.empty() || !std::isfinite(row.c)) return;
      terms += row.terms.size();
      rows.push_back(std::move(row));
    } catch (const std::exception&) {
      // The lowering reports what cannot be evaluated.
    }
  }

  void record(const Value& constr, const Value& env) {
    collect(constr, env);
    if (!bound_shaped(constr)) return;
    try {
      EvalResult l = gen_._eval_expr(constr.get("left"), env);
      EvalResult r = gen_._eval_expr(constr.get("right"), env);
      if (!l.value.is_number() || !r.value.is_number()) return;
      auto [a, c] = difference_form(l, r);
      std::string column;
      double coef = 0.0;
      for (const auto& [name, v] : a) {
        if (v == 0.0) continue;
        if (!column.empty()) return;
        column = name, coef = v;
      }
      if (column.empty() || !gen_.var_indices.contains(column)) return;
      record_bound(gen_, column, coef, c, constr.get("op").as_str());
    } catch (const std::exception&) {
      // The lowering reports what cannot be evaluated.
    }
  }

  SciPyCSCCodeGenerator& gen_;
};

constexpr double kInf = std::numeric_limits<double>::infinity();

bool integer_column(const SciPyCSCCodeGenerator& gen, const std::string& name) {
  const std::int64_t* pos = gen.var_indices.find(name);
  if (!pos || !gen.integrality) return false;
  auto p = static_cast<std::size_t>(*pos);
  return p < gen.integrality->size() && (*gen.integrality)[p] == 1;
}

// The bounds `sum a_i x_i + c <= 0` states for each of its columns, recorded where they are
// tighter than the column's range; true when any was. A bound is widened outward by a rounding
// allowance (and rounded inward to a whole value only on integer columns), so it never excludes a
// value the row allows.
bool propagate_row(SciPyCSCCodeGenerator& gen, const std::vector<std::pair<std::string, double>>& t,
                   double c) {
  std::vector<std::pair<double, double>> range(t.size());
  double least = c;  // the least value of the row's left side, over the finite terms
  // The magnitude of what `least` adds up: its rounding error is a few units in the last place
  // of this, which a bound divides by its own coefficient (1e-6 * y >= 518.710002 - 518.71 is
  // y >= 2.0000000233 in doubles, and rounded up to a whole value it would cut y = 2).
  double size = std::fabs(c);
  int open = 0;  // terms whose least value is -inf
  std::size_t open_at = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    range[i] = column_range(gen, t[i].first);
    const double a = t[i].second;
    const double low = a > 0 ? a * range[i].first : a * range[i].second;
    if (!std::isfinite(low)) {
      ++open, open_at = i;
    } else {
      least += low;
      size += std::fabs(low);
    }
  }
  if (open > 1 || !std::isfinite(least)) return false;
  bool changed = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (open == 1 && i != open_at) continue;
    const double a = t[i].second;
    const double own = open == 1 ? 0.0 : (a > 0 ? a * range[i].first : a * range[i].second);
    // a * x_i <= -(least - own)
    const double rest = -(least - own);
    double bound = rest / a;
    if (!std::isfinite(bound)) continue;
    bound += (a > 0 ? 1.0 : -1.0) *
             (1e-9 * std::max(1.0, std::fabs(bound)) + 1e-12 * size / std::fabs(a));
    const std::string& name = t[i].first;
    if (integer_column(gen, name)) bound = a > 0 ? std::floor(bound) : std::ceil(bound);
    if (a > 0 && bound < range[i].second) {
      _tighten_upper_bound(gen, name, bound);
      changed = true;
    } else if (a < 0 && bound > range[i].first) {
      _tighten_lower_bound(gen, name, bound);
      changed = true;
    }
  }
  return changed;
}

void propagate(SciPyCSCCodeGenerator& gen, const std::vector<LinearRow>& rows) {
  std::vector<std::pair<std::string, double>> negated;
  for (int round = 0; round < kPropagationRounds; ++round) {
    bool changed = false;
    for (const LinearRow& row : rows) {
      changed = propagate_row(gen, row.terms, row.c) || changed;
      if (!row.equality) continue;
      negated = row.terms;
      for (auto& term : negated) term.second = -term.second;
      changed = propagate_row(gen, negated, -row.c) || changed;
    }
    if (!changed) break;
  }
}

}  // namespace

void record_bound(SciPyCSCCodeGenerator& gen, const std::string& column, double coef, double c,
                  const std::string& op) {
  const double bound = -c / coef;
  if (!std::isfinite(bound)) return;
  // coef > 0: coef * x + c <= 0 bounds x above; coef < 0 below; >= the other way; == both.
  if (op == "==") return _tighten_bounds(gen, column, bound);
  if ((op == ">=") == (coef > 0)) _tighten_lower_bound(gen, column, bound);
  if ((op == "<=") == (coef > 0)) _tighten_upper_bound(gen, column, bound);
}

void record_bounds_before_lowering(SciPyCSCCodeGenerator& gen, const Value& constraints,
                                   bool also) {
  gen._implied_integer.clear();
  if (!constraints.is_sequence()) return;
  bool wanted = also;
  for (const Value& c : constraints.items()) wanted = wanted || needs_big_m(c);
  if (!wanted) return;
  BoundRecording recording(gen);
  for (const Value& c : constraints.items())
    lowering_node(c, [&] { recording.visit(c, Value::dict()); });
  if (recording.terms > kMaxPropagatedTerms) return;
  propagate(gen, recording.rows);
  mark_implied_integers(gen, recording.rows);
}

}  // namespace zelmar::sparse_emitter
