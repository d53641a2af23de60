#include "sparse_emitter/script_text.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/script_text_chars.hpp"
#include "shared_types/work_stop.hpp"
#include "sparse_emitter/big_blocks.hpp"
#include "sparse_emitter/text_buffer.hpp"

namespace zelmar::sparse_emitter {

namespace {

// Writes a long list line through a TextBuffer: "[" items "]".
class ListWriter {
 public:
  // A list, or with `open` '(' a tuple.
  explicit ListWriter(std::string& out, char open = '[')
      : buf_(out), close_(open == '(' ? ')' : ']') {
    buf_.put(open);
  }
  ListWriter(const ListWriter&) = delete;
  ListWriter& operator=(const ListWriter&) = delete;

  // Room for `n` more chars (at most kRoom).
  char* room(std::size_t n) { return buf_.room(n); }
  void advance(char* to) { buf_.advance(to); }
  // Each item a step of the script's writing, which a stop asked for may end.
  void separator(std::size_t i) {
    poll_stop();
    if (i) {
      char* p = buf_.room(2);
      p[0] = ',';
      p[1] = ' ';
      buf_.advance(p + 2);
    }
  }
  void text(std::string_view t) { buf_.put(t); }
  void close() {
    buf_.put(close_);
    buf_.flush();
  }
  static constexpr std::size_t kRoom = TextBuffer::kRoom;

 private:
  TextBuffer buf_;
  char close_;
};

// The text of the item just written, for lists whose items repeat in runs (the row of every
// entry, a flag per column, the same coefficient or bounds row after row): a repeat is one copy.
// Both copies move all N chars (a fixed-size copy is a few register moves), so the writer must
// have room for N chars where it keeps or copies.
template <std::size_t N>
struct LastItem {
  char text[N];
  std::size_t size = 0;
  void keep(const char* from, const char* to) {
    size = static_cast<std::size_t>(to - from);
    std::memcpy(text, from, N);
  }
  char* copy_to(char* p) const {
    std::memcpy(p, text, N);
    return p + size;
  }
};

template <class Int>
void write_int_list(std::string& out, const std::vector<Int>& xs) {
  ListWriter w(out);
  LastItem<24> last;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    w.separator(i);
    char* p = w.room(24);
    if (i && xs[i] == xs[i - 1]) {
      w.advance(last.copy_to(p));
      continue;
    }
    // The next number of a count (a run of column positions): the last digit goes up by one.
    if (i && xs[i - 1] >= 0 && xs[i] > xs[i - 1] && xs[i] - xs[i - 1] == 1 &&
        last.text[last.size - 1] != '9') {
      ++last.text[last.size - 1];
      w.advance(last.copy_to(p));
      continue;
    }
    char* end = std::to_chars(p, p + 22, static_cast<std::int64_t>(xs[i])).ptr;
    last.keep(p, end);
    w.advance(end);
  }
  w.close();
}

}  // namespace

namespace {

// Room for a list line of up to millions of items, in huge pages where the kernel offers them.
void reserve_big(std::string& out, std::size_t size) {
  if (size <= out.capacity()) return;
  out.reserve(size);
  advise_huge_pages(out.data() + out.size(), out.capacity() - out.size());
}

}  // namespace

void append_float_list(std::string& out, const std::vector<double>& xs) {
  reserve_big(out, out.size() + xs.size() * 6 + 2);
  ListWriter w(out);
  LastItem<kFloatReprMax + 16> last;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    w.separator(i);
    char* p = w.room(kFloatReprMax + 16);
    // The same bits print the same text (-0.0 and 0.0 do not compare by bits as equal).
    if (i && std::bit_cast<std::uint64_t>(xs[i]) == std::bit_cast<std::uint64_t>(xs[i - 1])) {
      w.advance(last.copy_to(p));
      continue;
    }
    char* end = float_literal_chars(p, xs[i]);
    last.keep(p, end);
    w.advance(end);
  }
  w.close();
}

namespace {

// The length of the decimal text of x.
std::size_t decimal_length(std::int64_t x) {
  std::size_t n = x < 0 ? 2 : 1;
  std::uint64_t u = x < 0 ? 0 - static_cast<std::uint64_t>(x) : static_cast<std::uint64_t>(x);
  while (u >= 10) {
    u /= 10;
    ++n;
  }
  return n;
}

// A text whose repr is itself in single quotes: printable ASCII without quote or backslash.
bool plain_text(const std::string& s) {
  // Eight bytes at a time: none below 0x20, above 0x7e, a quote or a backslash.
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  auto has_zero = [](std::uint64_t v) { return ((v - kOnes) & ~v & kHighs) != 0; };
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t x;
    std::memcpy(&x, s.data() + i, 8);
    const bool below = ((x - kOnes * 0x20) & ~x & kHighs) != 0;
    const bool above = (((x + kOnes * (0x7f - 0x7e)) | x) & kHighs) != 0;
    if (below || above || has_zero(x ^ (kOnes * '\'')) || has_zero(x ^ (kOnes * '\\')))
      return false;
  }
  for (char ch : std::string_view(s).substr(i)) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c >= 0x7f || c == '\'' || c == '\\') return false;
  }
  return true;
}

}  // namespace

void append_int_list(std::string& out, const std::vector<std::int64_t>& xs) {
  // The exact length: a list of millions of entries is written once, without regrowing (unless
  // the room is there already for the longest items).
  if (out.capacity() - out.size() < 2 + 22 * xs.size()) {
    std::size_t length = 2 + (xs.empty() ? 0 : 2 * (xs.size() - 1));
    for (std::int64_t x : xs) length += decimal_length(x);
    reserve_big(out, out.size() + length);
  }
  write_int_list(out, xs);
}

void append_int_list(std::string& out, const std::vector<int>& xs) {
  reserve_big(out, out.size() + xs.size() * 3 + 2);
  write_int_list(out, xs);
}

void append_str_list(std::string& out, const std::vector<std::string>& xs) {
  // Every text and its quotes and separator (escapes may need a little more).
  std::size_t length = 2;
  for (const std::string& x : xs) length += x.size() + 4;
  reserve_big(out, out.size() + length);
  ListWriter w(out);
  std::string quoted;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    w.separator(i);
    const std::string& x = xs[i];
    if (x.size() + 2 <= ListWriter::kRoom && plain_text(x)) {
      char* p = w.room(x.size() + 2);
      *p++ = '\'';
      p = copy_short(p, x.data(), x.size());
      *p++ = '\'';
      w.advance(p);
    } else {
      quoted.clear();
      py_str_repr_to(quoted, x);
      w.text(quoted);
    }
  }
  w.close();
}

namespace {

// One side of a bounds pair: None, an int, a float (as its literal), or any other value.
void bound_side(ListWriter& w, const BoundSide& v) {
  switch (v.kind()) {
    case Kind::None:
      w.text("None");
      return;
    case Kind::Int: {
      char* p = w.room(22);
      w.advance(std::to_chars(p, p + 22, v.as_int()).ptr);
      return;
    }
    case Kind::Float:
      w.advance(float_literal_chars(w.room(kFloatReprMax + 16), v.as_float()));
      return;
    default: {
      std::string text;
      append_script_literal(text, v.value());
      w.text(text);
    }
  }
}

// A side written without a detour: None, an int or a float.
bool plain_side(const BoundSide& v) {
  return v.kind() == Kind::None || v.kind() == Kind::Int || v.kind() == Kind::Float;
}

// Whether two plain sides print the same text (a side of another kind never does).
bool same_text(const BoundSide& a, const BoundSide& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Kind::None:
      return true;
    case Kind::Int:
      return a.as_int() == b.as_int();
    case Kind::Float:
      return std::bit_cast<std::uint64_t>(a.as_float()) ==
             std::bit_cast<std::uint64_t>(b.as_float());
    default:
      return false;
  }
}

}  // namespace

void append_bounds_list(std::string& out, const std::vector<BoundPair>& bounds) {
  reserve_big(out, out.size() + bounds.size() * 12 + 2);
  ListWriter w(out);
  LastItem<2 * (kFloatReprMax + 16) + 4> last;
  for (std::size_t i = 0; i < bounds.size(); ++i) {
    w.separator(i);
    if (i && same_text(bounds[i].lower, bounds[i - 1].lower) &&
        same_text(bounds[i].upper, bounds[i - 1].upper)) {
      w.advance(last.copy_to(w.room(sizeof last.text)));
      continue;
    }
    // A pair of plain sides is kept for the rows that repeat it.
    const bool small = plain_side(bounds[i].lower) && plain_side(bounds[i].upper);
    char* begin = w.room(sizeof last.text);
    w.text("[");
    bound_side(w, bounds[i].lower);
    w.text(", ");
    bound_side(w, bounds[i].upper);
    w.text("]");
    if (small) last.keep(begin, w.room(0));
  }
  w.close();
}

}  // namespace zelmar::sparse_emitter
