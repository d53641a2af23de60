// ColumnIndex: column name -> column position, in creation order.
//
// Name resolution looks every term of a model up here, and models have millions of columns. An
// ordered map with a node-based hash index spends most of a large build waiting on memory (a node
// per name, a string copy per node) and holds each name twice. This map keeps the names once, in
// creation order, and finds them through one flat open-addressing table of (hash tag, position)
// slots, with a small table of the keys found lately in front of it (a term's column is looked up
// by the resolver, then again by whoever adds the term, then once more when its row is placed).
// Its interface is the ordered map's, with the same meaning: entries in insertion order, an
// overwrite keeps the entry's place, an erase closes the gap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "sparse_emitter/big_blocks.hpp"

namespace zelmar::sparse_emitter {

class ColumnIndex {
 public:
  using value_type = std::pair<std::string, std::int64_t>;
  using const_iterator = std::vector<value_type, BigBlockAllocator<value_type>>::const_iterator;
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  ColumnIndex();
  // A copy or an assignment is another map: it gets a revision of its own.
  ColumnIndex(const ColumnIndex& other);
  ColumnIndex(ColumnIndex&& other) noexcept;
  ColumnIndex& operator=(const ColumnIndex& other);
  ColumnIndex& operator=(ColumnIndex&& other) noexcept;
  ~ColumnIndex() = default;

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  const value_type& entry(std::size_t pos) const { return entries_[pos]; }
  void reserve(std::size_t n);
  // How many entries the hash table holds; those appended as absent after them wait for a look-up
  // that needs them.
  std::size_t hashed() const { return placed_; }

  // Position of `key` in insertion order, or npos.
  std::size_t position(std::string_view key) const {
    if (last_pos_ != npos && entries_[last_pos_].first == key) return last_pos_;
    return search(key);
  }
  const std::int64_t* find(std::string_view key) const {
    std::size_t p = position(key);
    return p == npos ? nullptr : &entries_[p].second;
  }
  bool contains(std::string_view key) const { return position(key) != npos; }

  // Appends `key`, which begins with `prefix`, for a caller that knows it to be absent (the columns
  // of one variable over integer ranges, none of whose names any earlier key can spell): the key
  // is put into the hash table only when a look-up of a key with that prefix (or an insertion)
  // needs it, so a run of millions of columns is written without a search per name.
  void append_absent(const std::string& key, std::int64_t value, std::string_view prefix);

  // Inserts or overwrites (an existing key keeps its place).
  std::int64_t& set(const std::string& key, std::int64_t value);
  // The existing value, or `value` inserted.
  std::int64_t& get_or_insert(const std::string& key, std::int64_t value = 0);
  // Removes `key`; later entries move up one place. False when absent.
  bool erase(std::string_view key);
  void clear();

  // Changes whenever an entry that exists may have changed (overwrite, erase, clear, assignment);
  // appending leaves it as it is. Positions and keys of entries read under one revision hold for
  // as long as the revision does. Revisions are unique across all maps of the process.
  std::uint64_t revision() const { return revision_; }
  // Changes whenever may_have_prefix could change its answer (a key with a new head, a clear, an
  // assignment); unique across all maps of the process.
  std::uint64_t heads_version() const { return heads_version_; }
  // The hash the map uses for a text (also good for other short keys).
  static std::uint64_t hash_text(std::string_view key) { return hash_of(key); }
  // Spreads the bits of an integer over all 64, as the text hash does for its last step (for
  // tables keyed by integers).
  static std::uint64_t mix_bits(std::uint64_t x) {
    x ^= x >> 32;
    x *= 0xD6E8FEB86659FD93ULL;
    x ^= x >> 32;
    x *= 0xD6E8FEB86659FD93ULL;
    x ^= x >> 32;
    return x;
  }
  // Notes that entry `pos` was just found by other means, so that the look-ups of its key that
  // follow are answered from the table of recent keys.
  void remember(std::size_t pos) const;

  // False only when no key begins with `prefix`, for a prefix that holds a "_" (a name followed by
  // "_", as indexed column names are spelled); true otherwise. Lets a look-up that could only
  // match such keys skip the work of spelling and searching them.
  bool may_have_prefix(std::string_view prefix) const;
  // may_have_prefix(base + "_"), without making that text.
  bool may_have_indexed_names(std::string_view base) const;

 private:
  // One slot: 0 when empty, else (tag << 32) | (position + 1).
  using Slot = std::uint64_t;
  struct Recent {
    std::string key;
    std::size_t pos = npos;
  };
  static constexpr std::size_t kRecentSlots = 512;  // a power of two

  std::size_t search(std::string_view key) const;
  // Puts the entries appended by append_absent into the hash table.
  void settle() const {
    if (placed_ != entries_.size()) place_pending();
  }
  void place_pending() const;
  // Whether `key` begins with the prefix of some entry not yet in the hash table.
  bool may_be_pending(std::string_view key) const;
  static std::uint64_t hash_of(std::string_view key);
  static std::uint32_t tag_of(std::uint64_t h) { return static_cast<std::uint32_t>(h >> 32); }
  static std::uint64_t fresh_revision();
  // The slot holding `key`, or the empty slot where it would go.
  std::size_t probe(std::string_view key, std::uint64_t h) const;
  void place(std::size_t pos, std::uint64_t h) const;
  void grow_for(std::size_t count) const;
  void rebuild();
  void note_head(const std::string& key);
  std::int64_t& append(const std::string& key, std::int64_t value, std::uint64_t h);
  // Positions moved or keys changed: a new revision, and nothing recent any more.
  void changed();
  Recent& recent_slot(std::uint64_t h) const;

  std::vector<value_type, BigBlockAllocator<value_type>> entries_;
  // A power of two long (or empty); holds the entries before placed_ (see settle).
  mutable std::vector<Slot, BigBlockAllocator<Slot>> slots_;
  mutable std::size_t placed_ = 0;
  // The prefixes of the entries from placed_ on.
  mutable std::vector<std::string> pending_prefixes_;
  // The text before the first "_" of every key that has one (kept after an erase: it only ever
  // answers "maybe").
  struct HeadHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  std::unordered_set<std::string, HeadHash, std::equal_to<>> heads_;
  std::string last_head_;  // the head noted last (a run of columns of one variable shares it)
  bool any_head_ = false;
  std::uint64_t revision_;
  std::uint64_t heads_version_;
  // The entry found or remembered last, and other keys found lately, by hash (direct-mapped;
  // made on first use).
  mutable std::size_t last_pos_ = npos;
  mutable std::vector<Recent> recent_;
};

}  // namespace zelmar::sparse_emitter
