// The normal form of a comparison a.x + c op 0 for the rows that state it (normal_comparison):
// on the lattice of its whole columns against a whole threshold with margin 1, in the model's
// units with one step as its margin where that lattice scaled to whole numbers would reach beyond
// what the solvers resolve, or with the continuous margin; and the readings it rests on (the
// exact fraction or decimal of a coefficient, the common scale of a row, the size of its terms at
// its threshold).
#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

#include "shared_types/numeric_rules.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/whole_bounds.hpp"
#include "sparse_emitter/constraint_build_state.hpp"
#include "sparse_emitter/constraints/constraint_support.hpp"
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

// The lattice divided by the common factor of its whole coefficients (26 x + 52 y as x + 2 y, the
// factor with them): on the row of that factor its step would be no step of the row, and a margin
// of 1 beside values in steps of 26 leaves the solver's tolerances 26 times coarser than needed.
// Coefficients beyond 2^53 are left as they are (a double holds no odd number there).
void divide_common_factor(Lattice& lattice) {
  std::int64_t divisor = 0;
  for (const auto& [name, coef] : lattice.a) {
    if (coef == 0.0) continue;
    if (!(std::fabs(coef) <= 9e15) || coef != std::trunc(coef)) return;
    divisor = std::gcd(divisor, static_cast<std::int64_t>(std::fabs(coef)));
  }
  if (divisor <= 1) return;
  const auto g = static_cast<double>(divisor);
  for (auto& entry : lattice.a) entry.second /= g;
  lattice.factor /= g;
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
    for (auto& entry : out.lattice.a) entry.second = std::round(entry.second * scale);
    divide_common_factor(out.lattice);
    for (const auto& entry : out.lattice.a)
      if (!(std::fabs(entry.second) <= kMaxLatticeCoefficient)) out.lattice.safe = false;
    return out;
  }
  if (scale > 0) {
    RowLattice out{{a, scale, true}, true};
    if (scale != 1.0)
      for (auto& entry : out.lattice.a) entry.second = nearly_whole(entry.second * scale);
    // Scaled, one fractional column whose coefficient becomes 1 (0.5 * x as x) is in its own
    // units already.
    if (columns != 1 || is_integral(last) || std::fabs(nearly_whole(last * scale)) == 1.0) {
      divide_common_factor(out.lattice);
      return out;
    }
  }
  std::optional<Lattice> lattice = integer_lattice(gen, a, implied);
  if (!lattice) return std::nullopt;
  return RowLattice{std::move(*lattice), false};
}

// A row of several columns scaled up to its lattice (F > 1) may reach this far (its big-M and
// right-hand side with it); one column is in its own units, and a row not scaled up is as written.
constexpr double kMaxLatticeRange = rules::MAX_LATTICE_RANGE;

// What a.x + c, scaled by F to its lattice, reaches: F times the most |a.x + c| is over the
// columns' boxes, or |c|, an open side read as the BIG_M_DEFAULT that a big-M row assumes there;
// 0 for a row of one column or one not scaled up, which is the model's own.
double lattice_reach(const SciPyCSCCodeGenerator& gen, const CoefMap& a, double c, double F) {
  std::size_t columns = 0;
  for (const auto& [name, coef] : a) columns += coef != 0.0 ? 1 : 0;
  if (!(F > 1.0) || columns < 2) return 0.0;
  const auto [lo, hi] = linear_range(gen, a, c);
  auto size = [](double v) { return std::isfinite(v) ? std::fabs(v) : rules::BIG_M_DEFAULT; };
  const double reach = F * std::max({size(lo), size(hi), std::fabs(c)});
  return std::isnan(reach) ? HUGE_VAL : reach;
}

std::string beyond_range_text() {
  return "scaled to whole numbers its rows would reach beyond " + py_float_repr(kMaxLatticeRange) +
         ", where the solver's tolerances are coarser than a step";
}

// n, stated on its lattice scaled by F, in the model's units: a.x against the same threshold
// divided by F, with one step (1 / F) as its margin; M covers |a.x + c| and the shift of the
// threshold, at most one step.
NormalComparison in_model_units(NormalComparison n, const CoefMap& a, double F, double M) {
  n.a = a;
  n.c /= F;
  n.margin /= F;
  n.M = M + n.margin;
  n.whole = false;
  n.steps = true;
  return n;
}

// HiGHS takes a 0/1 column within this of 0 or 1 for whole.
constexpr double kIntegralityTolerance = rules::HIGHS_INTEGRALITY_TOLERANCE;
// A continuous margin beyond this (terms of a size beyond 1000 at the threshold) is said in a
// warning.
constexpr double kLargeMargin = rules::LARGE_MARGIN;

// Said once per text in a build.
void warn_once(const SciPyCSCCodeGenerator& gen, const std::string& text) {
  if (gen._active_build && !gen._active_build->big_m_warnings.insert(text).second) return;
  module_logger().warning(text);
}

std::string margin_place(const SciPyCSCCodeGenerator& gen) {
  return "Margin of " + (gen._expansion_context.empty() ? "the model" : gen._expansion_context) +
         ": ";
}

// What the script does about a row the solver may hold a step off its threshold.
constexpr const char* kCheckedAtWholeValues =
    ", and the script checks the solver's point with every integer variable rounded to a whole "
    "value, solving again where a row breaks there.";

// Said once per constraint and margin in a build: the comparison over integer columns could not
// be stated on its lattice with margin 1.
void warn_fine_margin(const SciPyCSCCodeGenerator& gen, double margin, const char* why) {
  warn_once(gen, margin_place(gen) + why + "; the comparison is stated with margin " +
                     py_float_repr(margin) +
                     ", and the solver's tolerances may blur a point that close to its threshold.");
}

// Said once per constraint and step in a build: a comparison on a lattice whose rows either the
// solver's integrality tolerance can move by half a step (`wide`) or that are kept in the model's
// units (`why`, what scaling them would take beyond the solver's reach), and what was done.
void warn_lattice_steps(const SciPyCSCCodeGenerator& gen, double step, bool wide,
                        const std::string& why) {
  std::string text = margin_place(gen);
  if (wide)
    text +=
        "its big-M rows span so many steps of the expression that a 0/1 column within the "
        "solver's integrality tolerance (" +
        py_float_repr(kIntegralityTolerance) + ") can move them by half a step";
  if (why.empty()) {
    text +=
        "; the comparison is stated on its lattice, scaled to whole numbers with margin 1 (one "
        "step, " +
        py_float_repr(step) + ", in the model's units)";
  } else {
    text += (wide ? "; and " : "") + why + "; the comparison is stated in the model's units with " +
            "margin one step (" + py_float_repr(step) + "), which the solver's tolerances may blur";
  }
  warn_once(gen, text + kCheckedAtWholeValues);
}

}  // namespace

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
  const bool beyond = lattice_reach(gen, a, -r, row->lattice.factor) > kMaxLatticeRange;
  return LatticeRow{std::move(row->lattice.a), t, row->lattice.factor, beyond};
}

namespace {

// `reach`, where given, is the row whose reach bounds the lattice's scale (the row over the
// columns themselves, where `a` counts the steps of pinned lattices), with its constant.
NormalComparison plain_normal_comparison(const SciPyCSCCodeGenerator& gen, const CoefMap& a,
                                         double c, const std::string& op, double M,
                                         ImpliedIntegers implied,
                                         const std::pair<const CoefMap*, double>& reach);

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
      plain_normal_comparison(gen, counts, shifted, op, M, ImpliedIntegers::Substituted, {&a, c});
  if (n.steps) {
    // In the model's units: counts . k + n.c is a.x + c - shifted + n.c at every point.
    n.a = a;
    n.c += c - shifted;
    return n;
  }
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
  return plain_normal_comparison(gen, a, c, op, M, implied, {nullptr, 0.0});
}

namespace {

NormalComparison plain_normal_comparison(const SciPyCSCCodeGenerator& gen, const CoefMap& a,
                                         double c, const std::string& op, double M,
                                         ImpliedIntegers implied,
                                         const std::pair<const CoefMap*, double>& reach) {
  NormalComparison n{a, op, c, continuous_margin(gen, a, c), M};
  std::optional<RowLattice> row = row_lattice(gen, a, implied);
  // Scaled by F, the row over the columns themselves reaches as far as this row does.
  auto reach_of = [&](double F) {
    return reach.first ? lattice_reach(gen, *reach.first, reach.second, F)
                       : lattice_reach(gen, a, c, F);
  };
  if (row && row->small_denominator) {
    // D * a.x takes whole values only: every comparison of it with a constant is one of D * a.x
    // with a whole threshold, stated with the exact margin 1.
    const double scale = row->lattice.factor;
    if (scale != 1.0) {
      n.a = std::move(row->lattice.a);
      n.c = c * scale;
      // Whole, as the scaled row is: rhs M - c then stays exact in a double (a fractional M
      // near 10^10 loses the last step to rounding and cuts the point on the threshold).
      n.M = std::ceil(M * scale);
    }
    state_on_whole_threshold(n, op);
    if (reach_of(scale) <= kMaxLatticeRange) return n;
    NormalComparison u = in_model_units(n, a, scale, M);
    warn_lattice_steps(gen, u.margin, false, beyond_range_text());
    return u;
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
      const bool wide = w.M * kIntegralityTolerance >= 0.5;
      std::string why;
      if (!lattice->safe)
        why =
            "its coefficients have too many decimal places to be scaled to whole numbers the "
            "solver can use";
      else if (!(reach_of(F) <= kMaxLatticeRange))
        why = beyond_range_text();
      else if (!(w.M <= kMaxLatticeBigM))
        why = "its range spans too many steps for a big-M the solver can use";
      if (why.empty()) {
        if (wide) warn_lattice_steps(gen, 1.0 / F, true, "");
        return w;
      }
      // Scaled, the row's numbers are too large for the solver: the same threshold on the row in
      // the model's units, with the margin of one step of a.x.
      NormalComparison u = in_model_units(w, a, F, M);
      u.steps = lattice->safe;
      warn_lattice_steps(gen, u.margin, wide, why);
      return u;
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
  if (n.whole || n.steps || !(n.margin > 0.0)) return;
  for (std::size_t r = from_row; r < to_row; ++r)
    gen._margin_rows.push_back({static_cast<std::int64_t>(r), n.margin, gen._expansion_context});
}

}  // namespace zelmar::sparse_emitter
