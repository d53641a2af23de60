#include "platform/solve_runner/literal_fast_path.hpp"

#include <array>

namespace zelmar::platform::detail {

namespace {

// Deeper nesting stays with Python, whose parser limits bracket depth where JSON does not.
constexpr int kMaxDepth = 32;

constexpr std::array<std::string_view, 35> kKeywords = {
    "False", "None",     "True",  "and",    "as",   "assert", "async",  "await",    "break",
    "class", "continue", "def",   "del",    "elif", "else",   "except", "finally",  "for",
    "from",  "global",   "if",    "import", "in",   "is",     "lambda", "nonlocal", "not",
    "or",    "pass",     "raise", "return", "try",  "while",  "with",   "yield"};

bool ident_start(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool digit(unsigned char c) { return c >= '0' && c <= '9'; }
// A byte that would continue a Python identifier (non-ASCII bytes may start a letter).
bool ident_char(unsigned char c) { return ident_start(c) || digit(c) || c >= 0x80; }

bool is_keyword(std::string_view name) {
  for (auto k : kKeywords)
    if (k == name) return true;
  return false;
}

// Whether `word` occurs in `s` as a whole identifier.
bool has_word(std::string_view s, std::string_view word) {
  std::size_t pos = s.find(word);
  while (pos != std::string_view::npos) {
    bool left = pos == 0 || !ident_char(static_cast<unsigned char>(s[pos - 1]));
    std::size_t after = pos + word.size();
    bool right = after >= s.size() || !ident_char(static_cast<unsigned char>(s[after]));
    if (left && right) return true;
    pos = s.find(word, pos + 1);
  }
  return false;
}

// A coding declaration can only stand on line 1 or 2; any mention of "coding" there disables
// the fast path (the segments are decoded as UTF-8).
bool mentions_coding_early(std::string_view s) {
  std::size_t first = s.find('\n');
  std::size_t second = first == std::string_view::npos ? first : s.find('\n', first + 1);
  std::string_view head = s.substr(0, second == std::string_view::npos ? s.size() : second);
  return head.find("coding") != std::string_view::npos;
}

// Reads one recognised literal line at `pos` and appends its value as JSON.
class LineReader {
 public:
  LineReader(std::string_view s, std::string& out) : s_(s), out_(out) {}

  // On success: the name, and `next` is the position after the line's end.
  bool read(std::size_t pos, std::string& name, std::size_t& next) {
    std::size_t mark = out_.size();
    i_ = pos;
    if (!read_line(name)) {
      out_.resize(mark);
      return false;
    }
    next = i_;
    return true;
  }

 private:
  unsigned char peek(std::size_t k = 0) const {
    return i_ + k < s_.size() ? static_cast<unsigned char>(s_[i_ + k]) : '\n';
  }
  bool at_end_of_line() const { return i_ >= s_.size() || s_[i_] == '\n'; }
  void blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }

  bool read_line(std::string& name) {
    std::size_t start = i_;
    if (!ident_start(peek())) return false;
    while (i_ < s_.size() && (ident_start(peek()) || digit(peek()))) ++i_;
    if (i_ < s_.size() && peek() >= 0x80) return false;
    name.assign(s_.substr(start, i_ - start));
    if (is_keyword(name)) return false;
    blanks();
    if (peek() != '=' || peek(1) == '=') return false;
    ++i_;
    blanks();
    if (peek() != '[' && peek() != '{') return false;
    if (!value(0)) return false;
    blanks();
    if (peek() == '#') {
      // The comment is dropped from the segments, so it must be text Python would accept.
      while (!at_end_of_line()) {
        unsigned char c = peek();
        if (c != '\t' && (c < 0x20 || c > 0x7e)) return false;
        ++i_;
      }
    }
    if (!at_end_of_line()) return false;
    if (i_ < s_.size()) ++i_;  // the line feed
    return true;
  }

  bool value(int depth) {
    unsigned char c = peek();
    if (c == '[') return list(depth + 1);
    if (c == '{') return dict(depth + 1);
    if (c == '\'' || c == '"') return quoted();
    if (c == '-' || digit(c)) return number();
    if (word("None", "null") || word("True", "true") || word("False", "false")) return true;
    return false;
  }

  bool word(std::string_view py, std::string_view json) {
    if (s_.substr(i_, py.size()) != py) return false;
    std::size_t after = i_ + py.size();
    if (after < s_.size() && ident_char(static_cast<unsigned char>(s_[after]))) return false;
    out_ += json;
    i_ = after;
    return true;
  }

  // Python and JSON read these digits alike: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
  bool number() {
    std::size_t start = i_;
    if (peek() == '-') ++i_;
    if (peek() == '0') {
      ++i_;
    } else if (digit(peek())) {
      while (digit(peek())) ++i_;
    } else {
      return false;
    }
    if (peek() == '.') {
      ++i_;
      if (!digit(peek())) return false;
      while (digit(peek())) ++i_;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++i_;
      if (peek() == '+' || peek() == '-') ++i_;
      if (!digit(peek())) return false;
      while (digit(peek())) ++i_;
    }
    out_.append(s_.substr(start, i_ - start));
    return true;
  }

  // A quoted name without escapes or quotes of either kind, printable ASCII only.
  bool quoted() {
    unsigned char q = peek();
    ++i_;
    out_ += '"';
    for (;;) {
      unsigned char c = peek();
      if (c == q) break;
      if (c < 0x20 || c > 0x7e || c == '\\' || c == '\'' || c == '"') return false;
      out_ += static_cast<char>(c);
      ++i_;
    }
    ++i_;
    out_ += '"';
    return true;
  }

  bool list(int depth) {
    if (depth > kMaxDepth) return false;
    ++i_;
    out_ += '[';
    blanks();
    if (peek() == ']') {
      ++i_;
      out_ += ']';
      return true;
    }
    for (;;) {
      if (!value(depth)) return false;
      blanks();
      if (peek() == ']') {
        ++i_;
        out_ += ']';
        return true;
      }
      if (peek() != ',') return false;
      ++i_;
      out_ += ',';
      blanks();
    }
  }

  bool dict(int depth) {
    if (depth > kMaxDepth) return false;
    ++i_;
    out_ += '{';
    blanks();
    if (peek() == '}') {
      ++i_;
      out_ += '}';
      return true;
    }
    for (;;) {
      if (peek() != '\'' && peek() != '"') return false;
      if (!quoted()) return false;
      blanks();
      if (peek() != ':') return false;
      ++i_;
      out_ += ':';
      blanks();
      if (!value(depth)) return false;
      blanks();
      if (peek() == '}') {
        ++i_;
        out_ += '}';
        return true;
      }
      if (peek() != ',') return false;
      ++i_;
      out_ += ',';
      blanks();
    }
  }

  std::string_view s_;
  std::string& out_;
  std::size_t i_ = 0;
};

}  // namespace

LiteralPlan plan_literal_bindings(std::string_view s) {
  LiteralPlan plan;
  const std::size_t n = s.size();
  if (s.find('\r') != std::string_view::npos || s.find('\0') != std::string_view::npos ||
      s.substr(0, 3) == "\xEF\xBB\xBF" || mentions_coding_early(s) || has_word(s, "global")) {
    return {};
  }
  plan.literals_json = "[";
  LineReader reader(s, plan.literals_json);

  // Tokenizer state, enough to know whether a line starts a new top-level statement.
  int depth = 0;
  char quote = 0;          // open string's quote character, 0 outside strings
  bool triple = false;     // the open string is triple-quoted
  bool continued = false;  // the previous line ended in a backslash
  bool line_start = true;
  std::size_t line = 1;
  std::size_t chunk_begin = 0;
  std::size_t chunk_line = 1;

  auto close_chunk = [&](std::size_t end) {
    if (end > chunk_begin) {
      LiteralPlan::Segment seg;
      seg.begin = chunk_begin;
      seg.end = end;
      seg.first_line = chunk_line;
      plan.segments.push_back(seg);
    }
  };

  std::size_t i = 0;
  while (i < n) {
    if (line_start) {
      line_start = false;
      if (quote == 0 && depth == 0 && !continued) {
        std::string name;
        std::size_t next = 0;
        if (plan.literal_count > 0) plan.literals_json += ',';
        std::size_t mark = plan.literals_json.size();
        if (reader.read(i, name, next)) {
          close_chunk(i);
          LiteralPlan::Segment seg;
          seg.is_literal = true;
          seg.name = std::move(name);
          seg.index = plan.literal_count++;
          plan.segments.push_back(std::move(seg));
          i = next;
          ++line;
          chunk_begin = i;
          chunk_line = line;
          line_start = true;
          continue;
        }
        plan.literals_json.resize(mark - (plan.literal_count > 0 ? 1 : 0));
      }
      continued = false;
    }
    char c = s[i];
    if (quote != 0) {
      if (c == '\\') {
        if (i + 1 < n && s[i + 1] == '\n') {
          ++line;
          line_start = true;
        }
        i += 2;
        continue;
      }
      if (c == '\n') {
        if (!triple) return {};  // unterminated string: let Python report it
        ++line;
        line_start = true;
        ++i;
        continue;
      }
      if (c == quote) {
        if (!triple) {
          quote = 0;
          ++i;
          continue;
        }
        if (i + 2 < n && s[i + 1] == quote && s[i + 2] == quote) {
          quote = 0;
          i += 3;
          continue;
        }
      }
      ++i;
      continue;
    }
    switch (c) {
      case '#':
        while (i < n && s[i] != '\n') ++i;
        continue;
      case '\\':
        if (i + 1 < n && s[i + 1] == '\n') {
          continued = true;
          ++line;
          line_start = true;
          i += 2;
          continue;
        }
        break;
      case '\n':
        ++line;
        line_start = true;
        break;
      case '\'':
      case '"':
        quote = c;
        triple = i + 2 < n && s[i + 1] == c && s[i + 2] == c;
        i += triple ? 3 : 1;
        continue;
      case '(':
      case '[':
      case '{':
        ++depth;
        break;
      case ')':
      case ']':
      case '}':
        if (--depth < 0) return {};
        break;
      default:
        break;
    }
    ++i;
  }
  if (quote != 0 || depth != 0 || plan.literal_count == 0) return {};
  close_chunk(n);
  plan.literals_json += ']';
  return plan;
}

std::string plan_segments_json(const LiteralPlan& plan) {
  std::string out = "[";
  bool first = true;
  for (const auto& seg : plan.segments) {
    if (!first) out += ',';
    first = false;
    if (seg.is_literal) {
      out += "[\"l\",\"" + seg.name + "\"," + std::to_string(seg.index) + "]";
    } else {
      out += "[\"c\"," + std::to_string(seg.begin) + "," + std::to_string(seg.end) + "," +
             std::to_string(seg.first_line) + "]";
    }
  }
  out += ']';
  return out;
}

}  // namespace zelmar::platform::detail
