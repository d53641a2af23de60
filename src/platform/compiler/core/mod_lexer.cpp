/*
 * Turns model text into a vector of tokens in one forward pass and raises a positioned syntax
 * error at the first character or literal it cannot accept. The main loop skips blanks and
 * comments, picks a branch from the first character and lets that branch move a shared cursor; the
 * token's text is then the slice the cursor crossed. Byte offset, line and column advance together
 * in one stepping method, which keeps error positions right. Tokens hold views into the caller's
 * text, so that text must outlive them. String escapes are checked during the scan but resolved
 * later, on request.
 */
#include "platform/compiler/core/mod_lexer.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/compiler/core/mod_errors.hpp"

namespace zelmar::platform::mod {

namespace {

bool is_ident_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(char c) { return is_ident_start(c) || is_digit(c); }

// Good for one pass over one text: the cursor is not rewound, so a second run() would return just
// the End token.
class Lexer {
 public:
  Lexer(std::string_view src, std::string_view name, std::vector<Pos>* skipped_execute)
      : src_(src), name_(name), skipped_execute_(skipped_execute) {
    // A byte-order mark is not part of the model.
    if (src_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
  }

  std::vector<Token> run() {
    std::vector<Token> out;
    out.reserve(src_.size() / 4 + 16);  // about one token per four bytes of model text
    for (;;) {
      skip_space();
      Token t;
      t.pos = here();
      if (pos_ >= src_.size()) {
        t.kind = Tok::End;
        out.push_back(t);
        return out;
      }
      std::size_t start = pos_;
      char c = src_[pos_];
      if (is_ident_start(c)) {
        while (pos_ < src_.size() && is_ident_char(src_[pos_])) step();
        t.kind = Tok::Ident;
        t.text = src_.substr(start, pos_ - start);
        // No token is emitted for the block, and this holds wherever the word stands, so 'execute'
        // cannot serve as a name.
        if (t.text == "execute") {
          skip_execute_block(t.pos);
          if (skipped_execute_) skipped_execute_->push_back(t.pos);
          continue;
        }
      } else if (is_digit(c) || (c == '.' && is_digit(peek(1)))) {
        // A leading dot starts a number only when a digit follows: .5 is one Float, while in 0..5
        // the first dot has a dot after it and goes to lex_operator.
        lex_number(t);
      } else if (c == '"') {
        lex_string(t);
      } else {
        lex_operator(t);
      }
      t.text = src_.substr(start, pos_ - start);
      out.push_back(t);
    }
  }

 private:
  std::string_view src_;
  std::string_view name_;
  std::vector<Pos>* skipped_execute_;
  std::size_t pos_ = 0;
  int line_ = 1;
  int col_ = 1;

  Pos here() const { return Pos{line_, col_}; }
  // Gives '\0' past the end, so lookahead needs no bounds test. A NUL byte in the text looks the
  // same, so a loop that must detect the end compares pos_ with the size.
  char peek(std::size_t ahead = 0) const {
    return pos_ + ahead < src_.size() ? src_[pos_ + ahead] : '\0';
  }
  // Moves one byte on; columns count code points, so continuation bytes do not advance them.
  void step() {
    // Reads without a bounds check: the caller must know that a byte is left.
    char c = src_[pos_++];
    if (c == '\n') {
      ++line_;
      col_ = 1;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      // For example é is the bytes C3 A9: C3 & C0 is C0 and advances the column, A9 & C0 is 80 and
      // does not.
      ++col_;
    }
  }
  void step(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) step();
  }

  [[noreturn]] void fail(Pos p, const std::string& msg) const {
    fail_at("Syntax error", SourceText{src_, name_}, p, msg);
  }

  void skip_space() {
    for (;;) {
      char c = peek();
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        step();
      } else if (c == '/' && peek(1) == '/') {
        while (pos_ < src_.size() && src_[pos_] != '\n') step();
      } else if (c == '/' && peek(1) == '*') {
        Pos open = here();
        step(2);
        for (;;) {
          if (pos_ >= src_.size()) fail(open, "the comment opened here is never closed with '*/'");
          if (src_[pos_] == '*' && peek(1) == '/') {
            step(2);
            break;
          }
          step();
        }
      } else {
        return;
      }
    }
  }

  void lex_number(Token& t) {
    Pos p = here();
    std::size_t start = pos_;
    bool is_float = false;
    while (is_digit(peek())) step();
    // "1..3" is the range 1 to 3, not the real 1. followed by .3
    if (peek() == '.' && peek(1) != '.') {
      is_float = true;
      step();
      while (is_digit(peek())) step();
    }
    // An 'e' belongs to the number only if a digit follows, directly or after one sign. 2e+3 is a
    // Float; in 2e+ the 'e' stays unread and the check below rejects it.
    if ((peek() == 'e' || peek() == 'E') &&
        (is_digit(peek(1)) || ((peek(1) == '+' || peek(1) == '-') && is_digit(peek(2))))) {
      is_float = true;
      step(2);
      while (is_digit(peek())) step();
    }
    // Makes 2x an error at the x instead of the two tokens 2 and x; likewise 3mod 2 needs a blank
    // before 'mod'.
    if (is_ident_start(peek()))
      fail(here(), "unexpected " + quoted(std::string(1, peek())) + " after a number");
    std::string_view digits = src_.substr(start, pos_ - start);
    const char* first = digits.data();
    const char* last = digits.data() + digits.size();
    // The two value members share storage, so readers must look at kind before choosing one.
    if (is_float) {
      t.kind = Tok::Float;
      auto r = std::from_chars(first, last, t.float_value);
      if (r.ec != std::errc() || r.ptr != last || !std::isfinite(t.float_value))
        fail(p, "the number " + std::string(digits) + " is out of the range of real numbers");
    } else {
      t.kind = Tok::Int;
      // The digits never include a sign, as '-' is a token of its own, so the limit is that of the
      // positive range.
      auto r = std::from_chars(first, last, t.int_value);
      if (r.ec != std::errc() || r.ptr != last)
        fail(p,
             "the integer " + std::string(digits) + " is too large (at most 9223372036854775807)");
    }
  }

  void lex_string(Token& t) {
    Pos open = here();
    step();
    t.kind = Tok::String;
    for (;;) {
      // A raw line break ends the search too, so a forgotten quote is reported where it was opened
      // and does not swallow the following lines.
      if (pos_ >= src_.size() || peek() == '\n')
        fail(open, "the text opened here is never closed with '\"'");
      char c = peek();
      if (c == '"') {
        step();
        return;
      }
      if (c == '\\') {
        Pos esc = here();
        // Crosses the backslash here and the escaped character in the step() at the end of the
        // loop, so \" does not close the text.
        step();
        char e = peek();
        if (e != 'n' && e != 't' && e != 'r' && e != '"' && e != '\\' && e != '\'')
          fail(esc, "unknown escape in a text: use \\n, \\t, \\r, \\\", \\' or \\\\");
      }
      step();
    }
  }

  // Tries the longest spelling first. Characters that start no operator leave the switch and reach
  // the error messages at the end.
  void lex_operator(Token& t) {
    Pos p = here();
    char c = peek();
    char d = peek(1);
    auto one = [&](Tok k) {
      t.kind = k;
      step();
    };
    auto two = [&](Tok k) {
      t.kind = k;
      step(2);
    };
    switch (c) {
      case '{':
        return one(Tok::LBrace);
      case '}':
        return one(Tok::RBrace);
      case '(':
        return one(Tok::LParen);
      case ')':
        return one(Tok::RParen);
      case '[':
        return one(Tok::LBracket);
      case ']':
        return one(Tok::RBracket);
      case ';':
        return one(Tok::Semi);
      case ',':
        return one(Tok::Comma);
      case ':':
        return one(Tok::Colon);
      case '?':
        return one(Tok::Question);
      case '+':
        return one(Tok::Plus);
      case '-':
        return one(Tok::Minus);
      case '*':
        return one(Tok::Star);
      case '/':
        return one(Tok::Slash);
      case '%':
        return one(Tok::Percent);
      case '^':
        fail(p, "powers are not read: write 'x * x' (Gurobi) or a linear form");
      case '.':
        // Must come before the two-dot test, or '...' would split into DotDot and Dot.
        if (d == '.' && peek(2) == '.') {
          t.kind = Tok::Ellipsis;
          step(3);
          return;
        }
        if (d == '.') return two(Tok::DotDot);
        return one(Tok::Dot);
      case '=':
        if (d == '=') return two(Tok::EqEq);
        if (d == '>') return two(Tok::Implies);
        return one(Tok::Assign);
      case '!':
        if (d == '=') return two(Tok::NotEq);
        return one(Tok::Bang);
      case '<':
        if (d == '=') return two(Tok::Le);
        return one(Tok::Lt);
      case '>':
        if (d == '=') return two(Tok::Ge);
        return one(Tok::Gt);
      case '&':
        if (d == '&') return two(Tok::AndAnd);
        break;
      case '|':
        if (d == '|') return two(Tok::OrOr);
        return one(Tok::Pipe);
      default:
        break;
    }
    std::string shown;
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      static const char* hex = "0123456789abcdef";
      shown = std::string("the control character \\x") + hex[(c >> 4) & 0xF] + hex[c & 0xF];
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      // c is just one byte of a longer UTF-8 sequence, and quoting it alone would put broken text
      // in the message.
      shown = "a character outside ASCII";
    } else {
      shown = quoted(std::string(1, c));
    }
    if (c == '&' || c == '|') fail(p, "unexpected " + shown + " (logical and is '&&', or is '||')");
    if (c == '\'') fail(p, "a text is written in double quotes (\"a\"), not in single quotes");
    fail(p, "unexpected " + shown);
  }

  // execute [name] { script }: the braces are balanced across the script's strings and comments.
  void skip_execute_block(Pos at) {
    skip_space();
    if (is_ident_start(peek())) {
      while (is_ident_char(peek())) step();
      skip_space();
    }
    if (peek() != '{') fail(here(), "expected '{' to open the 'execute' block");
    // The check above ensures that the loop starts on '{', so depth becomes 1 at once and returns
    // to 0 only at the matching brace.
    int depth = 0;
    while (pos_ < src_.size()) {
      char c = peek();
      if (c == '"' || c == '\'') {
        char quote = c;
        step();
        // A quote left open ends with its line, so it can hide braces no further than that.
        while (pos_ < src_.size() && peek() != quote && peek() != '\n') {
          if (peek() == '\\' && pos_ + 1 < src_.size()) step();
          step();
        }
        if (pos_ < src_.size() && peek() == quote) step();
        continue;
      }
      if (c == '/' && (peek(1) == '/' || peek(1) == '*')) {
        // skip_space() passes the whole comment, so quotes and braces inside it are not counted.
        skip_space();
        continue;
      }
      step();
      if (c == '{') ++depth;
      if (c == '}' && --depth == 0) return;
    }
    fail(at, "the 'execute' block opened here is never closed with '}'");
  }
};

}  // namespace

std::vector<Token> lex_model(std::string_view source, std::string_view name,
                             std::vector<Pos>* skipped_execute) {
  return Lexer(source, name, skipped_execute).run();
}

// Needs a String token made by the lexer: both quotes are cut off unchecked, and a shorter text
// would make the length wrap around.
std::string string_content(const Token& t) {
  std::string_view body = t.text.substr(1, t.text.size() - 2);
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (c == '\\' && i + 1 < body.size()) {
      char e = body[++i];
      // The remaining escapes, the two quotes and the backslash, stand for themselves.
      c = e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
    }
    out += c;
  }
  return out;
}

std::string describe_token(const Token& t) {
  switch (t.kind) {
    case Tok::End:
      return "the end of the model";
    case Tok::Int:
    case Tok::Float:
      return "the number " + std::string(t.text);
    case Tok::String:
      // Long texts are cut; the caret shows where the text starts.
      if (t.text.size() > 40) return "the text " + std::string(t.text.substr(0, 37)) + "...";
      return "the text " + std::string(t.text);
    default:
      return quoted(t.text);
  }
}

}  // namespace zelmar::platform::mod
