// int() and float() of text, as CPython reads them.
#include "shared_types/number_text.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/unicode_props.hpp"
#include "shared_types/utf8.hpp"

namespace zelmar {

namespace {

// The white space that CPython's number parsers skip once the text is ASCII.
bool ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool digit(char c) { return c >= '0' && c <= '9'; }

// Python's default sys.get_int_max_str_digits().
constexpr std::size_t kMaxIntDigits = 4300;

// CPython first rewrites the text to ASCII: a non-ASCII decimal digit becomes its ASCII digit and
// non-ASCII white space a blank; any other non-ASCII character becomes '?' and ends the text (so
// the parse fails there, after whatever it checks on the way). `buf` receives the rewritten text
// when a rewrite is needed; `view` points at the text to parse.
void to_ascii(std::string_view text, std::string& buf, std::string_view& view) {
  std::size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  if (i == text.size()) {
    view = text;
    return;
  }
  buf.assign(text.substr(0, i));
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      buf += static_cast<char>(b);
      ++i;
      continue;
    }
    char32_t cp = utf8_decode_one(text, i);
    if (unicode_isspace(cp)) {
      buf += ' ';
    } else if (int d = unicode_decimal_value(cp); d >= 0) {
      buf += static_cast<char>('0' + d);
    } else {
      buf += '?';
      break;
    }
  }
  view = buf;
}

// repr(text) cut to its first `limit` code points, as CPython's "%.200R" prints it.
std::string repr_prefix(std::string_view text, std::size_t limit) {
  std::string r = py_str_repr(text);
  std::size_t i = 0, n = 0;
  while (i < r.size() && n < limit) {
    utf8_decode_one(r, i);
    ++n;
  }
  r.resize(i);
  return r;
}

[[noreturn]] void bad_int(std::string_view text) {
  throw ValueError("invalid literal for int() with base 10: " + repr_prefix(text, 200));
}

[[noreturn]] void bad_float(std::string_view text) {
  throw ValueError("could not convert string to float: " + py_str_repr(text));
}

bool iequal(std::string_view a, const char* lower) {
  std::size_t n = std::char_traits<char>::length(lower);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace

namespace detail {

bool parse_decimal_real(std::string_view s, double& out) {
  std::size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  std::string_view rest = s.substr(i);
  if (iequal(rest, "inf") || iequal(rest, "infinity")) {
    out = neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return true;
  }
  if (iequal(rest, "nan")) {
    out = std::copysign(std::numeric_limits<double>::quiet_NaN(), neg ? -1.0 : 1.0);
    return true;
  }
  std::size_t mant_start = i;
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < s.size() && digit(s[i])) ++i, ++int_digits;
  std::size_t int_end = i;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && digit(s[i])) ++i, ++frac_digits;
  }
  if (int_digits + frac_digits == 0) return false;
  std::size_t mant_end = i;
  long long exp10 = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool eneg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) eneg = s[i++] == '-';
    if (i >= s.size() || !digit(s[i])) return false;
    while (i < s.size() && digit(s[i])) {
      if (exp10 < 1000000000LL) exp10 = exp10 * 10 + (s[i] - '0');
      ++i;
    }
    if (eneg) exp10 = -exp10;
  }
  if (i != s.size()) return false;
  auto res =
      std::from_chars(s.data() + mant_start, s.data() + s.size(), out, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Beyond the double range: infinity when the leading digit sits at or above the units,
    // zero (underflow) otherwise.
    long long lead = 0;
    std::size_t k = mant_start;
    while (k < int_end && s[k] == '0') ++k;
    if (k < int_end) {
      lead = static_cast<long long>(int_end - k) - 1;
    } else {
      k = int_end + 1;
      lead = -1;
      while (k < mant_end && s[k] == '0') ++k, --lead;
    }
    bool overflow = lead + exp10 >= 0;
    out = overflow ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (res.ec != std::errc() || res.ptr != s.data() + s.size()) {
    return false;
  }
  if (neg) out = -out;
  return true;
}

}  // namespace detail

std::int64_t py_int_of_text(std::string_view text) {
  std::string buf;
  std::string_view s;
  to_ascii(text, buf, s);
  std::size_t i = 0, n = s.size();
  while (i < n && ascii_space(s[i])) ++i;
  bool neg = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  if (i >= n || !digit(s[i])) bad_int(text);
  // The run of digits and single underscores (none at its end).
  std::size_t end = i, ndigits = 0;
  char prev = 0;
  while (end < n && (digit(s[end]) || s[end] == '_')) {
    if (s[end] == '_' && prev == '_') bad_int(text);
    if (s[end] != '_') ++ndigits;
    prev = s[end++];
  }
  if (prev == '_') bad_int(text);
  // CPython refuses very long decimal texts before looking at what follows them.
  if (ndigits > kMaxIntDigits)
    throw ValueError("Exceeds the limit (" + std::to_string(kMaxIntDigits) +
                     " digits) for integer string conversion: value has " +
                     std::to_string(ndigits) +
                     " digits; use sys.set_int_max_str_digits() to increase the limit");
  // Magnitude up to 2**63 fits in the unsigned accumulator; beyond that only syntax is checked.
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;
  std::uint64_t mag = 0;
  bool overflow = false;
  for (; i < end; ++i) {
    if (s[i] == '_') continue;
    auto d = static_cast<std::uint64_t>(s[i] - '0');
    if (mag > (kLimit - d) / 10)
      overflow = true;
    else
      mag = mag * 10 + d;
  }
  while (i < n && ascii_space(s[i])) ++i;
  if (i != n) bad_int(text);
  if (overflow || (!neg && mag == kLimit))
    throw OverflowError("Python int too large to convert to C long");
  return neg ? static_cast<std::int64_t>(~mag + 1) : static_cast<std::int64_t>(mag);
}

double py_float_of_text(std::string_view text) {
  std::string buf;
  std::string_view s;
  to_ascii(text, buf, s);
  std::size_t b = 0, e = s.size();
  while (b < e && ascii_space(s[b])) ++b;
  while (e > b + 1 && ascii_space(s[e - 1])) --e;
  s = s.substr(b, e - b);
  std::string clean;
  if (s.find('_') != std::string_view::npos) {
    // An underscore must sit between two digits.
    clean.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] != '_') {
        clean += s[i];
        continue;
      }
      if (i == 0 || i + 1 >= s.size() || !digit(s[i - 1]) || !digit(s[i + 1])) bad_float(text);
    }
    s = clean;
  }
  double out = 0.0;
  if (!detail::parse_decimal_real(s, out)) bad_float(text);
  return out;
}

}  // namespace zelmar
