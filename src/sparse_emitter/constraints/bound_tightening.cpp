// Narrowing of column bounds from the model's simplest constraints (one column against a
// constant, at top level or inside forall blocks over literal integer ranges), before the columns
// are written.
//
// The constraints are still lowered into rows later, so this pass may only add bounds that the
// model itself imposes: every bound it writes is the intersection of what the column had with
// what the constraint states, never a replacement. In particular an equality on a column whose
// bounds exclude its value leaves crossed bounds (lower > upper), which the solver reports as
// infeasible, as the model is. Anything the pass cannot read with certainty gives no bound.
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shared_types/source_pos.hpp"
#include "shared_types/work_stop.hpp"
#include "sparse_emitter/constraints/constraint_support.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

// One call of _tighten_bounds_from_constraints: the working copies of both bound sides and what
// the visits read.
class BoundTightening {
 public:
  BoundTightening(SciPyCSCCodeGenerator& gen, const std::vector<BoundPair>& bounds,
                  const VarIndices& var_indices)
      : gen_(gen), var_indices_(var_indices), source_(bounds) {
    Value decls = gen.ast.is_dict() ? gen.ast.get("declarations") : Value();
    if (decls.is_sequence()) {
      for (const Value& d : decls.items()) {
        const std::string t = node_type(d);
        if (t == "dvar_indexed" && d.get("name").is_str()) {
          indexed_variables_.insert(d.get("name").as_str());
        } else if (t == "range_declaration_inline") {
          Value n = d.get("name");
          if (!inline_ranges_.as_dict().contains(n)) inline_ranges_.set(n, d);
        }
      }
    }
  }

  // The working copies of both sides, made when the first bound is written (most models give
  // none, and a model of millions of columns should not copy them all for nothing).
  std::vector<Value> lower_bounds;
  std::vector<Value> upper_bounds;
  bool copied() const { return !source_.empty() && lower_bounds.size() == source_.size(); }

  // Applies `op` val to column `idx`: ">=" raises the lower side, "<=" lowers the upper side,
  // "==" does both. Each side only ever moves inward.
  void update_bounds(std::optional<std::int64_t> idx, const Value& op, std::optional<double> val) {
    if (!idx || !val) return;
    // A non-finite constant states nothing a bound can carry (x <= inf), or states an
    // infeasibility that the constraint's own row reports.
    if (!std::isfinite(*val)) return;
    if (*idx < 0 || static_cast<std::size_t>(*idx) >= source_.size()) return;
    if (!copied()) {
      lower_bounds.reserve(source_.size());
      upper_bounds.reserve(source_.size());
      for (const BoundPair& entry : source_) {
        lower_bounds.push_back(entry.lower);
        upper_bounds.push_back(entry.upper);
      }
    }
    const auto k = static_cast<std::size_t>(*idx);
    const bool raise_lower = is_text(op, ">=") || is_text(op, "==");
    const bool lower_upper = is_text(op, "<=") || is_text(op, "==");
    if (raise_lower && (lower_bounds[k].is_none() || *val > lower_bounds[k].as_float()))
      lower_bounds[k] = Value(*val);
    if (lower_upper && (upper_bounds[k].is_none() || *val < upper_bounds[k].as_float()))
      upper_bounds[k] = Value(*val);
  }

  void tighten_constraint(const Value& constr, const Value& env = Value()) {
    Value e = env.is_none() ? Value::dict() : env;
    const Value& type = constr.at("type");
    if (is_text(type, "constraint"))
      tighten_simple_constraint(constr, e);
    else if (is_text(type, "forall_constraint"))
      tighten_forall_constraint(constr, e);
  }

  void tighten_simple_constraint(const Value& constr, const Value& env) {
    const Value& left = constr.at("left");
    const Value& right = constr.at("right");
    std::optional<double> rhs_val;
    try {
      EvalResult r = gen_._eval_expr(right, env);
      if (r.coef_dict.empty() && r.value.is_number()) rhs_val = r.value.as_float();
    } catch (const std::exception&) {
      rhs_val.reset();
    }
    if (!left.is_dict()) return;
    const Value& left_type = left.at("type");
    const Value op = constr.get("op");

    if (is_text(left_type, "name")) {
      Value id = left.get("value");
      // A loop variable of the same name hides the column.
      if (env.is_dict() && env.as_dict().contains(id)) return;
      update_bounds(column_of(id), op, rhs_val);
      return;
    }
    if (!is_text(left_type, "indexed_name")) return;
    // Only a decision variable's element is a column; a parameter indexed the same way may share
    // a written form with an unrelated column.
    Value base = left.get("name");
    if (!base.is_str() || !indexed_variables_.count(base.as_str())) return;

    std::optional<std::string> primary;
    try {
      primary = gen_._multi_indexed_var_name(left, env, [this](const Value& dim, const Value& e) {
        return gen_._eval_index_expr(dim, e);
      });
    } catch (const std::exception&) {
      primary.reset();
    }
    if (primary) {
      update_bounds(column_of(Value(*primary)), op, rhs_val);
      return;
    }

    // Resolution through the name lookup; its errors are the model's errors.
    std::vector<Value> indices;
    Value dims = left.get("dimensions");
    if (dims.is_sequence()) {
      for (const Value& dim : dims.items()) {
        const Value& dt = dim.at("type");
        Value v;
        if (is_text(dt, "name_reference_index")) {
          v = env.is_dict() ? env.get(dim.get("name")) : Value();
        } else if (is_text(dt, "number_literal_index")) {
          v = dim.get("value");
        } else {
          v = gen_._eval_index_expr(dim, env).value;
        }
        indices.push_back(normalize_whole(v));
      }
    }
    LookupResult found =
        gen_._lookup_var_or_param(base.as_str(), Value::list(std::move(indices)), env);
    if (found.is_var && found.value.is_str()) update_bounds(column_of(found.value), op, rhs_val);
  }

  void tighten_forall_constraint(const Value& constr, const Value& env = Value()) {
    Value e = env.is_none() ? Value::dict() : env;
    Value iterators = constr.get("iterators");
    if (!iterators.is_sequence() || iterators.size() == 0) return;
    std::vector<Value> loop_vars;
    for (const Value& it : iterators.items()) loop_vars.push_back(it.at("iterator"));

    // Every iterator must run over a literal integer range; the block is visited over the product
    // of those ranges, exactly the instances the model states.
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    for (const Value& it : iterators.items()) {
      std::optional<std::pair<std::int64_t, std::int64_t>> r = literal_range(it.get("range"));
      if (!r) return;
      if (r->second < r->first) return;  // an empty range: no instance at all
      ranges.push_back(*r);
    }

    Value index_constraint = constr.get("index_constraint");
    std::vector<Value> inner;
    if (constr.has("constraint")) {
      inner.push_back(constr.get("constraint"));
    } else {
      Value list = constr.get("constraints");
      if (list.is_sequence()) inner = list.items();
    }

    // Every instance is visited: the whole product counts against the loop steps at once.
    std::uint64_t instances = 1;
    for (const auto& [lo, hi] : ranges) {
      const std::uint64_t n = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo) + 1;
      instances = n != 0 && instances > UINT64_MAX / n ? UINT64_MAX : instances * n;
    }
    count_expansion_steps(gen_, instances);

    std::function<void(std::size_t, const Value&)> visit = [&](std::size_t level,
                                                               const Value& outer) {
      for (std::int64_t t = ranges[level].first;; ++t) {
        poll_stop();
        Value instance(std::make_shared<Dict>(outer.as_dict()));
        instance.set(loop_vars[level], Value(t));
        if (level + 1 < ranges.size()) {
          visit(level + 1, instance);
        } else if (passes(index_constraint, instance)) {
          for (const Value& c : inner) tighten_constraint(c, instance);
        }
        if (t == ranges[level].second) break;
      }
    };
    visit(0, e);
  }

 private:
  std::optional<std::int64_t> column_of(const Value& name) const {
    if (!name.is_str()) return std::nullopt;
    const std::int64_t* pos = var_indices_.find(name.as_str());
    if (!pos) return std::nullopt;
    return *pos;
  }

  // (start, end) of a range node whose bounds are literal integers, written in the node or in an
  // inline range declaration; nullopt for every other domain.
  std::optional<std::pair<std::int64_t, std::int64_t>> literal_range(const Value& range) const {
    if (!range.is_dict()) return std::nullopt;
    Value start;
    Value end;
    if (range.has("start") && range.has("end")) {
      start = range.get("start");
      end = range.get("end");
    } else if (range.has("name")) {
      const Value* decl = inline_ranges_.as_dict().find(range.get("name"));
      if (!decl) return std::nullopt;
      start = decl->get("start");
      end = decl->get("end");
    } else {
      return std::nullopt;
    }
    auto member = [](const Value& m) {
      return (m.is_dict() && m.has("value")) ? m.get("value") : m;
    };
    try {
      return std::make_pair(int_conversion(member(start)), int_conversion(member(end)));
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }

  // Whether the instance bound in `env` belongs to the block. A condition that cannot be decided
  // here gives no bound for the instance (the constraint's rows still decide it).
  bool passes(const Value& index_constraint, const Value& env) {
    if (index_constraint.is_none()) return true;
    try {
      return index_filter_passes(gen_, index_constraint, env, "forall");
    } catch (const std::exception&) {
      return false;
    }
  }

  SciPyCSCCodeGenerator& gen_;
  const VarIndices& var_indices_;
  const std::vector<BoundPair>& source_;
  std::set<std::string> indexed_variables_;
  Value inline_ranges_ = Value::dict();
};

}  // namespace

void SciPyCSCCodeGenerator::_tighten_bounds_from_constraints(
    std::vector<BoundPair>& bounds, const std::vector<std::string>& /*var_names*/,
    const VarIndices& var_indices, const Value& constraints) {
  BoundTightening pass(*this, bounds, var_indices);
  if (constraints.is_sequence()) {
    std::size_t position = 0;
    for (const Value& constr : constraints.items()) {
      ExpansionContext context(*this, describe_constraint(*this, constr, ++position));
      lowering_node(constr, [&] { pass.tighten_constraint(constr); });
    }
  }
  // Written back only once every constraint was read, so an error leaves `bounds` untouched.
  if (!pass.copied()) return;
  for (std::size_t k = 0; k < bounds.size(); ++k) {
    bounds[k].lower = pass.lower_bounds[k];
    bounds[k].upper = pass.upper_bounds[k];
  }
}

}  // namespace zelmar::sparse_emitter
