/*
 * Searches and grows the coefficient map. Both find and get_or_insert first index what
 * append_absent left pending, then scan the entries while the table is empty or probe it once it
 * exists. Entries and hints grow in step and keep their positions, so filled slots stay valid
 * until a rebuild enters everything afresh. Even find on a const map may write the mutable index,
 * so concurrent readers need the index caught up beforehand.
 */
#include "sparse_emitter/linear_coefs.hpp"

#include <stdexcept>

#include "sparse_emitter/column_index.hpp"

namespace zelmar::sparse_emitter {

std::uint64_t LinearCoefs::hash_of(const ColumnKey& key) {
  if (const std::string* name = std::get_if<std::string>(&key))
    return ColumnIndex::hash_text(*name);
  return ColumnIndex::mix_bits(static_cast<std::uint64_t>(std::get<std::int64_t>(key)) ^
                               0x5bd1e9955bd1e995ULL);
}

std::size_t LinearCoefs::position(const ColumnKey& key, std::uint64_t h) const {
  if (index_.empty()) {
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].first == key) return i;
    return npos;
  }
  const std::size_t mask = index_.size() - 1;
  // Ends because the table is at most half full: a probe for an absent key meets an empty slot.
  for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
    const std::uint32_t slot = index_[i];
    if (slot == 0) return npos;
    if (entries_[slot - 1].first == key) return slot - 1;
  }
}

void LinearCoefs::index_entry(std::size_t pos, std::uint64_t h) const {
  const std::size_t mask = index_.size() - 1;
  std::size_t i = static_cast<std::size_t>(h) & mask;
  while (index_[i] != 0) i = (i + 1) & mask;
  index_[i] = static_cast<std::uint32_t>(pos + 1);
}

void LinearCoefs::rebuild_index() const {
  // A power of two, so that a mask can wrap the probe: 13 entries get 32 slots, 17 get 64 because
  // 34 exceeds 32.
  std::size_t want = 32;
  while (want < 2 * entries_.size()) want *= 2;
  index_.assign(want, 0);
  for (std::size_t pos = 0; pos < entries_.size(); ++pos)
    index_entry(pos, hash_of(entries_[pos].first));
  indexed_ = entries_.size();
}

void LinearCoefs::index_pending() const {
  if (entries_.size() <= kScanLimit) {
    indexed_ = entries_.size();  // short: searched by a scan
    return;
  }
  if (index_.empty() || 2 * entries_.size() > index_.size()) {
    rebuild_index();
    return;
  }
  for (std::size_t pos = indexed_; pos < entries_.size(); ++pos)
    index_entry(pos, hash_of(entries_[pos].first));
  indexed_ = entries_.size();
}

const double* LinearCoefs::find(const ColumnKey& key) const {
  catch_up();
  const std::size_t p = position(key, index_.empty() ? 0 : hash_of(key));
  return p == npos ? nullptr : &entries_[p].second;
}

// Leaves indexed_ behind the entry count, which is how catch_up notices the new entry. The key is
// not checked, so its absence is the caller's duty.
void LinearCoefs::append_absent(ColumnKey key, double value, std::size_t hint) {
  if (entries_.size() >= 0xFFFFFFFEULL) throw std::length_error("linear form too long");
  const bool named = std::holds_alternative<std::string>(key);
  entries_.emplace_back(std::move(key), value);
  hints_.push_back(named ? hint : npos);
}

// The reference holds until the next insertion, which may move the entries. For a key already
// present, value and hint are ignored.
double& LinearCoefs::get_or_insert(const ColumnKey& key, double value, std::size_t hint) {
  catch_up();
  const std::uint64_t h = index_.empty() ? 0 : hash_of(key);
  const std::size_t p = position(key, h);
  if (p != npos) return entries_[p].second;
  if (entries_.size() >= 0xFFFFFFFEULL) throw std::length_error("linear form too long");
  entries_.emplace_back(key, value);
  hints_.push_back(std::holds_alternative<std::string>(key) ? hint : npos);
  if (!index_.empty()) {
    if (2 * entries_.size() > index_.size())
      rebuild_index();
    else
      index_entry(entries_.size() - 1, h);
    indexed_ = entries_.size();
  } else if (entries_.size() > kScanLimit) {
    // Reached at the 13th entry, when scanning gives way to the table; h is still 0 here, so the
    // rebuild hashes every key itself.
    rebuild_index();
  }
  return entries_.back().second;
}

}  // namespace zelmar::sparse_emitter
