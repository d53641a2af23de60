// Big-M sizing of comparisons and best-effort intervals of variables and linear expressions.
//
// Every interval used here must contain every value the expression can take at a feasible point:
// a big-M smaller than the real range of lhs - rhs cuts feasible points off, silently changing the
// optimum. So a bound is only ever taken from something the model enforces for that very column
// (its bounds entry, which holds the declared and constraint-derived bounds, and the bounds the
// constraint build recorded under the column's own name); a side with no such bound is open.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "shared_types/pytext.hpp"
#include "shared_types/sum_rounding.hpp"
#include "sparse_emitter/constraint_build_state.hpp"
#include "sparse_emitter/constraints/constraint_support.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// A bound side as a float: None, a non-number and NaN are open (`open_side`); so is an infinity
// on the wrong side (a lower bound of +inf only arises in an infeasible model, where any M is
// valid, and is read as open to keep the arithmetic free of inf - inf).
double side_value(const Value& v, double open_side) {
  if (!v.is_number()) return open_side;
  double d = v.as_float();
  if (std::isnan(d)) return open_side;
  if (open_side < 0 ? d == kInf : d == -kInf) return open_side;
  return d;
}

// The bounds the constraint build recorded under `name`, as (lower, upper) with open sides
// infinite.
void intersect_recorded(const std::optional<CollectedBounds>& lbs,
                        const std::optional<CollectedBounds>& ubs, const std::string& name,
                        double& lower, double& upper) {
  if (lbs) {
    if (const double* v = lbs->find(name)) lower = std::max(lower, side_value(Value(*v), -kInf));
  }
  if (ubs) {
    if (const double* v = ubs->find(name)) upper = std::min(upper, side_value(Value(*v), kInf));
  }
}

bool is_name_node(const std::string& t) { return t == "name" || t == "indexed_name"; }

// A recorded bound read under the name of a column, or None.
Value recorded(const std::optional<CollectedBounds>& collected, const std::string& key) {
  if (!collected) return Value();
  const double* v = collected->find(key);
  return v ? Value(*v) : Value();
}

}  // namespace

std::pair<double, double> column_range(const SciPyCSCCodeGenerator& gen, const std::string& name) {
  double lb = -kInf;
  double ub = kInf;
  if (const std::int64_t* pos = gen.var_indices.find(name)) {
    if (*pos >= 0 && static_cast<std::size_t>(*pos) < gen.bounds.size()) {
      const BoundPair& entry = gen.bounds[static_cast<std::size_t>(*pos)];
      lb = side_value(entry.lower, -kInf);
      ub = side_value(entry.upper, kInf);
    }
  }
  intersect_recorded(gen._collected_lbs, gen._collected_ubs, name, lb, ub);
  return {lb, ub};
}

std::pair<double, double> linear_range(const SciPyCSCCodeGenerator& gen, const CoefMap& a,
                                       double c) {
  if (!std::isfinite(c)) return {-kInf, kInf};
  double f_min = c;
  double f_max = c;
  for (const auto& [vn, cf] : a) {
    if (!std::isfinite(cf)) return {-kInf, kInf};
    if (cf == 0.0) continue;  // 0 * x is 0 whatever x's range
    auto [lb, ub] = column_range(gen, vn);
    if (cf > 0) {
      f_min += cf * lb;
      f_max += cf * ub;
    } else {
      f_min += cf * ub;
      f_max += cf * lb;
    }
  }
  if (std::isnan(f_min)) f_min = -kInf;
  if (std::isnan(f_max)) f_max = kInf;
  return {f_min, f_max};
}

void warn_open_big_m(const SciPyCSCCodeGenerator& gen, const CoefMap& a, bool above, bool below) {
  std::string names;
  for (const auto& [vn, cf] : a) {
    if (cf == 0.0 || !std::isfinite(cf)) continue;
    auto [lb, ub] = column_range(gen, vn);
    const bool open = (above && (cf > 0 ? ub == kInf : lb == -kInf)) ||
                      (below && (cf > 0 ? lb == -kInf : ub == kInf));
    if (!open) continue;
    if (!names.empty()) names += "', '";
    // A column's name holds the data's texts: one line whatever they hold.
    names += printable_text(vn);
  }
  const std::string where = gen._expansion_context.empty() ? "the model" : gen._expansion_context;
  std::string text = "Big-M of " + where + ": '" + names +
                     "' has no bound on the side the condition needs, so no big-M covers every "
                     "value; the rows use " +
                     py_float_repr(BIG_M_DEFAULT) +
                     " (BIG_M_DEFAULT), and after the solve the script searches the truth "
                     "values of the condition without that bound, at the cost of more solves. "
                     "Give the variable bounds (dvar ... in lo..hi) to make the rows exact.";
  // Once per constraint and columns in a build (a forall would repeat it for every instance).
  if (gen._active_build && !gen._active_build->big_m_warnings.insert(text).second) return;
  module_logger().warning(text);
}

void note_assumed_rows(SciPyCSCCodeGenerator& gen, std::size_t from_row,
                       std::initializer_list<std::string> flags) {
  if (!gen._big_m_assumed || !gen._active_build) return;
  const std::size_t to_row = gen._active_build->b_ub.size();
  for (std::size_t r = from_row; r < to_row; ++r) {
    for (const std::string& flag : flags) {
      const std::int64_t* col = gen.var_indices.find(flag);
      if (col) {
        gen._assumed_big_m_rows.push_back(
            {static_cast<std::int64_t>(r), *col, gen._expansion_context});
      }
    }
  }
}

void note_tie_row(SciPyCSCCodeGenerator& gen, std::size_t row, const std::string& column, double M,
                  double threshold, double margin, const CoefMap& a, std::size_t more) {
  if (!gen._active_build || row >= gen._active_build->b_ub.size()) return;
  // The column among the terms too (a flag in its own consequent) shares one coefficient with M:
  // no reading of the row without M is exact there.
  if (const double* own = a.find(column); own && *own != 0.0) return;
  // At the column's value the row adds M and the other terms against the side M + threshold: the
  // rounding the check after the solve allows its sum over what M brings (the column's term and
  // the side). Where that comes within a thousandfold of the condition's margin, a point a step
  // short of the threshold may pass the row as written (HiGHS's point, and the check of the row as
  // written alike): the check reads the row as its condition instead.
  const double rounding =
      rules::sum_rounding(a.size() + more + 1, std::fabs(M) + std::fabs(M + threshold));
  if (rounding <= 1e-3 * margin) return;
  const std::int64_t* col = gen.var_indices.find(column);
  if (!col) return;
  gen._tie_rows.push_back({static_cast<std::int64_t>(row), *col, 1, threshold});
}

double big_m_of_linear(const SciPyCSCCodeGenerator& gen, const CoefMap& expr_coef,
                       double expr_const) {
  gen._big_m_assumed = true;
  if (!std::isfinite(expr_const)) return BIG_M_DEFAULT;
  // Interval [f_min, f_max] of lhs - rhs over the box the columns are confined to.
  auto [f_min, f_max] = linear_range(gen, expr_coef, expr_const);
  if (std::isfinite(f_min) && std::isfinite(f_max)) {
    const double width = std::max({std::fabs(f_min), std::fabs(f_max), f_max - f_min});
    if (std::isfinite(width + 1.0)) {
      gen._big_m_assumed = false;
      return width + 1.0 > 1.0 ? width + 1.0 : 1.0;
    }
  }
  // The range is unbounded on some side: no finite M is valid for every point there. The
  // default stands for the assumption |lhs - rhs| < BIG_M_DEFAULT on the open side (said in a
  // warning); the side whose extent is known is still covered in full.
  warn_open_big_m(gen, expr_coef, !std::isfinite(f_max), !std::isfinite(f_min));
  double m = BIG_M_DEFAULT;
  if (std::isfinite(f_min)) m = std::max(m, std::fabs(f_min) + 1.0);
  if (std::isfinite(f_max)) m = std::max(m, std::fabs(f_max) + 1.0);
  return std::isfinite(m) ? m : BIG_M_DEFAULT;
}

double big_m_above(const SciPyCSCCodeGenerator& gen, const CoefMap& a, double c) {
  const double hi = linear_range(gen, a, c).second;
  gen._big_m_assumed = !std::isfinite(hi);
  if (std::isfinite(hi)) return std::max(hi, 0.0);
  warn_open_big_m(gen, a, true, false);
  return BIG_M_DEFAULT;
}

double big_m_below(const SciPyCSCCodeGenerator& gen, const CoefMap& a, double c) {
  const double lo = linear_range(gen, a, c).first;
  gen._big_m_assumed = !std::isfinite(lo);
  if (std::isfinite(lo)) return std::max(-lo, 0.0);
  warn_open_big_m(gen, a, false, true);
  return BIG_M_DEFAULT;
}

double SciPyCSCCodeGenerator::_big_m_for_comparison(const Value& comp, const Value& env) {
  if (!comp.is_dict()) throw TypeError(std::string("comp must be a dict, not ") + comp.type_name());
  if (!env.is_none() && !env.is_dict())
    throw TypeError(std::string("env must be a dict or None, not ") + env.type_name());

  try {
    Value env_eval = (env.is_dict() && env.size() > 0) ? env : Value::dict();
    Value lhs = comp.get("left");
    Value rhs = comp.get("right");
    EvalResult left = _eval_expr(lhs, env_eval);
    CoefMap coef_rhs;
    Value const_rhs(0.0);
    if (rhs.is_dict()) {
      EvalResult right = _eval_expr(rhs, env_eval);
      coef_rhs = std::move(right.coef_dict);
      const_rhs = std::move(right.value);
    } else if (rhs.is_number()) {
      const_rhs = rhs;
    }
    // A constant the generator cannot compute (symbolic text, a tuple) leaves the range unknown.
    if (!left.value.is_number() || !const_rhs.is_number()) return BIG_M_DEFAULT;

    CoefMap expr_coef = std::move(left.coef_dict);
    for (const auto& [vn, cf] : coef_rhs) {
      double* slot = expr_coef.find(vn);
      if (slot)
        *slot -= cf;
      else
        expr_coef.set(vn, 0.0 - cf);
    }
    const double expr_const = left.value.as_float() - const_rhs.as_float();
    return big_m_of_linear(*this, expr_coef, expr_const);
  } catch (const std::exception&) {
    return BIG_M_DEFAULT;
  }
}

Interval SciPyCSCCodeGenerator::_var_bounds_safe(const Value& node) {
  if (!node.is_dict()) throw TypeError(std::string("node must be a dict, not ") + node.type_name());
  const std::string t = node_type(node);
  if (is_name_node(t)) {
    Value base_name = t == "name" ? node.get("value") : node.get("name");
    Value decls = ast.is_dict() ? ast.get("declarations") : Value();
    if (decls.is_sequence()) {
      for (const Value& d : decls.items()) {
        if (!d.is_dict() || d.get("name") != base_name) continue;
        const std::string dt = node_type(d);
        if (dt != "dvar" && dt != "dvar_indexed") continue;
        Value vtype = d.get("var_type");
        if (is_text(vtype, "boolean")) return {Value(0.0), Value(1.0)};
        if (is_text(vtype, "int+") || is_text(vtype, "float+")) return {Value(0.0), Value()};
        if (is_text(vtype, "int") || is_text(vtype, "float")) return {Value(), Value()};
      }
    }
  }
  if (t == "number") {
    const double v = float_conversion(node.get("value", Value(0)));
    return {Value(v), Value(v)};
  }
  return {Value(), Value()};
}

Interval SciPyCSCCodeGenerator::_linear_bounds_safe(const Value& node) {
  if (!node.is_dict()) throw TypeError(std::string("node must be a dict, not ") + node.type_name());
  const std::string t = node_type(node);

  if (t == "number") return _var_bounds_safe(node);

  if (is_name_node(t)) {
    std::string vname;
    bool resolved = true;
    if (t == "name") {
      vname = printed(node.get("value"));
    } else {
      try {
        vname = _multi_indexed_var_name(node, Value::dict());
      } catch (const std::exception&) {
        resolved = false;
      }
    }
    if (!_collected_lbs) return _var_bounds_safe(node);
    // Recorded bounds count only under the name of the very column the node denotes. An entry
    // under a base name was recorded from a constraint on one element of the variable and says
    // nothing about the others, and an index that cannot be resolved here (a loop variable) does
    // not say which element is meant; the declared interval holds for all of them.
    if (!resolved || !var_indices.contains(vname)) return _var_bounds_safe(node);
    Value lb = recorded(_collected_lbs, vname);
    Value ub = recorded(_collected_ubs, vname);
    if (lb.is_none() && ub.is_none()) return _var_bounds_safe(node);
    auto [vL, vU] = _var_bounds_safe(node);
    if (!vL.is_none()) lb = lb.is_none() ? vL : Value(std::max(lb.as_float(), vL.as_float()));
    if (!vU.is_none()) ub = ub.is_none() ? vU : Value(std::min(ub.as_float(), vU.as_float()));
    return {lb, ub};
  }

  if (t == "unaryop" && is_text(node.get("op"), "-")) {
    Value value = node.get("value");
    if (!value.is_dict()) return {Value(), Value()};
    auto [lL, lU] = _linear_bounds_safe(value);
    if (lL.is_none() || lU.is_none()) return {Value(), Value()};
    return {Value(-lU.as_float()), Value(-lL.as_float())};
  }

  if (t == "binop") {
    Value op = node.get("op");
    Value left = node.get("left");
    Value right = node.get("right");
    if (!left.is_dict() || !right.is_dict()) return {Value(), Value()};
    if (is_text(op, "+") || is_text(op, "-")) {
      auto [lL, lU] = _linear_bounds_safe(left);
      auto [rL, rU] = _linear_bounds_safe(right);
      if (lL.is_none() || lU.is_none() || rL.is_none() || rU.is_none()) return {Value(), Value()};
      if (is_text(op, "+"))
        return {Value(lL.as_float() + rL.as_float()), Value(lU.as_float() + rU.as_float())};
      return {Value(lL.as_float() - rU.as_float()), Value(lU.as_float() - rL.as_float())};
    }
    if (is_text(op, "*")) {
      const Value* number = nullptr;
      const Value* variable = nullptr;
      if (node_type(left) == "number" && is_name_node(node_type(right))) {
        number = &left;
        variable = &right;
      } else if (node_type(right) == "number" && is_name_node(node_type(left))) {
        number = &right;
        variable = &left;
      } else {
        return {Value(), Value()};
      }
      const double c = float_conversion(number->get("value", Value(0)));
      auto [vL, vU] = _var_bounds_safe(*variable);
      if (vL.is_none() || vU.is_none()) return {Value(), Value()};
      if (c >= 0.0) return {Value(c * vL.as_float()), Value(c * vU.as_float())};
      return {Value(c * vU.as_float()), Value(c * vL.as_float())};
    }
    return {Value(), Value()};
  }

  return {Value(), Value()};
}

}  // namespace zelmar::sparse_emitter
