// Python 3.11's tokenizer, for the subset of its behaviour an expression can reach: names,
// numbers, strings, operators, brackets, comments, line continuations, blank lines and the
// indentation of a second logical line. Error texts are CPython's.
#include <cstdio>
#include <string>

#include "shared_types/literal_syntax.hpp"
#include "shared_types/unicode_props.hpp"
#include "shared_types/utf8.hpp"

namespace zelmar::literal {

namespace {

// Splits Python source into tokens in a single forward pass, stopping at the end marker or at the
// first failure. A loop asks for one token at a time; the scanner measures indentation at line
// starts, skips blanks, comments and continuations, then picks a reader by the next character. The
// readers share a cursor with its line and line start, plus stacks of indentation columns and open
// brackets. These decide whether a newline counts and what an error reports. Failures are thrown
// internally and returned beside the tokens read before them, not thrown at the caller.
constexpr int kEof = -1;
// This many brackets may be open at once; opening one more is an error.
constexpr int kMaxLevel = 200;
constexpr int kTabSize = 8;

bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_xdigit(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Takes every byte from 128 up, so a multi-byte UTF-8 character stays in one piece;
// verify_identifier judges the real characters later. The parameter is an int so that kEof fails
// these tests.
bool id_start_byte(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 128;
}
bool id_char_byte(int c) { return id_start_byte(c) || is_digit(c); }

// Carries an error out of the nested readers to run(), which catches it.
struct Failure {
  TokError error;
};

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view src) : s_(src) {}

  // The tokens read before a failure are kept, and the error belongs right after the last of them.
  // Without a failure the last token is the EndMarker.
  TokenStream run() {
    TokenStream ts;
    try {
      while (true) {
        Token t = next_token();
        ts.tokens.push_back(t);
        if (t.type == TokType::EndMarker) break;
      }
    } catch (const Failure& f) {
      ts.error = f.error;
    }
    return ts;
  }

 private:
  // The cast keeps bytes from 0x80 up positive; as a signed char, 0xFF would equal kEof.
  int peekc(std::size_t k = 0) const {
    return pos_ + k < s_.size() ? static_cast<unsigned char>(s_[pos_ + k]) : kEof;
  }
  // The one place that moves past a newline and updates line_ and line_start_ with it. Code that
  // adds to pos_ directly must stay within a line; backup() undoes the step.
  int getc() {
    if (pos_ >= s_.size()) return kEof;
    int c = static_cast<unsigned char>(s_[pos_++]);
    if (c == '\n') {
      ++line_;
      line_start_ = pos_;
    }
    return c;
  }

  // Counts bytes and holds only for positions on the current line.
  int col_of(std::size_t p) const { return static_cast<int>(p - line_start_); }

  // Takes a 0-based column and stores a 1-based offset. `lazy` stays false, unlike in the two
  // functions below.
  [[noreturn]] void error(const std::string& msg, int line, int col,
                          const char* kind = "SyntaxError") {
    TokError e;
    e.kind = kind;
    e.message = msg;
    e.line = line;
    e.offset = col + 1;
    throw Failure{e};
  }

  // Failures CPython notes in the tokenizer's state and reports only if the parser asks for the
  // token (a later parser error is not overridden by them).
  [[noreturn]] void lazy_error(const std::string& msg) {
    TokError e;
    e.message = msg;
    e.line = line_;
    e.offset = col_of(pos_) + 1;
    e.lazy = true;
    throw Failure{e};
  }

  // With brackets open it blames the innermost one, at the place where it was opened; otherwise it
  // reports the place where the input ended.
  [[noreturn]] void eof_error() {
    TokError e;
    e.at_eof = true;
    e.lazy = true;
    if (!parens_.empty()) {
      const Paren& p = parens_.back();
      e.message = std::string("'") + p.ch + "' was never closed";
      e.line = p.line;
      e.offset = p.col + 1;
      e.bracket_line = p.line;
    } else {
      e.message = "unexpected EOF while parsing";
      e.line = lines_read();
      e.offset = col_of(pos_) + 1;
    }
    throw Failure{e};
  }

  // The token runs from `start` to the cursor. op() changes parens_ before calling this, so in
  // `(a)` the levels are 1, 1 and 0.
  Token make(TokType type, std::size_t start, int line, int col) {
    return Token{type, s_.substr(start, pos_ - start), line, col, static_cast<int>(parens_.size())};
  }

  // The number of lines read so far, as CPython reports the line of its end marker.
  int lines_read() const {
    if (s_.empty()) return 0;
    // A final newline has already moved line_ on: for "1\n" line_ is 2 and the result is 1, the
    // same as for "1".
    return line_ - (s_.back() == '\n' ? 1 : 0);
  }

  Token next_token() {
    // Goes round again when a newline yields no token, so the next line's start is handled afresh.
    for (;;) {
      bool blankline = false;
      if (atbol_) {
        // Cleared before an Indent or Dedent is returned, so the next call goes on to the line's
        // first real token instead of measuring again.
        atbol_ = false;
        int col = 0, cont_col = 0;
        int c;
        for (;;) {
          c = peekc();
          if (c == ' ') {
            ++col;
          } else if (c == '\t') {
            // Moves to the next multiple of eight: from column 3 to 8, from 8 to 16.
            col = (col / kTabSize + 1) * kTabSize;
          } else if (c == '\f') {
            col = 0;
          } else if (c == '\\') {
            // A line that begins with blanks and a continuation keeps the column of its first
            // backslash as its indentation. At column 0 nothing is recorded, and the blanks of the
            // joined line count instead.
            cont_col = cont_col ? cont_col : col;
            getc();
            if (peekc() != '\n')
              lazy_error("unexpected character after line continuation character");
            getc();
            if (peekc() == kEof) eof_error();
            continue;
          } else {
            break;
          }
          getc();
        }
        // Lines with nothing but blanks or a comment neither change the indentation nor yield a
        // Newline. The end of input is not blank, so open indentation is still closed there after
        // a final newline.
        blankline = c == '#' || c == '\n';
        if (!blankline && parens_.empty()) {
          col = cont_col ? cont_col : col;
          // The first line is measured too, so a source that starts with a blank yields an Indent
          // first.
          if (col > indents_.back()) {
            indents_.push_back(col);
            return Token{TokType::Indent, s_.substr(pos_, 0), line_, col_of(pos_), 0};
          }
          if (col < indents_.back()) {
            while (indents_.size() > 1 && col < indents_.back()) indents_.pop_back();
            // With columns 0, 4 and 8 open, column 4 pops one level and matches; column 2 pops
            // down to 0 and fails. One Dedent is returned however many levels were popped.
            if (col != indents_.back()) {
              TokError e;
              e.kind = "IndentationError";
              e.message = "unindent does not match any outer indentation level";
              e.line = line_;
              e.offset = col_of(pos_) + 1;
              e.lazy = true;
              throw Failure{e};
            }
            return Token{TokType::Dedent, s_.substr(pos_, 0), line_, col_of(pos_), 0};
          }
        }
      }
      for (;;) {
        while (peekc() == ' ' || peekc() == '\t' || peekc() == '\f') getc();
        if (peekc() != '\\') break;
        // A line continuation joins the next line to this one.
        getc();
        if (peekc() != '\n') lazy_error("unexpected character after line continuation character");
        getc();
        // A continuation needs a line to join, so input that ends right after it is an error even
        // outside brackets.
        if (peekc() == kEof) eof_error();
      }
      std::size_t start = pos_;
      int line = line_, col = col_of(pos_);
      int c = peekc();
      if (c == '#') {
        while (peekc() != kEof && peekc() != '\n') getc();
        // Start and column move past the comment, so the Newline or EndMarker that follows it is
        // placed there.
        start = pos_;
        col = col_of(pos_);
        c = peekc();
      }
      if (c == kEof) {
        if (!parens_.empty()) eof_error();
        return Token{TokType::EndMarker, s_.substr(pos_, 0), lines_read(), col, 0};
      }
      if (c == '\n') {
        // The token's line and column were taken before this call, because it moves both on to the
        // next line.
        getc();
        atbol_ = true;
        // Inside brackets a newline is plain space. atbol_ is set all the same, but the
        // indentation test above ignores lines with brackets open.
        if (blankline || !parens_.empty()) continue;
        return Token{TokType::Newline, s_.substr(start, 1), line, col, 0};
      }
      if (id_start_byte(c)) return name_or_string(start, line, col);
      if (c == '.') {
        if (is_digit(peekc(1))) {
          getc();
          return number(start, line, col, true);
        }
        // Three dots make one token; two dots become two separate tokens.
        pos_ += (peekc(1) == '.' && peekc(2) == '.') ? 3 : 1;
        return make(TokType::Op, start, line, col);
      }
      if (is_digit(c)) return number(start, line, col, false);
      if (c == '\'' || c == '"') return string(start, line, col);
      return op(start, line, col);
    }
  }

  Token op(std::size_t start, int line, int col) {
    static constexpr const char* kThree[] = {"**=", "...", "//=", "<<=", ">>="};
    static constexpr const char* kTwo[] = {"!=", "%=", "&=", "**", "*=", "+=", "-=",
                                           "->", "//", "/=", ":=", "<<", "<=", "<>",
                                           "==", ">=", ">>", "@=", "^=", "|="};
    std::string_view rest = s_.substr(pos_);
    // Longer operators go first; otherwise ">>=" would be split into ">>" and "=".
    for (const char* t : kThree)
      if (rest.substr(0, 3) == t) {
        pos_ += 3;
        return make(TokType::Op, start, line, col);
      }
    for (const char* t : kTwo)
      if (rest.substr(0, 2) == t) {
        pos_ += 2;
        return make(TokType::Op, start, line, col);
      }
    int c = peekc();
    if (c >= 0x80) {
      // Not reached: non-ASCII starts an identifier.
      getc();
      return make(TokType::Op, start, line, col);
    }
    getc();
    switch (c) {
      case '(':
      case '[':
      case '{':
        // Tested before the push, so the stack holds at most kMaxLevel entries.
        if (parens_.size() >= static_cast<std::size_t>(kMaxLevel))
          error("too many nested parentheses", line, col);
        parens_.push_back(Paren{static_cast<char>(c), line, col});
        break;
      case ')':
      case ']':
      case '}': {
        if (parens_.empty())
          error(std::string("unmatched '") + static_cast<char>(c) + "'", line, col);
        Paren open = parens_.back();
        parens_.pop_back();
        bool ok = (open.ch == '(' && c == ')') || (open.ch == '[' && c == ']') ||
                  (open.ch == '{' && c == '}');
        if (!ok) {
          std::string msg = std::string("closing parenthesis '") + static_cast<char>(c) +
                            "' does not match opening parenthesis '" + open.ch + "'";
          if (open.line != line) msg += " on line " + std::to_string(open.line);
          error(msg, line, col);
        }
        break;
      }
      default:
        // A printable character that is no Python operator still becomes an Op token here; turning
        // it down is left to the parser.
        if (!py_isprintable(static_cast<char32_t>(c))) {
          char hex[16];
          std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(c));
          error(std::string("invalid non-printable character U+") + hex, line, col);
        }
    }
    return make(TokType::Op, start, line, col);
  }

  // Reads letters as a possible string prefix for as long as they form one: b or f may pair with r
  // in either order, u stands alone, and no letter repeats. If no quote follows, the letters
  // already read are simply the start of a name, so nothing has to be undone: `bar` stops at 'a'
  // and goes on as a name, and `ub'x'` gives the name ub and then a string.
  Token name_or_string(std::size_t start, int line, int col) {
    bool saw_b = false, saw_r = false, saw_u = false, saw_f = false;
    for (;;) {
      int c = peekc();
      if (!(saw_b || saw_u || saw_f) && (c == 'b' || c == 'B'))
        saw_b = true;
      else if (!(saw_b || saw_u || saw_r || saw_f) && (c == 'u' || c == 'U'))
        saw_u = true;
      else if (!(saw_r || saw_u) && (c == 'r' || c == 'R'))
        saw_r = true;
      else if (!(saw_f || saw_b || saw_u) && (c == 'f' || c == 'F'))
        saw_f = true;
      else
        break;
      getc();
      if (peekc() == '"' || peekc() == '\'') return string(start, line, col);
    }
    bool nonascii = false;
    while (id_char_byte(peekc())) {
      if (peekc() >= 128) nonascii = true;
      getc();
    }
    if (nonascii) verify_identifier(start, line, col);
    return make(TokType::Name, start, line, col);
  }

  // Returns only if each character may stand at its place, with the stricter start rule for the
  // first one. Decoding moves `i`, so the bytes from `at` to `i` are the character quoted in the
  // message.
  void verify_identifier(std::size_t start, int line, int col) {
    std::string_view text = s_.substr(start, pos_ - start);
    std::size_t i = 0;
    bool first = true;
    while (i < text.size()) {
      std::size_t at = i;
      char32_t cp = utf8_decode_one(text, i);
      bool ok = first ? unicode_is_id_start(cp) : unicode_is_id_continue(cp);
      first = false;
      if (ok) continue;
      char hex[16];
      std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(cp));
      int ccol = col + static_cast<int>(utf8_length(text.substr(0, at)));
      if (py_isprintable(cp))
        error("invalid character '" + std::string(text.substr(at, i - at)) + "' (U+" + hex + ")",
              line, ccol);
      error(std::string("invalid non-printable character U+") + hex, line, ccol);
    }
  }

  // Steps back over the character `c` that getc() returned.
  void backup(int c) {
    if (c == kEof) return;
    --pos_;
    if (c == '\n') {
      --line_;
      // pos_ is on the newline itself, so the search for the previous one starts a byte earlier.
      // The zero test prevents pos_ - 1 from wrapping round.
      std::size_t nl = pos_ == 0 ? std::string_view::npos : s_.rfind('\n', pos_ - 1);
      line_start_ = nl == std::string_view::npos ? 0 : nl + 1;
    }
  }

  // Expects the cursor on the opening quote, while `start` may lie before it at the prefix. The
  // text is only delimited here; escapes are left undecoded.
  Token string(std::size_t start, int line, int col) {
    int quote = getc();
    int quote_size = 1, end_quote_size = 0;
    int first_line = line_;
    int c = getc();
    if (c == quote) {
      c = getc();
      if (c == quote)
        quote_size = 3;
      else
        end_quote_size = 1;
    }
    // The look-ahead read one character too many unless it was the third quote. For `''x` the x
    // goes back, and end_quote_size is already 1, so the loop below does not run.
    if (c != quote) backup(c);
    while (end_quote_size != quote_size) {
      // Taken before the read, since reading a newline would already have moved line_ on.
      int detected = line_;
      c = getc();
      if (c == kEof || (quote_size == 1 && c == '\n')) {
        if (c == kEof) detected = lines_read();
        if (quote_size == 3)
          error("unterminated triple-quoted string literal (detected at line " +
                    std::to_string(detected) + ")",
                first_line, col);
        error("unterminated string literal (detected at line " + std::to_string(detected) + ")",
              first_line, col);
      }
      if (c == quote) {
        // Counts quotes in a row. A triple-quoted string needs three, and another character in
        // between resets the count.
        ++end_quote_size;
      } else {
        end_quote_size = 0;
        // Skips whatever follows the backslash, be it a quote or a newline, and does so in raw
        // strings too: in `r'\''` the middle quote does not close the string.
        if (c == '\\') getc();
      }
    }
    return make(TokType::String, start, line, col);
  }

  // Numbers: CPython's rules for digits, underscores, prefixes, exponents, imaginary suffixes and
  // what may follow a number.
  void verify_end(int c, const char* kind) {
    // `c` is the unread character at the cursor, so rest[0] is `c` wherever a tail is compared.
    // `1and` passes because a whole keyword follows, `1andy` does not; for 'i' just the second
    // letter is looked at.
    bool keyword = false;
    std::string_view rest = s_.substr(pos_);
    // A whole keyword: the word, then no identifier character.
    auto word = [&](std::string_view tail) {
      return rest.substr(1, tail.size()) == tail &&
             !(rest.size() > tail.size() + 1 &&
               id_char_byte(static_cast<unsigned char>(rest[tail.size() + 1])));
    };
    if (c == 'a')
      keyword = word("nd");
    else if (c == 'e')
      keyword = word("lse");
    else if (c == 'f')
      keyword = word("or");
    else if (c == 'i')
      keyword = rest.size() > 1 && (rest[1] == 'f' || rest[1] == 'n' || rest[1] == 's');
    else if (c == 'o')
      keyword = word("r");
    else if (c == 'n')
      keyword = word("ot");
    if (keyword) return;
    if (c != kEof && id_char_byte(c))
      error(std::string("invalid ") + kind + " literal", line_, col_of(pos_));
  }

  // Digits and single underscores; the character after them.
  int decimal_tail() {
    for (;;) {
      while (is_digit(peekc())) getc();
      if (peekc() != '_') break;
      getc();
      // An underscore must stand between digits, so `1_` and `1__0` both fail here.
      if (!is_digit(peekc())) error("invalid decimal literal", line_, col_of(pos_));
    }
    return peekc();
  }

  // Called with the cursor on the first digit; `after_dot` means that a '.' was consumed just
  // before it. The result is just the literal's text, as no value is computed here.
  Token number(std::size_t start, int line, int col, bool after_dot) {
    int c;
    if (after_dot) {
      c = decimal_tail();
      return fraction_rest(start, line, col, c);
    }
    c = getc();
    if (c == '0') {
      c = peekc();
      if (c == 'x' || c == 'X') {
        getc();
        do {
          // An underscore may open each group, also right after the prefix: `0x_ff` is accepted,
          // while `0x` alone fails for want of a digit.
          if (peekc() == '_') getc();
          if (!is_xdigit(peekc())) error("invalid hexadecimal literal", line_, col_of(pos_));
          while (is_xdigit(peekc())) getc();
        } while (peekc() == '_');
        // Hex digits are taken greedily before this test, so `0xfor` becomes 0xf followed by the
        // keyword `or`.
        verify_end(peekc(), "hexadecimal");
        return make(TokType::Number, start, line, col);
      }
      if (c == 'o' || c == 'O' || c == 'b' || c == 'B') {
        bool octal = c == 'o' || c == 'O';
        const char* kind = octal ? "octal" : "binary";
        // The first character that is no longer a digit in this base.
        char top = octal ? '8' : '2';
        getc();
        do {
          if (peekc() == '_') getc();
          int d = peekc();
          if (d < '0' || d >= top) {
            if (is_digit(d))
              error(std::string("invalid digit '") + static_cast<char>(d) + "' in " + kind +
                        " literal",
                    line_, col_of(pos_));
            error(std::string("invalid ") + kind + " literal", line_, col_of(pos_));
          }
          while (peekc() >= '0' && peekc() < top) getc();
        } while (peekc() == '_');
        // A decimal digit that ended the loop is too large for the base: `0b12` reads the 1 and
        // reports '2'.
        if (is_digit(peekc()))
          error(std::string("invalid digit '") + static_cast<char>(peekc()) + "' in " + kind +
                    " literal",
                line_, col_of(pos_));
        verify_end(peekc(), kind);
        return make(TokType::Number, start, line, col);
      }
      bool nonzero = false;
      for (;;) {
        if (peekc() == '_') {
          getc();
          if (!is_digit(peekc())) error("invalid decimal literal", line_, col_of(pos_));
        }
        if (peekc() != '0') break;
        getc();
      }
      c = peekc();
      if (is_digit(c)) {
        nonzero = true;
        c = decimal_tail();
      }
      if (c == '.') {
        getc();
        if (is_digit(peekc()))
          c = decimal_tail();
        else
          c = peekc();
        return fraction_rest(start, line, col, c);
      }
      if (c == 'e' || c == 'E' || c == 'j' || c == 'J') return fraction_rest(start, line, col, c);
      // Comes after the tests for '.', 'e' and 'j' because leading zeros are allowed in floats and
      // imaginary numbers: `07.5` and `07j` pass, `07` does not, and `00` is plain zero.
      if (nonzero)
        error(
            "leading zeros in decimal integer literals are not permitted; use an 0o prefix for "
            "octal integers",
            line, col);
      verify_end(c, "decimal");
      return make(TokType::Number, start, line, col);
    }
    // Puts the first digit back so that decimal_tail reads the whole run; a digit is no newline,
    // so the line fields stay correct.
    --pos_;
    c = decimal_tail();
    if (c == '.') {
      getc();
      // Digits after the dot are optional, so `1.` is complete. An underscore there is not skipped
      // and fails in verify_end.
      if (is_digit(peekc()))
        c = decimal_tail();
      else
        c = peekc();
    }
    return fraction_rest(start, line, col, c);
  }

  // After the mantissa: an optional exponent, an optional 'j'.
  Token fraction_rest(std::size_t start, int line, int col, int c) {
    // `c` is the unread character at the cursor, as decimal_tail and peekc return it.
    if (c == 'e' || c == 'E') {
      std::size_t e_pos = pos_;
      getc();
      c = peekc();
      if (c == '+' || c == '-') {
        getc();
        if (!is_digit(peekc())) error("invalid decimal literal", line_, col_of(pos_));
      } else if (!is_digit(c)) {
        // Without a digit or sign the 'e' is no exponent, so the cursor returns to it. `1else`
        // thus gives the number 1 and leaves `else` to be read next, while `1ex` fails in
        // verify_end.
        pos_ = e_pos;
        verify_end(peekc(), "decimal");
        return make(TokType::Number, start, line, col);
      }
      c = decimal_tail();
    }
    if (c == 'j' || c == 'J') {
      getc();
      verify_end(peekc(), "imaginary");
    } else {
      verify_end(c, "decimal");
    }
    return make(TokType::Number, start, line, col);
  }

  // An open bracket and its place, kept for matching and for error messages.
  struct Paren {
    char ch;
    int line, col;
  };

  std::string_view s_;
  std::size_t pos_ = 0;
  int line_ = 1;
  std::size_t line_start_ = 0;
  bool atbol_ = true;
  // Strictly increasing columns of the open indentation levels; the 0 at the bottom is not popped.
  std::vector<int> indents_{0};
  std::vector<Paren> parens_;
};

}  // namespace

// The tokens are views into `source`, which therefore has to outlive the returned stream.
TokenStream tokenize(std::string_view source) { return Tokenizer(source).run(); }

}  // namespace zelmar::literal
