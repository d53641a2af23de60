// LinearCoefs: the coefficient map of a linear form (a constraint side), keyed by column name or
// column position, in insertion order (the order a row receives its terms).
//
// A side can hold a term of every column (a sum over a whole index set), so the map is built and
// read once per term of the model: keys are found through a flat open-addressing index once the
// map outgrows a short scan, and a name key remembers where the column index held the name when
// the term was added, so that placing the row need not search the column index again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zelmar::sparse_emitter {

// A key of the coefficient map of a linear form: a column name, or a column position. Sums add
// the terms whose column they find by name under the name and those found only through another
// text form of a tuple index under the position, so one column can be held under both; a reader
// adds both.
using ColumnKey = std::variant<std::string, std::int64_t>;

class LinearCoefs {
 public:
  using value_type = std::pair<ColumnKey, double>;
  using iterator = std::vector<value_type>::iterator;
  using const_iterator = std::vector<value_type>::const_iterator;
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  const value_type& entry(std::size_t i) const { return entries_[i]; }

  // The value under `key`, or `value` inserted at the end. `hint`: for a name key, the entry of
  // the column index that held the name when it was found (kept with a new entry only).
  double& get_or_insert(const ColumnKey& key, double value = 0.0, std::size_t hint = npos);
  // Appends `key` with `value`, for a key the caller knows to be absent (no search).
  void append_absent(ColumnKey key, double value, std::size_t hint = npos);
  // The value under `key`, or null.
  const double* find(const ColumnKey& key) const;
  // The hint given when entry `i` was made (npos: none).
  std::size_t hint(std::size_t i) const { return hints_[i]; }

 private:
  static constexpr std::size_t kScanLimit = 12;
  static std::uint64_t hash_of(const ColumnKey& key);
  std::size_t position(const ColumnKey& key, std::uint64_t h) const;
  void index_entry(std::size_t pos, std::uint64_t h) const;
  void rebuild_index() const;

  std::vector<value_type> entries_;
  std::vector<std::size_t> hints_;
  // Open addressing over the entries once there are more than kScanLimit: 0 empty, else the
  // entry's position + 1; a power of two in size, at most half full. Entries appended by
  // append_absent are indexed by the next search (a side that is only read never needs it).
  mutable std::vector<std::uint32_t> index_;
  mutable std::size_t indexed_ = 0;
  void catch_up() const {
    if (indexed_ != entries_.size()) index_pending();
  }
  void index_pending() const;
};

}  // namespace zelmar::sparse_emitter
