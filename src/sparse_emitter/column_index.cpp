#include "sparse_emitter/column_index.hpp"

#include <cstring>
#include <stdexcept>

namespace zelmar::sparse_emitter {

namespace {

constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ULL;

std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 32;
  x *= 0xD6E8FEB86659FD93ULL;
  x ^= x >> 32;
  x *= 0xD6E8FEB86659FD93ULL;
  x ^= x >> 32;
  return x;
}

}  // namespace

// Column names are short and differ mostly in their last characters (the index values), so every
// byte takes part; eight at a time.
std::uint64_t ColumnIndex::hash_of(std::string_view key) {
  std::uint64_t h = key.size() * kMul;
  const char* p = key.data();
  std::size_t n = key.size();
  while (n >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * kMul;
    h ^= h >> 29;
    p += 8;
    n -= 8;
  }
  if (n > 0) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = (h ^ w) * kMul;
  }
  return mix(h);
}

std::size_t ColumnIndex::probe(std::string_view key, std::uint64_t h) const {
  const std::size_t mask = slots_.size() - 1;
  const std::uint32_t tag = tag_of(h);
  for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
    const Slot s = slots_[i];
    if (s == 0) return i;
    if (static_cast<std::uint32_t>(s >> 32) == tag &&
        entries_[static_cast<std::uint32_t>(s) - 1].first == key)
      return i;
  }
}

std::size_t ColumnIndex::position(std::string_view key) const {
  if (slots_.empty()) return npos;
  const Slot s = slots_[probe(key, hash_of(key))];
  return s == 0 ? npos : static_cast<std::uint32_t>(s) - 1;
}

void ColumnIndex::place(std::size_t pos, std::uint64_t h) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = static_cast<std::size_t>(h) & mask;
  while (slots_[i] != 0) i = (i + 1) & mask;
  slots_[i] = (static_cast<Slot>(tag_of(h)) << 32) | static_cast<Slot>(pos + 1);
}

void ColumnIndex::rebuild() {
  std::fill(slots_.begin(), slots_.end(), Slot{0});
  for (std::size_t pos = 0; pos < entries_.size(); ++pos) place(pos, hash_of(entries_[pos].first));
}

void ColumnIndex::grow_for(std::size_t count) {
  // Positions are kept in 32 bits of a slot.
  if (count >= 0xFFFFFFFFULL) throw std::length_error("too many columns");
  if (count * 2 <= slots_.size()) return;
  std::size_t want = slots_.empty() ? 16 : slots_.size();
  while (count * 2 > want) want *= 2;
  slots_.assign(want, Slot{0});
  for (std::size_t pos = 0; pos < entries_.size(); ++pos) place(pos, hash_of(entries_[pos].first));
}

void ColumnIndex::reserve(std::size_t n) {
  entries_.reserve(n);
  grow_for(n);
}

void ColumnIndex::note_head(const std::string& key) {
  const std::size_t cut = key.find('_');
  if (cut == std::string::npos) return;
  std::string_view head(key.data(), cut);
  if (any_head_ && head == last_head_) return;
  any_head_ = true;
  last_head_.assign(head);
  heads_.emplace(last_head_);
}

std::int64_t& ColumnIndex::append(const std::string& key, std::int64_t value, std::uint64_t h) {
  grow_for(entries_.size() + 1);
  entries_.emplace_back(key, value);
  place(entries_.size() - 1, h);
  note_head(key);
  return entries_.back().second;
}

std::int64_t& ColumnIndex::set(const std::string& key, std::int64_t value) {
  const std::uint64_t h = hash_of(key);
  if (!slots_.empty()) {
    const Slot s = slots_[probe(key, h)];
    if (s != 0) {
      std::int64_t& held = entries_[static_cast<std::uint32_t>(s) - 1].second;
      held = value;
      return held;
    }
  }
  return append(key, value, h);
}

std::int64_t& ColumnIndex::get_or_insert(const std::string& key, std::int64_t value) {
  const std::uint64_t h = hash_of(key);
  if (!slots_.empty()) {
    const Slot s = slots_[probe(key, h)];
    if (s != 0) return entries_[static_cast<std::uint32_t>(s) - 1].second;
  }
  return append(key, value, h);
}

bool ColumnIndex::erase(std::string_view key) {
  const std::size_t p = position(key);
  if (p == npos) return false;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(p));
  rebuild();
  return true;
}

void ColumnIndex::clear() {
  entries_.clear();
  slots_.clear();
  heads_.clear();
  last_head_.clear();
  any_head_ = false;
}

bool ColumnIndex::may_have_prefix(std::string_view prefix) const {
  const std::size_t cut = prefix.find('_');
  if (cut == std::string_view::npos) return true;
  // A key that begins with the prefix has the prefix's first "_" as its own first one.
  return heads_.count(std::string(prefix.substr(0, cut))) > 0;
}

}  // namespace zelmar::sparse_emitter
