/*
 * Finds the exact optimum of an expanded random model by exhaustive search, and separately tests a
 * given point against the same model. The search splits the rows into integer-only ones, scaled to
 * whole numbers, and ones with continuous columns. It walks the integer box point by point, drops
 * points that break an integer row or a condition, and passes what remains over the continuous
 * columns to a vertex enumeration. The best point so far is kept in the result. A work estimate
 * comes first, so an oversized model returns before the walk begins. The point test shares no
 * state with the search.
 */
#include "brute_force.hpp"

#include <cmath>
#include <functional>
#include <numeric>
#include <optional>
#include <stdexcept>

namespace zelmar_random {

namespace {

// An op that matches none of the four tests is read as ">", so "!=" must not reach this function
// or holds_int.
bool holds(const std::string& op, const Rational& v) {  // v op 0
  if (op == "<=") return v.sign() <= 0;
  if (op == ">=") return v.sign() >= 0;
  if (op == "==") return v.is_zero();
  if (op == "<") return v.sign() < 0;
  return v.sign() > 0;
}

bool holds_int(const std::string& op, std::int64_t v) {
  if (op == "<=") return v <= 0;
  if (op == ">=") return v >= 0;
  if (op == "==") return v == 0;
  if (op == "<") return v < 0;
  return v > 0;
}

// Dividing by the gcd before multiplying means the overflow check fires just when the multiple
// itself does not fit. For 4 and 6 it computes 4 / 2 * 6 = 12.
std::int64_t lcm_checked(std::int64_t a, std::int64_t b) {
  std::int64_t g = std::gcd(a, b), r;
  if (__builtin_mul_overflow(a / g, b, &r)) throw RationalOverflow();
  return r;
}

// A row over the integer columns alone, scaled to integers.
struct IntRow {
  std::vector<std::int64_t> a;
  std::int64_t c = 0;
  std::string op;
};

// A row with continuous columns: int part, continuous part, constant.
struct MixedRow {
  std::vector<Rational> ai, ac;
  Rational c;
  std::string op;
};

// Half-space a . y <= b of the continuous columns.
struct Half {
  std::vector<Rational> a;
  Rational b;
};

// Gauss-Jordan elimination on an n by n+1 augmented matrix, taken by value because it is
// overwritten. The arithmetic is exact, so the first non-zero pivot will do and no search for the
// largest is needed. A column without a pivot means the chosen boundaries do not meet in a single
// point, and the result is empty.
std::optional<std::vector<Rational>> solve_square(std::vector<std::vector<Rational>> m,
                                                  std::size_t n) {
  for (std::size_t col = 0; col < n; ++col) {
    std::size_t piv = col;
    while (piv < n && m[piv][col].is_zero()) ++piv;
    if (piv == n) return std::nullopt;
    std::swap(m[col], m[piv]);
    for (std::size_t r = 0; r < n; ++r) {
      if (r == col || m[r][col].is_zero()) continue;
      Rational f = m[r][col] / m[col][col];
      for (std::size_t k = col; k <= n; ++k) m[r][k] -= f * m[col][k];
    }
  }
  std::vector<Rational> y(n);
  for (std::size_t i = 0; i < n; ++i) y[i] = m[i][n] / m[i][i];
  return y;
}

// The best vertex of {y : a.y <= b for every half} (bounded by construction), or none if empty.
std::optional<std::pair<Rational, std::vector<Rational>>> best_vertex(
    const std::vector<Half>& halves, const std::vector<Rational>& obj, bool maximize) {
  std::size_t k = obj.size(), m = halves.size();
  std::optional<std::pair<Rational, std::vector<Rational>>> best;
  // Fewer half-spaces than dimensions cannot fix a vertex, and pick would index past the end of
  // halves.
  if (m < k) return best;
  std::vector<std::size_t> pick(k);
  std::iota(pick.begin(), pick.end(), 0);
  while (true) {
    std::vector<std::vector<Rational>> sys(k, std::vector<Rational>(k + 1));
    for (std::size_t r = 0; r < k; ++r) {
      for (std::size_t c = 0; c < k; ++c) sys[r][c] = halves[pick[r]].a[c];
      sys[r][k] = halves[pick[r]].b;
    }
    // A non-empty bounded polytope attains its linear optimum at a vertex, so it is enough to
    // intersect k boundaries at a time and keep the intersections that satisfy the whole list of
    // half-spaces.
    if (auto y = solve_square(sys, k)) {
      bool ok = true;
      for (const Half& h : halves) {
        Rational v = -h.b;
        for (std::size_t c = 0; c < k; ++c) v += h.a[c] * (*y)[c];
        if (v.sign() > 0) {
          ok = false;
          break;
        }
      }
      if (ok) {
        Rational val = 0;
        for (std::size_t c = 0; c < k; ++c) val += obj[c] * (*y)[c];
        if (!best || (maximize ? val > best->first : val < best->first))
          best = std::make_pair(val, *y);
      }
    }
    // next combination
    std::size_t i = k;
    while (i > 0 && pick[i - 1] == m - k + i - 1) --i;
    if (i == 0) break;
    // With m = 4 and k = 2, the pick {0, 3} has its last entry at its maximum, so i stops at 1;
    // entry 0 becomes 1 and the tail restarts right after it, giving {1, 2}.
    ++pick[i - 1];
    for (std::size_t j = i; j < k; ++j) pick[j] = pick[j - 1] + 1;
  }
  return best;
}

// After step i, r is the binomial of n-k+i over i, so each division is exact: choose(6, 2) goes 5,
// then 5 * 6 / 2 = 15. Once r passes 2^40 this partial value is returned; it is a lower bound of
// the true count.
std::int64_t choose(std::int64_t n, std::int64_t k) {
  if (k > n) return 0;
  std::int64_t r = 1;
  for (std::int64_t i = 1; i <= k; ++i) {
    r = r * (n - k + i) / i;
    if (r > (1LL << 40)) return r;
  }
  return r;
}

}  // namespace

OracleResult brute_force(const Expanded& x, std::int64_t work_limit) {
  OracleResult out;
  // pos[j] is the place of column j within its own kind, in ints or in conts; the column's integer
  // flag tells which of the two is meant.
  std::vector<int> pos(x.columns.size());
  std::vector<int> ints, conts;
  for (std::size_t j = 0; j < x.columns.size(); ++j) {
    if (x.columns[j].integer) {
      pos[j] = static_cast<int>(ints.size());
      ints.push_back(static_cast<int>(j));
    } else {
      pos[j] = static_cast<int>(conts.size());
      conts.push_back(static_cast<int>(j));
    }
  }
  std::vector<IntRow> int_rows;
  std::vector<MixedRow> mixed_rows;
  for (const Row& r : x.rows) {
    bool has_cont = false;
    for (const auto& [col, a] : r.coef) has_cont = has_cont || !x.columns[col].integer;
    if (!has_cont) {
      // Multiplying by the common denominator lets the inner loop work in 64-bit integers. For x/2
      // + y/3 - 1 <= 0 the scale goes 1, 2, 6 and the row becomes 3x + 2y - 6 <= 0.
      std::int64_t scale = r.c.den();
      for (const auto& [col, a] : r.coef) scale = lcm_checked(scale, a.den());
      IntRow ir;
      ir.a.assign(ints.size(), 0);
      for (const auto& [col, a] : r.coef) ir.a[pos[col]] = (a * scale).num();
      ir.c = (r.c * scale).num();
      ir.op = r.op;
      int_rows.push_back(ir);
    } else {
      MixedRow mr;
      mr.ai.assign(ints.size(), 0);
      mr.ac.assign(conts.size(), 0);
      for (const auto& [col, a] : r.coef) (x.columns[col].integer ? mr.ai : mr.ac)[pos[col]] = a;
      mr.c = r.c;
      mr.op = r.op;
      if (r.op == "<" || r.op == ">") out.strict_over_continuous = true;
      mixed_rows.push_back(mr);
    }
  }
  std::vector<Half> bound_halves;
  for (std::size_t k = 0; k < conts.size(); ++k) {
    const Column& c = x.columns[conts[k]];
    std::vector<Rational> e(conts.size(), 0);
    e[k] = 1;
    if (c.hi) bound_halves.push_back(Half{e, *c.hi});
    e[k] = -1;
    if (c.lo) bound_halves.push_back(Half{e, -*c.lo});
  }
  std::vector<Rational> oi(ints.size(), 0), oc(conts.size(), 0);
  for (const auto& [col, a] : x.objective.coef) (x.columns[col].integer ? oi : oc)[pos[col]] = a;

  // Work estimate.
  std::int64_t points = 1;
  // Stopping at the limit keeps the product from growing on over many columns. A box with its
  // upper end below its lower contributes 0; without integer columns one point remains, the empty
  // assignment.
  for (int j : ints) {
    points *= std::max<std::int64_t>(0, x.columns[j].box_hi - x.columns[j].box_lo + 1);
    if (points > work_limit) break;
  }
  std::int64_t halves_count = static_cast<std::int64_t>(bound_halves.size());
  // An equality is turned into two half-spaces at each point below, so it counts twice here.
  for (const MixedRow& r : mixed_rows) halves_count += r.op == "==" ? 2 : 1;
  std::int64_t per_point =
      conts.empty() ? 1 : choose(halves_count, static_cast<std::int64_t>(conts.size()));
  // Each factor is compared with the limit before the two are multiplied, so the product is formed
  // from numbers no larger than work_limit.
  if (points > work_limit || per_point > work_limit || points * per_point > work_limit) {
    out.status = OracleResult::TooLarge;
    return out;
  }
  // The walk tests its start point before it looks at the upper ends of the box, so an empty box
  // must leave here, with the default status Infeasible.
  if (points == 0) return out;

  std::vector<std::int64_t> cur(ints.size());
  for (std::size_t k = 0; k < ints.size(); ++k) cur[k] = x.columns[ints[k]].box_lo;
  // Conditions read the integer columns at their own positions.
  std::function<void(const CondTree&)> integer_only = [&](const CondTree& t) {
    for (const auto& [col, a] : t.coef)
      if (!x.columns[static_cast<std::size_t>(col)].integer)
        throw std::logic_error("conditions over continuous columns are not generated");
    for (const CondTree& k : t.kids) integer_only(k);
  };
  // Conditions are evaluated on full, where continuous columns stay 0, so a condition that reads
  // one has to be rejected before the walk.
  for (const CondTree& t : x.conds) integer_only(t);
  for (const auto& [weight, t] : x.objective_conditions) integer_only(t);
  std::vector<std::int64_t> full(x.columns.size(), 0);
  bool found = false;
  while (true) {
    bool ok = true;
    for (const IntRow& r : int_rows) {
      std::int64_t v = r.c;
      for (std::size_t k = 0; k < cur.size(); ++k) v += r.a[k] * cur[k];
      if (!holds_int(r.op, v)) {
        ok = false;
        break;
      }
    }
    if (ok && (!x.conds.empty() || !x.objective_conditions.empty())) {
      for (std::size_t k = 0; k < ints.size(); ++k)
        full[static_cast<std::size_t>(ints[k])] = cur[k];
      for (const CondTree& t : x.conds) {
        if (!t.holds(full)) {
          ok = false;
          break;
        }
      }
    }
    if (ok) {
      Rational val = x.objective.c;
      for (std::size_t k = 0; k < cur.size(); ++k) val += oi[k] * cur[k];
      for (const auto& [weight, t] : x.objective_conditions)
        if (t.holds(full)) val += weight;
      std::vector<Rational> y;
      bool lp_ok = true;
      if (!conts.empty()) {
        // The bounds are the same at each integer point but the row half-spaces are not, hence a
        // fresh copy per point.
        std::vector<Half> halves = bound_halves;
        for (const MixedRow& r : mixed_rows) {
          // Fixing the integer columns folds their part into the constant: at x = 3 the row x + 2y
          // - 7 <= 0 has res = -4 and becomes 2y <= 4.
          Rational res = r.c;
          for (std::size_t k = 0; k < cur.size(); ++k) res += r.ai[k] * cur[k];
          std::vector<Rational> neg_ac(r.ac.size());
          for (std::size_t k = 0; k < r.ac.size(); ++k) neg_ac[k] = -r.ac[k];
          if (r.op == "<=" || r.op == "<" || r.op == "==") halves.push_back(Half{r.ac, -res});
          if (r.op == ">=" || r.op == ">" || r.op == "==") halves.push_back(Half{neg_ac, res});
        }
        auto best = best_vertex(halves, oc, x.maximize);
        if (!best)
          lp_ok = false;
        else {
          val += best->first;
          y = best->second;
        }
      }
      // The first feasible point is taken as it is; a later one must be strictly better, so ties
      // keep the earlier point.
      if (lp_ok &&
          (!found || (x.has_objective && (x.maximize ? val > out.optimum : val < out.optimum)))) {
        found = true;
        out.optimum = x.has_objective ? val : Rational(0);
        out.point.assign(x.columns.size(), 0);
        for (std::size_t k = 0; k < ints.size(); ++k) out.point[ints[k]] = cur[k];
        for (std::size_t k = 0; k < conts.size(); ++k) out.point[conts[k]] = y[k];
        if (!x.has_objective) break;
      }
    }
    // Counts like an odometer with the first column fastest: boxes 0..1 and 0..2 give (0,0),
    // (1,0), (0,1) and so on. When each digit has rolled over, k reaches the size and the walk
    // ends, at once if there are no integer columns.
    std::size_t k = 0;
    while (k < cur.size() && cur[k] == x.columns[ints[k]].box_hi) {
      cur[k] = x.columns[ints[k]].box_lo;
      ++k;
    }
    if (k == cur.size()) break;
    ++cur[k];
  }
  out.status = found ? OracleResult::Optimal : OracleResult::Infeasible;
  return out;
}

namespace {

// A continuous column's solved value as the fraction with the least denominator (up to 1000)
// within rounding of it, else to a millionth (a value a few 1e-7 off its lattice point).
Rational solved_fraction(double v) {
  const double tol = 1e-9 * std::max(1.0, std::fabs(v));
  // Trying denominators upwards makes the first match the simplest one. For 9.5, q = 1 gives 10
  // and misses by 0.5, then q = 2 gives 19/2.
  for (std::int64_t q = 1; q <= 1000; ++q) {
    const double p = std::round(v * static_cast<double>(q));
    if (std::fabs(v - p / static_cast<double>(q)) <= tol)
      return Rational(static_cast<std::int64_t>(p), q);
  }
  return Rational(static_cast<std::int64_t>(std::llround(v * 1e6)), 1000000);
}

}  // namespace

// Expects one value per column, in the order of x.columns. It returns at the first violation, and
// the objective then stays 0.
PointCheck check_point(const Expanded& x, const std::vector<double>& values) {
  PointCheck pc;
  std::vector<double> v = values;
  for (std::size_t j = 0; j < x.columns.size(); ++j) {
    const Column& c = x.columns[j];
    if (c.integer) {
      double r = std::round(v[j]);
      if (std::fabs(v[j] - r) > 1e-6) {
        pc.feasible = false;
        pc.violation = c.solution_name + " = " + std::to_string(v[j]) + " is not integral";
        return pc;
      }
      // The rounded value is written back, so the bounds, rows and objective below see the whole
      // number.
      v[j] = r;
    }
    double tol = 1e-6 * std::max(1.0, std::fabs(v[j]));
    if ((c.lo && v[j] < c.lo->to_double() - tol) || (c.hi && v[j] > c.hi->to_double() + tol)) {
      pc.feasible = false;
      pc.violation = c.solution_name + " = " + std::to_string(v[j]) + " is outside its bounds";
      return pc;
    }
  }
  for (std::size_t i = 0; i < x.rows.size(); ++i) {
    const Row& r = x.rows[i];
    bool all_int = true;
    for (const auto& [col, a] : r.coef) all_int = all_int && x.columns[col].integer;
    bool ok;
    if (all_int) {  // exact
      Rational s = r.c;
      for (const auto& [col, a] : r.coef) s += a * Rational(static_cast<std::int64_t>(v[col]));
      ok = holds(r.op, s);
    } else {
      // mag adds up the sizes of the terms, so the tolerance follows the numbers that cancel and
      // not their small difference. For 3000 - 3000.002 == 0, mag is 6000.002 and the tolerance
      // about 0.006, so the row holds.
      double s = r.c.to_double(), mag = std::fabs(s);
      for (const auto& [col, a] : r.coef) {
        s += a.to_double() * v[col];
        mag += std::fabs(a.to_double() * v[col]);
      }
      double tol = 1e-6 * std::max(1.0, mag);
      if (r.op == "<=" || r.op == "<")
        ok = s <= tol;
      else if (r.op == ">=" || r.op == ">")
        ok = s >= -tol;
      else
        ok = std::fabs(s) <= tol;
    }
    if (!ok) {
      pc.feasible = false;
      pc.violation = "row " + std::to_string(i) + " (" + r.op + ") is broken";
      return pc;
    }
  }
  // The conditions are read exactly: integer columns at their whole values, continuous ones
  // (pinned to lattices of halves, quarters or thirds) at the fraction they stand for, which
  // rounding to a whole number would move across a threshold (z = 9.5 against z <= 9.5).
  std::vector<Rational> point(v.size());
  for (std::size_t j = 0; j < v.size(); ++j)
    point[j] = x.columns[j].integer ? Rational(static_cast<std::int64_t>(std::llround(v[j])))
                                    : solved_fraction(v[j]);
  for (std::size_t i = 0; i < x.conds.size(); ++i) {
    if (!x.conds[i].holds(point)) {
      pc.feasible = false;
      pc.violation = "condition " + std::to_string(i) + " is broken";
      return pc;
    }
  }
  // The objective is recomputed from the model's own coefficients at the rounded values, and its
  // conditions are read at the same exact point as the constraints' conditions.
  pc.objective = x.objective.c.to_double();
  for (const auto& [col, a] : x.objective.coef) pc.objective += a.to_double() * v[col];
  for (const auto& [weight, t] : x.objective_conditions)
    if (t.holds(point)) pc.objective += weight.to_double();
  return pc;
}

}  // namespace zelmar_random
