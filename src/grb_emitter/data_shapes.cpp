// Helpers of the data section that read nothing of its state: range-bound evaluation, integer
// conversion, element keys and set elements, the positional walk over nested lists, and the
// script texts of values and names.
#include <cmath>
#include <limits>

#include "grb_emitter/data_section.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/script_text.hpp"
#include "shared_types/utf8.hpp"

namespace zelmar::grb_emitter::data_section {

namespace {

// The [[noreturn]] here lets eval_range_bound end on a call to this function with no return
// statement after it.
[[noreturn]] void unsupported(const Value& v) {
  throw RangeBoundError("Unsupported range bound expr: " + py_str(v));
}

// Python's message for subscripting a value that is no mapping with a text key.
[[noreturn]] void not_subscriptable(const Value& v) {
  // The wording follows Python's refusal of node["type"], which depends on the kind of node: a
  // list gives "list indices must be integers or slices, not str".
  if (v.is_str()) throw TypeError("string indices must be integers, not 'str'");
  if (v.is_sequence())
    throw TypeError(std::string(v.type_name()) + " indices must be integers or slices, not str");
  throw TypeError("'" + std::string(v.type_name()) + "' object is not subscriptable");
}

[[noreturn]] void overflow() {
  throw OverflowError("range bound beyond the 64-bit integers that bounds may hold");
}

// C++ division truncates toward zero while Python's // rounds down, so the quotient drops by one
// when there is a remainder and the signs differ: -7 / 2 gives -3 and becomes -4, while -6 / 2
// stays -3.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  if (b == 0) throw ZeroDivisionError("integer division or modulo by zero");
  // The quotient would be 2^63, one past the largest int64, and the division itself is undefined
  // in C++, so this test has to come before it.
  if (a == std::numeric_limits<std::int64_t>::min() && b == -1) overflow();
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

std::int64_t int_conversion(const Value& v) {
  switch (v.kind()) {
    case Kind::Bool:
      return v.as_bool() ? 1 : 0;
    case Kind::Int:
      return v.as_int();
    case Kind::Float: {
      double d = v.as_float();
      if (std::isnan(d)) throw ValueError("cannot convert float NaN to integer");
      if (std::isinf(d)) throw OverflowError("cannot convert float infinity to integer");
      // The range test has to precede the cast, since casting an out-of-range double is undefined.
      // Its lower side is strict because -2^63 itself fits in an int64.
      double t = std::trunc(d);
      // 2^63 is the first double beyond the int64 range.
      if (t >= 9223372036854775808.0 || t < -9223372036854775808.0) overflow();
      return static_cast<std::int64_t>(t);
    }
    case Kind::Str:
      return py_int_of_text(v.as_str());
    default:
      throw TypeError(
          "int() argument must be a string, a bytes-like object or a real number, not '" +
          std::string(v.type_name()) + "'");
  }
}

std::int64_t eval_range_bound(const Value& expr, const Value& names, BoundMessages mode) {
  const bool names_node = mode == BoundMessages::NamesNode;
  if (!expr.is_dict()) {
    if (names_node) unsupported(expr);
    not_subscriptable(expr);
  }
  // With get, a missing type matches none of the tests below and reaches the final
  // unsupported(expr); with at, it fails here.
  Value type = names_node ? expr.get("type") : expr.at("type");
  // Conversion happens at each leaf, not on the final result: 2.5 * 2 is computed as 2 * 2 and
  // gives 4.
  if (is_text(type, "number")) return int_conversion(expr.at("value"));
  if (is_text(type, "name")) return int_conversion(names.at(expr.at("value")));
  if (is_text(type, "binop")) {
    const Value& op = expr.at("op");
    // Both operands are evaluated before the operator is looked at, so an error inside an operand
    // is reported ahead of an unknown operator. Overflow is likewise tested at each step:
    // (9223372036854775807 + 1) - 1 is refused although its final value would fit.
    std::int64_t left = eval_range_bound(expr.at("left"), names, mode);
    std::int64_t right = eval_range_bound(expr.at("right"), names, mode);
    std::int64_t out = 0;
    if (is_text(op, "+")) {
      if (__builtin_add_overflow(left, right, &out)) overflow();
      return out;
    }
    if (is_text(op, "-")) {
      if (__builtin_sub_overflow(left, right, &out)) overflow();
      return out;
    }
    if (is_text(op, "*")) {
      if (__builtin_mul_overflow(left, right, &out)) overflow();
      return out;
    }
    if (is_text(op, "/")) return floor_div(left, right);
    if (names_node) unsupported(expr);
    throw RangeBoundError("Unsupported binop in range bound expr: " + text_form(op));
  }
  unsupported(expr);
}

// Python cannot hash a list, so list labels must become tuples before they can serve as dict keys:
// [1, [2, 3]] gives (1, (2, 3)). A tuple is rebuilt as well, because it may hold lists.
Value to_key(const Value& x) {
  if (!x.is_sequence()) return x;
  const auto& items = x.items();
  std::vector<Value> out;
  out.reserve(items.size());
  for (const Value& item : items) out.push_back(to_key(item));
  return Value::tuple(std::move(out));
}

// The result refers into `v` or is `v` itself, so the argument must outlive it.
const Value& unwrap_set_record(const Value& v) {
  if (v.is_dict()) {
    if (const Value* elements = v.as_dict().find(Value("elements"))) return *elements;
  }
  return v;
}

std::vector<Value> iteration_items(const Value& v) {
  switch (v.kind()) {
    case Kind::List:
    case Kind::Tuple:
      return v.items();
    case Kind::Dict: {
      std::vector<Value> keys;
      keys.reserve(v.size());
      for (const auto& kv : v.as_dict()) keys.push_back(kv.first);
      return keys;
    }
    case Kind::Str: {
      std::vector<Value> chars;
      const std::string& s = v.as_str();
      std::size_t i = 0;
      while (i < s.size()) {
        std::size_t begin = i;
        // The call moves `i` past one whole character, so the substr below keeps multi-byte
        // characters intact: "é1" yields two items, not three.
        utf8_decode_one(s, i);
        chars.emplace_back(s.substr(begin, i - begin));
      }
      return chars;
    }
    default:
      throw TypeError("'" + std::string(v.type_name()) + "' object is not iterable");
  }
}

// Order and duplicates are kept, so an element's position in the result is its position in the
// source.
Value normalize_set_elems(const Value& obj) {
  const Value& elements = unwrap_set_record(obj);
  // This also covers a record whose "elements" is None, and it must come before iteration_items,
  // which throws for None.
  if (elements.is_none()) return Value::list();
  std::vector<Value> out;
  if (elements.is_sequence()) {
    const auto& items = elements.items();
    out.reserve(items.size());
    for (const Value& item : items) out.push_back(to_key(item));
  } else {
    for (const Value& item : iteration_items(elements)) out.push_back(to_key(item));
  }
  return Value::list(std::move(out));
}

namespace {

// Requires a list or tuple. One path vector is shared by the whole walk, so a visitor that wants
// to keep a path must copy it. For [[5, 6], [], 7] the visits are (0, 0), (0, 1) and (2).
bool walk(const Value& arr, std::vector<std::size_t>& path, const LeafVisitor& visit) {
  const auto& items = arr.items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    path.push_back(i);
    const bool go_on = items[i].is_sequence() ? walk(items[i], path, visit) : visit(path, items[i]);
    path.pop_back();
    // A false from any depth is passed up through each level, so no later leaf is visited.
    if (!go_on) return false;
  }
  return true;
}

}  // namespace

bool flatten_positions(const Value& arr, const LeafVisitor& visit) {
  std::vector<std::size_t> path;
  // A lone value is handled here because walk reads items() straight away.
  if (!arr.is_sequence()) return visit(path, arr);
  return walk(arr, path, visit);
}

std::string literal(const Value& v) { return zelmar::script_literal(v); }

void append_literal(std::string& out, const Value& v) { zelmar::append_script_literal(out, v); }

// A name that is not text is first turned into its printed form, so the integer 5 is named from
// "5".
std::string script_target(const Value& name) { return zelmar::script_name(text_form(name)); }

std::string derived_target(const Value& name, const char* suffix) {
  return zelmar::derived_script_name(text_form(name), suffix);
}

std::string text_form(const Value& v) {
  if (const std::string* s = v.if_str()) return *s;
  return py_str(v);
}

// The match is exact, whereas _generate_declarations tests only the "parameter_" prefix; a new
// parameter type has to be added both here and in decl_handlers.
bool is_parameter_type(const Value& type) {
  const std::string* t = type.if_str();
  if (!t) return false;
  return *t == "parameter_external" || *t == "parameter_external_indexed" ||
         *t == "parameter_external_explicit" || *t == "parameter_external_explicit_indexed" ||
         *t == "parameter_inline" || *t == "parameter_inline_indexed";
}

}  // namespace zelmar::grb_emitter::data_section
