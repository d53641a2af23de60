#include "sparse_emitter/column_index.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>

#include "shared_types/work_stop.hpp"

namespace zelmar::sparse_emitter {

namespace {

constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ULL;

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
  return mix_bits(h);
}

std::uint64_t ColumnIndex::fresh_revision() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

ColumnIndex::ColumnIndex() : revision_(fresh_revision()), heads_version_(fresh_revision()) {}

ColumnIndex::ColumnIndex(const ColumnIndex& other)
    : entries_(other.entries_),
      slots_(other.slots_),
      placed_(other.placed_),
      pending_prefixes_(other.pending_prefixes_),
      heads_(other.heads_),
      last_head_(other.last_head_),
      any_head_(other.any_head_),
      revision_(fresh_revision()),
      heads_version_(fresh_revision()) {}

ColumnIndex::ColumnIndex(ColumnIndex&& other) noexcept
    : entries_(std::move(other.entries_)),
      slots_(std::move(other.slots_)),
      placed_(other.placed_),
      pending_prefixes_(std::move(other.pending_prefixes_)),
      heads_(std::move(other.heads_)),
      last_head_(std::move(other.last_head_)),
      any_head_(other.any_head_),
      revision_(fresh_revision()),
      heads_version_(fresh_revision()) {
  other.placed_ = 0;
  other.changed();
}

ColumnIndex& ColumnIndex::operator=(const ColumnIndex& other) {
  if (this != &other) {
    entries_ = other.entries_;
    slots_ = other.slots_;
    placed_ = other.placed_;
    pending_prefixes_ = other.pending_prefixes_;
    heads_ = other.heads_;
    last_head_ = other.last_head_;
    any_head_ = other.any_head_;
    changed();
  }
  return *this;
}

ColumnIndex& ColumnIndex::operator=(ColumnIndex&& other) noexcept {
  if (this != &other) {
    entries_ = std::move(other.entries_);
    slots_ = std::move(other.slots_);
    placed_ = other.placed_;
    pending_prefixes_ = std::move(other.pending_prefixes_);
    other.placed_ = 0;
    heads_ = std::move(other.heads_);
    last_head_ = std::move(other.last_head_);
    any_head_ = other.any_head_;
    changed();
    other.changed();
  }
  return *this;
}

void ColumnIndex::changed() {
  revision_ = fresh_revision();
  heads_version_ = fresh_revision();
  last_pos_ = npos;
  for (Recent& r : recent_) r.pos = npos;
}

ColumnIndex::Recent& ColumnIndex::recent_slot(std::uint64_t h) const {
  if (recent_.empty()) recent_.resize(kRecentSlots);
  return recent_[static_cast<std::size_t>(h >> 7) & (kRecentSlots - 1)];
}

void ColumnIndex::remember(std::size_t pos) const { last_pos_ = pos; }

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

bool ColumnIndex::may_be_pending(std::string_view key) const {
  for (const std::string& prefix : pending_prefixes_)
    if (key.substr(0, prefix.size()) == prefix) return true;
  return false;
}

std::size_t ColumnIndex::search(std::string_view key) const {
  // Entries not in the table yet all begin with a known prefix: another key needs no settling.
  if (placed_ != entries_.size() && may_be_pending(key)) place_pending();
  if (slots_.empty()) return npos;
  const std::uint64_t h = hash_of(key);
  Recent& r = recent_slot(h);
  if (r.pos != npos && r.key == key) return last_pos_ = r.pos;
  const Slot s = slots_[probe(key, h)];
  if (s == 0) return npos;
  r.pos = static_cast<std::uint32_t>(s) - 1;
  r.key.assign(key);
  return last_pos_ = r.pos;
}

void ColumnIndex::place(std::size_t pos, std::uint64_t h) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = static_cast<std::size_t>(h) & mask;
  while (slots_[i] != 0) i = (i + 1) & mask;
  slots_[i] = (static_cast<Slot>(tag_of(h)) << 32) | static_cast<Slot>(pos + 1);
}

void ColumnIndex::rebuild() {
  grow_for(entries_.size());
  std::fill(slots_.begin(), slots_.end(), Slot{0});
  for (std::size_t pos = 0; pos < entries_.size(); ++pos) {
    poll_stop();
    place(pos, hash_of(entries_[pos].first));
  }
  placed_ = entries_.size();
  pending_prefixes_.clear();
}

void ColumnIndex::place_pending() const {
  grow_for(entries_.size());
  for (std::size_t pos = placed_; pos < entries_.size(); ++pos) {
    poll_stop();
    place(pos, hash_of(entries_[pos].first));
  }
  placed_ = entries_.size();
  pending_prefixes_.clear();
}

void ColumnIndex::append_absent(const std::string& key, std::int64_t value,
                                std::string_view prefix) {
  if (entries_.size() + 1 >= 0xFFFFFFFFULL) throw std::length_error("too many columns");
  if (pending_prefixes_.empty() || pending_prefixes_.back() != prefix)
    pending_prefixes_.emplace_back(prefix);
  entries_.emplace_back(key, value);
  note_head(key);
}

void ColumnIndex::grow_for(std::size_t count) const {
  // Positions are kept in 32 bits of a slot.
  if (count >= 0xFFFFFFFFULL) throw std::length_error("too many columns");
  // At most two thirds full: short probe runs, and for millions of columns a table of not much
  // more than one slot per column and a half.
  if (count * 3 <= slots_.size() * 2) return;
  std::size_t want = slots_.empty() ? 16 : slots_.size();
  while (count * 3 > want * 2) want *= 2;
  slots_.assign(want, Slot{0});
  // Only the entries placed so far: the pending ones are placed by their caller.
  for (std::size_t pos = 0; pos < placed_; ++pos) {
    poll_stop();
    place(pos, hash_of(entries_[pos].first));
  }
}

void ColumnIndex::reserve(std::size_t n) {
  // Geometric, so that many small reservations stay linear in all. The hash table is left to grow
  // when something is placed in it: a run of columns appended as absent may never be looked up
  // by name, and a table for millions of them is tens of megabytes of zeros.
  if (n > entries_.capacity()) entries_.reserve(std::max(n, 2 * entries_.capacity()));
}

void ColumnIndex::note_head(const std::string& key) {
  // The head of the last key again (a run of columns of one variable): the last head holds no
  // "_", so a key that begins with it and "_" has it as its head.
  const std::size_t held = last_head_.size();
  if (any_head_ && key.size() > held && key[held] == '_' &&
      std::string_view(key.data(), held) == last_head_)
    return;
  const std::size_t cut = key.find('_');
  if (cut == std::string::npos) return;
  std::string_view head(key.data(), cut);
  if (any_head_ && head == last_head_) return;
  any_head_ = true;
  last_head_.assign(head);
  if (heads_.emplace(last_head_).second) heads_version_ = fresh_revision();
}

std::int64_t& ColumnIndex::append(const std::string& key, std::int64_t value, std::uint64_t h) {
  settle();
  grow_for(entries_.size() + 1);
  entries_.emplace_back(key, value);
  place(entries_.size() - 1, h);
  placed_ = entries_.size();
  note_head(key);
  return entries_.back().second;
}

std::int64_t& ColumnIndex::set(const std::string& key, std::int64_t value) {
  settle();
  const std::uint64_t h = hash_of(key);
  if (!slots_.empty()) {
    const Slot s = slots_[probe(key, h)];
    if (s != 0) {
      std::int64_t& held = entries_[static_cast<std::uint32_t>(s) - 1].second;
      held = value;
      revision_ = fresh_revision();  // positions stay; the revision still marks the change
      return held;
    }
  }
  return append(key, value, h);
}

std::int64_t& ColumnIndex::get_or_insert(const std::string& key, std::int64_t value) {
  settle();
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
  changed();
  rebuild();
  return true;
}

void ColumnIndex::clear() {
  changed();
  entries_.clear();
  slots_.clear();
  placed_ = 0;
  pending_prefixes_.clear();
  heads_.clear();
  last_head_.clear();
  any_head_ = false;
}

bool ColumnIndex::may_have_prefix(std::string_view prefix) const {
  const std::size_t cut = prefix.find('_');
  if (cut == std::string_view::npos) return true;
  // A key that begins with the prefix has the prefix's first "_" as its own first one.
  return heads_.find(prefix.substr(0, cut)) != heads_.end();
}

bool ColumnIndex::may_have_indexed_names(std::string_view base) const {
  // The head of base + "_" is the text of base before its first "_" (all of it without one).
  return heads_.find(base.substr(0, base.find('_'))) != heads_.end();
}

}  // namespace zelmar::sparse_emitter
