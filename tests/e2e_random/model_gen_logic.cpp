// Random constraint forms built on conditions: counts and weighted sums of comparisons compared
// with a threshold (whole or fractional, from data or written in place), 0/1 variables equal to
// or ordered against a condition, and "!=" between integer expressions or 0/1 variables standing
// alone. Thresholds of a count standing alone are chosen around its value at the witness point,
// so that most models stay feasible.
#include "model_gen_internal.hpp"

namespace zelmar_random {

namespace {

std::vector<const VarDecl*> booleans(const std::vector<VarDecl>& vars, const Context& ctx) {
  std::vector<const VarDecl*> out;
  for (const VarDecl& v : vars)
    if (ctx.vars.at(v.name).type == "boolean") out.push_back(&v);
  return out;
}

// The operator of `k op e` that means `e op k`.
std::string mirrored(const std::string& op) {
  if (op == ">=") return "<=";
  if (op == "<=") return ">=";
  if (op == ">") return "<";
  if (op == "<") return ">";
  return op;
}

}  // namespace

// sum(i in S : filter) C, or a data weight times C on either side, where C is a comparison (now
// and then an and/or/not of conditions) over the new loop variable and the enclosing ones.
P Gen::gen_truth_sum(Scope& scope, std::vector<Enclosing>& enclosing) {
  if (domains.empty()) return nullptr;
  std::size_t before = scope.size();
  std::vector<Iter> iters;
  push_iter(scope, iters,
            static_cast<int>(uniform(0, static_cast<std::int64_t>(domains.size()) - 1)));
  P filter = chance(0.3) ? gen_filter(scope, scope.back()) : nullptr;
  enclosing.push_back(Enclosing{iters, filter});
  P body;
  if (chance(0.8)) {
    bool refusal = m.strict_refusal_ok;
    Stmt s = gen_compare(scope, enclosing);
    m.strict_refusal_ok = refusal;
    body = fine_cmp(s.op, s.lhs, s.rhs);
  } else {
    body = gen_cond(scope, enclosing, 2);
  }
  if (chance(0.45)) {
    P w = gen_coef(scope);
    body = chance(0.7) ? bin(Node::Mul, w, body) : bin(Node::Mul, body, w);
  }
  enclosing.pop_back();
  scope.resize(before);
  return aggregate(Node::Sum, iters, filter, body);
}

// The values of an arithmetic over truth values at the witness, one per instance of the
// enclosing blocks.
std::vector<Rational> Gen::values_at_witness(const std::vector<Enclosing>& enclosing, const P& e) {
  Stmt probe;
  probe.kind = Stmt::Cond;
  probe.cond = cmp(">=", e, num(0));
  std::vector<std::int64_t> point;
  for (const Rational& w : witness) point.push_back(w.num());
  std::vector<Rational> out;
  for (const CondTree& t : expand_conds(m.ctx, wrapped(enclosing, probe)))
    out.push_back(t.value(point));
  return out;
}

// A condition of the new forms, inside another condition: a count against a threshold, or a 0/1
// variable ordered against a condition (`b <= (x <= y)`, `(c) >= b`, `1 <= (c)`).
P Gen::gen_logic_cond(Scope& scope, std::vector<Enclosing>& enclosing, int depth) {
  std::vector<const VarDecl*> bools = booleans(vars, m.ctx);
  if (bools.empty() || chance(0.6)) {
    P sum = gen_truth_sum(scope, enclosing);
    if (sum) {
      Rational k = uniform(0, 3);
      if (opt.fractional && chance(0.3)) k += Rational(1, 2);
      std::string op = pick(std::vector<std::string>{">=", ">=", "<=", ">", "<", "=="});
      return cmp(op, sum, chance(0.3) ? scalar_expr_for(k) : num(k));
    }
  }
  P c = gen_cond(scope, enclosing, depth + 1);
  if (bools.empty()) return c;
  P v = chance(0.15) ? num(uniform(0, 1)) : ref_to(*pick(bools), scope);
  std::string op = chance(0.5) ? "<=" : ">=";
  return chance(0.6) ? cmp(op, v, c) : cmp(op, c, v);
}

// A count or weighted sum of comparisons standing alone, its threshold met at the witness
// (now and then missed, or fractional).
Stmt Gen::gen_count_stmt(Scope& scope, std::vector<Enclosing>& enclosing) {
  P sum = gen_truth_sum(scope, enclosing);
  if (!sum) return gen_cond_stmt(scope, enclosing);
  std::vector<Rational> vals = values_at_witness(enclosing, sum);
  Rational lo = 0, hi = 0;
  if (!vals.empty()) {
    lo = hi = vals[0];
    for (const Rational& v : vals) lo = std::min(lo, v), hi = std::max(hi, v);
  }
  Rational half = opt.fractional && chance(0.3) ? Rational(1, 2) : Rational(0);
  bool wrong_way = chance(0.07);
  std::string op = pick(std::vector<std::string>{">=", ">=", "<=", "<=", ">", "<", "=="});
  if (op == "==" && (lo != hi || !half.is_zero())) op = ">=";
  Rational k;
  if (op == ">=")
    k = wrong_way ? hi + 1 : lo - uniform(0, 1) - half;
  else if (op == "<=")
    k = wrong_way ? lo - 1 : hi + uniform(0, 1) + half;
  else if (op == ">")
    k = wrong_way ? hi : lo - uniform(1, 2) + half;
  else if (op == "<")
    k = wrong_way ? lo : hi + uniform(1, 2) - half;
  else
    k = wrong_way ? lo + 1 : lo;
  Stmt s;
  s.kind = Stmt::Cond;
  s.cond = chance(0.8) ? cmp(op, sum, chance(0.3) ? scalar_expr_for(k) : num(k))
                       : cmp(mirrored(op), num(k), sum);
  return s;
}

// An implication standing alone: a comparison (any operator), a 0/1 variable or its negation, a
// conjunction or a count implies a comparison, a 0/1 variable or a conjunction. The comparisons
// are made near the witness, so that most implications hold there.
Stmt Gen::gen_imp_stmt(Scope& scope, std::vector<Enclosing>& enclosing) {
  std::vector<const VarDecl*> bools = booleans(vars, m.ctx);
  auto comparison = [&] {
    bool refusal = m.strict_refusal_ok;
    Stmt c = gen_compare(scope, enclosing);
    m.strict_refusal_ok = refusal;
    return cmp(c.op, c.lhs, c.rhs);
  };
  auto boolean = [&] {
    P b = ref_to(*pick(bools), scope);
    std::size_t form = weighted({2, 1, 1});
    return form == 0 ? b : form == 1 ? unary_not(b) : cmp("==", b, num(uniform(0, 1)));
  };
  const double has_bools = bools.empty() ? 0.0 : 1.0;
  P ante, cons;
  switch (weighted({5, 2 * has_bools, 1.5, 1})) {
    case 0:
      ante = comparison();
      break;
    case 1:
      ante = boolean();
      break;
    case 2:
      ante = paren(bin(Node::And, comparison(), comparison()));
      break;
    default:
      ante = gen_logic_cond(scope, enclosing, 1);
  }
  switch (weighted({6, 1.5 * has_bools, 1})) {
    case 0:
      cons = comparison();
      break;
    case 1:
      cons = boolean();
      break;
    default:
      cons = paren(bin(Node::And, comparison(), comparison()));
  }
  Stmt s;
  s.kind = Stmt::Cond;
  s.cond = implies(ante, cons);
  return s;
}

// "!=" standing alone: between two integer expressions (kept off equality at the witness
// most of the time), or between a 0/1 variable and another one or a number.
Stmt Gen::gen_ne_stmt(Scope& scope, std::vector<Enclosing>& enclosing) {
  Stmt s;
  s.kind = Stmt::Cond;
  std::vector<const VarDecl*> bools = booleans(vars, m.ctx);
  if (!bools.empty() && chance(0.35)) {
    P a = ref_to(*pick(bools), scope);
    P b = chance(0.5) ? ref_to(*pick(bools), scope)
                      : num(pick(std::vector<Rational>{0, 1, 1, 2, Rational(1, 2)}));
    // The same variable on both sides (never true) now and then only.
    if (print(a) == print(b) && chance(0.8)) b = num(chance(0.5) ? 0 : 1);
    s.cond = chance(0.8) ? cmp("!=", a, b) : cmp("!=", b, a);
    return s;
  }
  bool refusal = m.strict_refusal_ok;
  Stmt c = gen_compare(scope, enclosing);
  m.strict_refusal_ok = refusal;
  Stmt probe;
  probe.kind = Stmt::Compare, probe.lhs = c.lhs, probe.op = "==", probe.rhs = c.rhs;
  bool hits = false;
  for (const Row& r : rows_under(enclosing, probe)) hits = hits || value_at_witness(r).is_zero();
  P rhs = c.rhs;
  if (hits && chance(0.85)) rhs = shift(rhs, chance(0.5) ? 1 : -1);
  s.cond = cmp("!=", c.lhs, rhs);
  return s;
}

}  // namespace zelmar_random
