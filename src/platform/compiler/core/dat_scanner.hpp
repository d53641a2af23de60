// The character-level scanner under the .dat parser: white space and comments, numbers, strings,
// identifiers, and the errors with their places.
//
// The parser drives it directly (there is no token list): data files run to hundreds of
// megabytes, so nothing is allocated per character and only the values themselves are kept.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "shared_types/value.hpp"

namespace zelmar::platform::dat_detail {

// A place in the text: byte offset, 1-based line and the offset where that line starts.
struct DatMark {
  std::size_t offset = 0;
  int line = 1;
  std::size_t line_start = 0;
};

class DatScanner {
 public:
  // `name`: the one messages cite the text by (SourceText).
  explicit DatScanner(std::string_view text, std::string_view name = {});

  std::string_view text() const { return text_; }
  bool at_end() const { return pos_ >= text_.size(); }
  // The byte `ahead` places on, or '\0' past the end.
  char peek(std::size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }
  bool starts_with(std::string_view s) const { return text_.substr(pos_).starts_with(s); }
  // Moves past `n` bytes of the current line (never past a line break).
  void advance(std::size_t n = 1) { pos_ += n; }

  DatMark mark() const { return DatMark{pos_, line_, line_start_}; }
  // Goes back (or on) to `m`, a place this text was read at before.
  void seek(const DatMark& m) {
    pos_ = m.offset;
    line_ = m.line;
    line_start_ = m.line_start;
    last_end_ = m;
    skipped_to_ = static_cast<std::size_t>(-1);
  }

  // Skips white space, // comments and /* */ comments, counting lines.
  void skip_space();

  static bool is_ident_start(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  }
  static bool is_ident_char(char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }
  // Whether a number starts here: a digit, '.' before a digit, or a sign.
  bool number_follows() const;
  // Whether any value (number, string, name, bracket) starts here.
  bool value_follows() const;

  // At an identifier start: the identifier.
  std::string_view scan_identifier();
  // At a number start: an int (int64) or a float, as written.
  Value scan_number();
  // A plain integer here (an optional '-' right before up to 18 digits, the number ending where
  // no name character or '.' follows): its value, the scanner past it. Anything else: nullopt, the
  // scanner where it was (scan_number then reads it, or says what is wrong with it). Lets long
  // lists of integers skip the general number syntax.
  std::optional<std::int64_t> scan_plain_int() {
    const char* s = text_.data();
    const std::size_t n = text_.size();
    std::size_t p = pos_;
    const bool negative = p < n && s[p] == '-';
    if (negative) ++p;
    const std::size_t first = p;
    std::int64_t v = 0;
    while (p < n && is_digit(s[p]) && p - first < 18) v = v * 10 + (s[p++] - '0');
    if (p == first || (p < n && (is_ident_char(s[p]) || s[p] == '.'))) return std::nullopt;
    pos_ = p;
    return negative ? -v : v;
  }
  // At '"': the string's content with its escapes resolved.
  std::string scan_string();

  // What stands at the current place, for messages: "end of file", "';'", "'abc'", ...
  std::string describe_here() const;
  // The 1-based column of `m` in code points.
  int column_of(const DatMark& m) const;

  // Raises the SemanticError for `message` at `at`.
  [[noreturn]] void fail(const DatMark& at, const std::string& message) const;
  // Raises "expected <what>, found <here>": at the current place, or right after the previous
  // item when the current place is the end of the file or a later line (so the caret stands where
  // the missing text belongs).
  [[noreturn]] void fail_expected(const std::string& what) const;

 private:
  [[noreturn]] void fail_number(const DatMark& start, std::size_t end,
                                const std::string& what) const;

  std::string_view text_;
  std::string_view name_;
  std::size_t pos_ = 0;
  int line_ = 1;
  std::size_t line_start_ = 0;
  DatMark last_end_;
  std::size_t skipped_to_ = static_cast<std::size_t>(-1);
  // Column cache: columns are asked for in increasing order along a line, and a data file may be
  // one line of many megabytes.
  mutable std::size_t col_line_start_ = static_cast<std::size_t>(-1);
  mutable std::size_t col_offset_ = 0;
  mutable int col_value_ = 1;
};

}  // namespace zelmar::platform::dat_detail
