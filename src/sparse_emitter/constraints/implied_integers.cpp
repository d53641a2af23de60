// Continuous columns that take values on a lattice at every feasible point, as MIP presolvers find
// them: a top-level equality a*z + sum(c_i * x_i) + k == 0 pins z to -(k + sum(c_i * x_i)) / a.
// Where every x_i moves on a lattice o_i + g_i * n (an integer column: 0 + 1 * n), z moves on
// the lattice of offset -(k + sum(c_i * o_i)) / a and step gcd(|c_i * g_i / a|) (a row with z
// alone fixes it, a lattice of step 1 through its value). The rule runs to a fixed point
// (u == x; z == u + 3), each x_i an integer column or such a column itself.
//
// A comparison inside a condition over such columns moves on the lattice as one over integer
// columns does, so it gets the lattice's exact margin instead of the continuous margin: where its
// terms are large the continuous margin (a millionth of their size) grows past the step and would
// cut the lattice points just past the threshold (z > 2000000.5 read as z >= 2000002.5). Columns
// whose lattice is whole (step and offset whole) are marked integer; the others keep their lattice
// for normal_comparison. The solver's column stays continuous.
//
// The coefficients are read as the exact decimals (or small fractions) they were written as, and
// the lattice is computed in exact fractions (a column whose fractions grow past
// LATTICE_LARGEST_PART gets none). Each row is looked at when all but one of its columns are known
// to be on a lattice, which happens once: the work is linear in the rows' nonzeros.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <vector>

#include "shared_types/numeric_rules.hpp"
#include "sparse_emitter/constraints/constraint_support.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

// The largest numerator or denominator of a lattice's fractions.
constexpr __int128 kLargestPart = rules::LATTICE_LARGEST_PART;

// v as p / q in lowest terms with q > 0: a decimal of up to MAX_DECIMAL_PLACES places, else a
// fraction with a denominator up to MAX_DENOMINATOR; nullopt for anything else.
struct Ratio {
  std::int64_t p;
  std::int64_t q;
};
std::optional<Ratio> exact_ratio(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  std::int64_t q = 0;
  if (const int places = decimal_places(v); places >= 0) {
    q = 1;
    for (int k = 0; k < places; ++k) q *= 10;
  } else {
    q = denominator_of(v);
    if (q == 0) return std::nullopt;
  }
  const double scaled = std::round(v * static_cast<double>(q));
  if (!(std::fabs(scaled) <= static_cast<double>(kLargestPart))) return std::nullopt;
  auto p = static_cast<std::int64_t>(scaled);
  const std::int64_t g = std::gcd(p, q);
  return Ratio{p / g, q / g};
}

// Exact arithmetic on Ratio; nullopt where a numerator or denominator would pass kLargestPart.
std::optional<Ratio> reduced(__int128 p, __int128 q) {
  if (q == 0) return std::nullopt;
  if (q < 0) p = -p, q = -q;
  __int128 a = p < 0 ? -p : p, b = q;
  while (b != 0) {
    const __int128 t = a % b;
    a = b, b = t;
  }
  if (a > 1) p /= a, q /= a;
  if (p > kLargestPart || p < -kLargestPart || q > kLargestPart) return std::nullopt;
  return Ratio{static_cast<std::int64_t>(p), static_cast<std::int64_t>(q)};
}
std::optional<Ratio> plus(const Ratio& x, const Ratio& y) {
  return reduced(static_cast<__int128>(x.p) * y.q + static_cast<__int128>(y.p) * x.q,
                 static_cast<__int128>(x.q) * y.q);
}
std::optional<Ratio> times(const Ratio& x, const Ratio& y) {
  return reduced(static_cast<__int128>(x.p) * y.p, static_cast<__int128>(x.q) * y.q);
}
std::optional<Ratio> over(const Ratio& x, const Ratio& y) {
  return reduced(static_cast<__int128>(x.p) * y.q, static_cast<__int128>(x.q) * y.p);
}
// The greatest g with x / g and y / g whole, for x, y >= 0 (gcd(0, y) = y).
std::optional<Ratio> common_step(const Ratio& x, const Ratio& y) {
  __int128 a = static_cast<__int128>(x.p) * y.q, b = static_cast<__int128>(y.p) * x.q;
  if (a < 0) a = -a;
  if (b < 0) b = -b;
  while (b != 0) {
    const __int128 t = a % b;
    a = b, b = t;
  }
  return reduced(a, static_cast<__int128>(x.q) * y.q);
}
// x reduced to [0, step) (step > 0): x - floor(x / step) * step is the remainder of x.p * step.q
// by x.q * step.p, over x.q * step.q.
std::optional<Ratio> modulo(const Ratio& x, const Ratio& step) {
  const __int128 den = static_cast<__int128>(x.q) * step.p;
  __int128 r = (static_cast<__int128>(x.p) * step.q) % den;
  if (r < 0) r += den;
  return reduced(r, static_cast<__int128>(x.q) * step.q);
}

bool integer_position(const SciPyCSCCodeGenerator& gen, std::size_t p) {
  return gen.integrality && p < gen.integrality->size() && (*gen.integrality)[p] == 1;
}

// A lattice finer than this is left alone: rows stated on it would be scaled past what the
// solver's tolerances resolve.
constexpr double kFinestStep = rules::LATTICE_FINEST_STEP;

struct Candidate {
  const LinearRow* row;
  std::vector<std::size_t> positions;  // of the row's terms, in order
  std::size_t open = 0;                // terms over columns not yet known to be on a lattice
};

}  // namespace

bool implied_integer_column(const SciPyCSCCodeGenerator& gen, std::size_t p) {
  return p < gen._implied_integer.size() && gen._implied_integer[p] != 0;
}

const ImpliedLattice* implied_lattice_column(const SciPyCSCCodeGenerator& gen, std::size_t p) {
  if (p >= gen._implied_lattice.size() || gen._implied_lattice[p].step <= 0.0) return nullptr;
  return &gen._implied_lattice[p];
}

void mark_implied_integers(SciPyCSCCodeGenerator& gen, const std::vector<LinearRow>& rows) {
  gen._implied_integer.clear();
  gen._implied_lattice.clear();
  std::vector<Candidate> candidates;
  // The equality rows each continuous column stands in.
  std::unordered_map<std::size_t, std::vector<std::size_t>> rows_of;
  for (const LinearRow& row : rows) {
    if (!row.equality) continue;
    Candidate cand{&row, {}, 0};
    cand.positions.reserve(row.terms.size());
    bool readable = true;
    for (const auto& [name, coef] : row.terms) {
      const std::int64_t* pos = gen.var_indices.find(name);
      if (!pos) {
        readable = false;
        break;
      }
      const auto p = static_cast<std::size_t>(*pos);
      cand.positions.push_back(p);
      if (!integer_position(gen, p)) ++cand.open;
    }
    if (!readable || cand.open == 0) continue;
    const std::size_t index = candidates.size();
    for (std::size_t p : cand.positions)
      if (!integer_position(gen, p)) rows_of[p].push_back(index);
    candidates.push_back(std::move(cand));
  }
  if (candidates.empty()) return;

  std::vector<std::size_t> ready;
  for (std::size_t i = 0; i < candidates.size(); ++i)
    if (candidates[i].open == 1) ready.push_back(i);
  // The exact lattice of each column found so far (integer columns: 0 + 1 * n).
  std::unordered_map<std::size_t, std::pair<Ratio, Ratio>> lattice_of;  // offset, step
  auto lattice = [&](std::size_t p) -> std::optional<std::pair<Ratio, Ratio>> {
    if (integer_position(gen, p)) return std::make_pair(Ratio{0, 1}, Ratio{1, 1});
    auto it = lattice_of.find(p);
    if (it == lattice_of.end()) return std::nullopt;
    return it->second;
  };
  while (!ready.empty()) {
    const Candidate& cand = candidates[ready.back()];
    ready.pop_back();
    if (cand.open != 1) continue;
    // The one column not yet known to be on a lattice, and the lattice the row pins it to.
    std::size_t at = 0;
    while (lattice(cand.positions[at])) ++at;
    const std::optional<Ratio> a = exact_ratio(cand.row->terms[at].second);
    std::optional<Ratio> base = exact_ratio(cand.row->c);  // -(k + sum c_i o_i) / a, built up
    std::optional<Ratio> step = Ratio{0, 1};
    if (!a || a->p == 0) continue;
    for (std::size_t t = 0; base && step && t < cand.positions.size(); ++t) {
      if (t == at) continue;
      const std::optional<Ratio> c = exact_ratio(cand.row->terms[t].second);
      const std::optional<std::pair<Ratio, Ratio>> l = lattice(cand.positions[t]);
      if (!c) {
        base.reset();
        break;
      }
      std::optional<Ratio> shift = times(*c, l->first);
      base = shift ? plus(*base, *shift) : std::nullopt;
      std::optional<Ratio> moves = times(*c, l->second);
      step = moves ? common_step(*step, *moves) : std::nullopt;
    }
    if (!base || !step) continue;
    base = over(Ratio{-base->p, base->q}, *a);
    // A column the row fixes is on the lattice of step 1 through its value.
    step = step->p == 0 ? std::optional<Ratio>(Ratio{1, 1}) : over(*step, *a);
    if (!base || !step) continue;
    if (step->p < 0) step->p = -step->p;
    const std::optional<Ratio> offset = modulo(*base, *step);
    if (!offset) continue;
    const double step_value = static_cast<double>(step->p) / static_cast<double>(step->q);
    if (!(step_value >= kFinestStep)) continue;
    const std::size_t p = cand.positions[at];
    lattice_of.emplace(p, std::make_pair(*offset, *step));
    if (step->q == 1 && offset->q == 1) {
      if (gen._implied_integer.size() <= p)
        gen._implied_integer.resize(std::max(gen.var_names.size(), p + 1), 0);
      gen._implied_integer[p] = 1;
    } else {
      if (gen._implied_lattice.size() <= p)
        gen._implied_lattice.resize(std::max(gen.var_names.size(), p + 1));
      gen._implied_lattice[p] = {step_value,
                                 static_cast<double>(offset->p) / static_cast<double>(offset->q)};
    }
    for (std::size_t other : rows_of[p])
      if (--candidates[other].open == 1) ready.push_back(other);
  }
}

}  // namespace zelmar::sparse_emitter
