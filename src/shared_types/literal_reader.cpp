// ast.literal_eval for the literals this program reads back: numbers with one optional sign,
// strings (adjacent ones concatenate), tuples, lists, dicts, None, True and False. The reader
// accepts exactly the texts Python accepts for them and refuses everything else: SyntaxError where
// the text is not well-formed, ValueError("malformed node or string ...") where it is code rather
// than a literal, TypeError for an unhashable key. Literals Python reads but a Value cannot hold
// (complex numbers, bytes, sets, Ellipsis, ints beyond 64 bits, \N{...} escapes) are refused
// with a "not supported" error, only once the whole text has been read, so that a real fault
// further on still wins as it does in Python.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "shared_types/errors.hpp"
#include "shared_types/number_text.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/utf8.hpp"

namespace zelmar {

namespace {

// Python's tokenizer refuses brackets nested deeper than this.
constexpr int kMaxBrackets = 200;
// Python 3.11 refuses decimal int literals with more digits than this.
constexpr std::size_t kMaxIntDigits = 4300;

enum class Shape : std::uint8_t { Other, Number, SignedNumber, Complex };

// One read item: its value (None standing in for a refused literal), the type named when it
// can't be hashed, and what literal_eval's arithmetic rules need to know of it.
struct Item {
  Value v;
  const char* unhashable = nullptr;
  Shape shape = Shape::Other;
  bool imaginary = false;  // a number with a j suffix
  bool top = false;        // the int 2**63, which a Value holds only as the operand of a minus
};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_ident_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}

  Value run() {
    skip_leading_lines();
    if (at_end()) syntax("invalid syntax");
    Item top = expressions(true);
    finish();
    if (deferred_) std::rethrow_exception(deferred_);
    if (!unsupported_.empty()) {
      if (unsupported_overflow_) throw OverflowError(unsupported_);
      throw ValueError(unsupported_);
    }
    return top.v;
  }

 private:
  // ---- errors ----
  [[noreturn]] void syntax(const std::string& what) const {
    throw SyntaxError(what + " (<unknown>, line " + std::to_string(line_) + ")", line_, 1);
  }
  [[noreturn]] void malformed() const {
    throw ValueError("malformed node or string on line " + std::to_string(line_));
  }
  // A literal Python reads that a Value can't hold: the text is refused at the end.
  void unsupported(const char* what, bool overflow = false) {
    if (!unsupported_.empty()) return;
    unsupported_ = what;
    unsupported_overflow_ = overflow;
  }
  void check_hashable(const Item& it) {
    if (it.unhashable && !deferred_)
      deferred_ = std::make_exception_ptr(
          TypeError(std::string("unhashable type: '") + it.unhashable + "'"));
  }

  // ---- characters ----
  bool at_end() const { return i_ >= s_.size(); }
  char peek(std::size_t k = 0) const { return i_ + k < s_.size() ? s_[i_ + k] : '\0'; }

  // Blanks, comments and line continuations; line ends too inside brackets.
  void skip() {
    while (!at_end()) {
      char c = s_[i_];
      if (c == ' ' || c == '\t' || c == '\f') {
        ++i_;
      } else if (c == '#') {
        while (!at_end() && s_[i_] != '\n') ++i_;
      } else if (c == '\\') {
        if (peek(1) != '\n') syntax("unexpected character after line continuation character");
        i_ += 2;
        ++line_;
        if (at_end()) syntax("unexpected EOF while parsing");
      } else if (c == '\n' && level_ > 0) {
        ++i_;
        ++line_;
      } else {
        return;
      }
    }
  }

  // Blank and comment lines before the expression; its first line may not be indented.
  void skip_leading_lines() {
    for (;;) {
      // A form feed starts the column count again, as in Python's tokenizer; a line
      // continuation carries the count on to the next line.
      int col = 0;
      for (;;) {
        if (!at_end() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\f')) {
          col = s_[i_] == '\f' ? 0 : col + 1;
          ++i_;
        } else if (peek() == '\\' && peek(1) == '\n') {
          i_ += 2;
          ++line_;
        } else {
          break;
        }
      }
      if (!at_end() && s_[i_] == '#')
        while (!at_end() && s_[i_] != '\n') ++i_;
      if (!at_end() && s_[i_] == '\n') {
        ++i_;
        ++line_;
        continue;
      }
      if (at_end()) return;
      if (col > 0)
        throw IndentationError("unexpected indent (<unknown>, line " + std::to_string(line_) + ")",
                               line_, 1);
      return;
    }
  }

  // After the expression: only blanks, comments and empty lines.
  void finish() {
    skip();
    if (at_end()) return;
    if (s_[i_] != '\n') syntax("invalid syntax");
    while (!at_end()) {
      ++i_;  // the line end
      ++line_;
      int col = 0;
      for (; !at_end() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\f'); ++i_)
        col = s_[i_] == '\f' ? 0 : col + 1;
      if (at_end()) {
        // Python reads a last line of blanks with no line end as an indented statement.
        if (col > 0)
          throw IndentationError(
              "unexpected indent (<unknown>, line " + std::to_string(line_) + ")", line_, 1);
        return;
      }
      if (s_[i_] == '#')
        while (!at_end() && s_[i_] != '\n') ++i_;
      if (!at_end() && s_[i_] != '\n') syntax("invalid syntax");
    }
  }

  bool take(char c) {
    skip();
    if (peek() != c) return false;
    ++i_;
    return true;
  }

  void open_bracket() {
    if (level_ >= kMaxBrackets) syntax("too many nested parentheses");
    ++level_;
    ++i_;
  }
  void close_bracket(char c) {
    skip();
    if (peek() != c) syntax("invalid syntax");
    --level_;
    ++i_;
  }

  // ---- grammar ----
  // Items separated by commas; more than one (or a trailing comma) make a tuple.
  Item expressions(bool top) {
    Item first = item();
    skip();
    if (peek() != ',') return first;
    std::vector<Value> items{first.v};
    const char* unhashable = first.unhashable;
    while (take(',')) {
      skip();
      char c = peek();
      if (at_end() || c == ')' || (top && c == '\n')) break;
      Item next = item();
      if (!unhashable) unhashable = next.unhashable;
      items.push_back(std::move(next.v));
    }
    return Item{Value::tuple(std::move(items)), unhashable};
  }

  // A signed number, optionally plus or minus an imaginary number, or any other literal.
  Item item() {
    Item left = unary();
    skip();
    char c = peek();
    if ((c == '+' || c == '-') && peek(1) != '=') {
      ++i_;
      skip();
      char n = peek();
      if (n == '+' || n == '-' || n == '~') malformed();
      Item right = primary();
      if (left.shape == Shape::Other || left.shape == Shape::Complex || left.imaginary ||
          right.shape != Shape::Number)
        malformed();
      // Python adds a real number and an imaginary literal (a complex); anything else is code.
      if (!right.imaginary) malformed();
      unsupported("complex numbers are not supported");
      return Item{Value(), nullptr, Shape::Complex};
    }
    if (left.top) {
      unsupported("int literal beyond the 64-bit range", true);
      left.v = Value();
      left.top = false;
    }
    return left;
  }

  Item unary() {
    skip();
    char c = peek();
    if (c == '+' || c == '-') {
      ++i_;
      skip();
      char n = peek();
      if (n == '+' || n == '-' || n == '~') malformed();
      Item operand = primary();
      if (operand.shape != Shape::Number) malformed();
      if (c == '-' && operand.top) {
        operand.v = Value(INT64_MIN);
        operand.top = false;
      } else if (c == '-') {
        operand.v = negate(operand.v);
      }
      operand.shape = Shape::SignedNumber;
      return operand;
    }
    if (c == '~') malformed();
    return primary();
  }

  static Value negate(const Value& v) {
    if (v.is_float()) return Value(-v.as_float());
    if (v.is_int()) return Value(-v.as_int());
    return v;  // a refused literal
  }

  Item primary() {
    Item it = atom();
    skip();
    char c = peek();
    if (c == '(' || c == '[' || c == '.') malformed();  // a call, subscript or attribute
    return it;
  }

  Item atom() {
    skip();
    if (at_end()) syntax("unexpected EOF while parsing");
    char c = s_[i_];
    if (c == '(') {
      open_bracket();
      skip();
      if (peek() == ')') {
        close_bracket(')');
        return Item{Value::tuple({}), nullptr};
      }
      Item inner = expressions(false);
      close_bracket(')');
      return inner;
    }
    if (c == '[') return list();
    if (c == '{') return braces();
    if (c == '\'' || c == '"') return strings();
    if ((c >= '0' && c <= '9') || (c == '.' && peek(1) >= '0' && peek(1) <= '9')) return number();
    if (c == '.' && peek(1) == '.' && peek(2) == '.') {
      i_ += 3;
      unsupported("Ellipsis is not supported");
      return Item{};
    }
    if (is_ident_char(c)) return name();
    syntax("invalid syntax");
  }

  Item list() {
    open_bracket();
    std::vector<Value> items;
    skip();
    while (peek() != ']') {
      items.push_back(item().v);
      if (!take(',')) break;
      skip();
    }
    close_bracket(']');
    return Item{Value::list(std::move(items)), "list"};
  }

  Item braces() {
    open_bracket();
    skip();
    if (peek() == '}') {
      close_bracket('}');
      return Item{Value(Dict::make()), "dict"};
    }
    Item first = item();
    if (!take(':')) {
      // A set: Python builds it, so its elements must hash.
      check_hashable(first);
      while (take(',')) {
        skip();
        if (peek() == '}') break;
        check_hashable(item());
      }
      close_bracket('}');
      unsupported("sets are not supported");
      return Item{Value(), "set"};
    }
    auto d = Dict::make();
    Item key = std::move(first);
    for (;;) {
      Item value = item();
      check_hashable(key);
      if (!key.unhashable) d->set(key.v, std::move(value.v));
      if (!take(',')) break;
      skip();
      if (peek() == '}') break;
      key = item();
      if (!take(':')) syntax("invalid syntax");
    }
    close_bracket('}');
    return Item{Value(std::move(d)), "dict"};
  }

  Item name() {
    std::size_t start = i_;
    while (!at_end() && is_ident_char(s_[i_])) ++i_;
    std::string_view word = s_.substr(start, i_ - start);
    if (!at_end() && (s_[i_] == '\'' || s_[i_] == '"')) {
      if (!string_prefix(word)) malformed();
      i_ = start;
      return strings();
    }
    if (word == "None") return Item{Value()};
    if (word == "True") return Item{Value(true)};
    if (word == "False") return Item{Value(false)};
    if (word == "set") {
      skip();
      if (peek() == '(') {
        open_bracket();
        skip();
        if (peek() == ')') {
          close_bracket(')');
          unsupported("sets are not supported");
          return Item{Value(), "set"};
        }
      }
    }
    malformed();
  }

  // ---- strings ----
  struct Prefix {
    bool raw = false, bytes = false, format = false;
  };
  // What the letters in front of a quote make of a string literal; none for letters that are no
  // string prefix (they are a name).
  static std::optional<Prefix> string_prefix(std::string_view letters) {
    std::string p;
    for (char ch : letters) p += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (p.empty() || p == "u") return Prefix{};
    if (p == "r") return Prefix{true, false, false};
    if (p == "b") return Prefix{false, true, false};
    if (p == "f") return Prefix{false, false, true};
    if (p == "br" || p == "rb") return Prefix{true, true, false};
    if (p == "fr" || p == "rf") return Prefix{true, false, true};
    return std::nullopt;
  }

  Item strings() {
    std::string text;
    bool any_bytes = false, any_text = false, any_format = false;
    for (;;) {
      skip();
      std::size_t p = i_;
      while (p < s_.size() && p - i_ < 3 && std::isalpha(static_cast<unsigned char>(s_[p]))) ++p;
      if (p >= s_.size() || (s_[p] != '\'' && s_[p] != '"')) break;
      std::optional<Prefix> prefix = string_prefix(s_.substr(i_, p - i_));
      if (!prefix) break;
      const bool raw = prefix->raw, bytes = prefix->bytes, format = prefix->format;
      i_ = p;
      std::string body = string_body();
      if (bytes) {
        for (unsigned char ch : body)
          if (ch >= 0x80) syntax("bytes can only contain ASCII literal characters");
      }
      if (format)
        any_format = true;
      else if (bytes)
        any_bytes = true;
      else
        any_text = true;
      if (!raw) body = decode_escapes(body, bytes);
      if (!bytes && !format) text += body;
    }
    if (any_bytes && (any_text || any_format)) syntax("cannot mix bytes and nonbytes literals");
    if (any_format) malformed();
    if (any_bytes) {
      unsupported("bytes literals are not supported");
      return Item{};
    }
    return Item{Value(std::move(text))};
  }

  // The text between the quotes, undecoded; i_ moves past the closing quote.
  std::string string_body() {
    char q = s_[i_];
    bool triple = peek(1) == q && peek(2) == q;
    i_ += triple ? 3 : 1;
    int start_line = line_;
    std::size_t start = i_;
    for (;;) {
      if (at_end()) {
        line_ = start_line;
        syntax(triple ? "unterminated triple-quoted string literal"
                      : "unterminated string literal");
      }
      char c = s_[i_];
      if (c == '\\') {
        if (peek(1) == '\n') ++line_;
        i_ += 2;
        continue;
      }
      if (c == '\n') {
        if (!triple) {
          line_ = start_line;
          syntax("unterminated string literal");
        }
        ++line_;
      }
      if (c == q && (!triple || (peek(1) == q && peek(2) == q))) {
        std::string body(s_.substr(start, i_ - start));
        i_ += triple ? 3 : 1;
        return body;
      }
      ++i_;
    }
  }

  std::string decode_escapes(const std::string& s, bool bytes) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t k = 0; k < s.size(); ++k) {
      char c = s[k];
      if (c != '\\' || k + 1 >= s.size()) {
        out += c;
        continue;
      }
      char e = s[++k];
      // One-letter escapes, and a backslash before a line end, which joins the lines.
      static constexpr std::string_view kFrom = "\n\\'\"abfnrtv";
      static constexpr std::string_view kTo = "-\\'\"\a\b\f\n\r\t\v";
      if (std::size_t pos = kFrom.find(e); pos != std::string_view::npos) {
        if (pos > 0) out += kTo[pos];
        continue;
      }
      switch (e) {
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7': {
          unsigned v = 0;
          int n = 0;
          while (n < 3 && k < s.size() && s[k] >= '0' && s[k] <= '7') {
            v = v * 8 + static_cast<unsigned>(s[k] - '0');
            ++k;
            ++n;
          }
          --k;
          if (bytes)
            out += static_cast<char>(v & 0xFF);
          else
            utf8_append(out, v);
          break;
        }
        case 'x':
        case 'u':
        case 'U': {
          if (bytes && e != 'x') {
            out += '\\';
            out += e;
            break;
          }
          int count = e == 'x' ? 2 : (e == 'u' ? 4 : 8);
          char32_t v = 0;
          for (int n = 0; n < count; ++n) {
            int d = k + 1 < s.size() ? hex_digit(s[k + 1]) : -1;
            if (d < 0) syntax("(unicode error) truncated \\" + std::string(1, e) + " escape");
            v = v * 16 + static_cast<char32_t>(d);
            ++k;
          }
          if (v > 0x10FFFF) syntax("(unicode error) illegal Unicode character");
          if (bytes)
            out += static_cast<char>(v);
          else
            utf8_append(out, v);
          break;
        }
        case 'N': {
          if (bytes) {
            out += "\\N";
            break;
          }
          std::size_t close = s.find('}', k);
          if (k + 1 >= s.size() || s[k + 1] != '{' || close == std::string::npos || close == k + 2)
            syntax("(unicode error) malformed \\N character escape");
          unsupported("\\N{...} escapes are not supported (no character-name table)");
          k = close;
          break;
        }
        default:
          out += '\\';
          out += e;
      }
    }
    return out;
  }

  // ---- numbers ----
  // Digits with single underscores between them, appended to `digits`.
  bool digit_run(std::string& digits, int base) {
    auto ok = [&](char c) {
      int d = hex_digit(c);
      return d >= 0 && d < base;
    };
    if (!ok(peek())) return false;
    for (;;) {
      while (ok(peek())) digits += s_[i_++];
      if (peek() == '_' && ok(peek(1))) {
        ++i_;
        continue;
      }
      if (peek() == '_') syntax("invalid decimal literal");
      return true;
    }
  }

  void end_of_number(const char* kind) {
    if (!at_end() && is_ident_char(s_[i_])) syntax(std::string("invalid ") + kind + " literal");
  }

  Item integer(const std::string& digits, int base) {
    std::uint64_t mag = 0;
    bool big = false;
    for (char ch : digits) {
      auto d = static_cast<std::uint64_t>(hex_digit(ch));
      if (mag > (UINT64_MAX - d) / static_cast<std::uint64_t>(base)) big = true;
      mag = mag * static_cast<std::uint64_t>(base) + d;
    }
    constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
    Item it{Value(), nullptr, Shape::Number};
    if (big || mag > kTop) {
      unsupported("int literal beyond the 64-bit range", true);
    } else if (mag == kTop) {
      it.top = true;
    } else {
      it.v = Value(static_cast<std::int64_t>(mag));
    }
    return it;
  }

  Item number() {
    if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'X' || peek(1) == 'o' || peek(1) == 'O' ||
                          peek(1) == 'b' || peek(1) == 'B')) {
      char k = static_cast<char>(std::tolower(static_cast<unsigned char>(peek(1))));
      int base = k == 'x' ? 16 : (k == 'o' ? 8 : 2);
      const char* kind = k == 'x' ? "hexadecimal" : (k == 'o' ? "octal" : "binary");
      i_ += 2;
      std::string digits;
      if (peek() == '_') ++i_;
      if (!digit_run(digits, base)) syntax(std::string("invalid ") + kind + " literal");
      if (!at_end() && (std::isdigit(static_cast<unsigned char>(s_[i_])) || is_ident_char(s_[i_])))
        syntax(std::string("invalid ") + kind + " literal");
      return integer(digits, base);
    }
    std::string digits;
    bool is_float = false;
    digit_run(digits, 10);
    std::string text = digits;
    if (peek() == '.') {
      ++i_;
      is_float = true;
      text += '.';
      digit_run(text, 10);
    }
    if ((peek() == 'e' || peek() == 'E')) {
      std::size_t save = i_;
      std::string exp = "e";
      ++i_;
      if (peek() == '+' || peek() == '-') exp += s_[i_++];
      if (!digit_run(exp, 10)) {
        i_ = save;
        syntax("invalid decimal literal");
      }
      text += exp;
      is_float = true;
    }
    bool imaginary = false;
    if (peek() == 'j' || peek() == 'J') {
      ++i_;
      imaginary = true;
    }
    end_of_number(imaginary ? "imaginary" : "decimal");
    if (imaginary) {
      unsupported("complex numbers are not supported");
      Item it{Value(), nullptr, Shape::Number};
      it.imaginary = true;
      return it;
    }
    if (is_float) {
      // Correctly rounded and independent of the C locale's decimal point, like float().
      double d = 0.0;
      zelmar::detail::parse_decimal_real(text, d);
      return Item{Value(d), nullptr, Shape::Number};
    }
    if (digits.size() > 1 && digits.find_first_not_of('0') != std::string::npos && digits[0] == '0')
      syntax(
          "leading zeros in decimal integer literals are not permitted; use an 0o prefix for "
          "octal integers");
    if (digits.size() > kMaxIntDigits)
      syntax("Exceeds the limit (4300 digits) for integer string conversion");
    return integer(digits, 10);
  }

  std::string_view s_;
  std::size_t i_ = 0;
  int line_ = 1;
  int level_ = 0;
  std::exception_ptr deferred_;
  std::string unsupported_;
  bool unsupported_overflow_ = false;
};

// Python compiles text that it can encode as UTF-8 and that holds no NUL.
void check_source(std::string_view s) {
  std::size_t i = 0, cps = 0;
  while (i < s.size()) {
    char32_t cp = utf8_decode_one(s, i);
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      std::size_t first = cps, run = 1;
      std::size_t j = i;
      while (j < s.size()) {
        std::size_t k = j;
        char32_t c2 = utf8_decode_one(s, k);
        if (c2 < 0xD800 || c2 > 0xDFFF) break;
        j = k;
        ++run;
      }
      char msg[160];
      if (run == 1)
        std::snprintf(msg, sizeof msg,
                      "'utf-8' codec can't encode character '\\u%04x' in position %zu: surrogates "
                      "not allowed",
                      static_cast<unsigned>(cp), first);
      else
        std::snprintf(
            msg, sizeof msg,
            "'utf-8' codec can't encode characters in position %zu-%zu: surrogates not allowed",
            first, first + run - 1);
      throw UnicodeEncodeError(msg);
    }
    ++cps;
  }
  if (s.find('\0') != std::string_view::npos)
    throw ValueError("source code string cannot contain null bytes");
}

}  // namespace

Value py_literal_eval(std::string_view text) {
  std::size_t b = text.find_first_not_of(" \t");
  std::string_view body = b == std::string_view::npos ? std::string_view() : text.substr(b);
  check_source(body);
  std::string src;
  src.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\r') {
      src += '\n';
      if (i + 1 < body.size() && body[i + 1] == '\n') ++i;
    } else {
      src += body[i];
    }
  }
  return Reader(src).run();
}

}  // namespace zelmar
