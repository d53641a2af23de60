// Range bounds as numbers: the static evaluator (names from the data mapping) and the dependent
// one (names from the iterator environment first, data read through them by the evaluator), and
// the bounds of named ranges.
#include <cmath>
#include <limits>

#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/iteration.hpp"
#include "sparse_emitter/lookup_caches.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

// Turns the parsed expressions of range ends into numbers by walking their dict nodes recursively,
// choosing a case by the "type" entry. The static walker keeps Python's numeric kinds, so a float
// may come out of it, while the dynamic walker returns a 64-bit integer from each step. When a
// name is neither in the loop environment nor a number in the data, the dynamic walker asks
// named_range_bounds, which runs the static walker on the two ends of an inline declaration.
// Integer overflow, unresolved names and unsupported nodes end in exceptions, not in a substitute
// value.
bool is_int_like(const Value& v) { return v.is_int() || v.is_bool(); }

[[noreturn]] void operand_type_error(const char* op, const Value& a, const Value& b) {
  throw TypeError(std::string("unsupported operand type(s) for ") + op + ": '" + a.type_name() +
                  "' and '" + b.type_name() + "'");
}

// a + b, a - b, a * b with Python's numeric kinds (bools count as ints).
Value number_arith(char op, const Value& a, const Value& b) {
  const char ops[2] = {op, 0};
  if (!a.is_number() || !b.is_number()) operand_type_error(ops, a, b);
  // Two ints stay in 64-bit arithmetic and give an int (True + 2 is 3); one float operand sends
  // both to doubles below, so 2 * 1.5 is 3.0.
  if (is_int_like(a) && is_int_like(b)) {
    std::int64_t x = a.as_int(), y = b.as_int(), r = 0;
    bool overflow = op == '+'   ? __builtin_add_overflow(x, y, &r)
                    : op == '-' ? __builtin_sub_overflow(x, y, &r)
                                : __builtin_mul_overflow(x, y, &r);
    if (overflow) throw OverflowError("range bound arithmetic overflows a 64-bit integer");
    return Value(r);
  }
  double x = a.as_float(), y = b.as_float();
  return Value(op == '+' ? x + y : op == '-' ? x - y : x * y);
}

// The result of a checked operation, read only after the operation has run.
std::int64_t checked(bool overflow, const std::int64_t& result) {
  // `result` is a reference because the order in which a call's arguments are evaluated is
  // unspecified: a copy could be taken before the builtin has written it and would then hold the
  // initial 0.
  if (overflow) throw OverflowError("range bound arithmetic overflows a 64-bit integer");
  return result;
}

}  // namespace

Value SciPyCSCCodeGenerator::_eval_bound(const Value& expr) {
  if (!expr.is_dict()) throw _unsupported_type_error("expr in index bound", class_text(expr));
  Value t = expr.get("type");
  // A missing or non-text type becomes the empty string, matches no case and reaches the throw at
  // the end.
  const std::string type = t.is_str() ? t.as_str() : std::string();
  if (type == "number") return expr.at("value");
  if (type == "name") {
    const Value& id = expr.at("value");
    // The data value is handed back whatever its kind; a non-number is refused only once
    // arithmetic is done on it.
    if (data_dict.has(id)) return data_dict.at(id);
    // A name the data does not hold has no value: never guess one.
    throw _unsupported_type_error("name in index bound", id);
  }
  if (type == "binop") {
    // Both sides are evaluated before the operator is looked at, so an unknown name in either is
    // reported ahead of an unsupported operator. Division has no case here, only in the dynamic
    // walker.
    Value l = _eval_bound(expr.at("left"));
    Value r = _eval_bound(expr.at("right"));
    const Value& op = expr.at("op");
    if (is_text(op, "+")) return number_arith('+', l, r);
    if (is_text(op, "-")) return number_arith('-', l, r);
    if (is_text(op, "*")) return number_arith('*', l, r);
    throw _unsupported_operator_error("index bound binop", op);
  }
  if (type == "uminus") {
    Value v = _eval_bound(expr.at("value"));
    if (is_int_like(v)) {
      // The smallest 64-bit integer has no positive counterpart, so negating it would be undefined
      // behaviour.
      if (v.as_int() == std::numeric_limits<std::int64_t>::min())
        throw OverflowError("range bound arithmetic overflows a 64-bit integer");
      return Value(-v.as_int());
    }
    if (v.is_float()) return Value(-v.as_float());
    throw TypeError(std::string("bad operand type for unary -: '") + v.type_name() + "'");
  }
  if (type == "parenthesized_expression") return _eval_bound(expr.at("expression"));
  if (type == "minl" || type == "maxl") {
    Value args = expr.get("args");
    if (args.is_none() || args.size() == 0) throw _unsupported_type_error("expr in index bound", t);
    Value best;
    bool first = true;
    for (const Value& a : args.items()) {
      Value v = _eval_bound(a);
      // The comparison is strict, so among equal arguments the first one stays, with its kind:
      // minl(2, 2.0) gives the int 2.
      if (first || (type == "minl" ? py_lt(v, best) : py_gt(v, best))) best = v;
      first = false;
    }
    return best;
  }
  throw _unsupported_type_error("expr in index bound", t);
}

std::int64_t SciPyCSCCodeGenerator::_eval_bound_dynamic(const Value& expr, const Value& env) {
  if (!expr.is_dict()) throw TypeError(std::string("expr must be a dict, not ") + expr.type_name());
  if (!env.is_dict()) throw TypeError(std::string("env must be a dict, not ") + env.type_name());
  Value t = expr.get("type");
  const std::string type = t.is_str() ? t.as_str() : std::string();
  if (type == "number") {
    // An absent value reads as 0; one that is present but not a number is an error.
    Value v = expr.get("value", Value(std::int64_t{0}));
    if (!v.is_number())
      throw _unsupported_type_error("number literal in index bound", class_text(v));
    return int_conversion(v);
  }
  if (type == "name") {
    Value id = expr.get("value");
    // The environment comes first, so a loop variable hides a data entry of the same name.
    if (env.has(id)) return int_conversion(env.at(id));
    Value data = data_dict.get(id);
    // Data that is not a number, such as a range_data dict, falls through to the named-range
    // lookup instead of failing here.
    if (data.is_number()) return int_conversion(data);
    if (id.is_str()) {
      // A range's name used as a bound stands for its upper end: with R = 1..3, the bound R is 3.
      if (auto bounds = named_range_bounds(*this, id.as_str())) return bounds->second;
    }
    throw _unsupported_type_error("name in index bound", id);
  }
  if (type == "binop") {
    Value op = expr.get("op");
    std::int64_t l = _eval_bound_dynamic(expr.get("left"), env);
    std::int64_t r = _eval_bound_dynamic(expr.get("right"), env);
    std::int64_t out = 0;
    if (is_text(op, "+")) return checked(__builtin_add_overflow(l, r, &out), out);
    if (is_text(op, "-")) return checked(__builtin_sub_overflow(l, r, &out), out);
    if (is_text(op, "*")) return checked(__builtin_mul_overflow(l, r, &out), out);
    if (is_text(op, "/")) {
      if (r == 0) throw ZeroDivisionError("integer division or modulo by zero");
      // This quotient, 2^63, does not fit in 64 bits, and the division itself would be undefined,
      // so it is caught before dividing.
      if (l == std::numeric_limits<std::int64_t>::min() && r == -1)
        throw OverflowError("range bound arithmetic overflows a 64-bit integer");
      std::int64_t q = l / r;
      // C++ division cuts toward zero, Python's // rounds down. For -7 / 2, q is -3 with a
      // remainder and differing signs, so it becomes -4; -6 / 2 has no remainder and stays -3.
      if ((l % r != 0) && ((l < 0) != (r < 0))) --q;
      return q;
    }
    throw _unsupported_operator_error("index bound binop", op);
  }
  if (type == "uminus") {
    std::int64_t v = _eval_bound_dynamic(expr.get("value"), env);
    if (v == std::numeric_limits<std::int64_t>::min())
      throw OverflowError("range bound arithmetic overflows a 64-bit integer");
    return -v;
  }
  if (type == "parenthesized_expression") return _eval_bound_dynamic(expr.get("expression"), env);
  if (type == "minl" || type == "maxl") {
    Value args = expr.get("args");
    if (args.is_none() || args.size() == 0) throw _unsupported_type_error("expr in index bound", t);
    std::int64_t best = 0;
    bool first = true;
    for (const Value& a : args.items()) {
      std::int64_t v = _eval_bound_dynamic(a, env);
      // `first` makes the first argument replace the placeholder 0; otherwise minl(4, 7) would
      // give 0.
      if (first || (type == "minl" ? v < best : v > best)) best = v;
      first = false;
    }
    return best;
  }
  if (type == "indexed_name" || type == "field_access" || type == "conditional") {
    // Data read through the loop values before this iterator (t in 1..dur[j], k in a.lo..a.hi):
    // the evaluator gives its value; a bound must be a whole number, never cut to one.
    EvalResult r = _eval_expr(expr, env);
    // Coefficients left in the result mean that it still depends on model columns, so it has no
    // fixed value to use as a bound.
    if (!r.coef_dict.empty() || !r.value.is_number())
      throw _unsupported_type_error("expr in index bound", t);
    const double v = r.value.as_float();
    // Infinity equals its own trunc, so it needs the separate finite test. 3.0 passes, 2.5 throws.
    if (!std::isfinite(v) || v != std::trunc(v))
      throw SemanticError("Semantic Error: range bound " + printed(r.value) +
                          " is not a whole number");
    return int_conversion(r.value);
  }
  throw _unsupported_type_error("expr in index bound", t);
}

std::optional<std::pair<std::int64_t, std::int64_t>> named_range_bounds(SciPyCSCCodeGenerator& gen,
                                                                        const std::string& name) {
  // An inline declaration wins over a data entry of the same name.
  Value decl = find_decl_fast(gen, Value(name), "range_declaration_inline");
  if (!decl.is_none())
    return std::make_pair(int_conversion(gen._eval_bound(decl.at("start"))),
                          int_conversion(gen._eval_bound(decl.at("end"))));
  // A range declared in the model and given in the data ("R = 1..3;").
  Value data = gen.data_dict.get(name);
  if (data.is_dict() && is_text(data.get("type"), "range_data"))
    return std::make_pair(int_conversion(data.at("start")), int_conversion(data.at("end")));
  // A range declared as external but without range data is an error of its own; for other names
  // the empty result lets the caller decide.
  if (!find_decl_fast(gen, Value(name), "range_declaration_external").is_none())
    throw gen._not_found_error("range data", name);
  return std::nullopt;
}

}  // namespace zelmar::sparse_emitter
