// ColumnIndex: column name -> column position, in creation order.
//
// Name resolution looks every term of a model up here, and models have millions of columns. An
// ordered map with a node-based hash index spends most of a large build waiting on memory (a node
// per name, a string copy per node) and holds each name twice. This map keeps the names once, in
// creation order, and finds them through one flat open-addressing table of (hash tag, position)
// slots. Its interface is the ordered map's, with the same meaning: entries in insertion order, an
// overwrite keeps the entry's place, an erase closes the gap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace zelmar::sparse_emitter {

class ColumnIndex {
 public:
  using value_type = std::pair<std::string, std::int64_t>;
  using const_iterator = std::vector<value_type>::const_iterator;
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  ColumnIndex() = default;

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  const value_type& entry(std::size_t pos) const { return entries_[pos]; }
  void reserve(std::size_t n);

  // Position of `key` in insertion order, or npos.
  std::size_t position(std::string_view key) const;
  const std::int64_t* find(std::string_view key) const {
    std::size_t p = position(key);
    return p == npos ? nullptr : &entries_[p].second;
  }
  bool contains(std::string_view key) const { return position(key) != npos; }

  // Inserts or overwrites (an existing key keeps its place).
  std::int64_t& set(const std::string& key, std::int64_t value);
  // The existing value, or `value` inserted.
  std::int64_t& get_or_insert(const std::string& key, std::int64_t value = 0);
  // Removes `key`; later entries move up one place. False when absent.
  bool erase(std::string_view key);
  void clear();

  // False only when no key begins with `prefix`, for a prefix that holds a "_" (a name followed by
  // "_", as indexed column names are spelled); true otherwise. Lets a look-up that could only
  // match such keys skip the work of spelling and searching them.
  bool may_have_prefix(std::string_view prefix) const;

 private:
  // One slot: 0 when empty, else (tag << 32) | (position + 1).
  using Slot = std::uint64_t;
  static std::uint64_t hash_of(std::string_view key);
  static std::uint32_t tag_of(std::uint64_t h) { return static_cast<std::uint32_t>(h >> 32); }
  // The slot holding `key`, or the empty slot where it would go.
  std::size_t probe(std::string_view key, std::uint64_t h) const;
  void place(std::size_t pos, std::uint64_t h);
  void grow_for(std::size_t count);
  void rebuild();
  void note_head(const std::string& key);
  std::int64_t& append(const std::string& key, std::int64_t value, std::uint64_t h);

  std::vector<value_type> entries_;
  std::vector<Slot> slots_;  // size a power of two (or empty), at most half full
  // The text before the first "_" of every key that has one (kept after an erase: it only ever
  // answers "maybe").
  std::unordered_set<std::string> heads_;
  std::string last_head_;  // the head noted last (a run of columns of one variable shares it)
  bool any_head_ = false;
};

}  // namespace zelmar::sparse_emitter
