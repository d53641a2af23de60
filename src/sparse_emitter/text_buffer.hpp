// Long texts of many small pieces (list lines of millions of items, a comment line per column).
//
// Appending piece by piece to a std::string checks its room at every piece, and a copy of a few
// bytes through memcpy is a library call that sorts out the size first. TextBuffer gathers the
// pieces in a buffer on the stack, formatted at a pointer, and hands them to the string in large
// blocks; copy_short moves a short piece with a few fixed-size moves.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace zelmar::sparse_emitter {

// Copies `n` chars from `from` to `to` (not overlapping) and returns to + n. Pieces of up to 32
// chars take two fixed-size moves that may overlap each other, never a byte outside either range.
[[gnu::always_inline]] inline char* copy_short(char* to, const char* from, std::size_t n) {
  if (n >= 16) {
    if (n > 32) {
      std::memcpy(to, from, n);
    } else {
      std::memcpy(to, from, 16);
      std::memcpy(to + n - 16, from + n - 16, 16);
    }
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
  }
  return to + n;
}

// Appends to `out` through a buffer on the stack. What was written reaches `out` at flush();
// a buffer dropped without it (an exception on the way) gives up what it held.
class TextBuffer {
 public:
  // The most one call of room() may ask for.
  static constexpr std::size_t kRoom = 1024;

  explicit TextBuffer(std::string& out) : out_(out), p_(buf_) {}
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  // Room for `n` more chars (at most kRoom) at the returned pointer; advance() past what was
  // written there.
  char* room(std::size_t n) {
    if (static_cast<std::size_t>(buf_ + sizeof buf_ - p_) < n) flush();
    return p_;
  }
  void advance(char* to) { p_ = to; }
  [[gnu::always_inline]] void put(std::string_view t) {
    if (t.size() > kRoom) {
      flush();
      out_.append(t);
      return;
    }
    p_ = copy_short(room(t.size()), t.data(), t.size());
  }
  void put(char c) { *room(1) = c, ++p_; }
  void flush() {
    out_.append(buf_, static_cast<std::size_t>(p_ - buf_));
    p_ = buf_;
  }

 private:
  std::string& out_;
  char buf_[1 << 16];
  char* p_;
};

}  // namespace zelmar::sparse_emitter
