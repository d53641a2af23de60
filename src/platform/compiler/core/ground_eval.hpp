// Evaluation of expressions whose value is known before solving: initialisers of parameters and
// sets, range bounds, and the parts of constraints written with operators that only data can
// take (div, mod, min/max aggregates). Works on the syntax tree, over the data and the values of
// earlier declarations, with OPL's arithmetic (int stays int; '/' gives a real; div and mod
// truncate toward zero).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/compiler/core/dat_parser.hpp"
#include "platform/compiler/core/mod_syntax.hpp"
#include "platform/compiler/core/model_symbols.hpp"
#include "shared_types/value.hpp"

namespace zelmar::platform::mod {

class GroundEvaluator {
 public:
  struct Binding {
    std::string_view name;
    Value value;
    Type type;
  };
  using Env = std::vector<Binding>;

  GroundEvaluator(const SourceText& source, const ModSyntax& syntax, const SymbolTable& symbols,
                  const ModelLimits& limits, std::uint64_t& steps)
      : src_(source), syn_(syntax), syms_(symbols), limits_(limits), steps_(steps) {}

  Value eval(ExprId e, Env& env);
  // The static type of `e` as far as it is known (tuple types of loop variables and arrays).
  Type type_of(ExprId e, const Env& env) const;

  // Calls fn() once per combination of the iterators' values that passes `filter`, with the
  // loop variables bound at the end of `env` (removed again afterwards).
  template <class F>
  void for_each(const std::vector<Iterator>& iters, ExprId filter, Env& env, F&& fn) {
    for_each_from(iters, 0, filter, env, fn);
  }

  // An integer bound: an int, or a real with an integral value.
  std::int64_t to_int(const Value& v, Pos pos, const std::string& what);
  // The value of `sym` at the given indices (one per dimension).
  Value index_into(const Symbol& sym, const std::vector<Value>& idx, Pos pos);

  [[noreturn]] void fail(Pos pos, const std::string& message) const;
  // "'x' is not declared", or "used before its declaration" when it is declared later.
  [[noreturn]] void undeclared(const std::string& name, Pos pos, const Env& env) const;

 private:
  SourceText src_;
  const ModSyntax& syn_;
  const SymbolTable& syms_;
  const ModelLimits& limits_;
  std::uint64_t& steps_;

  void count_step(Pos pos);
  Value eval_name(const Expr& x, Env& env);
  Value eval_subscript(const Expr& x, Env& env);
  Value eval_field(const Expr& x, Env& env);
  Value eval_unary(const Expr& x, Env& env);
  Value eval_binary(const Expr& x, Env& env);
  Value eval_call(const Expr& x, Env& env);
  Value eval_aggregate(const Expr& x, Env& env);
  Value eval_set(const Expr& x, Env& env);
  bool eval_condition(ExprId e, Env& env, const char* what);
  // Where index `v` of dimension `d` of `sym` stands (0-based); a clear error when outside.
  std::size_t dim_position(const Symbol& sym, std::size_t d, const Value& v, Pos pos);
  Value dexpr_value(const Symbol& sym, const std::vector<Value>& idx, Pos pos);

  template <class F>
  void for_each_from(const std::vector<Iterator>& iters, std::size_t k, ExprId filter, Env& env,
                     F& fn) {
    if (k == iters.size()) {
      if (filter == NO_EXPR || eval_condition(filter, env, "a filter")) fn();
      return;
    }
    const Iterator& it = iters[k];
    const Domain& d = it.domain;
    auto visit = [&](Value v, Type t) {
      count_step(it.pos);
      env.push_back(Binding{it.name, std::move(v), t});
      for_each_from(iters, k + 1, filter, env, fn);
      env.pop_back();
    };
    if (d.kind == Domain::Kind::Interval) {
      std::int64_t lo = to_int(eval(d.lo, env), syn_.at(d.lo).start, "a range bound");
      std::int64_t hi = to_int(eval(d.hi, env), syn_.at(d.hi).start, "a range bound");
      for (std::int64_t i = lo; i <= hi; ++i) {
        visit(Value(i), Type::of(Type::Base::Int));
        if (i == hi) break;  // no overflow past INT64_MAX
      }
      return;
    }
    const Symbol* s = syms_.find(d.name);
    if (s && s->kind == SymKind::Range) {
      for (std::int64_t i = s->lo; i <= s->hi; ++i) {
        visit(Value(i), Type::of(Type::Base::Int));
        if (i == s->hi) break;
      }
      return;
    }
    if (s && s->kind == SymKind::Set) {
      Value elems = s->value;  // keeps the list alive while the loop runs
      for (const Value& v : elems.items()) visit(v, s->type);
      return;
    }
    if (!s) undeclared(d.name, d.pos, env);
    fail(d.pos, quoted_name(d.name) + " is not a range or a set");
  }

  static std::string quoted_name(std::string_view n) { return "'" + std::string(n) + "'"; }
};

// A model AST literal node for a value computed before solving: number, string_literal,
// boolean_literal or tuple_literal.
Value literal_node(const Value& v);

}  // namespace zelmar::platform::mod
