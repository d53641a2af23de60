/*
 * Evaluates short index expressions in one left-to-right pass, computing values while it reads
 * instead of building a tree. Each precedence level calls the next tighter one, and an empty
 * optional from any of them travels straight up and ends the evaluation, so refusal needs no
 * exceptions. The cursor and the parenthesis depth are the parser's only changing state; names are
 * resolved through the caller's lookup. Integers stay within int64, with every overflow turned
 * into a refusal. The numeral reader and the identifier test at the end work on their own, without
 * the parser.
 */
#include "sparse_emitter/index_arith.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "shared_types/errors.hpp"
#include "shared_types/number_text.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/script_text.hpp"

namespace zelmar::sparse_emitter {

namespace {

// Bytes from 0x80 up count as letters, so a UTF-8 name is taken as one word without checking which
// characters it holds.
bool is_ident_start(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}
bool is_ident_char(unsigned char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// An integral double that fits an int64, as that integer.
std::optional<std::int64_t> integral_to_int(double d) {
  if (!std::isfinite(d) || d != std::trunc(d)) return std::nullopt;
  // The upper bound is exclusive because 2^63 is exact as a double but one more than int64 can
  // hold; casting it would be undefined behaviour. The lower bound, -2^63, does fit.
  if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) return std::nullopt;
  return static_cast<std::int64_t>(d);
}

// Python's float floor division.
double float_floor_div(double vx, double wx) {
  // fmod takes the sign of vx, so a remainder whose sign differs from the divisor's means the
  // quotient was cut toward zero and must drop by one. For -7.5 and 2, mod is -1.5, div is -3, and
  // the result is -4.
  double mod = std::fmod(vx, wx);
  double div = (vx - mod) / wx;
  if (mod != 0.0) {
    if ((wx < 0) != (mod < 0)) div -= 1.0;
  }
  double floordiv;
  if (div != 0.0) {
    floordiv = std::floor(div);
    // The division can land slightly below the whole number it stands for; this moves the floor
    // back up in that case.
    if (div - floordiv > 0.5) floordiv += 1.0;
  } else {
    // A zero quotient keeps the sign of the true quotient, so -0.0 survives.
    floordiv = std::copysign(0.0, vx / wx);
  }
  return floordiv;
}

// Recursive descent in the order tuple_expr, expr, term, factor, atom. One object serves one run,
// since a failure leaves pos_ and depth_ where they were. It keeps a view of the text and a
// reference to the lookup, so both must outlive it.
class ArithParser {
 public:
  ArithParser(std::string_view text, const ArithNameLookup& lookup) : s_(text), lookup_(lookup) {}

  std::optional<Value> run() {
    auto v = tuple_expr();
    if (!v) return std::nullopt;
    skip_space();
    // Leftover text is a refusal, not a partial result: "1 2" gives nullopt, not 1.
    if (pos_ != s_.size()) return std::nullopt;
    return v;
  }

 private:
  std::string_view s_;
  const ArithNameLookup& lookup_;
  std::size_t pos_ = 0;
  int depth_ = 0;  // open parentheses

  // Blanks, comments, and line breaks inside parentheses (or trailing ones).
  void skip_space() {
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c == ' ' || c == '\t' || c == '\f') {
        ++pos_;
      } else if (c == '#') {
        while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
      } else if (c == '\n' || c == '\r') {
        // Outside parentheses a line break followed by more code stays unread, and run then
        // refuses the text. "(1\n+2)" gives 3, but "1\n+2" gives nullopt.
        if (depth_ > 0 || only_space_after(pos_)) {
          ++pos_;
        } else {
          return;
        }
      } else {
        return;
      }
    }
  }

  bool only_space_after(std::size_t p) const {
    for (; p < s_.size(); ++p) {
      char c = s_[p];
      if (c == '#') {
        while (p < s_.size() && s_[p] != '\n') ++p;
        if (p >= s_.size()) return true;
        // p stands on the line break that ended the comment, and the loop's increment steps over
        // it.
        continue;
      }
      if (c != ' ' && c != '\t' && c != '\f' && c != '\n' && c != '\r') return false;
    }
    return true;
  }

  // Moves past blanks but leaves the token itself unread; the caller advances over it.
  bool peek(std::string_view tok) {
    skip_space();
    return s_.substr(pos_, tok.size()) == tok;
  }

  // Starts an operand: a numeral, a name or an opening parenthesis (or a unary operator).
  bool at_operand_start() {
    skip_space();
    if (pos_ >= s_.size()) return false;
    unsigned char c = static_cast<unsigned char>(s_[pos_]);
    if (is_digit(static_cast<char>(c)) || is_ident_start(c) || c == '(' || c == '-' || c == '+' ||
        c == '~')
      return true;
    return c == '.' && pos_ + 1 < s_.size() && is_digit(s_[pos_ + 1]);
  }

  // The comma makes the tuple, not the parentheses: "1" is a number, "1," a tuple of one.
  std::optional<Value> tuple_expr() {
    auto first = expr();
    if (!first) return std::nullopt;
    if (!peek(",")) return first;
    std::vector<Value> items{*first};
    while (peek(",")) {
      ++pos_;
      if (!at_operand_start()) break;  // trailing comma
      auto next = expr();
      if (!next) return std::nullopt;
      items.push_back(*next);
    }
    return Value::tuple(std::move(items));
  }

  // Folding into left at once makes the operators left-associative: 7-2-1 is 5-1, which is 4.
  std::optional<Value> expr() {
    auto left = term();
    if (!left) return std::nullopt;
    while (true) {
      skip_space();
      if (pos_ >= s_.size()) break;
      char c = s_[pos_];
      if (c != '+' && c != '-') break;
      if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '=') return std::nullopt;  // augmented assignment
      ++pos_;
      auto right = term();
      if (!right) return std::nullopt;
      left = binary(c == '+' ? '+' : '-', *left, *right);
      if (!left) return std::nullopt;
    }
    return left;
  }

  std::optional<Value> term() {
    auto left = factor();
    if (!left) return std::nullopt;
    while (true) {
      skip_space();
      if (pos_ >= s_.size()) break;
      char op;
      // Only the double slash is an operator. A single one falls through to the break and stays
      // unread, so the text is refused further up.
      if (s_.substr(pos_, 2) == "//") {
        if (s_.substr(pos_, 3) == "//=") return std::nullopt;
        op = '/';
        pos_ += 2;
      } else if (s_[pos_] == '*') {
        if (s_.substr(pos_, 2) == "**" || s_.substr(pos_, 2) == "*=") return std::nullopt;
        op = '*';
        ++pos_;
      } else {
        break;
      }
      auto right = factor();
      if (!right) return std::nullopt;
      left = binary(op, *left, *right);
      if (!left) return std::nullopt;
    }
    return left;
  }

  // The sign binds tighter than the operators of term, so -7//2 divides -7 and gives -4. The
  // recursion also accepts repeated signs, as in --3.
  std::optional<Value> factor() {
    skip_space();
    if (pos_ >= s_.size()) return std::nullopt;
    if (s_[pos_] == '-') {
      ++pos_;
      auto v = factor();
      if (!v) return std::nullopt;
      return negate(*v);
    }
    // Unary plus and bit inversion are outside the permitted operators.
    if (s_[pos_] == '+' || s_[pos_] == '~') return std::nullopt;
    auto v = atom();
    if (!v) return std::nullopt;
    skip_space();
    // Calls, subscripts, attributes and powers are refused.
    if (pos_ < s_.size() && (s_[pos_] == '(' || s_[pos_] == '[' || s_[pos_] == '.')) {
      return std::nullopt;
    }
    if (s_.substr(pos_, 2) == "**") return std::nullopt;
    return v;
  }

  std::optional<Value> atom() {
    skip_space();
    if (pos_ >= s_.size()) return std::nullopt;
    unsigned char c = static_cast<unsigned char>(s_[pos_]);
    if (c == '(') {
      ++pos_;
      // Raised before the next peek, so that a line break directly after the parenthesis can be
      // skipped.
      ++depth_;
      if (peek(")")) {
        ++pos_;
        --depth_;
        return Value::tuple();
      }
      auto inner = tuple_expr();
      if (!inner) return std::nullopt;
      if (!peek(")")) return std::nullopt;
      ++pos_;
      // Lowered only after the closing parenthesis has been read; a line break after it is judged
      // by the outer depth again.
      --depth_;
      return inner;
    }
    if (is_digit(static_cast<char>(c)) ||
        (c == '.' && pos_ + 1 < s_.size() && is_digit(s_[pos_ + 1])))
      return number();
    if (is_ident_start(c)) return name();
    return std::nullopt;
  }

  // Digits with single underscores between them; false when the underscores are misplaced.
  bool digit_part(bool (*digit)(char), bool& any) {
    // Finding no digit is not a failure in itself; callers check any, because "2." is valid
    // without a fraction while "0x" is not valid without digits.
    any = false;
    while (pos_ < s_.size()) {
      if (digit(s_[pos_])) {
        any = true;
        ++pos_;
      } else if (s_[pos_] == '_' && any && pos_ + 1 < s_.size() && digit(s_[pos_ + 1])) {
        ++pos_;
      } else {
        break;
      }
    }
    // An underscore still standing here had no digit after it or none before it, as in "1_" or
    // "1__0".
    return pos_ >= s_.size() || s_[pos_] != '_';
  }

  std::optional<Value> number() {
    std::size_t start = pos_;
    bool any = false;
    // Hexadecimal, octal and binary integers.
    if (s_[pos_] == '0' && pos_ + 1 < s_.size() &&
        std::string_view("xXoObB").find(s_[pos_ + 1]) != std::string_view::npos) {
      // Setting this bit turns an ASCII capital into its small letter.
      char kind = static_cast<char>(s_[pos_ + 1] | 0x20);
      pos_ += 2;
      if (pos_ < s_.size() && s_[pos_] == '_') ++pos_;
      bool (*digit)(char) = kind == 'x'   ? +[](char ch) {
        return is_digit(ch) || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
      }
                            : kind == 'o' ? +[](char ch) { return ch >= '0' && ch <= '7'; }
                                          : +[](char ch) { return ch == '0' || ch == '1'; };
      if (!digit_part(digit, any) || !any) return std::nullopt;
      // "0b12" stops at the 2 and is refused here instead of being read as 1.
      if (pos_ < s_.size() && is_ident_char(static_cast<unsigned char>(s_[pos_])))
        return std::nullopt;
      // The C readers would stop at an underscore and need a terminated string, hence the cleaned
      // copy.
      std::string digits;
      for (std::size_t i = start + 2; i < pos_; ++i)
        if (s_[i] != '_') digits += s_[i];
      // strtoull sets errno on overflow but does not clear it, so a stale value would look like a
      // failure.
      errno = 0;
      char* endp = nullptr;
      unsigned long long u = std::strtoull(digits.c_str(), &endp,
                                           kind == 'x'   ? 16
                                           : kind == 'o' ? 8
                                                         : 2);
      if (errno != 0 ||
          u > static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
      return Value(static_cast<std::int64_t>(u));
    }
    bool int_digits = false;
    if (!digit_part(is_digit, int_digits)) return std::nullopt;
    bool is_float = false;
    if (pos_ < s_.size() && s_[pos_] == '.') {
      ++pos_;
      is_float = true;
      bool frac = false;
      if (!digit_part(is_digit, frac)) return std::nullopt;
      if (!int_digits && !frac) return std::nullopt;
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      std::size_t save = pos_;
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      bool exp_digits = false;
      if (!digit_part(is_digit, exp_digits)) return std::nullopt;
      if (!exp_digits) {
        pos_ = save;
        return std::nullopt;
      }
      is_float = true;
    }
    // Imaginary literals and numerals run together with a name are refused.
    if (pos_ < s_.size() && is_ident_char(static_cast<unsigned char>(s_[pos_])))
      return std::nullopt;
    std::string digits;
    for (std::size_t i = start; i < pos_; ++i)
      if (s_[i] != '_') digits += s_[i];
    if (!is_float) {
      // Python refuses leading zeros in a decimal integer other than zero itself.
      if (digits.size() > 1 && digits[0] == '0' &&
          digits.find_first_not_of('0') != std::string::npos)
        return std::nullopt;
      errno = 0;
      char* endp = nullptr;
      long long v = std::strtoll(digits.c_str(), &endp, 10);
      if (errno != 0) return std::nullopt;
      return Value(static_cast<std::int64_t>(v));
    }
    double d = 0.0;
    zelmar::detail::parse_decimal_real(digits, d);  // the decimal point whatever the C locale says
    // A real numeral counts by its integer part (truncated toward zero).
    double t = std::trunc(d);
    // The cut happens before any arithmetic: 2.9*2 is computed as 2*2 and gives 4. Reals inside an
    // expression can therefore come only from names. A numeral such as 1e30 is too large for int64
    // and is refused.
    auto as_int = integral_to_int(t);
    if (!as_int) return std::nullopt;
    return Value(*as_int);
  }

  std::optional<Value> name() {
    std::size_t start = pos_;
    while (pos_ < s_.size() && is_ident_char(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    std::string_view word = s_.substr(start, pos_ - start);
    // Tested ahead of the keywords, because Python counts True and False among them.
    if (word == "True") return Value(std::int64_t{1});
    if (word == "False") return Value(std::int64_t{0});
    if (is_python_keyword(word)) return std::nullopt;
    // An empty lookup function is allowed and leaves names unresolved.
    const Value* v = lookup_ ? lookup_(word) : nullptr;
    if (v == nullptr) return std::nullopt;
    if (v->is_int()) return *v;
    if (v->is_bool()) return Value(std::int64_t{v->as_bool() ? 1 : 0});
    if (v->is_float()) {
      double d = v->as_float();
      // A value of 2.0 becomes the integer 2, while 2.5 stays real, as do infinities and NaN. A
      // whole number beyond int64 is refused, not kept as a real.
      if (std::isfinite(d) && d == std::trunc(d)) {
        auto i = integral_to_int(d);
        if (!i) return std::nullopt;
        return Value(*i);
      }
      return *v;
    }
    return std::nullopt;
  }

  static std::optional<Value> negate(const Value& v) {
    if (v.is_int()) {
      // The smallest int64 has no positive counterpart, so negating it would overflow.
      if (v.as_int() == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
      return Value(-v.as_int());
    }
    if (v.is_float()) return Value(-v.as_float());
    return std::nullopt;
  }

  static std::optional<Value> binary(char op, const Value& a, const Value& b) {
    // Tuples may hold results but cannot be operands: "(1, 2)+1" is refused.
    if (!(a.is_int() || a.is_float()) || !(b.is_int() || b.is_float())) return std::nullopt;
    if (a.is_int() && b.is_int()) {
      std::int64_t x = a.as_int(), y = b.as_int(), r = 0;
      switch (op) {
        case '+':
          if (__builtin_add_overflow(x, y, &r)) return std::nullopt;
          return Value(r);
        case '-':
          if (__builtin_sub_overflow(x, y, &r)) return std::nullopt;
          return Value(r);
        case '*':
          if (__builtin_mul_overflow(x, y, &r)) return std::nullopt;
          return Value(r);
        default: {
          if (y == 0) return std::nullopt;
          // The one quotient that overflows int64; computing it would be undefined behaviour.
          if (x == std::numeric_limits<std::int64_t>::min() && y == -1) return std::nullopt;
          std::int64_t q = x / y;
          // C++ division truncates toward zero, so an inexact quotient of mixed signs is lowered
          // by one: -7//2 gives q = -3 with remainder -1, hence -4.
          if ((x % y != 0) && ((x < 0) != (y < 0))) --q;
          return Value(q);
        }
      }
    }
    // One real operand is enough to make the result real, even when its value is whole.
    double x = a.as_float(), y = b.as_float();
    switch (op) {
      case '+':
        return Value(x + y);
      case '-':
        return Value(x - y);
      case '*':
        return Value(x * y);
      default:
        if (y == 0.0) return std::nullopt;
        return Value(float_floor_div(x, y));
    }
  }
};

// The separators 0x1c to 0x1f are included because Python's int() strips them as white space too.
bool is_ascii_space(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r') || (c >= 0x1c && c <= 0x1f);
}

}  // namespace

std::optional<Value> safe_eval_arith(std::string_view text, const ArithNameLookup& lookup) {
  // A leading blank is refused but a trailing one is not: " i+1" gives nullopt, "i+1 " is
  // evaluated.
  if (text.empty() || text[0] == ' ' || text[0] == '\t') return std::nullopt;
  ArithParser p(text, lookup);
  return p.run();
}

std::optional<std::int64_t> int_of_numeral_text(std::string_view text) {
  bool non_ascii = false;
  bool has_digit = false;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) non_ascii = true;
    if (is_digit(c)) has_digit = true;
  }
  if (!has_digit) return std::nullopt;
  if (non_ascii) {
    // Rare: let the full int() reader judge Unicode white space and digits.
    try {
      return py_int_of_text(text);
    } catch (const PyError&) {
      return std::nullopt;
    }
  }
  std::size_t b = 0, e = text.size();
  while (b < e && is_ascii_space(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && is_ascii_space(static_cast<unsigned char>(text[e - 1]))) --e;
  std::string_view t = text.substr(b, e - b);
  if (t.empty()) return std::nullopt;
  bool neg = false;
  std::size_t i = 0;
  if (t[0] == '+' || t[0] == '-') {
    neg = t[0] == '-';
    i = 1;
  }
  // Besides refusing a lone sign, this makes sure a digit comes first, so the look back at t[i -
  // 1] below stays inside the text.
  if (i >= t.size() || !is_digit(t[i])) return std::nullopt;
  std::uint64_t acc = 0;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (c == '_') {
      if (i + 1 >= t.size() || !is_digit(t[i + 1]) || !is_digit(t[i - 1])) return std::nullopt;
      continue;
    }
    if (!is_digit(c)) return std::nullopt;
    // Checked before multiplying, with room for the largest digit, so acc * 10 + 9 cannot wrap
    // around.
    if (acc > (std::numeric_limits<std::uint64_t>::max() - 9) / 10) return std::nullopt;
    acc = acc * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (neg) {
    // The negative side reaches one further than the positive. The magnitude 2^63 is returned as
    // the minimum directly, since it has no int64 form that could be negated.
    if (acc > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1)
      return std::nullopt;
    return acc == static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1
               ? std::numeric_limits<std::int64_t>::min()
               : -static_cast<std::int64_t>(acc);
  }
  if (acc > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return std::nullopt;
  return static_cast<std::int64_t>(acc);
}

// Stricter than the parser's own notion of a name, as bytes from 0x80 up are refused. Keywords are
// not singled out, so "for" passes; empty text and "2x" do not.
bool is_plain_identifier(std::string_view text) {
  if (text.empty()) return false;
  auto c0 = static_cast<unsigned char>(text[0]);
  if (!((c0 >= 'a' && c0 <= 'z') || (c0 >= 'A' && c0 <= 'Z') || c0 == '_')) return false;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (c >= '0' && c <= '9')))
      return false;
  }
  return true;
}

}  // namespace zelmar::sparse_emitter
