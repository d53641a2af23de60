/*
 * Builds rows entry by entry and stores finished rows as sorted column/value pairs. In RowBuilder,
 * writes resolve the column through position(), then get_or_insert() finds or creates its entry.
 * Entries stay in first-touch order until finish() filters and sorts a copy, so the builder can
 * still be used afterwards. SparseRowMatrix relies on that sorted order: at() searches by
 * bisection and append_row() takes the last entry as the widest.
 */
#include "sparse_emitter/sparse_rows.hpp"

#include <algorithm>
#include <cmath>

#include "shared_types/errors.hpp"

namespace zelmar::sparse_emitter {

// With 5 columns, -2 becomes 3, while -6 becomes -1 and throws. `assigning` changes only the
// message.
std::int64_t RowBuilder::position(std::int64_t col, bool assigning) const {
  auto n = static_cast<std::int64_t>(num_cols_);
  std::int64_t p = col < 0 ? col + n : col;
  if (p < 0 || p >= n)
    throw IndexError(assigning ? "list assignment index out of range" : "list index out of range");
  return p;
}

namespace {

constexpr std::size_t kScanLimit = 12;

// The mask must be a power of two minus one, so that the AND keeps the slot inside the table.
std::size_t slot_of(std::int64_t p, std::size_t mask) {
  auto x = static_cast<std::uint64_t>(p) * 0x9E3779B97F4A7C15ULL;
  return static_cast<std::size_t>(x >> 29) & mask;
}

}  // namespace

const double* RowBuilder::find(std::int64_t p) const {
  if (index_.empty()) {
    for (const RowEntry& e : entries_)
      if (e.first == p) return &e.second;
    return nullptr;
  }
  const std::size_t mask = index_.size() - 1;
  // Linear probing with wraparound. It ends because the index is at most half full, so an absent
  // column always reaches a 0 slot.
  for (std::size_t i = slot_of(p, mask);; i = (i + 1) & mask) {
    const std::uint32_t k = index_[i];
    if (k == 0) return nullptr;
    if (entries_[k - 1].first == p) return &entries_[k - 1].second;
  }
}

double* RowBuilder::find(std::int64_t p) {
  return const_cast<double*>(static_cast<const RowBuilder&>(*this).find(p));
}

void RowBuilder::index_entry(std::size_t k) {
  const std::size_t mask = index_.size() - 1;
  std::size_t i = slot_of(entries_[k].first, mask);
  while (index_[i] != 0) i = (i + 1) & mask;
  index_[i] = static_cast<std::uint32_t>(k + 1);
}

// The returned reference points into entries_, so a later insertion may invalidate it.
double& RowBuilder::get_or_insert(std::int64_t p) {
  if (double* v = find(p)) return *v;
  entries_.emplace_back(p, 0.0);
  // The 13th entry builds a 32-slot index, and the 17th (34 > 32) rebuilds it with 64. The rebuild
  // loop covers the new entry too, hence the separate branch for indexing it alone.
  if (entries_.size() > kScanLimit && 2 * entries_.size() > index_.size()) {
    std::size_t want = 32;
    while (want < 2 * entries_.size()) want *= 2;
    index_.assign(want, 0);
    for (std::size_t k = 0; k < entries_.size(); ++k) index_entry(k);
  } else if (!index_.empty()) {
    index_entry(entries_.size() - 1);
  }
  return entries_.back().second;
}

void RowBuilder::add(std::int64_t col, double value) {
  std::int64_t p = position(col, false);
  get_or_insert(p) += value;
}

void RowBuilder::set(std::int64_t col, double value) { get_or_insert(position(col, true)) = value; }

double RowBuilder::get(std::int64_t col) const {
  const double* v = find(position(col, false));
  return v ? *v : 0.0;
}

void order_by_column(SparseRow& entries) {
  auto by_column = [](const RowEntry& a, const RowEntry& b) { return a.first < b.first; };
  if (!std::is_sorted(entries.begin(), entries.end(), by_column))
    std::sort(entries.begin(), entries.end(), by_column);
}

SparseRow RowBuilder::finish() const {
  SparseRow out;
  out.reserve(entries_.size());
  // Filtering happens here and not in add(), since a sum may pass through zero and grow again.
  for (const auto& [col, value] : entries_)
    if (row_keeps(value)) out.emplace_back(col, value);
  order_by_column(out);
  return out;
}

SparseRowMatrix SparseRowMatrix::from_triplets(std::size_t num_rows, std::size_t num_cols,
                                               const std::vector<std::int64_t>& rows,
                                               const std::vector<std::int64_t>& cols,
                                               const std::vector<double>& data) {
  SparseRowMatrix m;
  m.num_cols_ = num_cols;
  m.rows_.resize(num_rows);
  // Surplus elements in the longer vectors are ignored.
  std::size_t count = std::min({rows.size(), cols.size(), data.size()});
  for (std::size_t k = 0; k < count; ++k) {
    auto r = rows[k];
    auto j = cols[k];
    // Negative indices throw here instead of counting from the end.
    if (r < 0 || static_cast<std::size_t>(r) >= num_rows || j < 0 ||
        static_cast<std::size_t>(j) >= num_cols)
      throw IndexError("list assignment index out of range");
    m.rows_[static_cast<std::size_t>(r)].emplace_back(j, data[k]);
  }
  // Rows arrive in increasing column order without repeats; repair anything else so that the last
  // assignment to a place wins, as in a dense copy.
  for (auto& row : m.rows_) {
    bool ordered = true;
    for (std::size_t k = 1; k < row.size() && ordered; ++k)
      ordered = row[k - 1].first < row[k].first;
    if (ordered) continue;
    // Stability keeps repeats in arrival order, so the overwrite below leaves the latest: (3,
    // 1.0), (1, 2.0), (3, 5.0) becomes (1, 2.0), (3, 5.0).
    std::stable_sort(row.begin(), row.end(),
                     [](const RowEntry& a, const RowEntry& b) { return a.first < b.first; });
    SparseRow merged;
    for (const auto& e : row) {
      if (!merged.empty() && merged.back().first == e.first)
        merged.back().second = e.second;
      else
        merged.push_back(e);
    }
    row = std::move(merged);
  }
  return m;
}

// A bad row throws std::out_of_range, but a column outside the width, negative ones included,
// reads 0.0.
double SparseRowMatrix::at(std::size_t r, std::int64_t j) const {
  const SparseRow& row = rows_.at(r);
  auto it = std::lower_bound(row.begin(), row.end(), j,
                             [](const RowEntry& e, std::int64_t col) { return e.first < col; });
  return (it != row.end() && it->first == j) ? it->second : 0.0;
}

void SparseRowMatrix::append_row(SparseRow row, std::size_t width) {
  // A last entry in column 6 raises a width of 4 to 7. This must precede the move, which gives the
  // row away.
  if (!row.empty()) width = std::max(width, static_cast<std::size_t>(row.back().first) + 1);
  num_cols_ = std::max(num_cols_, width);
  rows_.push_back(std::move(row));
}

}  // namespace zelmar::sparse_emitter
