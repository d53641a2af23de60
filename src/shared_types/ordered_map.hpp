// Insertion-ordered hash map: the container behind Python-style dicts and coefficient maps.
//
// Python dicts keep insertion order and the generated script text depends on it. Most maps here are
// tiny (AST nodes have a handful of keys), so lookups scan linearly until the map grows past a
// small threshold; only then is a hash index built. The index holds positions into the entry list
// (and the entries' hashes), never copies of the keys, so a big map costs one entry per key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace zelmar {

template <class K, class V, class Hash = std::hash<K>, class Eq = std::equal_to<K>>
class OrderedMap {
 public:
  using value_type = std::pair<K, V>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  OrderedMap() = default;

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  const value_type& entry(std::size_t pos) const { return entries_[pos]; }
  value_type& entry(std::size_t pos) { return entries_[pos]; }
  void reserve(std::size_t n) { entries_.reserve(n); }
  // Whether lookups go through the hash index (otherwise they scan the entries in order).
  bool indexed() const { return !slots_.empty(); }

  // Position of `key`, or npos.
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  std::size_t position(const K& key) const {
    if (slots_.empty()) return scan(key);
    return probe(key, hash_(key));
  }

  V* find(const K& key) {
    std::size_t p = position(key);
    return p == npos ? nullptr : &entries_[p].second;
  }
  const V* find(const K& key) const {
    std::size_t p = position(key);
    return p == npos ? nullptr : &entries_[p].second;
  }
  bool contains(const K& key) const { return position(key) != npos; }

  // Inserts or overwrites; an existing key keeps its position (and its original key object, as
  // Python).
  V& set(const K& key, V value) {
    const std::size_t h = slots_.empty() ? 0 : hash_(key);
    std::size_t p = slots_.empty() ? scan(key) : probe(key, h);
    if (p != npos) {
      entries_[p].second = std::move(value);
      return entries_[p].second;
    }
    return append_new(key, std::move(value), h);
  }

  // Python's setdefault: the existing value, or `value` inserted.
  V& get_or_insert(const K& key, V value = V()) {
    const std::size_t h = slots_.empty() ? 0 : hash_(key);
    std::size_t p = slots_.empty() ? scan(key) : probe(key, h);
    if (p != npos) return entries_[p].second;
    return append_new(key, std::move(value), h);
  }

  // Removes `key`; later entries keep their relative order. Returns false when absent.
  bool erase(const K& key) {
    std::size_t p = position(key);
    if (p == npos) return false;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(p));
    if (!slots_.empty()) {
      hashes_.erase(hashes_.begin() + static_cast<std::ptrdiff_t>(p));
      if (entries_.size() <= kIndexThreshold) {
        slots_.clear();
        hashes_.clear();
      } else {
        rebuild_slots();
      }
    }
    return true;
  }

  // Replaces the content by `entries`, whose keys the caller knows to be distinct (the index is
  // built once, instead of being probed and grown key by key).
  void assign_unique(std::vector<value_type> entries) {
    if (entries.size() >= 0xFFFFFFFEULL) throw std::length_error("OrderedMap too large");
    entries_ = std::move(entries);
    hashes_.clear();
    slots_.clear();
    if (entries_.size() > kIndexThreshold) {
      hashes_.reserve(entries_.size());
      for (const auto& e : entries_) hashes_.push_back(hash_(e.first));
      rebuild_slots();
    }
  }

  void clear() {
    entries_.clear();
    hashes_.clear();
    slots_.clear();
  }

 private:
  static constexpr std::size_t kIndexThreshold = 12;

  std::size_t scan(const K& key) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (eq_(entries_[i].first, key)) return i;
    return npos;
  }

  // Where the probe for hash `h` starts. Hashes such as Python's of an int (the int itself) are
  // far from uniform, so they are mixed before being cut to the table's size.
  std::size_t start(std::size_t h) const {
    std::uint64_t x = static_cast<std::uint64_t>(h);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return static_cast<std::size_t>(x) & (slots_.size() - 1);
  }

  std::size_t probe(const K& key, std::size_t h) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = start(h);; i = (i + 1) & mask) {
      const std::uint32_t slot = slots_[i];
      if (slot == 0) return npos;
      const std::size_t pos = slot - 1;
      if (hashes_[pos] == h && eq_(entries_[pos].first, key)) return pos;
    }
  }

  void place(std::size_t pos) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = start(hashes_[pos]);
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = static_cast<std::uint32_t>(pos + 1);
  }

  void rebuild_slots() {
    std::size_t want = 32;
    while (want < 2 * entries_.size()) want *= 2;
    slots_.assign(want, 0);
    for (std::size_t pos = 0; pos < entries_.size(); ++pos) place(pos);
  }

  // `h`: the key's hash when the map is indexed (unused otherwise).
  V& append_new(const K& key, V value, std::size_t h) {
    if (entries_.size() >= 0xFFFFFFFEULL) throw std::length_error("OrderedMap too large");
    entries_.emplace_back(key, std::move(value));
    if (!slots_.empty()) {
      hashes_.push_back(h);
      if (2 * entries_.size() > slots_.size())
        rebuild_slots();
      else
        place(entries_.size() - 1);
    } else if (entries_.size() > kIndexThreshold) {
      std::vector<std::size_t> hashes;
      hashes.reserve(entries_.capacity());
      for (const auto& e : entries_) hashes.push_back(hash_(e.first));
      hashes_ = std::move(hashes);
      rebuild_slots();
    }
    return entries_.back().second;
  }

  std::vector<value_type> entries_;
  // Once indexed: the hash of each entry's key, and the open-addressing table over the entries
  // (0 empty, else position + 1; a power of two in size, at most half full).
  std::vector<std::size_t> hashes_;
  std::vector<std::uint32_t> slots_;
  [[no_unique_address]] Hash hash_;
  [[no_unique_address]] Eq eq_;
};

}  // namespace zelmar
