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
// 3 inside a box of 0..200000) are found by interval propagation over the plain linear
// constraints, as MIP presolvers do: a row a.x + c <= 0 bounds each a_i x_i by -c minus the least
// value the other terms can take. It runs to a fixed point (a queue of the rows whose columns
// moved, so a chain of any length settles whatever the order of its rows), or until a work bound
// linear in the rows' nonzeros is spent, with a warning naming the columns left wide. Big-M values
// and margins sized from these bounds are then those of the values the model can really reach.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "shared_types/numeric_rules.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/source_pos.hpp"
#include "shared_types/whole_bounds.hpp"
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
constexpr auto kMaxPropagatedTerms = static_cast<std::size_t>(rules::MAX_PROPAGATED_TERMS);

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
      // A bound on one column is recorded by record() already; only an equality on one column
      // still tells mark_implied_integers that the column is fixed.
      if (row.terms.size() == 1 && !row.equality) return;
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

bool integer_column(const SciPyCSCCodeGenerator& gen, const std::string& name) {
  const std::int64_t* pos = gen.var_indices.find(name);
  if (!pos || !gen.integrality) return false;
  auto p = static_cast<std::size_t>(*pos);
  return p < gen.integrality->size() && (*gen.integrality)[p] == 1;
}

// Row visits may cost this many nonzeros per nonzero of the rows before propagation stops: chains
// settle in a few visits a row, and only cycles that close in on their bounds step by step (or
// that prove the model infeasible a unit at a time) need more.
constexpr auto kWorkPerNonzero = static_cast<std::size_t>(rules::PROPAGATION_WORK_PER_NONZERO);
// And any propagation may visit this many.
constexpr auto kWorkFloor = static_cast<std::size_t>(rules::PROPAGATION_WORK_FLOOR);
// A bound of a continuous column that moves by less than this share of its column's width is not
// taken: such steps change no big-M or margin, and a cycle of rows would take them without end.
// (An integer column's bounds move by whole steps.)
constexpr double kMinRelativeStep = rules::PROPAGATION_MIN_STEP;

// Interval propagation over the plain linear rows to a fixed point, with a queue of the rows whose
// columns moved. The rows are visited in an order of their own content, not of the model's
// statements, so permuting the constraints gives the very same bounds.
class Propagation {
 public:
  Propagation(SciPyCSCCodeGenerator& gen, const std::vector<LinearRow>& rows) : gen_(gen) {
    build(rows);
  }

  void run() {
    std::size_t nonzeros = cols_.size();
    const std::size_t budget = kWorkPerNonzero * nonzeros + kWorkFloor;
    std::size_t work = 0;
    std::size_t head = 0;
    while (head < queue_.size()) {
      if (work > budget) break;
      const std::size_t r = queue_[head++];
      queued_[r] = 0;
      work += row_end(r) - rows_[r].begin;
      if (!visit(r, 1.0) || (rows_[r].equality && !visit(r, -1.0))) return;  // crossed bounds
      // Compact the queue now and then: it only ever holds each row once.
      if (head > 4096 && head * 2 > queue_.size()) {
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(head));
        head = 0;
      }
    }
    if (head < queue_.size()) warn_left_wide(head, work);
  }

  // The bounds found, recorded under the column names where they are tighter than before.
  void write_back() {
    for (std::size_t k = 0; k < names_.size(); ++k) {
      if (lo_[k] > start_lo_[k]) _tighten_lower_bound(gen_, *names_[k], lo_[k]);
      if (hi_[k] < start_hi_[k]) _tighten_upper_bound(gen_, *names_[k], hi_[k]);
    }
  }

 private:
  struct Row {
    std::size_t begin;  // into cols_ / coefs_
    double c;
    bool equality;
  };

  std::size_t row_end(std::size_t r) const {
    return r + 1 < rows_.size() ? rows_[r + 1].begin : cols_.size();
  }

  void build(const std::vector<LinearRow>& rows) {
    // Each row's terms by column position, then the rows by their content.
    struct Term {
      std::size_t position;
      double coef;
      const std::string* name;
    };
    std::vector<std::vector<Term>> terms(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
      for (const auto& [name, coef] : rows[r].terms) {
        const std::int64_t* pos = gen_.var_indices.find(name);
        if (!pos) continue;
        terms[r].push_back({static_cast<std::size_t>(*pos), coef, &name});
      }
      std::sort(terms[r].begin(), terms[r].end(),
                [](const Term& x, const Term& y) { return x.position < y.position; });
    }
    std::vector<std::size_t> order(rows.size());
    for (std::size_t r = 0; r < order.size(); ++r) order[r] = r;
    auto less = [&](std::size_t x, std::size_t y) {
      const std::vector<Term>& tx = terms[x];
      const std::vector<Term>& ty = terms[y];
      if (tx.size() != ty.size()) return tx.size() < ty.size();
      for (std::size_t k = 0; k < tx.size(); ++k) {
        if (tx[k].position != ty[k].position) return tx[k].position < ty[k].position;
        if (tx[k].coef != ty[k].coef) return tx[k].coef < ty[k].coef;
      }
      if (rows[x].c != rows[y].c) return rows[x].c < rows[y].c;
      return rows[x].equality < rows[y].equality;
    };
    std::sort(order.begin(), order.end(), less);

    std::unordered_map<std::size_t, std::size_t> local;  // column position -> index here
    for (std::size_t r : order) {
      if (terms[r].empty()) continue;
      rows_.push_back({cols_.size(), rows[r].c, rows[r].equality});
      for (const Term& t : terms[r]) {
        auto [it, fresh] = local.emplace(t.position, names_.size());
        if (fresh) {
          names_.push_back(t.name);
          const auto [lb, ub] = column_range(gen_, *t.name);
          lo_.push_back(lb), hi_.push_back(ub);
          integer_.push_back(integer_column(gen_, *t.name) ? 1 : 0);
        }
        cols_.push_back(it->second);
        coefs_.push_back(t.coef);
      }
    }
    start_lo_ = lo_, start_hi_ = hi_;
    // The rows of each column, for the queue.
    row_start_.assign(names_.size() + 1, 0);
    for (std::size_t k : cols_) ++row_start_[k + 1];
    for (std::size_t k = 0; k < names_.size(); ++k) row_start_[k + 1] += row_start_[k];
    rows_of_.resize(cols_.size());
    std::vector<std::size_t> fill(row_start_.begin(), row_start_.end() - 1);
    for (std::size_t r = 0; r < rows_.size(); ++r)
      for (std::size_t at = rows_[r].begin; at < row_end(r); ++at) rows_of_[fill[cols_[at]]++] = r;
    queue_.resize(rows_.size());
    for (std::size_t r = 0; r < rows_.size(); ++r) queue_[r] = r;
    queued_.assign(rows_.size(), 1);
  }

  // The bounds `sign * (sum a_i x_i + c) <= 0` states for each of the row's columns, where they
  // are tighter than the column's range; false when a column's bounds cross (the model is
  // infeasible: propagation ends there, and the solver says so). A bound is widened outward by a
  // rounding allowance (and rounded inward to a whole value only on integer columns), so it never
  // excludes a value the row allows.
  bool visit(std::size_t r, double sign) {
    const std::size_t begin = rows_[r].begin;
    const std::size_t end = row_end(r);
    const double c = sign * rows_[r].c;
    double least = c;  // the least value of the row's left side, over the finite terms
    // The magnitude of what `least` adds up: its rounding error is a few units in the last place
    // of this, which a bound divides by its own coefficient (1e-6 * y >= 518.710002 - 518.71 is
    // y >= 2.0000000233 in doubles, and rounded up to a whole value it would cut y = 2).
    double size = std::fabs(c);
    int open = 0;  // terms whose least value is -inf
    std::size_t open_at = 0;
    for (std::size_t at = begin; at < end; ++at) {
      const double a = sign * coefs_[at];
      const std::size_t k = cols_[at];
      const double low = a > 0 ? a * lo_[k] : a * hi_[k];
      if (!std::isfinite(low)) {
        ++open, open_at = at;
        if (open > 1) return true;
      } else {
        least += low;
        size += std::fabs(low);
      }
    }
    if (!std::isfinite(least)) return true;
    for (std::size_t at = begin; at < end; ++at) {
      if (open == 1 && at != open_at) continue;
      const double a = sign * coefs_[at];
      const std::size_t k = cols_[at];
      const double own = open == 1 ? 0.0 : (a > 0 ? a * lo_[k] : a * hi_[k]);
      // a * x_k <= -(least - own)
      double bound = -(least - own) / a;
      if (!std::isfinite(bound)) continue;
      bound +=
          (a > 0 ? 1.0 : -1.0) * (rules::PROPAGATION_ROUNDING * std::max(1.0, std::fabs(bound)) +
                                  rules::PROPAGATION_SUM_ROUNDING * size / std::fabs(a));
      if (integer_[k]) bound = a > 0 ? std::floor(bound) : std::ceil(bound);
      const double width = hi_[k] - lo_[k];
      const double step =
          integer_[k] || !std::isfinite(width) ? 0.0 : kMinRelativeStep * std::max(1.0, width);
      if (a > 0 && bound < hi_[k] - step) {
        hi_[k] = bound;
      } else if (a < 0 && bound > lo_[k] + step) {
        lo_[k] = bound;
      } else {
        continue;
      }
      if (lo_[k] > hi_[k] + rules::PROPAGATION_ROUNDING * std::max(1.0, std::fabs(hi_[k])))
        return false;
      for (std::size_t j = row_start_[k]; j < row_start_[k + 1]; ++j) {
        const std::size_t other = rows_of_[j];
        if (!queued_[other]) queued_[other] = 1, queue_.push_back(other);
      }
    }
    return true;
  }

  // Said when the work bound ran out with rows still to visit: their columns may keep bounds
  // wider than the rows imply, and conditions over them get big-M values and margins to match.
  void warn_left_wide(std::size_t head, std::size_t work) const {
    std::vector<std::size_t> columns;
    std::vector<char> seen(names_.size(), 0);
    for (std::size_t q = head; q < queue_.size(); ++q) {
      const std::size_t r = queue_[q];
      for (std::size_t at = rows_[r].begin; at < row_end(r); ++at)
        if (!seen[cols_[at]]) seen[cols_[at]] = 1, columns.push_back(cols_[at]);
    }
    std::sort(columns.begin(), columns.end());
    constexpr std::size_t kNamed = 5;
    std::string names;
    for (std::size_t i = 0; i < columns.size() && i < kNamed; ++i)
      names += (i ? "', '" : "'") + printable_text(*names_[columns[i]]) +
               (i + 1 == columns.size() || i + 1 == kNamed ? "'" : "");
    if (columns.size() > kNamed)
      names += " and " + std::to_string(columns.size() - kNamed) + " more";
    module_logger().warning(
        "Bounds implied by the constraints: propagation stopped after " + std::to_string(work) +
        " steps (its limit for a model of this size) with rows still to visit, so " + names +
        " may keep bounds wider than the constraints imply; big-M values and margins of "
        "conditions over them are sized from those wider bounds.");
  }

  SciPyCSCCodeGenerator& gen_;
  std::vector<Row> rows_;
  std::vector<std::size_t> cols_;  // local column of each nonzero
  std::vector<double> coefs_;
  std::vector<const std::string*> names_;
  std::vector<double> lo_, hi_, start_lo_, start_hi_;
  std::vector<char> integer_;
  std::vector<std::size_t> row_start_, rows_of_;
  std::vector<std::size_t> queue_;
  std::vector<char> queued_;
};

}  // namespace

void record_bound(SciPyCSCCodeGenerator& gen, const std::string& column, double coef, double c,
                  const std::string& op) {
  const double bound = -c / coef;
  if (!std::isfinite(bound)) return;
  // coef > 0: coef * x + c <= 0 bounds x above; coef < 0 below; >= the other way; == both. An
  // integer column's bound is recorded as the whole value it allows, as its column bounds are
  // written (2 * k <= 5 is k <= 2), so a big-M sized from it is that of the values it can take.
  const bool whole = integer_column(gen, column);
  if (op == "==" && !whole) return _tighten_bounds(gen, column, bound);
  const bool lower = op == "==" || (op == ">=") == (coef > 0);
  const bool upper = op == "==" || (op == "<=") == (coef > 0);
  if (lower) _tighten_lower_bound(gen, column, whole ? rules::whole_lower_bound(bound) : bound);
  if (upper) _tighten_upper_bound(gen, column, whole ? rules::whole_upper_bound(bound) : bound);
}

void record_bounds_before_lowering(SciPyCSCCodeGenerator& gen, const Value& constraints,
                                   bool also) {
  gen._implied_integer.clear();
  gen._implied_lattice.clear();
  if (!constraints.is_sequence()) return;
  bool wanted = also;
  for (const Value& c : constraints.items()) wanted = wanted || needs_big_m(c);
  if (!wanted) return;
  BoundRecording recording(gen);
  for (const Value& c : constraints.items())
    lowering_node(c, [&] { recording.visit(c, Value::dict()); });
  if (recording.terms > kMaxPropagatedTerms) {
    module_logger().warning(
        "Bounds implied by the constraints: the rows over several variables hold more than " +
        std::to_string(kMaxPropagatedTerms) +
        " nonzeros, so the bounds they imply are not propagated; big-M values and margins of "
        "conditions are sized from the declared bounds and the constraints on one variable.");
    return;
  }
  Propagation propagation(gen, recording.rows);
  propagation.run();
  propagation.write_back();
  mark_implied_integers(gen, recording.rows);
}

}  // namespace zelmar::sparse_emitter
