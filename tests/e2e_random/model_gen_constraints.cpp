// Random linear expressions, constraints and objectives. Right-hand sides are tuned on a random
// point of the box (the witness) so that most models are feasible with binding constraints; a few
// are pushed the other way to make infeasible ones.
#include <algorithm>
#include <functional>
#include <stdexcept>

#include "model_gen_internal.hpp"

namespace zelmar_random {

namespace {

bool contains(const std::vector<Val>& set, const Val& v) {
  return std::find(set.begin(), set.end(), v) != set.end();
}

// True when each value, moved by `shift`, is still in `set`; gen_index relies on this to prove
// that an index stays inside its domain on each pass of the loop. Values {1, 2} against {1, 2, 3}
// pass with shift 1 (2 and 3) and fail with shift -1 (0 is absent). A zero shift leaves `num`
// alone, so text and tuple values are compared as they are.
bool all_in(const std::vector<Val>& values, const std::vector<Val>& set, Rational shift) {
  for (const Val& v : values) {
    Val s = v;
    if (!shift.is_zero()) s.num = s.num + shift;
    if (!contains(set, s)) return false;
  }
  // A variable with no values proves nothing, so an empty list counts as a failure.
  return !values.empty();
}

// Relaxes a strict operator to its weak form and leaves the others alone; gen_compare uses it when
// a strict row has no exact linear form.
std::string flip(const std::string& op) {
  if (op == "<") return "<=";
  if (op == ">") return ">=";
  return op;
}

}  // namespace

// The counter is shared by the whole model and the words hold no digits, so two labels differ even
// when the same word is drawn twice.
std::string Gen::next_label() {
  static const std::vector<std::string> words = {"cap",  "lim", "bal", "cover",
                                                 "link", "row", "need"};
  return pick(words) + std::to_string(++label_count);
}

// Draws an index expression that stays in the domain whatever values the enclosing loops take.
// With a domain 1..3 and a loop variable i over {1, 2}, `i` and `i + 1` become candidates, while
// `i - 1` would reach 0 and is left out. The domain must have at least one element, since its kind
// is read from the first.
P Gen::gen_index(const Scope& scope, int domain) {
  const Domain& d = domains[domain];
  std::vector<P> cands;
  for (const LoopVar& lv : scope) {
    if (!lv.usable || lv.kind != d.elems[0].kind) continue;
    if (all_in(lv.values, d.elems, 0)) cands.push_back(name(lv.name));
    if (lv.kind == Val::Number) {
      if (all_in(lv.values, d.elems, 1)) cands.push_back(bin(Node::Add, name(lv.name), num(1)));
      if (all_in(lv.values, d.elems, -1)) cands.push_back(bin(Node::Sub, name(lv.name), num(1)));
    }
  }
  // A literal element is the fallback when no loop variable fits, and a 15% variation when one
  // does.
  if (!cands.empty() && chance(0.85)) return pick(cands);
  return literal(pick(d.elems));
}

// Builds an expression of data, literals and loop variables, with no decision variable in it, so
// that gen_term can multiply a variable by it and stay linear. No depth counter limits the
// recursion: it ends because cases 5, 8 and the default each recurse once, and together weigh at
// most 1.9 out of 5.9, while the plain literal of case 0 can be drawn at each level.
P Gen::gen_coef(const Scope& scope) {
  std::vector<const DataDecl*> scalars, arrays;
  for (const DataDecl& d : data) (d.dims.empty() ? scalars : arrays).push_back(&d);
  std::vector<const LoopVar*> tuples, numbers, texts;
  for (const LoopVar& lv : scope) {
    if (!lv.usable) continue;
    if (lv.kind == Val::Tuple && lv.domain >= 0 && !domains[lv.domain].int_fields.empty())
      tuples.push_back(&lv);
    if (lv.kind == Val::Number) numbers.push_back(&lv);
    if (lv.kind == Val::Text) texts.push_back(&lv);
  }
  // The position of a weight is the case number below, so the two lists must change together. A
  // weight of zero marks a form whose ingredients are missing, which keeps `pick` away from an
  // empty list.
  std::size_t form = weighted({4, opt.fractional ? 0.7 : 0.0, scalars.empty() ? 0.0 : 2.0,
                               arrays.empty() ? 0.0 : 3.0, tuples.empty() ? 0.0 : 2.0, 1.0,
                               numbers.empty() && texts.empty() ? 0.0 : 1.0,
                               numbers.empty() ? 0.0 : 1.0, 0.5, 0.4});
  switch (form) {
    case 0: {
      std::int64_t v = uniform(1, 3);
      return num(chance(0.35) ? -v : v);
    }
    case 1:
      return num(pick(std::vector<Rational>{Rational(1, 2), Rational(3, 2), Rational(-1, 2),
                                            Rational(5, 2), Rational(1, 4)}));
    case 2:
      return name(pick(scalars)->name);
    case 3: {
      const DataDecl* a = pick(arrays);
      std::vector<P> idx;
      for (int d : a->dims) idx.push_back(gen_index(scope, d));
      return index_ref(a->name, idx);
    }
    case 4: {
      const LoopVar* lv = pick(tuples);
      return field(name(lv->name), pick(domains[lv->domain].int_fields));
    }
    case 5: {
      P inner = gen_coef(names_only(scope));
      return chance(0.5) ? bin(Node::Mul, num(uniform(2, 3)), inner)
                         : paren(bin(Node::Add, inner, num(1)));
    }
    case 6: {
      P test;
      // The else branch may pick from `texts` without a test: this case has weight only if one of
      // the two lists is filled, and an empty `numbers` leads there.
      if (!numbers.empty() && (texts.empty() || chance(0.5))) {
        const LoopVar* lv = pick(numbers);
        test = cmp(pick(std::vector<std::string>{"<=", ">", "=="}), name(lv->name),
                   literal(pick(lv->values)));
      } else {
        const LoopVar* lv = pick(texts);
        test = cmp(chance(0.5) ? "==" : "!=", name(lv->name), literal(pick(lv->values)));
      }
      return ternary(test, num(uniform(-2, 3)), num(uniform(-2, 3)));
    }
    case 7:
      return name(pick(numbers)->name);
    case 8: {
      // An aggregate of data: sum/max/min over a set.
      if (domains.empty()) return num(1);
      int d = static_cast<int>(uniform(0, static_cast<std::int64_t>(domains.size()) - 1));
      // min and max take data alone: their body sees no enclosing loop variable.
      Node::Op op = opt.scaled_sums ? pick(std::vector<Node::Op>{Node::Sum, Node::Max, Node::Min})
                                    : (chance(0.5) ? Node::Max : Node::Min);
      Scope inner = op == Node::Sum ? scope : names_only(scope);
      std::vector<Iter> iters;
      push_iter(inner, iters, d);
      P body = gen_coef(inner);
      return aggregate(op, iters, nullptr, body);
    }
    default:
      return call(chance(0.5) ? Node::Maxl : Node::Minl, {gen_coef(scope), num(uniform(-1, 2))});
  }
}

// Works for variables and dexprs alike; gen_index draws each subscript from the domain of its
// dimension, so the reference stays within the declaration.
P Gen::ref_to(const VarDecl& v, const Scope& scope) {
  if (v.dims.empty()) return name(v.name);
  std::vector<P> idx;
  for (int d : v.dims) idx.push_back(gen_index(scope, d));
  return index_ref(v.name, idx);
}

P Gen::index_ref(const std::string& n, std::vector<P> idx) {
  bool comma = idx.size() > 1 && chance(0.3);
  P e = index(n, std::move(idx));
  if (!comma) return e;
  // The flag goes on a copy, and the node that index() returned stays as it was. References with a
  // single subscript never get here.
  auto c = std::make_shared<Node>(*e);
  c->comma = true;
  return c;
}

// Draws a variable or dexpr reference, favouring those that the loops in scope can index. A
// one-dimensional variable weighs 1, or 3 when one loop variable fits its domain; a dexpr in the
// same position weighs 0.4 or 1.2. `all` and `weights` grow in step, so the drawn position serves
// both.
P Gen::gen_atom(const Scope& scope) {
  std::vector<const VarDecl*> all;
  std::vector<double> weights;
  auto consider = [&](const VarDecl& v, double base) {
    double w = base;
    for (int d : v.dims)
      for (const LoopVar& lv : scope)
        if (lv.usable && lv.kind == domains[d].elems[0].kind &&
            all_in(lv.values, domains[d].elems, 0))
          w += 2 * base;
    all.push_back(&v);
    weights.push_back(w);
  };
  for (const VarDecl& v : vars) consider(v, 1.0);
  for (const VarDecl& v : dexprs) consider(v, 0.4);
  return ref_to(*all[weighted(weights)], scope);
}

// Opens a loop: the new variable enters `scope` and its iterator enters `iters`. Whoever calls
// this must cut `scope` back once the body is drawn.
void Gen::push_iter(Scope& scope, std::vector<Iter>& iters, int domain) {
  std::string n = fresh_loop_var(scope);
  scope.push_back(LoopVar{n, domain, domains[domain].elems, domains[domain].elems[0].kind});
  Iter it = domains[domain].iter(n);
  // This has to run before the iterator is appended, while `iters.back()` is still the one in
  // front of it.
  it.joined = !iters.empty() && !it.set.empty() && iters.back().set == it.set && chance(0.5);
  iters.push_back(it);
}

// Adds a loop over whole numbers whose lower end follows a variable already in scope. If no such
// variable runs over an integer range, it returns false with `scope` and `iters` untouched, so the
// caller can open an ordinary loop instead.
bool Gen::push_dependent_iter(Scope& scope, std::vector<Iter>& iters) {
  std::vector<const LoopVar*> cands;
  for (const LoopVar& lv : scope)
    if (lv.usable && lv.domain >= 0 && domains[lv.domain].kind == Domain::IntRange)
      cands.push_back(&lv);
  if (cands.empty()) return false;
  // A copy, because `cands` points into `scope`, which grows further down.
  const LoopVar lv = *pick(cands);
  const Domain& d = domains[lv.domain];
  bool after = chance(0.7);  // j in i+1..hi, else j in i..hi
  std::string n = fresh_loop_var(scope);
  // The recorded values are the union over all passes of the outer loop, reached at its smallest
  // value. With i over 1..3 and j in i+1..3, j gets {2, 3}, and an index checked against these
  // holds for each i.
  Rational least = lv.values[0].num;
  for (const Val& v : lv.values) least = std::min(least, v.num);
  std::vector<Val> values;
  for (const Val& e : d.elems)
    if (e.num >= least + (after ? 1 : 0)) values.push_back(e);
  Iter it;
  it.var = n;
  it.lo = after ? bin(Node::Add, name(lv.name), num(1)) : name(lv.name);
  it.hi = num(d.hi);
  iters.push_back(it);
  // A range 1..1 with the loop i+1..1 gives this case. The list still needs an entry, since later
  // code reads `values[0]` and picks from `values`.
  if (values.empty()) values.push_back(d.elems.back());  // the loop is empty; any value will do
  // Domain -1 says that the variable covers no declared domain as a whole; code that looks up
  // `domains[lv.domain]` tests for it first, and no further dependent loop is built on this
  // variable.
  scope.push_back(LoopVar{n, -1, values, Val::Number});
  return true;
}

// Draws a condition on `lv` from comparisons that suit its kind, then keeps it alone (5 times in
// 8), joins it with a second one by and/or, or negates it.
P Gen::gen_filter(const Scope& scope, const LoopVar& lv) {
  auto one = [&]() -> P {
    std::vector<P> cands;
    for (const LoopVar& o : scope)
      if (o.usable && o.name != lv.name && o.kind == lv.kind &&
          (lv.kind != Val::Tuple || opt.tuple_identity_filters)) {
        cands.push_back(cmp("!=", name(lv.name), name(o.name)));
        if (lv.kind == Val::Number)
          cands.push_back(cmp(pick(std::vector<std::string>{"<", "<=", ">", ">="}), name(lv.name),
                              name(o.name)));
      }
    if (lv.kind == Val::Number) {
      cands.push_back(cmp(pick(std::vector<std::string>{"<=", ">=", "!="}), name(lv.name),
                          literal(pick(lv.values))));
      cands.push_back(cmp("<=", bin(Node::Sub, name(lv.name), literal(pick(lv.values))), num(1)));
    }
    if (lv.kind == Val::Text)
      cands.push_back(cmp(chance(0.5) ? "!=" : "==", name(lv.name), literal(pick(lv.values))));
    if (lv.kind == Val::Tuple && opt.tuple_identity_filters)
      cands.push_back(cmp(chance(0.5) ? "!=" : "==", name(lv.name), literal(pick(lv.values))));
    if (lv.kind == Val::Tuple && lv.domain >= 0 && !domains[lv.domain].int_fields.empty())
      cands.push_back(cmp(pick(std::vector<std::string>{">", "<=", "!="}),
                          field(name(lv.name), pick(domains[lv.domain].int_fields)),
                          num(uniform(-1, 2))));
    // Only one-dimensional data over the variable's own domain qualifies, so the subscript is
    // valid for each value the loop takes.
    if (lv.domain >= 0)
      for (const DataDecl& d : data)
        if (d.dims.size() == 1 && d.dims[0] == lv.domain)
          cands.push_back(cmp(">=", index(d.name, {name(lv.name)}), num(0)));
    // A condition that is always true stands in when nothing suits, as for a tuple without integer
    // fields while identity filters are off.
    if (cands.empty()) return cmp("==", num(1), num(1));
    return pick(cands);
  };
  P f = one();
  std::size_t shape = weighted({5, 1, 1, 1});
  if (shape == 1) f = bin(Node::And, f, one());
  if (shape == 2) f = bin(Node::Or, f, one());
  if (shape == 3) f = unary_not(paren(f));
  return f;
}

bool Gen::is_sum_dexpr(const P& ref) const {
  // A dexpr whose body is (a reference to a dexpr whose body is ...) a sum.
  for (P e = ref; e && (e->op == Node::Name || e->op == Node::Index);) {
    // With d1 = sum(...) and d2 = d1, a reference to d2 reaches the sum in two steps. A name that
    // is no dexpr, or a body such as d1 + 1, ends the search with false.
    auto d = m.ctx.dexprs.find(e->text);
    if (d == m.ctx.dexprs.end()) return false;
    e = d->second.body;
    if (e->op == Node::Sum) return true;
  }
  return false;
}

// Draws one linear term: variables meet only data factors and constant divisors, never each other.
// The forms that recurse (sum, scaled bracket, division) lose their weight at depth 2, which ends
// the nesting. `scope` has its former size again on return.
P Gen::gen_term(Scope& scope, int depth) {
  std::size_t form = weighted({6, depth < 2 ? 3.0 : 0.0, 1, depth < 2 ? 1.0 : 0.0,
                               opt.fractional && depth < 2 ? 0.5 : 0.0, 1});
  switch (form) {
    case 0: {
      P a = gen_atom(scope);
      if (!opt.scaled_sums && is_sum_dexpr(a)) return a;
      std::size_t order = weighted({4, 2, 2});
      if (order == 0) return bin(Node::Mul, gen_coef(scope), a);
      if (order == 1) return bin(Node::Mul, a, gen_coef(scope));
      return a;
    }
    case 1: {
      // Now and then scaled by data in front: `2 * sum(...) ...` (the sum's body stays its own).
      P scale = opt.scaled_sums && chance(0.25) ? gen_coef(scope) : nullptr;
      // The scale in front is already drawn at this point, so it cannot name a loop variable that
      // exists only inside the sum.
      std::vector<Iter> iters;
      std::size_t before = scope.size();
      std::vector<double> w;
      // Domains that index variables are preferred: one used by x[D] and y[D][D] weighs 3.3, an
      // unused one 0.3.
      for (const Domain& d : domains) {
        double x = 0.3;
        for (const VarDecl& v : vars)
          for (int dd : v.dims)
            if (&domains[dd] == &d) x += 1;
        w.push_back(x);
      }
      if (domains.empty()) return gen_atom(scope);
      // The condition does the work itself: if it succeeds the dependent loop has been opened, and
      // if not nothing has changed and the else branch opens an ordinary one.
      if (chance(0.2) && push_dependent_iter(scope, iters)) {
      } else {
        push_iter(scope, iters, static_cast<int>(weighted(w)));
        if (chance(0.2)) push_iter(scope, iters, static_cast<int>(weighted(w)));
      }
      P filter = chance(0.35) ? gen_filter(scope, scope.back()) : nullptr;
      P body = gen_term(scope, depth + 1);
      // Filter and body had to be drawn first, as they use the sum's variables; from here on later
      // terms must not see them.
      scope.resize(before);
      P sum = aggregate(Node::Sum, iters, filter, body);
      return scale ? bin(Node::Mul, scale, sum) : sum;
    }
    case 2:
      return gen_coef(scope);
    case 3:
      return bin(Node::Mul, num(uniform(2, 3) * (chance(0.3) ? -1 : 1)),
                 paren(gen_lin(scope, depth + 1, 2)));
    case 4:
      return bin(Node::Div, paren(gen_lin(scope, depth + 1, 2)), num(chance(0.5) ? 2 : 4));
    default:
      return neg(gen_atom(scope));
  }
}

// Joins 1 to `max_terms` terms with + or -. The long form is tried at depth 0 alone, so brackets
// never start one, and it ignores `max_terms`. With `long_sums` off the test draws no random
// number.
P Gen::gen_lin(Scope& scope, int depth, int max_terms) {
  if (opt.long_sums && depth == 0 && chance(0.3)) return gen_long_lin(scope);
  int n = static_cast<int>(uniform(1, max_terms));
  P e = gen_term(scope, depth);
  for (int i = 1; i < n; ++i)
    e = bin(chance(0.7) ? Node::Add : Node::Sub, e, gen_term(scope, depth));
  return e;
}

P Gen::gen_long_lin(Scope& scope) {
  auto term = [&]() -> P {
    P a = gen_atom(scope);
    // A dexpr over a sum scaled by a number is a known fault of its own (scaled_sums).
    if (!opt.scaled_sums && is_sum_dexpr(a)) return a;
    return chance(0.5) ? bin(Node::Mul, gen_coef(scope), a) : a;
  };
  // `terms` terms, the first one outside brackets; `nest` brackets stand around them already.
  std::function<P(int, int)> chain = [&](int terms, int nest) -> P {
    P e = term();
    for (int k = 1; k < terms;) {
      const Node::Op op = chance(0.6) ? Node::Add : Node::Sub;
      // More than 3 terms must remain, so the range for `inner` is never empty: at 90 of 100 terms
      // it is 2..10.
      if (nest < 40 && terms - k > 3 && chance(0.04)) {
        const int inner = static_cast<int>(uniform(2, std::min(terms - k, 60)));
        e = bin(op, e, paren(chain(inner, nest + 1)));
        // The bracket's terms count towards the total, so the chain ends with exactly `terms` of
        // them however it is nested.
        k += inner;
      } else {
        e = bin(op, e, term());
        ++k;
      }
    }
    return e;
  };
  return chain(static_cast<int>(uniform(33, 400)), 0);
}

// Puts the enclosing foralls back around a statement, working from the innermost block out: blocks
// A, B around s give A { B { s } }. The result can be expanded on its own while the real blocks
// are still being built.
Stmt Gen::wrapped(const std::vector<Enclosing>& enclosing, const Stmt& s) const {
  Stmt inner = s;
  for (auto it = enclosing.rbegin(); it != enclosing.rend(); ++it) {
    Stmt f;
    f.kind = Stmt::Forall;
    f.iters = it->iters;
    f.filter = it->filter;
    f.body = {inner};
    inner = f;
  }
  return inner;
}

// Gives one row per instance of the statement; the list is empty when the loops or filters leave
// no instance, which callers must handle.
std::vector<Row> Gen::rows_under(const std::vector<Enclosing>& enclosing, const Stmt& s) {
  return expand_rows(m.ctx, wrapped(enclosing, s));
}

// Since a row holds lhs - rhs, this is the gap between the sides at the witness: 2 * x - 5 with x
// = 4 there gives 3.
Rational Gen::value_at_witness(const Row& r) const {
  Rational v = r.c;
  for (const auto& [col, a] : r.coef) v += a * witness[static_cast<std::size_t>(col)];
  return v;
}

// True when the left-over strictness can be written exactly: with whole coefficients, a whole
// constant and integer columns, lhs < rhs means lhs - rhs <= -1. A single fraction or continuous
// column breaks this. No rows at all count as exact.
bool Gen::exact_strict(const std::vector<Row>& rows) const {
  for (const Row& r : rows) {
    if (!r.c.is_integer()) return false;
    for (const auto& [col, a] : r.coef)
      if (!a.is_integer() || !m.ctx.columns[static_cast<std::size_t>(col)].integer) return false;
  }
  return true;
}

// e + t, written as a literal, through a parameter, or folded into a zero.
P Gen::shift(P e, Rational t) {
  // Returning early also avoids declaring a parameter that would hold zero.
  if (t.is_zero()) return e;
  P amount;
  // The sign moves into the operator, so the literal or parameter holds the magnitude: shifting x
  // by -3 gives x - 3.
  bool negative = t.sign() < 0;
  if (chance(0.25)) {
    std::string p =
        add_scalar_param(t.is_integer() ? "int" : "float", negative ? -t : t, chance(0.5));
    amount = name(p);
  } else {
    amount = num(negative ? -t : t);
  }
  // A bare 0 is replaced outright, so a right-hand side 0 shifted by -3 reads -3 and not 0 - 3.
  if (e->op == Node::Num && e->num.is_zero()) return negative ? neg(amount) : amount;
  return bin(negative ? Node::Sub : Node::Add, e, amount);
}

// Draws both sides freely, measures their gap at the witness in each instance, then shifts one
// side by a single amount t that suits all instances. For "<=" with gaps from 3 to 7, slack 0
// gives t = 7, which is tight at the witness; slack 1 gives 8. The wrong way with slack 1 gives t
// = 3 - 1 - 1 = 1, which the witness breaks in each row.
Stmt Gen::gen_compare(Scope& scope, std::vector<Enclosing>& enclosing) {
  Stmt s;
  s.kind = Stmt::Compare;
  s.lhs = gen_lin(scope, 0, 3);
  std::size_t rform = weighted({3, 2, 2});
  s.rhs = rform == 0 ? gen_lin(scope, 0, 2) : rform == 1 ? gen_coef(scope) : num(0);
  s.op = pick(std::vector<std::string>{"<=", "<=", "<=", ">=", ">=", ">=", "==", "<", ">"});
  // One shift cannot make an equality hold in several instances whose gaps differ, so inside a
  // forall most equalities are weakened.
  if (s.op == "==" && !enclosing.empty() && chance(0.6)) s.op = "<=";
  std::vector<Row> rows = rows_under(enclosing, s);
  // Without instances there is no gap to measure, and the statement stays as drawn.
  if (rows.empty()) return s;
  Rational lo = value_at_witness(rows[0]), hi = lo;
  for (const Row& r : rows) {
    Rational v = value_at_witness(r);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  Rational slack = chance(0.5) ? 0 : uniform(0, 2);
  bool wrong_way = chance(0.07);
  // The strict operators take one unit more than the weak ones, so the witness lies strictly
  // inside. For "==" the shift fits the first row, and the wrong way lands half a unit off, which
  // rows over whole numbers cannot reach.
  Rational t;
  if (s.op == "<=")
    t = wrong_way ? lo - 1 - slack : hi + slack;
  else if (s.op == ">=")
    t = wrong_way ? hi + 1 + slack : lo - slack;
  else if (s.op == "==")
    t = wrong_way ? lo + Rational(1, 2) : value_at_witness(rows[0]);
  else if (s.op == "<")
    t = wrong_way ? lo - slack : hi + slack + 1;
  else
    t = wrong_way ? hi + slack : lo - slack - 1;
  // rows hold lhs - rhs: lhs - (rhs + t) or (lhs - t) - rhs.
  if (chance(0.3))
    s.lhs = shift(s.lhs, -t);
  else
    s.rhs = shift(s.rhs, t);
  // The rows were expanded before the shift; their constants must follow it, because a fractional
  // t decides whether the strict form is exact.
  for (Row& r : rows) r.c -= t;
  if ((s.op == "<" || s.op == ">") && !exact_strict(rows)) {
    if (opt.inexact_strict && chance(0.1))
      m.strict_refusal_ok = true;
    else
      s.op = flip(s.op);
  }
  return s;
}

// Measures the middle expression at the witness through a probe against 0, then places constant
// limits around the whole span of its instances.
Stmt Gen::gen_chain(Scope& scope, std::vector<Enclosing>& enclosing) {
  Stmt s;
  s.kind = Stmt::Chain;
  s.mid = gen_lin(scope, 0, 3);
  Stmt probe;
  probe.kind = Stmt::Compare, probe.lhs = s.mid, probe.op = "<=", probe.rhs = num(0);
  std::vector<Row> rows = rows_under(enclosing, probe);
  Rational lo = 0, hi = 0;
  if (!rows.empty()) {
    lo = hi = value_at_witness(rows[0]);
    for (const Row& r : rows) {
      lo = std::min(lo, value_at_witness(r));
      hi = std::max(hi, value_at_witness(r));
    }
  }
  bool strict = exact_strict(rows) && chance(0.25);
  // With values from 3 to 7, draws of 1 and 0 give the limits 2 and 7, or 1 and 8 when strict, so
  // that the witness is strictly between them.
  lo = lo - uniform(0, 2) - (strict ? 1 : 0);
  hi = hi + uniform(0, 2) + (strict ? 1 : 0);
  // Crossed limits leave no value for the middle expression, unless the two are equal.
  if (chance(0.05)) std::swap(lo, hi);
  // Strict on one side or both.
  bool strict1 = strict && chance(0.7), strict2 = strict && (!strict1 || chance(0.5));
  // Both branches state the same interval, once rising and once falling; in the falling form the
  // first operator belongs to the upper limit.
  if (chance(0.7)) {
    s.lo = scalar_expr_for(lo), s.op1 = strict1 ? "<" : "<=", s.hi = scalar_expr_for(hi),
    s.op2 = strict2 ? "<" : "<=";
  } else {
    s.lo = scalar_expr_for(hi), s.op1 = strict1 ? ">" : ">=", s.hi = scalar_expr_for(lo),
    s.op2 = strict2 ? ">" : ">=";
  }
  return s;
}

// Draws one statement, recursing for the body of a forall; foralls nest at most two deep.
// `enclosing` and `scope` describe the blocks around the statement and are restored before
// returning.
Stmt Gen::gen_stmt(Scope& scope, std::vector<Enclosing>& enclosing, int depth) {
  // The position of each weight is the form number tested below, so the order of the pushes
  // matters. Form 2 is the forall, which has no test of its own and is what remains at the end.
  std::vector<double> weights = {4, 1, depth < 2 && !domains.empty() ? 4.0 : 0.0};
  if (opt.conditions && mode == Mode::Integer) weights.push_back(5);
  if (opt.conditions && opt.logic_forms && mode == Mode::Integer) {
    weights.push_back(3);
    weights.push_back(1.5);
    weights.push_back(3);
  }
  std::size_t form = weighted(weights);
  if (form == 0) return gen_compare(scope, enclosing);
  if (form == 1) return gen_chain(scope, enclosing);
  if (form == 3) return gen_cond_stmt(scope, enclosing);
  if (form == 4) return gen_count_stmt(scope, enclosing);
  if (form == 5) return gen_ne_stmt(scope, enclosing);
  if (form == 6) return gen_imp_stmt(scope, enclosing);
  Stmt f;
  f.kind = Stmt::Forall;
  std::size_t before = scope.size();
  std::vector<double> w;
  for (std::size_t d = 0; d < domains.size(); ++d) {
    double x = 0.3;
    for (const VarDecl& v : vars)
      for (int dd : v.dims)
        if (dd == static_cast<int>(d)) x += 1;
    w.push_back(x);
  }
  push_iter(scope, f.iters, static_cast<int>(weighted(w)));
  if (chance(0.3)) {
    if (!(chance(0.6) && push_dependent_iter(scope, f.iters)))
      push_iter(scope, f.iters, static_cast<int>(weighted(w)));
  }
  if (chance(0.3)) f.filter = gen_filter(scope, scope.back());
  // The body must be drawn with this block on the stack: gen_compare and the others tune their
  // statements over all instances of the blocks listed there.
  enclosing.push_back(Enclosing{f.iters, f.filter});
  int count = chance(0.25) ? 2 : 1;
  for (int k = 0; k < count; ++k) f.body.push_back(gen_stmt(scope, enclosing, depth + 1));
  enclosing.pop_back();
  scope.resize(before);
  // Two statements need braces; a single one gets them now and then.
  f.braces = count > 1 || chance(0.2);
  return f;
}

void Gen::make_constraints() {
  int count = chance(0.05) ? 0 : static_cast<int>(uniform(1, 5));
  for (int k = 0; k < count; ++k) {
    Scope scope;
    std::vector<Enclosing> enclosing;
    Stmt s = gen_stmt(scope, enclosing, 0);
    // Labels go either on the whole statement or on the plain statements directly inside a forall,
    // never on both levels.
    if (chance(0.3)) {
      s.label = next_label();
    } else if (s.kind == Stmt::Forall) {
      for (Stmt& b : s.body)
        if (b.kind != Stmt::Forall && chance(0.4)) b.label = next_label();
    }
    m.stmts.push_back(s);
  }
  // Statements that `m.stmts` held before this call are mixed in too. Labels are already given, so
  // their numbers need not follow the final order.
  std::shuffle(m.stmts.begin(), m.stmts.end(), rng);
}

// One model in ten keeps no objective. Without variables, and now and then with them, the
// objective is data alone, since gen_lin needs something to refer to.
void Gen::make_objective() {
  if (chance(0.1)) return;
  Scope scope;
  Objective o;
  o.maximize = chance(0.5);
  o.expr = vars.empty() || chance(0.03) ? gen_coef(scope) : gen_lin(scope, 0, 4);
  if (chance(0.3))
    o.expr = bin(Node::Add, o.expr, chance(0.5) ? gen_coef(scope) : num(uniform(1, 20)));
  if (opt.objective_conditions && opt.conditions && mode == Mode::Integer && !vars.empty()) {
    std::vector<Enclosing> enclosing;
    for (int k = static_cast<int>(uniform(0, 2)); k > 0; --k) {
      // The weight is never zero: 1 to 6 in size, sometimes halved (5 becomes 5/2), with either
      // sign.
      Rational weight = Rational(uniform(1, 6), chance(0.3) ? 2 : 1) * (chance(0.5) ? 1 : -1);
      // No forall surrounds the objective, so `enclosing` stays empty; starting at depth 1 leaves
      // the condition one level less to nest than in a constraint.
      o.conditions.emplace_back(weight, gen_cond(scope, enclosing, 1));
    }
  }
  m.objective = o;
}

}  // namespace zelmar_random
