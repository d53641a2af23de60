/*
 * Builds refusal messages from the values and names given, without checking whether the refusal is
 * justified. Values pass through the Python text forms, so they read as they would in Python.
 */
#include "shared_types/refusal_text.hpp"

#include "shared_types/pytext.hpp"

namespace zelmar::refusal_text {

std::string outside_range(const Value& index, std::int64_t lo, std::int64_t hi) {
  return py_str(index) + " not in [" + std::to_string(lo) + ".." + std::to_string(hi) + "]";
}

std::string outside_set(const Value& index, const Value& set_name) {
  return py_str(index) + " not in " + py_str(set_name);
}

std::string out_of_domain(const std::string& name, const std::vector<Value>& indices,
                          const std::vector<std::string>& details) {
  std::string joined;
  for (std::size_t i = 0; i < details.size(); ++i) joined += (i ? "; " : "") + details[i];
  // The indices print as one Python list, with quotes around strings, while outside_range and
  // outside_set show a bare string. Details "0 not in [1..4]" and "q not in S" are joined as "0
  // not in [1..4]; q not in S".
  return "Index " + py_repr(Value::list(indices)) + " for '" + name +
         "' is out of declared domain (" + joined + ")";
}

std::string nonlinear_term(const std::string& kind) {
  return "Semantic Error: Unsupported nonlinear term type: " + kind;
}

std::string coefficient_out_of_range(const std::string& where, const std::string& column,
                                     double value) {
  return "Coefficient out of range: " + where + " gives column '" + column + "' the coefficient " +
         py_float_repr(value) +
         " (a number beyond the floating-point range, such as data computed as 1e308 * 10)";
}

std::string strict_comparison(const std::string& op) {
  return "Semantic Error: Strict comparison '" + op +
         "' over continuous variables or fractional coefficients cannot be stated exactly; use '" +
         (op == "<" ? "<=" : ">=") + "'";
}

std::string tuple_key_not_found(const std::string& name, const Value& key) {
  return "Not found: tuple-indexed variable or parameter '" + name + "[" + py_repr(key) + "]'";
}

}  // namespace zelmar::refusal_text
