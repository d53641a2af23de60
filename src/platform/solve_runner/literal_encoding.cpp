#include "platform/solve_runner/literal_encoding.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

#include "shared_types/script_text.hpp"

namespace zelmar::platform::detail {

namespace {

// Deeper nesting stays with Python, whose parser limits bracket depth where JSON does not.
constexpr int kMaxDepth = 32;

bool ident_start(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool ident_char(unsigned char c) { return ident_start(c) || digit(c) || c >= 0x80; }

// The value grammar, shared by both encodings; `Sink` receives what is read. A sink method that
// returns false refuses the value (the reader stops and reports failure).
template <class Sink>
class ValueReader {
 public:
  ValueReader(std::string_view s, std::size_t pos, Sink& sink) : s_(s), i_(pos), sink_(sink) {}

  bool top() { return value(0); }
  std::size_t position() const { return i_; }

 private:
  unsigned char peek(std::size_t k = 0) const {
    return i_ + k < s_.size() ? static_cast<unsigned char>(s_[i_ + k]) : '\n';
  }
  void blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }

  bool value(int depth) {
    unsigned char c = peek();
    if (c == '[') return list(depth + 1);
    if (c == '{') return dict(depth + 1);
    if (c == '\'' || c == '"') return quoted(false, depth);
    if (c == '-' || digit(c)) return number(depth);
    if (word("None")) return sink_.none(depth);
    if (word("True")) return sink_.boolean(true, depth);
    if (word("False")) return sink_.boolean(false, depth);
    return false;
  }

  bool word(std::string_view py) {
    if (s_.substr(i_, py.size()) != py) return false;
    std::size_t after = i_ + py.size();
    if (after < s_.size() && ident_char(static_cast<unsigned char>(s_[after]))) return false;
    i_ = after;
    return true;
  }

  // Python and JSON read these digits alike: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
  bool number(int depth) {
    std::size_t start = i_;
    bool is_float = false;
    if (peek() == '-') ++i_;
    if (peek() == '0') {
      ++i_;
    } else if (digit(peek())) {
      while (digit(peek())) ++i_;
    } else {
      return false;
    }
    if (peek() == '.') {
      is_float = true;
      ++i_;
      if (!digit(peek())) return false;
      while (digit(peek())) ++i_;
    }
    if (peek() == 'e' || peek() == 'E') {
      is_float = true;
      ++i_;
      if (peek() == '+' || peek() == '-') ++i_;
      if (!digit(peek())) return false;
      while (digit(peek())) ++i_;
    }
    return sink_.number(s_.substr(start, i_ - start), is_float, depth);
  }

  // A quoted name without escapes or quotes of either kind, printable ASCII only.
  bool quoted(bool key, int depth) {
    unsigned char q = peek();
    ++i_;
    std::size_t start = i_;
    for (;;) {
      unsigned char c = peek();
      if (c == q) break;
      if (c < 0x20 || c > 0x7e || c == '\\' || c == '\'' || c == '"') return false;
      ++i_;
    }
    std::string_view text = s_.substr(start, i_ - start);
    ++i_;
    return key ? sink_.key(text) : sink_.text(text, depth);
  }

  bool list(int depth) {
    if (depth > kMaxDepth || !sink_.list_begin(depth)) return false;
    ++i_;
    blanks();
    std::size_t count = 0;
    if (peek() == ']') {
      ++i_;
      return sink_.list_end(depth, count);
    }
    for (;;) {
      if (!value(depth)) return false;
      ++count;
      blanks();
      if (peek() == ']') {
        ++i_;
        return sink_.list_end(depth, count);
      }
      if (peek() != ',') return false;
      ++i_;
      sink_.separator();
      blanks();
    }
  }

  bool dict(int depth) {
    if (depth > kMaxDepth || !sink_.dict_begin()) return false;
    ++i_;
    blanks();
    if (peek() == '}') {
      ++i_;
      return sink_.dict_end();
    }
    for (;;) {
      if (peek() != '\'' && peek() != '"') return false;
      if (!quoted(true, depth)) return false;
      blanks();
      if (peek() != ':') return false;
      ++i_;
      blanks();
      if (!value(depth)) return false;
      blanks();
      if (peek() == '}') {
        ++i_;
        return sink_.dict_end();
      }
      if (peek() != ',') return false;
      ++i_;
      sink_.separator();
      blanks();
    }
  }

  std::string_view s_;
  std::size_t i_;
  Sink& sink_;
};

// Writes the value as JSON text.
class JsonSink {
 public:
  explicit JsonSink(std::string& out) : out_(out) {}
  bool none(int) { return put("null"); }
  bool boolean(bool b, int) { return put(b ? "true" : "false"); }
  bool number(std::string_view text, bool, int) { return put(text); }
  bool text(std::string_view t, int) { return quote(t); }
  bool key(std::string_view t) {
    quote(t);
    return put(":");
  }
  bool list_begin(int) { return put("["); }
  bool list_end(int, std::size_t) { return put("]"); }
  bool dict_begin() { return put("{"); }
  bool dict_end() { return put("}"); }
  void separator() { out_ += ','; }

 private:
  bool put(std::string_view t) {
    out_.append(t);
    return true;
  }
  bool quote(std::string_view t) {
    out_ += '"';
    out_.append(t);
    out_ += '"';
    return true;
  }
  std::string& out_;
};

enum LeafKind : std::uint8_t { kNone = 0, kBool = 1, kInt = 2, kFloat = 3, kText = 4 };

// Leaves in order: the kind of each, and the values of each kind in their own array.
struct LeafSet {
  std::vector<std::uint8_t> kinds;
  std::size_t none_count = 0;
  std::vector<std::uint8_t> bools;
  std::vector<std::int64_t> ints;
  std::vector<double> floats;
  std::string texts;  // joined by line feeds
  std::size_t text_count = 0;

  std::size_t count_of(LeafKind k) const {
    switch (k) {
      case kNone:
        return none_count;
      case kBool:
        return bools.size();
      case kInt:
        return ints.size();
      case kFloat:
        return floats.size();
      case kText:
        return text_count;
    }
    return 0;
  }
  void add_text(std::string_view t) {
    if (text_count++ > 0) texts += '\n';
    texts.append(t);
  }

  // Appends `count` items of `width` bytes at the next multiple of 8; returns the offset.
  static std::size_t place(std::string& binary, const void* data, std::size_t count,
                           std::size_t width) {
    binary.resize((binary.size() + 7) & ~static_cast<std::size_t>(7), '\0');
    std::size_t offset = binary.size();
    binary.append(static_cast<const char*>(data), count * width);
    return offset;
  }

  void column(std::string& spec, std::string& binary, LeafKind k) const {
    const std::string n = std::to_string(count_of(k));
    switch (k) {
      case kNone:
        spec += "[\"n\"," + n + "]";
        return;
      case kBool:
        spec += "[\"b\"," + std::to_string(place(binary, bools.data(), bools.size(), 1)) + "," + n +
                "]";
        return;
      case kInt:
        spec +=
            "[\"i\"," + std::to_string(place(binary, ints.data(), ints.size(), 8)) + "," + n + "]";
        return;
      case kFloat:
        spec += "[\"f\"," + std::to_string(place(binary, floats.data(), floats.size(), 8)) + "," +
                n + "]";
        return;
      case kText:
        spec += "[\"s\"," + std::to_string(place(binary, texts.data(), texts.size(), 1)) + "," +
                std::to_string(texts.size()) + "," + n + "]";
        return;
    }
  }

  int kinds_present() const {
    int present = 0;
    for (int k = 0; k < 5; ++k)
      if (count_of(static_cast<LeafKind>(k)) > 0) ++present;
    return present;
  }

  // The leaves: one column of their only kind, or their kinds and a column per kind.
  void write(std::string& spec, std::string& binary) const {
    if (kinds_present() <= 1) {
      LeafKind only = kNone;
      for (int k = 0; k < 5; ++k)
        if (count_of(static_cast<LeafKind>(k)) > 0) only = static_cast<LeafKind>(k);
      column(spec, binary, only);
      return;
    }
    spec += "[\"m\",";
    spec += std::to_string(place(binary, kinds.data(), kinds.size(), 1));
    spec += ',' + std::to_string(kinds.size()) + ",[";
    bool first = true;
    for (int k = 0; k < 5; ++k) {
      if (count_of(static_cast<LeafKind>(k)) == 0) continue;
      if (!first) spec += ',';
      first = false;
      spec += '[' + std::to_string(k) + ',';
      column(spec, binary, static_cast<LeafKind>(k));
      spec += ']';
    }
    spec += "]]";
  }

  // The leaves dealt out to `k` columns (leaf i to column i % k), each with its kinds.
  std::vector<LeafSet> columns(std::size_t k) const {
    std::vector<LeafSet> out(k);
    std::size_t at[5] = {0, 0, 0, 0, 0};
    std::size_t text_at = 0;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      LeafSet& col = out[i % k];
      const auto kind = static_cast<LeafKind>(kinds[i]);
      col.kinds.push_back(kind);
      switch (kind) {
        case kNone:
          ++col.none_count;
          break;
        case kBool:
          col.bools.push_back(bools[at[kBool]++]);
          break;
        case kInt:
          col.ints.push_back(ints[at[kInt]++]);
          break;
        case kFloat:
          col.floats.push_back(floats[at[kFloat]++]);
          break;
        case kText: {
          std::size_t end = texts.find('\n', text_at);
          if (end == std::string::npos) end = texts.size();
          col.add_text(std::string_view(texts).substr(text_at, end - text_at));
          text_at = end + 1;
          break;
        }
      }
    }
    return out;
  }
};

// Collects a rectangular list's shape and its leaves by kind; refuses everything else (the value
// then goes as JSON). Refusal is not a syntax error: `refused` tells the two apart.
class TypedSink {
 public:
  bool refused = false;

  // `room`: the characters left on the literal's line. A leaf takes at least two of them ("0,"),
  // so arrays reserved for room / 2 leaves never grow (and pages never written cost nothing).
  explicit TypedSink(std::size_t room) : room_(room / 2 + 1) {}

  bool none(int depth) {
    if (!leaf(depth, kNone)) return false;
    ++leaves_.none_count;
    return true;
  }
  bool boolean(bool b, int depth) {
    if (!leaf(depth, kBool)) return false;
    leaves_.bools.push_back(b ? 1 : 0);
    return true;
  }
  bool number(std::string_view text, bool is_float, int depth) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (is_float) {
      double d = 0;
      auto [ptr, ec] = std::from_chars(first, last, d);
      // Out of range: Python's reading (inf, or 0.0) is left to the JSON reader.
      if (ec != std::errc() || ptr != last) return refuse();
      if (!leaf(depth, kFloat)) return false;
      if (leaves_.floats.capacity() == 0) leaves_.floats.reserve(room_);
      leaves_.floats.push_back(d);
    } else {
      std::int64_t v = 0;
      auto [ptr, ec] = std::from_chars(first, last, v);
      if (ec != std::errc() || ptr != last) return refuse();  // beyond 64 bits
      if (!leaf(depth, kInt)) return false;
      if (leaves_.ints.capacity() == 0) leaves_.ints.reserve(room_);
      leaves_.ints.push_back(v);
    }
    return true;
  }
  bool text(std::string_view t, int depth) {
    if (!leaf(depth, kText)) return false;
    if (leaves_.texts.capacity() < 2 * room_) leaves_.texts.reserve(2 * room_);
    leaves_.add_text(t);
    return true;
  }
  bool key(std::string_view) { return refuse(); }
  bool list_begin(int depth) {
    // A list beside leaves, or below the level that holds them, is not rectangular.
    if (leaf_depth_ >= 0 && depth > leaf_depth_) return refuse();
    if (depth > list_depth_) list_depth_ = depth;
    return true;
  }
  bool list_end(int depth, std::size_t count) {
    auto d = static_cast<std::size_t>(depth - 1);
    if (dims_.size() <= d) {
      dims_.resize(d + 1, 0);
      dims_set_.resize(d + 1, false);
    }
    if (!dims_set_[d]) {
      dims_set_[d] = true;
      dims_[d] = count;
    } else if (dims_[d] != count) {
      return refuse();
    }
    return true;
  }
  bool dict_begin() { return refuse(); }
  bool dict_end() { return refuse(); }
  void separator() {}

  // Appends the arrays to `binary` and returns the value's spec. Leaves of several kinds in rows
  // of a few items (bounds pairs) go column by column: each column usually has one kind.
  std::string finish(std::string& binary) const {
    // Room for every array at once (each may be padded to a multiple of 8 bytes).
    binary.reserve(binary.size() + leaves_.bools.size() + 8 * leaves_.ints.size() +
                   8 * leaves_.floats.size() + leaves_.texts.size() + 8 * (2 * kMaxColumns + 8));
    std::string spec = "[\"a\",[";
    for (std::size_t d = 0; d < dims_.size(); ++d) {
      if (d) spec += ',';
      spec += std::to_string(dims_[d]);
    }
    spec += "],";
    const std::size_t last = dims_.empty() ? 0 : dims_.back();
    if (dims_.size() >= 2 && last >= 1 && last <= kMaxColumns && leaves_.kinds_present() > 1) {
      spec += "[\"c\",[";
      const std::vector<LeafSet> cols = leaves_.columns(last);
      for (std::size_t j = 0; j < cols.size(); ++j) {
        if (j) spec += ',';
        cols[j].write(spec, binary);
      }
      spec += "]]";
    } else {
      leaves_.write(spec, binary);
    }
    spec += ']';
    return spec;
  }

 private:
  static constexpr std::size_t kMaxColumns = 8;

  bool refuse() {
    refused = true;
    return false;
  }
  bool leaf(int depth, LeafKind kind) {
    if (leaf_depth_ < 0) {
      if (depth == 0 || list_depth_ > depth) return refuse();
      leaf_depth_ = depth;
    } else if (depth != leaf_depth_) {
      return refuse();
    }
    if (leaves_.kinds.capacity() == 0) leaves_.kinds.reserve(room_);
    leaves_.kinds.push_back(kind);
    return true;
  }

  std::size_t room_;
  std::vector<std::size_t> dims_;
  std::vector<bool> dims_set_;
  int list_depth_ = 0;
  int leaf_depth_ = -1;
  LeafSet leaves_;
};

// After the value: blanks, an optional comment of printable text, then the end of the line.
bool line_rest(std::string_view s, std::size_t& i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i < s.size() && s[i] == '#') {
    // The comment is dropped from the segments, so it must be text Python would accept.
    while (i < s.size() && s[i] != '\n') {
      auto c = static_cast<unsigned char>(s[i]);
      if (c != '\t' && (c < 0x20 || c > 0x7e)) return false;
      ++i;
    }
  }
  if (i < s.size() && s[i] != '\n') return false;
  if (i < s.size()) ++i;  // the line feed
  return true;
}

}  // namespace

bool LiteralEncoder::read_line(std::string_view s, std::size_t pos, std::string& name,
                               std::size_t& next, std::string& spec) {
  std::size_t i = pos;
  auto at = [&](std::size_t k) {
    return k < s.size() ? static_cast<unsigned char>(s[k]) : static_cast<unsigned char>('\n');
  };
  if (!ident_start(at(i))) return false;
  while (i < s.size() && (ident_start(at(i)) || digit(at(i)))) ++i;
  if (i < s.size() && at(i) >= 0x80) return false;
  std::string_view ident = s.substr(pos, i - pos);
  if (is_python_keyword(ident)) return false;
  while (at(i) == ' ' || at(i) == '\t') ++i;
  if (at(i) != '=' || at(i + 1) == '=') return false;
  ++i;
  while (at(i) == ' ' || at(i) == '\t') ++i;
  if (at(i) != '[' && at(i) != '{') return false;
  const std::size_t value_start = i;

  const std::size_t line_end = s.find('\n', value_start);
  TypedSink typed((line_end == std::string_view::npos ? s.size() : line_end) - value_start);
  ValueReader<TypedSink> reader(s, value_start, typed);
  if (reader.top()) {
    std::size_t end = reader.position();
    if (!line_rest(s, end)) return false;
    name.assign(ident);
    next = end;
    spec = typed.finish(binary_);
    return true;
  }
  if (!typed.refused) return false;  // not a literal Python and JSON read alike

  const std::size_t mark = json_.size();
  if (json_count_ > 0) json_ += ',';
  JsonSink json(json_);
  ValueReader<JsonSink> json_reader(s, value_start, json);
  if (!json_reader.top()) {
    json_.resize(mark);
    return false;
  }
  std::size_t end = json_reader.position();
  if (!line_rest(s, end)) {
    json_.resize(mark);
    return false;
  }
  name.assign(ident);
  next = end;
  spec = "[\"j\"," + std::to_string(json_count_++) + "]";
  return true;
}

}  // namespace zelmar::platform::detail
