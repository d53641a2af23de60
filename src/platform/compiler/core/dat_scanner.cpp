/*
 * Reads data text through one moving position and turns it into numbers, strings and identifiers,
 * raising a SemanticError for what cannot be read. The scans expect to be called on the first byte
 * of their item; apart from the space allowed after a sign, skipping blanks is the caller's job,
 * through skip_space. skip_space alone counts line breaks, and the scans never pass one
 * themselves. It also records where the previous item ended, which is the place fail_expected
 * falls back to when something is missing. Errors all go through fail, which turns a mark into a
 * column with column_of and leaves the wording to format_source_error.
 */
#include "platform/compiler/core/dat_scanner.hpp"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "platform/compiler/core/dat_parser.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/utf8.hpp"

namespace zelmar::platform::dat_detail {

namespace {

// Longest run of name or number text quoted in a message.
constexpr std::size_t MAX_QUOTED = 40;

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// A run of the input quoted in a message: bytes that are not UTF-8 are escaped and a long run is
// cut between code points, so that the message stays valid text.
std::string quote_run(std::string_view run) {
  std::string shown = utf8_escape_invalid(run, MAX_QUOTED);
  if (utf8_length(run) > MAX_QUOTED) return "'" + shown + "...'";
  return "'" + shown + "'";
}

// Whether the float text's magnitude is above 1 (so an out-of-range result overflowed rather
// than underflowed): the decimal position of its first significant digit plus its exponent.
bool float_text_overflows(std::string_view t) {
  // "1e400" has one digit before the point and exponent 400, which gives 401: overflow.
  // "0.001e-400" has two leading zeros after the point, so -2 - 400 = -402: underflow.
  long long point = 0;  // digits before the point, after leading zeros
  long long lead = 0;   // zeros after the point before the first significant digit
  bool seen_sig = false, after_point = false;
  std::size_t i = 0;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (c == '.') {
      after_point = true;
    } else if (c >= '0' && c <= '9') {
      if (c != '0') seen_sig = true;
      if (!after_point && seen_sig) ++point;
      if (after_point && !seen_sig) ++lead;
    } else {
      break;
    }
  }
  long long exp = 0;
  if (i < t.size()) {
    ++i;  // 'e' or 'E'
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    // Digits are no longer taken once the exponent reaches a million, so an exponent of any length
    // stays below ten million and cannot overflow the sum.
    for (; i < t.size() && exp < 1000000; ++i) exp = exp * 10 + (t[i] - '0');
    if (neg) exp = -exp;
  }
  long long magnitude = (point > 0 ? point : -lead) + exp;
  return magnitude > 0;
}

}  // namespace

DatScanner::DatScanner(std::string_view text, std::string_view name) : text_(text), name_(name) {
  // A byte-order mark from a Windows editor is not data.
  if (text_.starts_with("\xEF\xBB\xBF")) pos_ = line_start_ = 3;
  // Taken after the byte-order mark is passed, so an error raised before anything was read points
  // at column 1 of the real text.
  last_end_ = mark();
}

void DatScanner::skip_space() {
  // The end of the previous item is recorded only if the position moved since the last skip.
  // Without the test, a second call in a row would move last_end_ to the start of the next item,
  // and fail_expected would put its caret there.
  if (pos_ != skipped_to_) last_end_ = mark();
  const char* s = text_.data();
  const std::size_t n = text_.size();
  std::size_t p = pos_;
  for (;;) {
    while (p < n && is_space(s[p])) {
      if (s[p] == '\n') {
        ++line_;
        line_start_ = p + 1;
      }
      ++p;
    }
    if (p + 1 < n && s[p] == '/' && s[p + 1] == '/') {
      // The loop below stops on the '\n' without passing it, so the white-space loop counts that
      // line on the next round.
      p += 2;
      while (p < n && s[p] != '\n') ++p;
      continue;
    }
    if (p + 1 < n && s[p] == '/' && s[p + 1] == '*') {
      // Built from p, since pos_ still holds the place where the skip began while line_ may
      // already have moved on.
      DatMark open{p, line_, line_start_};
      p += 2;
      for (;;) {
        if (p >= n) {
          pos_ = p;
          fail(open, "unterminated comment: '/*' is never closed by '*/'");
        }
        if (s[p] == '*' && p + 1 < n && s[p + 1] == '/') {
          p += 2;
          break;
        }
        if (s[p] == '\n') {
          ++line_;
          line_start_ = p + 1;
        }
        ++p;
      }
      continue;
    }
    break;
  }
  pos_ = p;
  skipped_to_ = p;
}

bool DatScanner::number_follows() const {
  char c = peek();
  if (is_digit(c)) return true;
  if (c == '.') return is_digit(peek(1));
  // A sign counts even with no digit after it, so that scan_number gets to report the missing
  // number.
  return c == '+' || c == '-';
}

bool DatScanner::value_follows() const {
  char c = peek();
  if (at_end()) return false;
  if (number_follows() || is_ident_start(c)) return true;
  switch (c) {
    case '"':
    case '[':
    case '{':
    case '<':
      return true;
    case '#':
      return peek(1) == '[' || peek(1) == '<';
    default:
      return false;
  }
}

std::string_view DatScanner::scan_identifier() {
  // The result is a view into the input, valid only as long as the caller keeps that text alive.
  std::size_t start = pos_;
  while (pos_ < text_.size() && is_ident_char(text_[pos_])) ++pos_;
  return text_.substr(start, pos_ - start);
}

void DatScanner::fail_number(const DatMark& start, std::size_t end, const std::string& what) const {
  fail(start, what + " " + quote_run(text_.substr(start.offset, end - start.offset)));
}

Value DatScanner::scan_number() {
  const DatMark start = mark();
  bool negative = false;
  if (peek() == '+' || peek() == '-') {
    negative = peek() == '-';
    advance();
    // "- 5" is read as -5. This is why the conversions below start at `digits` and the sign is
    // applied afterwards.
    skip_space();
    if (!(is_digit(peek()) || (peek() == '.' && is_digit(peek(1)))))
      fail_expected("a number after the sign");
  }
  const char* s = text_.data();
  const std::size_t n = text_.size();
  const std::size_t digits = pos_;
  std::size_t p = pos_;
  bool is_float = false;
  while (p < n && is_digit(s[p])) ++p;
  // "1..3" is a range: the first '.' of ".." belongs to the range, not to the number.
  if (p < n && s[p] == '.' && !(p + 1 < n && s[p + 1] == '.')) {
    // Digits after the point are optional: "3." is the float 3.0.
    is_float = true;
    ++p;
    while (p < n && is_digit(s[p])) ++p;
  }
  if (p < n && (s[p] == 'e' || s[p] == 'E')) {
    // p moves over the exponent only when a digit follows; in "1e" it stays on the 'e', which the
    // next test then reports as malformed.
    std::size_t q = p + 1;
    if (q < n && (s[q] == '+' || s[q] == '-')) ++q;
    if (q < n && is_digit(s[q])) {
      is_float = true;
      p = q;
      while (p < n && is_digit(s[p])) ++p;
    }
  }
  // Letters, digits or a lone '.' glued to a number make it malformed ("1e", "12ab", "1.2.3").
  if (p < n && (is_ident_char(s[p]) || (s[p] == '.' && !(p + 1 < n && s[p + 1] == '.')))) {
    // Finds the end of the bad run for the message. A sign belongs to it only right after an 'e',
    // so "1e+x" is quoted whole while "12ab-3" is quoted as "12ab".
    std::size_t q = p;
    while (q < n && (is_ident_char(s[q]) || s[q] == '.' ||
                     ((s[q] == '+' || s[q] == '-') && (s[q - 1] == 'e' || s[q - 1] == 'E'))))
      ++q;
    pos_ = q;
    fail_number(start, q, "malformed number");
  }
  pos_ = p;
  if (is_float) {
    double d = 0.0;
    auto r = std::from_chars(s + digits, s + p, d);
    if (r.ec == std::errc::result_out_of_range) {
      if (float_text_overflows(text_.substr(digits, p - digits)))
        fail_number(start, p, "number out of range:");
      d = 0.0;  // below the smallest subnormal: zero, as Python's float() gives
    } else if (r.ec != std::errc() || r.ptr != s + p) {
      fail_number(start, p, "malformed number");
    }
    return Value(negative ? -d : d);
  }
  std::uint64_t u = 0;
  auto r = std::from_chars(s + digits, s + p, u);
  // The magnitude is read unsigned because the negative side reaches one further:
  // 9223372036854775808 is accepted only after a '-', and 0 - u then converts to the smallest
  // int64.
  const std::uint64_t limit =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
  if (r.ec != std::errc() || u > limit) fail_number(start, p, "integer out of range:");
  std::int64_t i = negative ? static_cast<std::int64_t>(0 - u) : static_cast<std::int64_t>(u);
  return Value(static_cast<long long>(i));
}

std::string DatScanner::scan_string() {
  const DatMark open = mark();
  const char* s = text_.data();
  const std::size_t n = text_.size();
  std::size_t p = pos_ + 1;
  std::string out;
  // Start of the text not yet copied; runs without escapes are appended whole when an escape or
  // the closing quote is met.
  std::size_t chunk = p;
  for (;;) {
    if (p >= n || s[p] == '\n') {
      pos_ = p;
      fail(open, "unterminated string: the closing '\"' is missing on this line");
    }
    char c = s[p];
    if (c == '"') break;
    if (c != '\\') {
      ++p;
      continue;
    }
    out.append(s + chunk, p - chunk);
    char e = p + 1 < n ? s[p + 1] : '\0';
    switch (e) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case '\'':
        out += '\'';
        break;
      case '/':
        out += '/';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      default: {
        pos_ = p;
        if (e == '\n' || e == '\0')
          fail(open, "unterminated string: the closing '\"' is missing on this line");
        const std::string known = " (known: \\\" \\\\ \\' \\/ \\n \\t \\r \\b \\f)";
        const unsigned char u = static_cast<unsigned char>(e);
        if (u >= 0x20 && u < 0x7f)
          fail(mark(), "unknown escape sequence in string: '\\" + std::string(1, e) + "'" + known);
        // A copy steps over the backslash to describe the byte after it, so this scanner, and with
        // it the error's place, stays on the backslash.
        DatScanner after = *this;
        after.advance();
        fail(mark(), "unknown escape sequence in string: '\\' followed by " +
                         after.describe_here() + known);
      }
    }
    p += 2;
    chunk = p;
  }
  out.append(s + chunk, p - chunk);
  pos_ = p + 1;
  // Checked once on the finished string; the escapes add only ASCII, so a failure comes from bytes
  // in the file.
  if (!utf8_valid(out)) fail(open, "string is not valid UTF-8 text");
  return out;
}

std::string DatScanner::describe_here() const {
  if (at_end()) return "end of file";
  char c = peek();
  std::size_t n = text_.size();
  if (is_ident_char(c) || (c == '.' && is_digit(peek(1)))) {
    std::size_t q = pos_;
    while (q < n && (is_ident_char(text_[q]) || text_[q] == '.')) ++q;
    return quote_run(text_.substr(pos_, q - pos_));
  }
  if (c == '"') return "a string";
  if (c == '#' && (peek(1) == '[' || peek(1) == '<')) return quote_run(text_.substr(pos_, 2));
  if (c == '.' && peek(1) == '.') return "'..'";
  unsigned char u = static_cast<unsigned char>(c);
  if (u >= 0x20 && u < 0x7f) return "'" + std::string(1, c) + "'";
  char buf[32];
  if (u < 0x80) {
    std::snprintf(buf, sizeof buf, "character U+%04X", static_cast<unsigned>(u));
    return buf;
  }
  std::size_t i = pos_;
  char32_t cp = utf8_decode_one(text_, i);
  // A decoded value in this range stands for a single byte that is not UTF-8, so the byte itself
  // is shown.
  if (cp >= 0xDC80 && cp <= 0xDCFF) {
    std::snprintf(buf, sizeof buf, "byte 0x%02X (not UTF-8 text)", static_cast<unsigned>(u));
    return buf;
  }
  if (py_isprintable(cp)) return "'" + std::string(text_.substr(pos_, i - pos_)) + "'";
  std::snprintf(buf, sizeof buf, "character U+%04X", static_cast<unsigned>(cp));
  return buf;
}

int DatScanner::column_of(const DatMark& m) const {
  std::size_t from = m.line_start;
  int col = 1;
  // Counting resumes from the last column found when the mark is on the same line and not before
  // it; an earlier mark is counted again from the line's start.
  if (col_line_start_ == m.line_start && col_offset_ <= m.offset) {
    from = col_offset_;
    col = col_value_;
  }
  // Count code points as the quoted line shows them (a byte that is not UTF-8 counts as one).
  std::size_t end = m.offset < text_.size() ? m.offset : text_.size();
  // Cut at the mark so that decoding cannot run past it; it starts at offset 0, so i means the
  // same place in both views.
  std::string_view line = text_.substr(0, end);
  for (std::size_t i = from; i < end; ++col) {
    if (static_cast<unsigned char>(text_[i]) < 0x80) {
      ++i;
      continue;
    }
    utf8_decode_one(line, i);
  }
  col_line_start_ = m.line_start;
  col_offset_ = end;
  col_value_ = col;
  return col;
}

void DatScanner::fail(const DatMark& at, const std::string& message) const {
  int column = column_of(at);
  throw SemanticError(
      format_source_error("Data error", SourceText{text_, name_}, at.line, column, message),
      at.line, column);
}

void DatScanner::fail_expected(const std::string& what) const {
  DatMark here = mark();
  DatMark at = here;
  // With a ';' missing after "a = 3" and "b" on the next line, the caret stands after the 3 while
  // the message still says that 'b' was found.
  if (at_end() || here.line > last_end_.line) at = last_end_;
  fail(at, "expected " + what + ", found " + describe_here());
}

}  // namespace zelmar::platform::dat_detail
