// Exact rational numbers for the brute-force oracle: every coefficient, bound and objective value
// of a random model is computed without rounding, so a disagreement with the solver can only come
// from the pipeline. Overflow is checked and reported as an exception; the models are tiny.
#pragma once

#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <string>

namespace zelmar_random {

// The numbers of a random model grew beyond 64 bits (never expected for the sizes generated).
struct RationalOverflow : std::runtime_error {
  RationalOverflow() : std::runtime_error("rational overflow") {}
};

class Rational {
 public:
  Rational() = default;
  Rational(std::int64_t n)
      : num_(n) {}  // NOLINT(google-explicit-constructor): numbers read naturally
  Rational(std::int64_t n, std::int64_t d) : num_(n), den_(d) {
    if (d == 0) throw std::domain_error("division by zero");
    normalise();
  }

  std::int64_t num() const { return num_; }
  std::int64_t den() const { return den_; }
  bool is_integer() const { return den_ == 1; }
  bool is_zero() const { return num_ == 0; }
  int sign() const { return num_ > 0 ? 1 : (num_ < 0 ? -1 : 0); }
  double to_double() const { return static_cast<double>(num_) / static_cast<double>(den_); }

  friend Rational operator+(const Rational& a, const Rational& b) {
    std::int64_t g = std::gcd(a.den_, b.den_);
    return Rational(add(mul(a.num_, b.den_ / g), mul(b.num_, a.den_ / g)), mul(a.den_, b.den_ / g));
  }
  friend Rational operator-(const Rational& a) { return Rational(mul(a.num_, -1), a.den_); }
  friend Rational operator-(const Rational& a, const Rational& b) { return a + (-b); }
  friend Rational operator*(const Rational& a, const Rational& b) {
    std::int64_t g1 = std::gcd(a.num_, b.den_), g2 = std::gcd(b.num_, a.den_);
    if (g1 == 0) g1 = 1;
    if (g2 == 0) g2 = 1;
    return Rational(mul(a.num_ / g1, b.num_ / g2), mul(a.den_ / g2, b.den_ / g1));
  }
  friend Rational operator/(const Rational& a, const Rational& b) {
    if (b.num_ == 0) throw std::domain_error("division by zero");
    return a * Rational(b.den_, b.num_);
  }
  Rational& operator+=(const Rational& o) { return *this = *this + o; }
  Rational& operator-=(const Rational& o) { return *this = *this - o; }
  Rational& operator*=(const Rational& o) { return *this = *this * o; }

  friend bool operator==(const Rational& a, const Rational& b) {
    return a.num_ == b.num_ && a.den_ == b.den_;
  }
  friend bool operator<(const Rational& a, const Rational& b) { return (a - b).num_ < 0; }
  friend bool operator<=(const Rational& a, const Rational& b) { return (a - b).num_ <= 0; }
  friend bool operator>(const Rational& a, const Rational& b) { return b < a; }
  friend bool operator>=(const Rational& a, const Rational& b) { return b <= a; }

  // Largest integer not above the value.
  std::int64_t floor() const {
    std::int64_t q = num_ / den_;
    return (num_ % den_ != 0 && num_ < 0) ? q - 1 : q;
  }
  std::int64_t ceil() const { return -(-*this).floor(); }

  // Decimal text when the denominator divides a power of ten (the generator only makes such
  // values), otherwise "n/d" (never printed into a model).
  std::string decimal() const;

 private:
  static std::int64_t mul(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_mul_overflow(a, b, &r)) throw RationalOverflow();
    return r;
  }
  static std::int64_t add(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_add_overflow(a, b, &r)) throw RationalOverflow();
    return r;
  }
  void normalise() {
    if (den_ < 0) {
      num_ = mul(num_, -1);
      den_ = mul(den_, -1);
    }
    std::int64_t g = std::gcd(num_, den_);
    if (g > 1) {
      num_ /= g;
      den_ /= g;
    }
  }

  std::int64_t num_ = 0;
  std::int64_t den_ = 1;
};

inline std::string Rational::decimal() const {
  if (den_ == 1) return std::to_string(num_);
  std::int64_t d = den_, scale = 1;
  int digits = 0;
  while (d % 10 == 0 || d % 2 == 0 || d % 5 == 0) {
    if (d % 10 == 0)
      d /= 10;
    else if (d % 2 == 0)
      d /= 2;
    else
      d /= 5;
    scale *= 10;
    ++digits;
    if (digits > 12) break;
  }
  if (d != 1 || scale % den_ != 0) return std::to_string(num_) + "/" + std::to_string(den_);
  std::int64_t scaled = mul(num_, scale / den_);
  std::int64_t mag = scaled < 0 ? -scaled : scaled;
  std::string frac = std::to_string(mag % scale);
  frac.insert(0, static_cast<std::size_t>(digits) - frac.size(), '0');
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  return std::string(scaled < 0 ? "-" : "") + std::to_string(mag / scale) + "." + frac;
}

}  // namespace zelmar_random
