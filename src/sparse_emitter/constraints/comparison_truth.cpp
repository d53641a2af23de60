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
// power of ten that makes their coefficients whole, so the margin is again 1 on the scaled row.
// Otherwise m is continuous_margin (see constraint_support.hpp), and a strict comparison d < 0
// reads d + m <= 0.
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

constexpr std::int64_t kMaxDenominator = rules::MAX_DENOMINATOR;
std::int64_t denominator_of(double v) {
  if (!std::isfinite(v)) return 0;
  // Tight: a looser test takes a near convergent for the value (15.70795 within 1e-9 of
  // 66586/4239), and the "exact" row it gives is another comparison. Values computed from a
  // fraction in a few steps (0.1 * 3) stay within a few units of the last place.
  const double tol = rules::FRACTION_TOLERANCE * std::max(1.0, std::fabs(v));
  // Convergents p/q of the continued fraction of |v|.
  double x = std::fabs(v);
  double p0 = 1, q0 = 0, p1 = std::floor(x), q1 = 1;
  double rest = x - std::floor(x);
  for (int k = 0; k < 40; ++k) {
    if (std::fabs(x - p1 / q1) <= tol) return static_cast<std::int64_t>(q1);
    if (rest <= 0) return 0;
    const double inv = 1.0 / rest;
    const double digit = std::floor(inv);
    rest = inv - digit;
    const double p2 = digit * p1 + p0, q2 = digit * q1 + q0;
    if (q2 > kMaxDenominator) return 0;
    p0 = p1, q0 = q1, p1 = p2, q1 = q2;
  }
  return 0;
}

constexpr int kMaxDecimalPlaces = static_cast<int>(rules::MAX_DECIMAL_PLACES);
int decimal_places(double v) {
  double power = 1.0;
  for (int k = 0; k <= kMaxDecimalPlaces; ++k, power *= 10.0) {
    const double p = v * power;
    if (!std::isfinite(p) || std::fabs(p) > 1e15) return -1;
    const double ulp = std::fabs(std::nextafter(p, 2.0 * p + 1.0) - p);
    // Within a few units of the product's last place only, as the Gurobi script reads decimals:
    // 1.0000000005 has ten places, not none.
    if (std::fabs(p - std::round(p)) <= static_cast<double>(rules::DECIMAL_ULPS) * ulp) return k;
  }
  return -1;
}

namespace {

bool is_integral(double v) { return std::isfinite(v) && v == std::trunc(v); }

// A constant within rounding noise of a whole number (0.1 * 30) as that number. The window is a
// few hundred units in the last place, no more: a threshold divided by a five-decimal coefficient
// (51817.999994 / 1.03636 = 49999.9999942) lies a few 1e-6 from a whole number, and read as that
// number it turns a strict comparison that holds there into one that does not.
using rules::nearly_whole;

// Whether a column takes whole values only: an integer column, or (where `implied` counts) a
// continuous one that top-level equalities pin to whole values.
bool integer_column(const SciPyCSCCodeGenerator& gen, const std::string& name,
                    ImpliedIntegers implied) {
  const std::int64_t* pos = gen.var_indices.find(name);
  if (!pos || !gen.integrality) return false;
  auto p = static_cast<std::size_t>(*pos);
  if (p < gen.integrality->size() && (*gen.integrality)[p] == 1) return true;
  if (implied == ImpliedIntegers::Ignore) return false;
  if (implied_integer_column(gen, p)) return true;
  return implied == ImpliedIntegers::Substituted && implied_lattice_column(gen, p) != nullptr;
}

// The least factor D such that D * a.x takes whole values only (coefficients with small
// denominators on integer columns), or 0 when there is none or it passes the common scale's cap.
// The cap is the Gurobi script's: what the solver must resolve is the scaled row, whose
// coefficients and big-M the callers check, so several small denominators (1/9973 beside 1/9967)
// give a lattice too.
double whole_scale(const SciPyCSCCodeGenerator& gen, const CoefMap& a, ImpliedIntegers implied) {
  std::int64_t scale = 1;
  for (const auto& [name, coef] : a) {
    if (coef == 0.0) continue;
    if (!integer_column(gen, name, implied)) return 0;
    if (is_integral(coef)) continue;
    const std::int64_t q = denominator_of(coef);
    if (q == 0) return 0;
    scale = std::lcm(scale, q);
    if (static_cast<double>(scale) > rules::MAX_COMMON_SCALE) return 0;
  }
  return static_cast<double>(scale);
}

// Coefficients of a scaled row beyond this stretch the row's range past what the solver's
// tolerances resolve against a margin of 1.
constexpr double kMaxLatticeCoefficient = rules::MAX_LATTICE_COEFFICIENT;
// Nor may its big-M grow past this (one column with a tiny coefficient: 1e-12 * n >= 5 over a wide
// box would be n >= 5e12 with a big-M of that size).
constexpr double kMaxLatticeBigM = rules::MAX_LATTICE_BIG_M;

// a.x over integer columns whose coefficients the small-denominator scale cannot make whole, as
// F * a.x with whole, coprime coefficients: one column with its coefficient's sign (F = 1 / |a|),
// several scaled by the power of ten of their decimals and divided by the coefficients' common
// divisor. `safe` is false where the scaled coefficients grow past kMaxLatticeCoefficient; F is 0
// where the coefficients are no decimals of up to kMaxDecimalPlaces places.
struct Lattice {
  CoefMap a;
  double factor = 0.0;
  bool safe = false;
};
std::optional<Lattice> integer_lattice(const SciPyCSCCodeGenerator& gen, const CoefMap& a,
                                       ImpliedIntegers implied) {
  std::size_t columns = 0;
  int places = 0;
  for (const auto& [name, coef] : a) {
    if (coef == 0.0) continue;
    if (!integer_column(gen, name, implied) || !std::isfinite(coef)) return std::nullopt;
    ++columns;
    const int k = decimal_places(coef);
    places = k < 0 || places < 0 ? -1 : std::max(places, k);
  }
  if (columns == 0) return std::nullopt;
  Lattice out;
  if (columns == 1) {
    for (const auto& [name, coef] : a) {
      if (coef == 0.0) continue;
      out.a.set(name, coef > 0 ? 1.0 : -1.0);
      out.factor = 1.0 / std::fabs(coef);
    }
    out.safe = std::isfinite(out.factor);
    return out;
  }
  if (places < 0) return out;
  const double power = std::pow(10.0, places);
  std::int64_t divisor = 0;
  for (const auto& [name, coef] : a) {
    if (coef == 0.0) continue;
    divisor = std::gcd(divisor, static_cast<std::int64_t>(std::fabs(std::round(coef * power))));
  }
  if (divisor == 0) return std::nullopt;
  out.factor = power / static_cast<double>(divisor);
  out.safe = true;
  for (const auto& [name, coef] : a) {
    if (coef == 0.0) continue;
    const double scaled = std::round(coef * power) / static_cast<double>(divisor);
    if (std::fabs(scaled) > kMaxLatticeCoefficient) out.safe = false;
    out.a.set(name, scaled);
  }
  return out;
}

// The lattice of a.x over integer columns, or nothing where a column is continuous: one column
// with a coefficient that is not whole is that column itself in its own units (F = 1 / |a|), so
// its rows stay as small as the column's values (a six-place coefficient scaled to whole numbers
// would make values near 10^10 of a column near 10^4); several with small denominators are scaled
// by their common denominator, the rest as integer_lattice does. `small_denominator` says the
// common-denominator scale applies and is at most MAX_DENOMINATOR (it needs no size check); a
// larger common denominator is a lattice whose size integer_lattice's callers check. Factor 0: no
// lattice is known.
struct RowLattice {
  Lattice lattice;
  bool small_denominator = false;
};
std::optional<RowLattice> row_lattice(const SciPyCSCCodeGenerator& gen, const CoefMap& a,
                                      ImpliedIntegers implied) {
  std::size_t columns = 0;
  double last = 0.0;
  for (const auto& [name, coef] : a) {
    if (coef == 0.0) continue;
    ++columns;
    last = coef;
  }
  const double scale = whole_scale(gen, a, implied);
  if (scale > static_cast<double>(rules::MAX_DENOMINATOR)) {
    // Several columns (each has a denominator of at most MAX_DENOMINATOR), each read as its
    // fraction: scaled, its coefficient is that fraction's whole multiple, whatever the
    // rounding of the product.
    RowLattice out{{a, scale, true}, false};
    for (auto& entry : out.lattice.a) {
      entry.second = std::round(entry.second * scale);
      if (!(std::fabs(entry.second) <= kMaxLatticeCoefficient)) out.lattice.safe = false;
    }
    return out;
  }
  if (scale > 0) {
    RowLattice out{{a, scale, true}, true};
    if (scale != 1.0)
      for (auto& entry : out.lattice.a) entry.second = nearly_whole(entry.second * scale);
    // Scaled, one fractional column whose coefficient becomes 1 (0.5 * x as x) is in its own
    // units already.
    if (columns != 1 || is_integral(last) || std::fabs(nearly_whole(last * scale)) == 1.0)
      return out;
  }
  std::optional<Lattice> lattice = integer_lattice(gen, a, implied);
  if (!lattice) return std::nullopt;
  return RowLattice{std::move(*lattice), false};
}

// HiGHS takes a 0/1 column within this of 0 or 1 for whole.
constexpr double kIntegralityTolerance = rules::HIGHS_INTEGRALITY_TOLERANCE;
// A continuous margin beyond this (terms of a size beyond 1000 at the threshold) is said in a
// warning.
constexpr double kLargeMargin = rules::LARGE_MARGIN;

// Said once per constraint and margin in a build: the comparison over integer columns could not
// be stated on its lattice with margin 1.
void warn_fine_margin(const SciPyCSCCodeGenerator& gen, double margin, const char* why) {
  const std::string where = gen._expansion_context.empty() ? "the model" : gen._expansion_context;
  std::string text = "Margin of " + where + ": " + why + "; the comparison is stated with margin " +
                     py_float_repr(margin) +
                     ", and the solver's tolerances may blur a point that close to its threshold.";
  if (gen._active_build && !gen._active_build->big_m_warnings.insert(text).second) return;
  module_logger().warning(text);
}

// Said once per constraint and margin in a build: a continuous comparison whose terms are large
// where it meets its threshold.
void warn_large_margin(const SciPyCSCCodeGenerator& gen, double margin) {
  const std::string where = gen._expansion_context.empty() ? "the model" : gen._expansion_context;
  std::string text = "Margin of " + where + ": its terms are large where it meets its " +
                     "threshold, and a solver holds a row only to about a millionth of the size " +
                     "of its terms, so the comparison is stated with margin " +
                     py_float_repr(margin) +
                     ": a point closer than that to its threshold fits neither side. Smaller "
                     "numbers (other units, or tighter bounds on the variables it compares) give "
                     "a smaller margin.";
  if (gen._active_build && !gen._active_build->big_m_warnings.insert(text).second) return;
  module_logger().warning(text);
}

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

double size_at_threshold(const SciPyCSCCodeGenerator& gen, const CoefMap& a, double c) {
  if (!std::isfinite(c)) return HUGE_VAL;
  // At a.x + c = 0 the terms t_j = a_j x_j sum to -c, so sum |t_j| = 2 * (what they lose below
  // 0) - c = 2 * (what they reach above 0) + c: bounded by the most the terms can reach on each
  // side, and by the largest size each can take. One term there is |c| exactly.
  double above = 0.0, below = 0.0, largest = 0.0;
  std::size_t terms = 0;
  for (const auto& [name, coef] : a) {
    if (coef == 0.0) continue;
    if (!std::isfinite(coef)) return HUGE_VAL;
    ++terms;
    const auto [lb, ub] = column_range(gen, name);
    const double lo = coef > 0 ? coef * lb : coef * ub;
    const double hi = coef > 0 ? coef * ub : coef * lb;
    above += std::max(0.0, hi);
    below += std::max(0.0, -lo);
    largest += std::max(std::fabs(lo), std::fabs(hi));
  }
  if (terms <= 1) return std::fabs(c);
  const double size = std::min({largest, 2.0 * below - c, 2.0 * above + c});
  return std::isnan(size) ? HUGE_VAL : std::max(size, std::fabs(c));
}

double continuous_margin(const SciPyCSCCodeGenerator& gen, const CoefMap& a, double c) {
  const double size = size_at_threshold(gen, a, c);
  if (!std::isfinite(size)) return STRICT_MARGIN;
  return std::max(STRICT_MARGIN, STRICT_MARGIN_PER_SIZE * size);
}

namespace {

// n (a.x + c op 0 with a.x whole at every integer point) against its whole threshold: a strict
// comparison becomes non-strict, and the margin is the exact distance to the next value.
void state_on_whole_threshold(NormalComparison& n, const std::string& op) {
  const double c = n.c;
  const double k = -nearly_whole(c);
  double t = 0.0;
  bool shifted = true;
  if (op == "<=") {
    t = std::floor(k);
  } else if (op == ">=") {
    t = std::ceil(k);
  } else if (op == "<") {
    t = std::ceil(k) - 1.0, n.op = "<=";
  } else if (op == ">") {
    t = std::floor(k) + 1.0, n.op = ">=";
  } else {
    // "==": the threshold itself, whole where it is within rounding noise of a whole number
    // (196481.87648 / 1.19596 = 164288.00000000003).
    shifted = false;
    n.c = nearly_whole(c);
  }
  if (shifted && -t != c) {
    n.c = -t;
    n.M += 2.0;  // |a.x - t| <= |a.x + c| + 2
  }
  // a'.x + c' misses 0 by at least 1 with c' whole, else by the distance of c' to a whole number
  // (2x == 3 never holds, and |2x - 3| >= 1 everywhere).
  const double frac = std::fabs(n.c - std::round(n.c));
  n.margin = is_integral(nearly_whole(n.c)) ? 1.0 : frac;
  n.whole = true;
  n.unreachable = n.op == "==" && !is_integral(n.c);
}

}  // namespace

std::optional<LatticeRow> scaled_lattice_row(const SciPyCSCCodeGenerator& gen, const CoefMap& a,
                                             double r) {
  if (!std::isfinite(r)) return std::nullopt;
  // A row standing alone reads its columns' integrality as declared, as every top-level row does.
  std::optional<RowLattice> row = row_lattice(gen, a, ImpliedIntegers::Ignore);
  if (!row || row->lattice.factor <= 0 || !row->lattice.safe) return std::nullopt;
  for (const auto& [name, coef] : row->lattice.a)
    if (std::fabs(coef) > kMaxLatticeCoefficient) return std::nullopt;
  const double t = nearly_whole(r * row->lattice.factor);
  // Beyond 2^53 a double holds whole numbers only.
  if (!std::isfinite(t) || std::fabs(t) > 9e15) return std::nullopt;
  return LatticeRow{std::move(row->lattice.a), t, row->lattice.factor};
}

namespace {

NormalComparison plain_normal_comparison(const SciPyCSCCodeGenerator& gen, const CoefMap& a,
                                         double c, const std::string& op, double M,
                                         ImpliedIntegers implied);

// a.x + c op 0 over columns that are integer or pinned to a lattice, with at least one lattice
// that is not whole: each lattice column z = o + g * n stated as its count n, the comparison put
// on its whole threshold over those counts as over integer columns, and the rows written back
// over z (b * n is (b / g) * z - b * o / g, the same value everywhere). Nothing where a column is
// continuous and free, or where the counts give no exact lattice row.
std::optional<NormalComparison> on_pinned_lattice(const SciPyCSCCodeGenerator& gen,
                                                  const CoefMap& a, double c, const std::string& op,
                                                  double M) {
  if (gen._implied_lattice.empty() || !std::isfinite(c)) return std::nullopt;
  CoefMap counts;
  double shifted = c;
  bool any = false;
  for (const auto& [name, coef] : a) {
    if (coef == 0.0) continue;
    const std::int64_t* pos = gen.var_indices.find(name);
    if (!pos) return std::nullopt;
    const auto* lattice = implied_lattice_column(gen, static_cast<std::size_t>(*pos));
    if (!lattice) {
      if (!integer_column(gen, name, ImpliedIntegers::Count)) return std::nullopt;
      counts.set(name, coef);
      continue;
    }
    any = true;
    counts.set(name, coef * lattice->step);
    shifted += coef * lattice->offset;
  }
  if (!any) return std::nullopt;
  NormalComparison n =
      plain_normal_comparison(gen, counts, shifted, op, M, ImpliedIntegers::Substituted);
  if (!n.whole) return std::nullopt;
  for (auto& [name, coef] : n.a) {
    const auto* lattice =
        implied_lattice_column(gen, static_cast<std::size_t>(*gen.var_indices.find(name)));
    if (!lattice) continue;
    n.c -= coef * lattice->offset / lattice->step;
    coef /= lattice->step;
    if (!(std::fabs(coef) <= kMaxLatticeCoefficient)) return std::nullopt;
  }
  return n;
}

}  // namespace

NormalComparison normal_comparison(const SciPyCSCCodeGenerator& gen, const CoefMap& a, double c,
                                   const std::string& op, double M, ImpliedIntegers implied) {
  if (implied == ImpliedIntegers::Count) {
    if (std::optional<NormalComparison> n = on_pinned_lattice(gen, a, c, op, M)) return *n;
  }
  return plain_normal_comparison(gen, a, c, op, M, implied);
}

namespace {

NormalComparison plain_normal_comparison(const SciPyCSCCodeGenerator& gen, const CoefMap& a,
                                         double c, const std::string& op, double M,
                                         ImpliedIntegers implied) {
  NormalComparison n{a, op, c, continuous_margin(gen, a, c), M};
  std::optional<RowLattice> row = row_lattice(gen, a, implied);
  if (row && row->small_denominator) {
    // D * a.x takes whole values only: every comparison of it with a constant is one of D * a.x
    // with a whole threshold, stated with the exact margin 1.
    if (const double scale = row->lattice.factor; scale != 1.0) {
      n.a = std::move(row->lattice.a);
      n.c = c * scale;
      // Whole, as the scaled row is: rhs M - c then stays exact in a double (a fractional M
      // near 10^10 loses the last step to rounding and cuts the point on the threshold).
      n.M = std::ceil(M * scale);
    }
    state_on_whole_threshold(n, op);
    return n;
  }
  if (row && std::isfinite(c)) {
    const Lattice* lattice = &row->lattice;
    if (lattice->factor > 0) {
      // F * a.x is whole: the comparison on F * a.x against its whole threshold.
      // M covers |a.x + c| + 1; scaled, the 1 of room stays 1 (not F), so that a 0/1 column at
      // the solver's integrality tolerance moves the scaled rows by as little as it can.
      const double F = lattice->factor;
      // Whole, like the scaled row: M - c is then exact in a double, where a fractional M
      // (7628637.999996) beside a threshold near 6.6e10 rounds the row's bound past the point
      // on the threshold.
      const double scaled_M = std::ceil(M >= 1.0 ? F * (M - 1.0) + 1.0 : F * M);
      NormalComparison w{lattice->a, op, c * F, 1.0, scaled_M};
      state_on_whole_threshold(w, op);
      if (w.M * kIntegralityTolerance >= 0.5) {
        const std::string why =
            "its big-M rows span so many steps of the expression that a 0/1 column within the "
            "solver's integrality tolerance (" +
            py_float_repr(kIntegralityTolerance) + ") can move them by half a step";
        warn_fine_margin(gen, 1.0 / F, why.c_str());
      }
      if (lattice->safe && w.M <= kMaxLatticeBigM) return w;
      // The scaled row's coefficients or big-M are too large for the solver: the same threshold
      // on the unscaled row, with the margin of one step of a.x.
      for (auto& entry : w.a) entry.second /= F;
      w.c /= F;
      w.margin /= F;
      w.M = M + w.margin;
      w.whole = false;
      w.unreachable = false;
      warn_fine_margin(gen, w.margin,
                       "its coefficients have too many decimal places (or its range too many "
                       "steps) to be scaled to whole numbers the solver can use");
      return w;
    }
    // Integer columns with coefficients that are no short decimals: a.x moves in steps that may
    // be finer than the continuous margin, so the margin is no larger than the smallest
    // coefficient.
    double smallest = n.margin;
    for (const auto& [name, coef] : a)
      if (coef != 0.0) smallest = std::min(smallest, std::fabs(coef));
    if (smallest < n.margin) {
      n.margin = smallest;
      warn_fine_margin(gen, n.margin,
                       "its coefficients over integer variables are no decimals of up to 9 places");
    }
  }
  if ((op == "<" || op == ">") && n.margin > kLargeMargin) warn_large_margin(gen, n.margin);
  if (op == "<") {
    // d < 0 as d + m <= 0: the false side keeps d >= 0 exactly.
    n.c = c + n.margin, n.op = "<=", n.M += n.margin;
  } else if (op == ">") {
    n.c = c - n.margin, n.op = ">=", n.M += n.margin;
  }
  return n;
}

}  // namespace

void note_margin_rows(SciPyCSCCodeGenerator& gen, const NormalComparison& n, std::size_t from_row,
                      std::size_t to_row) {
  if (n.whole || !(n.margin > 0.0)) return;
  for (std::size_t r = from_row; r < to_row; ++r)
    gen._margin_rows.push_back({static_cast<std::int64_t>(r), n.margin, gen._expansion_context});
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
  if (!n.whole && n.margin > kLargeMargin && op_in != "<" && op_in != ">")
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
