/*
 * Converts generation-time values to a 64-bit integer or a double by switching on their kind, with
 * Python-style errors for kinds or texts that cannot be converted.
 */
#include "sparse_emitter/eval_support.hpp"

#include "sparse_emitter/index_arith.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

std::int64_t int_conversion(const Value& v) {
  switch (v.kind()) {
    case Kind::Int:
    case Kind::Bool:
      return v.as_int();
    case Kind::Float: {
      double d = v.as_float();
      // NaN needs its own test: it compares false against both bounds below and would reach the
      // cast.
      if (std::isnan(d)) throw ValueError("cannot convert float NaN to integer");
      if (std::isinf(d)) throw OverflowError("cannot convert float infinity to integer");
      double t = std::trunc(d);
      // The bounds are -2^63, which fits and is accepted, and 2^63, one past the largest value and
      // so excluded. Casting a double outside them is undefined behaviour.
      if (t < -9223372036854775808.0 || t >= 9223372036854775808.0)
        throw OverflowError("int too large to convert");
      return static_cast<std::int64_t>(t);
    }
    case Kind::Str: {
      if (auto i = int_of_numeral_text(v.as_str())) return *i;
      throw ValueError("invalid literal for int() with base 10: " + py_repr(v));
    }
    default:
      throw TypeError(std::string("int() argument must be a string, a bytes-like object or a real "
                                  "number, not '") +
                      v.type_name() + "'");
  }
}

double float_conversion(const Value& v) {
  switch (v.kind()) {
    case Kind::Int:
    case Kind::Bool:
    case Kind::Float:
      return v.as_float();
    case Kind::Str:
      return py_float_of_text(v.as_str());
    default:
      throw TypeError(std::string("float() argument must be a string or a real number, not '") +
                      v.type_name() + "'");
  }
}

logging::Logger& sparse_log() { return module_logger(); }

}  // namespace zelmar::sparse_emitter
