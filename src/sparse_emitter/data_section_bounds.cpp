// The data section's own evaluators of range bounds, and the bounds of a range dimension.
//
// They are narrower than the generator's bound evaluation: numbers, names of data entries and the
// operators + - * / (the floor quotient) on integers; every result is an integer. Any other
// operator is refused, never read as a division. How the four evaluators differ:
//
//   evaluator    non-mapping node      absent type      other operator             other kind
//   DriverLocal  "Unsupported range bound expr" for all four
//   ShapeCheck   TypeError             KeyError         "Unsupported binop in      "Unsupported
//   range TupleRange   TypeError             KeyError          range bound expr: " + op   bound
//   expr" EntryCheck   TypeError             KeyError         (the same)                 ... + ": "
//   + node
#include <limits>
#include <string_view>

#include "shared_types/pytext.hpp"
#include "sparse_emitter/data_section.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/lookup_caches.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter::data_section {

namespace {

constexpr const char* kUnsupported = "Unsupported range bound expr";

[[noreturn]] void overflow() {
  throw OverflowError("range bound arithmetic overflows a 64-bit integer");
}

// Python's a // b on integers: the quotient rounded toward negative infinity.
std::int64_t floor_quotient(std::int64_t a, std::int64_t b) {
  if (b == 0) throw ZeroDivisionError("integer division or modulo by zero");
  if (a == std::numeric_limits<std::int64_t>::min() && b == -1) overflow();
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

std::int64_t eval_node(BoundEvaluator which, const Value& expr, const Value& data) {
  const bool driver = which == BoundEvaluator::DriverLocal;
  if (!expr.is_dict()) {
    if (driver) throw RangeBoundError(kUnsupported);
    throw TypeError(std::string("'") + expr.type_name() + "' object is not subscriptable");
  }
  const Value type = driver ? expr.get("type") : expr.at("type");
  if (type.is_str() && type.as_str() == "number") return int_conversion(expr.at("value"));
  if (type.is_str() && type.as_str() == "name") return int_conversion(data.at(expr.at("value")));
  if (type.is_str() && type.as_str() == "binop") {
    const Value& op = expr.at("op");
    // Both operands first: a fault inside an operand is reported before an unknown operator.
    std::int64_t l = eval_node(which, expr.at("left"), data);
    std::int64_t r = eval_node(which, expr.at("right"), data);
    std::int64_t out = 0;
    const std::string o = op.is_str() ? op.as_str() : std::string();
    if (op.is_str() && o == "+") {
      if (__builtin_add_overflow(l, r, &out)) overflow();
      return out;
    }
    if (op.is_str() && o == "-") {
      if (__builtin_sub_overflow(l, r, &out)) overflow();
      return out;
    }
    if (op.is_str() && o == "*") {
      if (__builtin_mul_overflow(l, r, &out)) overflow();
      return out;
    }
    if (op.is_str() && o == "/") return floor_quotient(l, r);
    if (driver) throw RangeBoundError(kUnsupported);
    throw RangeBoundError("Unsupported binop in range bound expr: " + text_form(op));
  }
  if (which == BoundEvaluator::EntryCheck)
    throw RangeBoundError(std::string(kUnsupported) + ": " + py_repr(expr));
  throw RangeBoundError(kUnsupported);
}

}  // namespace

std::int64_t eval_range_bound(BoundEvaluator which, const Value& expr, const Value& data) {
  return eval_node(which, expr, data);
}

std::pair<std::int64_t, std::int64_t> DataSectionRun::get_range_bounds(const Value& rng_dim) {
  const Value start = rng_dim.get("start");
  const Value end = rng_dim.get("end");
  if (start.is_dict() && end.is_dict()) {
    std::int64_t s = eval_range_bound(BoundEvaluator::TupleRange, start, data);
    return {s, eval_range_bound(BoundEvaluator::TupleRange, end, data)};
  }
  const Value name = rng_dim.get("name");
  Value decl = find_decl_fast(gen, name, "range_declaration_inline");
  if (decl.is_dict()) {
    std::int64_t s = eval_range_bound(BoundEvaluator::TupleRange, decl.at("start"), data);
    return {s, eval_range_bound(BoundEvaluator::TupleRange, decl.at("end"), data)};
  }
  Value rd = data.get(name);
  if (rd.is_dict()) {
    Value t = rd.get("type");
    if (t.is_str() && t.as_str() == "range_data") {
      std::int64_t s = int_conversion(rd.at("start"));
      return {s, int_conversion(rd.at("end"))};
    }
  }
  throw SemanticError("Named range '" + text_form(name) + "' has no bounds.");
}

}  // namespace zelmar::sparse_emitter::data_section
