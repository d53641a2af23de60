/*
 * Computes the value of an expression by a recursive walk over the syntax tree. eval dispatches on
 * the node kind and its helpers call back into eval for their operands, sharing an Env that works
 * as a stack: inner loop variables stand at its end and are found first. Names not bound there
 * come from the symbol table, as stored data or as a body evaluated on demand. Each visited node
 * counts against a step limit, and errors leave through functions that do not return. literal_node
 * goes the other way and turns a finished value into a tree node.
 */
#include "platform/compiler/core/ground_eval.hpp"

#include <cmath>
#include <limits>
#include <unordered_set>

#include "platform/compiler/core/mod_errors.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/work_stop.hpp"

namespace zelmar::platform::mod {

namespace {

// Truth values count as integers in arithmetic, true as 1 and false as 0, so true + true gives the
// integer 2.
bool is_intlike(const Value& v) { return v.is_int() || v.is_bool(); }

std::string kind_text(const Value& v) {
  switch (v.kind()) {
    case Kind::Int:
      return "an integer";
    case Kind::Float:
      return "a real";
    case Kind::Str:
      return "a text";
    case Kind::Bool:
      return "a truth value";
    case Kind::Tuple:
      return "a tuple";
    // Sets and arrays are both held as lists, so the kind alone cannot tell them apart and the
    // wording names both.
    case Kind::List:
      return "a set or an array";
    default:
      return "a value";
  }
}

// A value as it is shown in messages: 3, 2.5, "a", <1, "a">.
std::string show(const Value& v) {
  if (v.is_str()) return "\"" + v.as_str() + "\"";
  if (v.is_tuple()) {
    std::string s = "<";
    bool first = true;
    for (const Value& c : v.items()) {
      if (!first) s += ", ";
      first = false;
      s += show(c);
    }
    return s + ">";
  }
  if (v.is_bool()) return v.as_bool() ? "true" : "false";
  if (v.is_list()) return "a set or array";
  return py_repr(v);
}

}  // namespace

// Tuples recurse, so <1, "a"> becomes a tuple_literal whose elements are a number node and a
// string_literal node. The truth-value test comes before the number test because is_number also
// accepts truth values; in the other order, true would come out as a number node. A value of
// another kind, such as a list, becomes the number 0.
Value literal_node(const Value& v) {
  Value n = Value::dict();
  if (v.is_bool()) {
    n.set("type", "boolean_literal");
    n.set("value", v);
    n.set("sem_type", "boolean");
  } else if (v.is_number()) {
    n.set("type", "number");
    n.set("value", v);
  } else if (v.is_str()) {
    n.set("type", "string_literal");
    n.set("value", v);
  } else if (v.is_tuple()) {
    std::vector<Value> elems;
    for (const Value& c : v.items()) elems.push_back(literal_node(c));
    n.set("type", "tuple_literal");
    n.set("elements", Value::list(std::move(elems)));
  } else {
    n.set("type", "number");
    n.set("value", 0);
  }
  return n;
}

// Declared [[noreturn]], which is why functions here that return a value can end in a call to it
// without a return statement.
void GroundEvaluator::fail(Pos pos, const std::string& message) const {
  fail_at("Model error", src_, pos, message);
}

// The names bound in env are handed over along with the syntax tree, so the error is raised with
// knowledge of the loop variables in force at this point.
void GroundEvaluator::undeclared(const std::string& name, Pos pos, const Env& env) const {
  std::vector<std::string_view> loop_vars;
  for (const Binding& b : env) loop_vars.push_back(b.name);
  fail_undeclared(src_, pos, name, syn_, loop_vars);
}

// Runs once per evaluated node and once per loop value, so it is also where a long evaluation
// notices a request to stop. steps_ is a reference to a counter held outside this object, so the
// total carries on between calls to eval. A limit of 1000 lets step 1000 pass and fails at step
// 1001.
void GroundEvaluator::count_step(Pos pos) {
  poll_stop();
  if (++steps_ > limits_.max_eval_steps)
    fail(pos, "evaluating the model's data takes more than " +
                  std::to_string(limits_.max_eval_steps) +
                  " steps here; the model is too large to compile");
}

// Accepts 4, true (as 1) and 4.0, and rejects 4.5, infinities and NaN.
std::int64_t GroundEvaluator::to_int(const Value& v, Pos pos, const std::string& what) {
  if (is_intlike(v)) return v.as_int();
  if (v.is_float()) {
    double d = v.as_float();
    // The size test keeps the cast defined: a real beyond the 64-bit range has no int64 value, and
    // 9.2e18 lies just under the largest one. NaN and infinities are ruled out first.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18)
      return static_cast<std::int64_t>(d);
  }
  fail(pos, what + " must be an integer, not " + kind_text(v) + " (" + show(v) + ")");
}

// The step is counted before the node is looked at, so brackets and literals cost one step each as
// well. Env is passed by reference and has the same bindings on return as on entry, since for_each
// pops what it pushes.
Value GroundEvaluator::eval(ExprId id, Env& env) {
  const Expr& x = syn_.at(id);
  count_step(x.pos);
  switch (x.kind) {
    case ExprKind::Number:
      return x.literal;
    case ExprKind::String:
      return Value(x.text);
    case ExprKind::Bool:
      return x.literal;
    case ExprKind::Name:
      return eval_name(x, env);
    case ExprKind::Subscript:
      return eval_subscript(x, env);
    case ExprKind::Field:
      return eval_field(x, env);
    case ExprKind::Unary:
      return eval_unary(x, env);
    case ExprKind::Binary:
      return eval_binary(x, env);
    case ExprKind::Paren:
      return eval(x.args[0], env);
    case ExprKind::Conditional:
      // Just the chosen branch is evaluated, so `n == 0 ? 0 : 10 div n` gives 0 for n = 0 without
      // reaching the division.
      return eval_condition(x.args[0], env, "the condition of '?'") ? eval(x.args[1], env)
                                                                    : eval(x.args[2], env);
    case ExprKind::Call:
      return eval_call(x, env);
    case ExprKind::Aggregate:
      return eval_aggregate(x, env);
    case ExprKind::TupleLiteral: {
      std::vector<Value> comps;
      for (ExprId a : x.args) comps.push_back(eval(a, env));
      return Value::tuple(std::move(comps));
    }
    case ExprKind::SetLiteral:
    case ExprKind::Comprehension:
      return eval_set(x, env);
    // Unlike a set, an array keeps duplicates and the order as written, because position decides
    // which index a value belongs to.
    case ExprKind::ArrayLiteral: {
      std::vector<Value> items;
      items.reserve(x.args.size());
      for (ExprId a : x.args) items.push_back(eval(a, env));
      return Value::list(std::move(items));
    }
    case ExprKind::Chain:
      fail(x.pos, "a chained comparison (lo <= e <= hi) stands only as a constraint");
  }
  fail(x.pos, "this expression cannot be evaluated");
}

// Numbers are not taken as conditions: 1 is rejected where true is expected. `what` opens the
// error message, which points at the start of the condition.
bool GroundEvaluator::eval_condition(ExprId e, Env& env, const char* what) {
  Value v = eval(e, env);
  if (!v.is_bool())
    fail(syn_.at(e).start, std::string(what) + " must be true or false, not " + kind_text(v));
  return v.as_bool();
}

// Looks from the end of env backwards, so the innermost loop variable hides outer ones and any
// symbol of the same name. type_of resolves names in the same order; the two must agree, or a
// field would be looked up in the wrong tuple type.
Value GroundEvaluator::eval_name(const Expr& x, Env& env) {
  for (auto it = env.rbegin(); it != env.rend(); ++it)
    if (it->name == x.text) return it->value;
  const Symbol* s = syms_.find(x.text);
  if (!s) undeclared(x.text, x.pos, env);
  switch (s->kind) {
    case SymKind::Param:
    case SymKind::Set:
      return s->value;
    case SymKind::Dexpr:
      if (!s->dims.empty()) fail(x.pos, quoted(x.text) + " is indexed: write " + x.text + "[...]");
      // The index list can be empty here because a symbol with dimensions was refused on the line
      // before.
      return dexpr_value(*s, {}, x.pos);
    case SymKind::Range:
      fail(x.pos, "the range " + quoted(x.text) + " stands only after 'in' or in brackets");
    case SymKind::Dvar:
    case SymKind::Result:
      fail(x.pos, quoted(x.text) +
                      " depends on decision variables, so its value is not known before solving");
    case SymKind::TupleType:
      break;
  }
  fail(x.pos, quoted(x.text) + " is a tuple type, not a value");
}

// Evaluates the body afresh on each call; nothing is cached, so repeated uses add to the step
// count each time. idx must hold one value per dimension, since it is read by dimension number
// without a check; both callers see to that.
Value GroundEvaluator::dexpr_value(const Symbol& s, const std::vector<Value>& idx, Pos pos) {
  if (s.reads_variables)
    fail(pos, quoted(s.name) +
                  " depends on decision variables, so its value is not known before solving");
  // The body gets an Env of its own with just its index names. Loop variables of the calling
  // expression stay out of reach, so one that shares a name with something in the body cannot
  // change its meaning.
  Env inner;
  for (std::size_t d = 0; d < s.dims.size(); ++d)
    inner.push_back(Binding{s.dims[d].index_name, idx[d], s.dims[d].element_type()});
  return eval(s.body_expr, inner);
}

// The name is looked up among the symbols alone, not in env. The number of indices is checked
// before any of them is evaluated, and both paths at the end rely on that count.
Value GroundEvaluator::eval_subscript(const Expr& x, Env& env) {
  const Symbol* s = syms_.find(x.text);
  if (!s) undeclared(x.text, x.pos, env);
  if (s->kind != SymKind::Param && s->kind != SymKind::Dexpr) {
    if (s->kind == SymKind::Dvar || s->kind == SymKind::Result)
      fail(x.pos, quoted(x.text) +
                      " depends on decision variables, so its value is not known before solving");
    fail(x.pos, quoted(x.text) + " cannot be indexed");
  }
  if (x.args.size() != s->dims.size())
    fail(x.pos, quoted(x.text) + " has " + std::to_string(s->dims.size()) + " dimension" +
                    (s->dims.size() == 1 ? "" : "s") + " but " + std::to_string(x.args.size()) +
                    " ind" + (x.args.size() == 1 ? "ex is" : "ices are") + " given");
  std::vector<Value> idx;
  idx.reserve(x.args.size());
  for (ExprId a : x.args) idx.push_back(eval(a, env));
  if (s->kind == SymKind::Dexpr) {
    // The positions are dropped; the calls are made for their errors. A computed body has no
    // stored data to run out of, so without this check an index outside the dimension would still
    // yield a value.
    for (std::size_t d = 0; d < idx.size(); ++d) dim_position(*s, d, idx[d], x.pos);
    return dexpr_value(*s, idx, x.pos);
  }
  return index_into(*s, idx, x.pos);
}

// For a set the position comes from the set's own lookup; for a range it is the distance from the
// lower bound. In a range -2..5 the index 3 stands at position 5. A real such as 3.0 is accepted
// in a range, 3.5 is not.
std::size_t GroundEvaluator::dim_position(const Symbol& s, std::size_t d, const Value& v, Pos pos) {
  const DimInfo& dim = s.dims[d];
  if (dim.kind == DimInfo::Kind::Set) {
    auto found = dim.set ? dim.set->position_of(v) : std::nullopt;
    if (!found)
      fail(pos, show(v) + " is not an element of " + quoted(dim.label) + " (index " +
                    std::to_string(d + 1) + " of " + quoted(s.name) + ")");
    return *found;
  }
  bool integral =
      is_intlike(v) || (v.is_float() && std::isfinite(v.as_float()) &&
                        std::floor(v.as_float()) == v.as_float() && std::fabs(v.as_float()) < 9e18);
  if (!integral)
    fail(pos,
         "the index " + show(v) + " of " + quoted(s.name) + " must be an integer in " + dim.label);
  // The cast is reached just for finite whole reals below 9e18 in size, so it stays within 64
  // bits.
  std::int64_t iv = is_intlike(v) ? v.as_int() : static_cast<std::int64_t>(v.as_float());
  if (iv < dim.lo || iv > dim.hi)
    fail(pos, "the index " + show(v) + " of " + quoted(s.name) + " is outside " + dim.label);
  // Subtracting as unsigned avoids signed overflow when the range is wider than the largest int64.
  // The check above ensures iv is not below lo, so the difference is the true distance.
  return static_cast<std::size_t>(static_cast<std::uint64_t>(iv) -
                                  static_cast<std::uint64_t>(dim.lo));
}

// Peels off one dimension per index: with dimensions 1..2 and 1..3, the indices 2 and 3 pick entry
// 1 of the outer list and then entry 2 of the inner one. Each level may be a list, read by
// position, or a dict, read by the index value itself, and the two can be mixed.
Value GroundEvaluator::index_into(const Symbol& s, const std::vector<Value>& idx, Pos pos) {
  Value cur = s.value;
  for (std::size_t d = 0; d < idx.size(); ++d) {
    const Value& v = idx[d];
    std::size_t p = dim_position(s, d, v, pos);  // also checks keyed data against the dimension
    if (cur.is_dict()) {
      const Value* found = cur.as_dict().find(v);
      if (!found)
        fail(pos, "the data of " + quoted(s.name) + " has no value for the index " + show(v));
      cur = *found;
      continue;
    }
    // The index may be valid while the data is shorter than the dimension, so the length is
    // checked separately before the element is read.
    if (!cur.is_list() || p >= cur.size())
      fail(pos, "the data of " + quoted(s.name) + " has no value for the index " + show(v));
    cur = cur[p];
  }
  return cur;
}

// A tuple value carries no field names, so the static type supplies the position and the value
// supplies the component. With fields (from, to), `.to` is position 1, which reads 8 from <5, 8>.
// An expression whose type is not known is rejected even if it evaluates to a tuple.
Value GroundEvaluator::eval_field(const Expr& x, Env& env) {
  Type t = type_of(x.args[0], env);
  Value base = eval(x.args[0], env);
  if (!base.is_tuple() || t.base != Type::Base::Tuple || !t.tuple)
    fail(x.pos, "'." + x.text + "' needs a tuple of a declared tuple type");
  int k = t.tuple->field_index(x.text);
  if (k < 0)
    fail(x.pos, quoted(x.text) + " is not a field of the tuple type " + quoted(t.tuple->name));
  if (static_cast<std::size_t>(k) >= base.size())
    fail(x.pos, "the tuple has no field " + quoted(x.text));
  return base[static_cast<std::size_t>(k)];
}

// Evaluates nothing and counts no steps. Where the type cannot be told, as for calls and
// conditionals, it returns an empty Type instead of failing, and the caller decides what that
// means.
Type GroundEvaluator::type_of(ExprId id, const Env& env) const {
  const Expr& x = syn_.at(id);
  switch (x.kind) {
    case ExprKind::Number:
      return Type::of(x.literal.is_int() ? Type::Base::Int : Type::Base::Float);
    case ExprKind::String:
      return Type::of(Type::Base::String);
    case ExprKind::Bool:
      return Type::of(Type::Base::Bool);
    case ExprKind::Paren:
      return type_of(x.args[0], env);
    case ExprKind::TupleLiteral:
      return Type::of(Type::Base::Tuple);
    case ExprKind::Name: {
      for (auto it = env.rbegin(); it != env.rend(); ++it)
        if (it->name == x.text) return it->type;
      const Symbol* s = syms_.find(x.text);
      if (s && (s->kind == SymKind::Param || s->kind == SymKind::Dexpr)) return s->type;
      return Type{};
    }
    case ExprKind::Subscript: {
      const Symbol* s = syms_.find(x.text);
      // For an indexed symbol, `type` describes one element, so the indices need no look here.
      if (s && (s->kind == SymKind::Param || s->kind == SymKind::Dexpr)) return s->type;
      return Type{};
    }
    case ExprKind::Field: {
      Type b = type_of(x.args[0], env);
      if (b.base == Type::Base::Tuple && b.tuple) {
        int k = b.tuple->field_index(x.text);
        if (k >= 0) return b.tuple->fields[static_cast<std::size_t>(k)].type;
      }
      return Type{};
    }
    default:
      return Type{};
  }
}

// '!' takes truth values alone, while '+' and '-' take numbers, truth values included: -true gives
// -1.
Value GroundEvaluator::eval_unary(const Expr& x, Env& env) {
  Value v = eval(x.args[0], env);
  if (x.op == Op::Not) {
    if (!v.is_bool()) fail(x.pos, "'!' needs true or false, not " + kind_text(v));
    return Value(!v.as_bool());
  }
  if (!v.is_number())
    fail(x.pos, "'" + std::string(op_text(x.op)) + "' needs a number, not " + kind_text(v));
  if (x.op == Op::Plus) return v;
  if (v.is_float()) return Value(-v.as_float());
  std::int64_t i = v.as_int();
  // The smallest int64 has no positive counterpart, so negating it would overflow.
  if (i == std::numeric_limits<std::int64_t>::min()) fail(x.pos, "integer overflow in '-'");
  return Value(-i);
}

// Handles the logical operators first because they must not evaluate both sides up front.
// Comparisons come next, then arithmetic, where two integers stay exact and any real operand makes
// the result real.
Value GroundEvaluator::eval_binary(const Expr& x, Env& env) {
  if (x.op == Op::And || x.op == Op::Or || x.op == Op::Implies) {
    const char* what = x.op == Op::And  ? "an operand of '&&'"
                       : x.op == Op::Or ? "an operand of '||'"
                                        : "an operand of '=>'";
    // The left side alone may settle the result: false for '&&', true for '||', and false for
    // '=>', which then holds. So `n != 0 && 10 div n > 1` is false for n = 0 and never divides.
    bool a = eval_condition(x.args[0], env, what);
    if (x.op == Op::And && !a) return Value(false);
    if (x.op == Op::Or && a) return Value(true);
    if (x.op == Op::Implies && !a) return Value(true);
    return Value(eval_condition(x.args[1], env, what));
  }
  Value a = eval(x.args[0], env);
  Value b = eval(x.args[1], env);
  std::string op = op_text(x.op);
  if (is_comparison(x.op)) {
    // Integers, reals and truth values compare with one another as numbers; texts and tuples
    // compare just with their own kind.
    bool num = a.is_number() && b.is_number();
    bool same = num || (a.is_str() && b.is_str()) || (a.is_tuple() && b.is_tuple());
    if (!same) fail(x.pos, "cannot compare " + kind_text(a) + " with " + kind_text(b));
    if (a.is_tuple() && x.op != Op::Eq && x.op != Op::Ne)
      fail(x.pos, "tuples can only be compared with '==' or '!='");
    switch (x.op) {
      case Op::Eq:
        return Value(a == b);
      case Op::Ne:
        return Value(a != b);
      case Op::Lt:
        return Value(py_lt(a, b));
      case Op::Le:
        return Value(py_le(a, b));
      case Op::Gt:
        return Value(py_gt(a, b));
      default:
        return Value(py_ge(a, b));
    }
  }
  if (!a.is_number() || !b.is_number())
    fail(x.pos, "'" + op + "' needs numbers, not " + kind_text(!a.is_number() ? a : b));
  bool ints = is_intlike(a) && is_intlike(b);
  if (x.op == Op::IntDiv || x.op == Op::Mod) {
    if (!ints) fail(x.pos, "'" + op + "' needs integers; use '/' for reals");
    std::int64_t p = a.as_int(), q = b.as_int();
    if (q == 0) fail(x.pos, "division by zero in '" + op + "'");
    // The smallest int64 divided by -1 does not fit in 64 bits, and in C++ both / and % are
    // undefined for that pair. The remainder is 0 mathematically, so mod can still answer while
    // div has to fail.
    if (p == std::numeric_limits<std::int64_t>::min() && q == -1) {
      if (x.op == Op::Mod) return Value(0);
      fail(x.pos, "integer overflow in 'div'");
    }
    // C++ division truncates toward zero, so -7 div 2 is -3 and -7 mod 2 is -1.
    return x.op == Op::IntDiv ? Value(p / q) : Value(p % q);
  }
  if (x.op == Op::Div) {
    // '/' works on reals even for two integers: 7 / 2 is 3.5 and 6 / 2 is a real 3.
    double q = b.as_float();
    if (q == 0.0) fail(x.pos, "division by zero");
    return Value(a.as_float() / q);
  }
  if (ints) {
    std::int64_t p = a.as_int(), q = b.as_int(), r = 0;
    // The builtins report overflow instead of wrapping. Division and remainder have returned by
    // now, so the last alternative is multiplication.
    bool overflow = x.op == Op::Add   ? __builtin_add_overflow(p, q, &r)
                    : x.op == Op::Sub ? __builtin_sub_overflow(p, q, &r)
                                      : __builtin_mul_overflow(p, q, &r);
    if (overflow) fail(x.pos, "integer overflow in '" + op + "'");
    return Value(r);
  }
  double p = a.as_float(), q = b.as_float();
  double r = x.op == Op::Add ? p + q : x.op == Op::Sub ? p - q : p * q;
  return Value(r);
}

// The result of the minimum and maximum functions is an integer if all arguments are; one real
// argument makes it real, even if an integer wins: minl(1, 2.5) gives a real 1. Arguments are
// evaluated in order, and on a tie the earlier one is kept.
Value GroundEvaluator::eval_call(const Expr& x, Env& env) {
  const std::string& f = x.text;
  if (f == "minl" || f == "maxl" || f == "min" || f == "max") {
    if (x.args.empty()) fail(x.pos, quoted(f) + " needs at least one value");
    bool want_min = f == "minl" || f == "min";
    Value best;
    bool all_int = true;
    for (ExprId a : x.args) {
      Value v = eval(a, env);
      if (!v.is_number()) fail(syn_.at(a).start, quoted(f) + " takes numbers, not " + kind_text(v));
      if (!is_intlike(v)) all_int = false;
      if (best.is_none() || (want_min ? py_lt(v, best) : py_gt(v, best))) best = v;
    }
    if (!all_int) return Value(best.as_float());
    return Value(best.as_int());
  }
  if (f == "sqrt") {
    if (x.args.size() != 1) fail(x.pos, "'sqrt' takes one value");
    Value v = eval(x.args[0], env);
    if (!v.is_number()) fail(x.pos, "'sqrt' takes a number, not " + kind_text(v));
    if (v.as_float() < 0) fail(x.pos, "'sqrt' of a negative number");
    return Value(std::sqrt(v.as_float()));
  }
  fail(x.pos, "unknown function " + quoted(f) + " (known: minl, maxl, sqrt)");
}

// for_each binds the loop variables and runs the callback for each combination that passes the
// filter. A sum starts at 0, so summing over nothing gives 0, whereas a minimum or maximum starts
// without a value and fails if none arrives.
Value GroundEvaluator::eval_aggregate(const Expr& x, Env& env) {
  bool is_sum = x.text == "sum";
  bool want_min = x.text == "min";
  Value acc = is_sum ? Value(0) : Value();
  for_each(x.iters, x.filter, env, [&] {
    Value v = eval(x.args[0], env);
    if (!v.is_number())
      fail(syn_.at(x.args[0]).start, quoted(x.text) + " takes numbers, not " + kind_text(v));
    if (v.is_bool()) v = Value(v.as_int());
    if (is_sum) {
      // The sum stays an exact integer until the first real term and is real from then on: 1, 2,
      // 0.5 runs through 1, 3, 3.5. Overflow is tested for the integer part.
      if (acc.is_int() && v.is_int()) {
        std::int64_t r = 0;
        if (__builtin_add_overflow(acc.as_int(), v.as_int(), &r))
          fail(x.pos, "integer overflow in 'sum'");
        acc = Value(r);
      } else {
        acc = Value(acc.as_float() + v.as_float());
      }
    } else if (acc.is_none() || (want_min ? py_lt(v, acc) : py_gt(v, acc))) {
      acc = v;
    }
  });
  if (acc.is_none()) fail(x.pos, quoted(x.text) + " over no values");
  return acc;
}

// Elements keep the order of their first appearance, so {3, 1, 3} gives 3, 1. `seen` rejects
// repeats while `items` holds the order, which the hash set could not provide.
Value GroundEvaluator::eval_set(const Expr& x, Env& env) {
  std::vector<Value> items;
  std::unordered_set<Value, PyHash, PyEq> seen;
  auto add = [&](Value v, Pos pos) {
    if (v.is_list() || v.is_dict())
      fail(pos, "a set element is a number, a text or a tuple, not " + kind_text(v));
    if (seen.insert(v).second) items.push_back(std::move(v));
  };
  if (x.kind == ExprKind::SetLiteral) {
    for (ExprId a : x.args) add(eval(a, env), syn_.at(a).start);
  } else {
    for_each(x.iters, x.filter, env, [&] { add(eval(x.args[0], env), syn_.at(x.args[0]).start); });
  }
  return Value::list(std::move(items));
}

}  // namespace zelmar::platform::mod
