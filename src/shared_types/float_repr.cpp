// repr(float): the shortest digits that read back to the same double (std::to_chars gives them,
// and of several such the one nearest to the double, as CPython's repr does), laid out as CPython
// lays them out: fixed notation while the decimal point falls within 16 digits of the first digit
// and no more than 4 places in front of it, exponent notation otherwise.
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "shared_types/pytext.hpp"

namespace zelmar {

char* py_float_repr_chars(char* p, double d) {
  if (std::isnan(d)) return static_cast<char*>(std::memcpy(p, "nan", 3)) + 3;
  if (std::isinf(d)) {
    if (d > 0) return static_cast<char*>(std::memcpy(p, "inf", 3)) + 3;
    return static_cast<char*>(std::memcpy(p, "-inf", 4)) + 4;
  }
  if (d == 0.0) {
    if (std::signbit(d)) return static_cast<char*>(std::memcpy(p, "-0.0", 4)) + 4;
    return static_cast<char*>(std::memcpy(p, "0.0", 3)) + 3;
  }
  // "D.DDDDe+XX" (or "De+XX" for one digit): the digits and the exponent of the first one.
  char sci[32];
  const char* end =
      std::to_chars(sci, sci + sizeof sci, std::fabs(d), std::chars_format::scientific).ptr;
  char digits[20];
  int nd = 0;
  const char* q = sci;
  for (; *q != 'e'; ++q)
    if (*q != '.') digits[nd++] = *q;
  const bool negative_exp = q[1] == '-';
  int exp10 = 0;
  std::from_chars(q + 2, end, exp10);
  if (negative_exp) exp10 = -exp10;
  const int decpt = exp10 + 1;  // |d| = 0.DIGITS * 10**decpt

  if (d < 0) *p++ = '-';
  if (decpt <= -4 || decpt > 16) {
    // Python keeps the exponent's own form: a sign and at least two digits.
    *p++ = digits[0];
    if (nd > 1) {
      *p++ = '.';
      std::memcpy(p, digits + 1, static_cast<std::size_t>(nd - 1));
      p += nd - 1;
    }
    const std::size_t exp_len = static_cast<std::size_t>(end - q);
    std::memcpy(p, q, exp_len);
    return p + exp_len;
  }
  if (decpt <= 0) {
    *p++ = '0';
    *p++ = '.';
    std::memset(p, '0', static_cast<std::size_t>(-decpt));
    p += -decpt;
    std::memcpy(p, digits, static_cast<std::size_t>(nd));
    return p + nd;
  }
  if (decpt >= nd) {
    std::memcpy(p, digits, static_cast<std::size_t>(nd));
    p += nd;
    std::memset(p, '0', static_cast<std::size_t>(decpt - nd));
    p += decpt - nd;
    *p++ = '.';
    *p++ = '0';
    return p;
  }
  std::memcpy(p, digits, static_cast<std::size_t>(decpt));
  p += decpt;
  *p++ = '.';
  std::memcpy(p, digits + decpt, static_cast<std::size_t>(nd - decpt));
  return p + (nd - decpt);
}

void py_float_repr_to(std::string& out, double d) {
  char buf[kFloatReprMax];
  out.append(buf, static_cast<std::size_t>(py_float_repr_chars(buf, d) - buf));
}

std::string py_float_repr(double d) {
  std::string s;
  py_float_repr_to(s, d);
  return s;
}

}  // namespace zelmar
