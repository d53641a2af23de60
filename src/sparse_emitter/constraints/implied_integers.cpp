// Continuous columns that are integer-valued at every feasible point, as MIP presolvers find
// them: a top-level equality a*z + sum(c_i * x_i) == k pins z to (k - sum(c_i * x_i)) / a, a
// whole number wherever every x_i is, when every c_i / a and k / a is whole. Each x_i must be an
// integer column or such a column itself, so the rule runs to a fixed point (u == x; z == u + 3).
//
// A comparison inside a condition over such columns moves on a lattice as one over integer
// columns does, so it gets the lattice's margin 1 instead of the continuous margin: over a wide
// box the continuous margin (1e-5 of the range) grows past 1 and would cut the whole points just
// past the threshold (z > 7 read as z >= 17 over 0..10^6). The solver's column stays continuous.
//
// The coefficients are read as the exact decimals (or small fractions) they were written as, and
// the divisibility is decided on their numerators and denominators. Each row is looked at when
// all but one of its columns are known to be whole, which happens once: the work is linear in
// the rows' nonzeros.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <vector>

#include "sparse_emitter/constraints/constraint_support.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

// v as p / q in lowest terms with q > 0: a decimal of up to 9 places, else a fraction with a
// denominator up to 10^4; nullopt for anything else.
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
  if (!(std::fabs(scaled) <= 1e15)) return std::nullopt;
  auto p = static_cast<std::int64_t>(scaled);
  const std::int64_t g = std::gcd(p, q);
  return Ratio{p / g, q / g};
}

// Whether x / a is whole.
bool divides(const Ratio& a, const Ratio& x) {
  // x / a = (x.p * a.q) / (x.q * a.p); both products fit: |p| <= 10^15 and q <= 10^9.
  const __int128 num = static_cast<__int128>(x.p) * a.q;
  const __int128 den = static_cast<__int128>(x.q) * a.p;
  return den != 0 && num % den == 0;
}

bool integer_position(const SciPyCSCCodeGenerator& gen, std::size_t p) {
  return gen.integrality && p < gen.integrality->size() && (*gen.integrality)[p] == 1;
}

struct Candidate {
  const LinearRow* row;
  std::vector<std::size_t> positions;  // of the row's terms, in order
  std::size_t open = 0;                // terms over columns not yet known to be whole
};

}  // namespace

bool implied_integer_column(const SciPyCSCCodeGenerator& gen, std::size_t p) {
  return p < gen._implied_integer.size() && gen._implied_integer[p] != 0;
}

void mark_implied_integers(SciPyCSCCodeGenerator& gen, const std::vector<LinearRow>& rows) {
  gen._implied_integer.clear();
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
  auto whole = [&](std::size_t p) {
    return integer_position(gen, p) || implied_integer_column(gen, p);
  };
  while (!ready.empty()) {
    const Candidate& cand = candidates[ready.back()];
    ready.pop_back();
    if (cand.open != 1) continue;
    // The one column not yet known to be whole, and whether the row makes it whole.
    std::size_t at = 0;
    while (whole(cand.positions[at])) ++at;
    const std::optional<Ratio> a = exact_ratio(cand.row->terms[at].second);
    std::optional<Ratio> k = exact_ratio(cand.row->c);
    bool pinned = a && a->p != 0 && k && divides(*a, *k);
    for (std::size_t t = 0; pinned && t < cand.positions.size(); ++t) {
      if (t == at) continue;
      const std::optional<Ratio> c = exact_ratio(cand.row->terms[t].second);
      pinned = c && divides(*a, *c);
    }
    if (!pinned) continue;
    const std::size_t p = cand.positions[at];
    if (gen._implied_integer.size() <= p)
      gen._implied_integer.resize(std::max(gen.var_names.size(), p + 1), 0);
    gen._implied_integer[p] = 1;
    for (std::size_t other : rows_of[p])
      if (--candidates[other].open == 1) ready.push_back(other);
  }
}

}  // namespace zelmar::sparse_emitter
