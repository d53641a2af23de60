// Small helpers shared by the expression evaluator and name resolution: node field access,
// Python's printed forms of values and pairs, and the numeric conversions these parts use.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shared_types/errors.hpp"
#include "shared_types/eval_result.hpp"
#include "shared_types/logger.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/value.hpp"

namespace zelmar::sparse_emitter {

// True when `v` is the text `s`.
inline bool is_text(const Value& v, std::string_view s) { return v.is_str() && v.as_str() == s; }

// The key "type" of every node, made once.
inline const Value& type_key() {
  static const Value kType("type");
  return kType;
}

// The "type" entry of a node as text ("" when absent or not text). The text belongs to the node:
// bind the result to a reference only while the node is alive and unchanged.
inline const std::string& node_type(const Value& node) {
  static const std::string kNone;
  if (!node.is_dict()) return kNone;
  const Value* t = node.as_dict().find(type_key());
  const std::string* text = t ? t->if_str() : nullptr;
  return text ? *text : kNone;
}

// The entry `key` of a mapping node, or null when the node has none (no copy, no new key value).
inline const Value* field_ptr(const Value& node, std::string_view key) {
  if (!node.is_dict()) return nullptr;
  const Dict& d = node.as_dict();
  if (!d.indexed()) {
    for (const auto& kv : d)
      if (const std::string* k = kv.first.if_str(); k && *k == key) return &kv.second;
    return nullptr;
  }
  return d.find(Value(key));
}

// node.at(key) without making a key value: the entry, else the same TypeError or KeyError.
inline const Value& field_at(const Value& node, std::string_view key) {
  if (const Value* v = field_ptr(node, key)) return *v;
  return node.at(Value(key));
}

// The entry `key` of a mapping node, or None when the node has none.
inline Value field_or_none(const Value& node, const char* key) {
  const Value* v = field_ptr(node, key);
  return v ? *v : Value();
}

// Python's str() of a value: a text unchanged, anything else in its literal form.
inline std::string printed(const Value& v) { return py_str(v); }

// "<class 'float'>" and the like.
inline std::string class_text(const Value& v) {
  return std::string("<class '") + v.type_name() + "'>";
}

// A coefficient map as Python prints a dict of floats.
inline std::string coef_map_text(const CoefMap& coefs) {
  std::string out = "{";
  bool first = true;
  for (const auto& [name, coef] : coefs) {
    if (!first) out += ", ";
    first = false;
    py_str_repr_to(out, name);
    out += ": ";
    py_float_repr_to(out, coef);
  }
  out += '}';
  return out;
}

// An evaluation pair as Python prints the tuple (coef_dict, value).
inline std::string pair_text(const EvalResult& r) {
  return "(" + coef_map_text(r.coef_dict) + ", " + py_repr(r.value) + ")";
}

// Symbolic for arithmetic: a text or a tuple constant.
inline bool is_symbolic_const(const Value& v) { return v.is_str() || v.is_tuple(); }

// A whole float as the int of the same value; every other value unchanged.
inline Value normalize_whole(const Value& v) {
  if (v.is_float()) {
    double d = v.as_float();
    if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 &&
        d < 9223372036854775808.0)
      return Value(static_cast<std::int64_t>(d));
  }
  return v;
}

// Python's int() of a generation-time value: ints and bools as they are, floats truncated toward
// zero, decimal integer numeral texts read; ValueError or TypeError otherwise (never semantic).
std::int64_t int_conversion(const Value& v);

// Python's float(): numbers by value, numeral texts read; ValueError or TypeError otherwise.
double float_conversion(const Value& v);

// An index outside the declared domain of a variable or of a parameter's positional data. It is a
// SemanticError for every caller; name resolution lets it through where a plain miss would only
// mean "not held by this source".
class DomainError : public SemanticError {
 public:
  explicit DomainError(const std::string& message) : SemanticError(message) {}
};

// The module logger, and whether its debug lines are wanted (tested before a line is built).
logging::Logger& sparse_log();
inline bool debug_on() { return sparse_log().is_enabled_for(logging::DEBUG); }

}  // namespace zelmar::sparse_emitter
