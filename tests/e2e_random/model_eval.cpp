// Our own reading of the random models' trees, with OPL's meaning: integer div and mod toward zero,
// `/` exact, comparisons as 1/0, sums over empty sets 0. Any out-of-domain access is a generator
// bug and throws std::logic_error.
#include <functional>
#include <stdexcept>

#include "random_model.hpp"

namespace zelmar_random {

namespace {

// The reference points into v, so a caller that passes a temporary must use or copy the number
// within the same full expression.
const Rational& number_of(const Val& v) {
  if (v.kind != Val::Number) throw std::logic_error("a number was expected");
  return v.num;
}

Val bool_val(bool b) { return Val::number(b ? 1 : 0); }

// Equality is defined for texts and tuples as well, while the four orderings accept numbers alone.
bool compare(const std::string& op, const Val& a, const Val& b) {
  if (op == "==") return a == b;
  if (op == "!=") return !(a == b);
  if (a.kind != Val::Number || b.kind != Val::Number)
    throw std::logic_error("ordering of non-numbers is not generated");
  if (op == "<") return a.num < b.num;
  if (op == "<=") return a.num <= b.num;
  if (op == ">") return a.num > b.num;
  if (op == ">=") return a.num >= b.num;
  throw std::logic_error("unknown comparison " + op);
}

// Div and mod work on 64-bit integers, so a fraction such as 7/2 is rejected here instead of being
// cut to a whole number.
std::int64_t integer_of(const Val& v) {
  const Rational& r = number_of(v);
  if (!r.is_integer()) throw std::logic_error("div/mod of a non-integer");
  return r.num();
}

Lin constant(Rational r) {
  Lin l;
  l.c = r;
  return l;
}

void add_into(Lin& acc, const Lin& x, const Rational& factor) {
  acc.c += x.c * factor;
  for (const auto& [col, a] : x.coef) {
    Rational v = acc.coef[col] + a * factor;
    if (v.is_zero())
      acc.coef.erase(col);
    else
      acc.coef[col] = v;
  }
}

}  // namespace

// Calls f once per combination of the iterators that passes the filter. f takes no arguments: it
// reads the current loop values from env, so it must capture the same env that is passed here.
void Evaluator::for_each(const std::vector<Iter>& iters, const P& filter, Env& env,
                         const std::function<void()>& f) const {
  for_each_from(iters, 0, filter, env, f);
}

// Binds iterator k, then recurses for the ones after it, with the first iterator varying slowest.
// The filter is tested at full depth, because it may name any of the iterators.
void Evaluator::for_each_from(const std::vector<Iter>& iters, std::size_t k, const P& filter,
                              Env& env, const std::function<void()>& f) const {
  if (k == iters.size()) {
    if (!filter || truth(filter, env)) f();
    return;
  }
  const Iter& it = iters[k];
  std::vector<Val> values;
  if (!it.set.empty()) {
    auto s = ctx_.sets.find(it.set);
    if (s == ctx_.sets.end()) throw std::logic_error("unknown set " + it.set);
    values = s->second;
  } else {
    // The bounds are evaluated with the earlier iterators already bound, so a range may depend on
    // them: i in 1..3, j in i+1..3 yields (1,2), (1,3), (2,3), and nothing for i = 3. Bounds must
    // be whole, as just their numerators are used.
    Rational lo = number_of(data(it.lo, env)), hi = number_of(data(it.hi, env));
    for (std::int64_t v = lo.num(); v <= hi.num(); ++v) values.push_back(Val::number(v));
  }
  for (const Val& v : values) {
    // Bindings form a stack: each push is undone after the recursion, so env comes back to the
    // caller as it was.
    env.bound.emplace_back(it.var, v);
    for_each_from(iters, k + 1, filter, env, f);
    env.bound.pop_back();
  }
}

bool Evaluator::truth(const P& e, Env& env) const { return !number_of(data(e, env)).is_zero(); }

// Evaluates an expression made of data alone. Decision variables are not looked up here, so a name
// that is neither a loop variable nor a parameter ends in an exception; lin relies on this for the
// nodes it does not handle itself.
Val Evaluator::data(const P& e, Env& env) const {
  const Node& n = *e;
  switch (n.op) {
    case Node::Num:
      return Val::number(n.num);
    case Node::Text:
      return Val::str(n.text);
    case Node::TupleLit: {
      std::vector<Val> items;
      for (const P& k : n.kids) items.push_back(data(k, env));
      return Val::tuple(std::move(items));
    }
    case Node::Name: {
      // Loop variables are searched first, so they hide a parameter of the same name.
      if (const Val* v = env.find(n.text)) return *v;
      auto p = ctx_.params.find(n.text);
      if (p == ctx_.params.end() || !p->second.domains.empty())
        throw std::logic_error("not a scalar datum: " + n.text);
      // A scalar parameter is stored like an indexed one, under the empty key.
      return p->second.values.at({});
    }
    case Node::Index: {
      auto p = ctx_.params.find(n.text);
      if (p == ctx_.params.end()) throw std::logic_error("not data: " + n.text);
      std::vector<Val> key;
      for (const P& k : n.kids) key.push_back(data(k, env));
      auto v = p->second.values.find(key);
      if (v == p->second.values.end()) throw std::logic_error("index outside " + n.text);
      return v->second;
    }
    case Node::Field: {
      Val t = data(n.kids[0], env);
      if (t.kind != Val::Tuple) throw std::logic_error("field of a non-tuple");
      // The position of a field is looked up by its name alone, so a field name must stand for the
      // same position in whichever tuple it is used on.
      return t.items.at(ctx_.fields.at(n.text));
    }
    case Node::Add:
      return Val::number(number_of(data(n.kids[0], env)) + number_of(data(n.kids[1], env)));
    case Node::Sub:
      return Val::number(number_of(data(n.kids[0], env)) - number_of(data(n.kids[1], env)));
    case Node::Mul:
      return Val::number(number_of(data(n.kids[0], env)) * number_of(data(n.kids[1], env)));
    case Node::Div:
      // Rational division keeps 7 / 2 as 7/2, unlike the integer div below, which gives 3.
      return Val::number(number_of(data(n.kids[0], env)) / number_of(data(n.kids[1], env)));
    case Node::IDiv: {
      // The signs follow C++: -7 div 2 is -3 and -7 mod 2 is -1, so quotient * 2 + remainder gives
      // -7 again.
      std::int64_t a = integer_of(data(n.kids[0], env)), b = integer_of(data(n.kids[1], env));
      if (b == 0) throw std::logic_error("div by zero");
      return Val::number(a / b);  // C++ truncates toward zero, as OPL does
    }
    case Node::Mod: {
      std::int64_t a = integer_of(data(n.kids[0], env)), b = integer_of(data(n.kids[1], env));
      if (b == 0) throw std::logic_error("mod by zero");
      return Val::number(a % b);
    }
    case Node::Neg:
      return Val::number(-number_of(data(n.kids[0], env)));
    case Node::Paren:
      return data(n.kids[0], env);
    case Node::Sum:
    case Node::Max:
    case Node::Min: {
      // acc stays empty until the first element arrives, which lets max and min start from a real
      // element and lets the code below tell an empty set from a result of 0.
      std::optional<Rational> acc;
      for_each(n.iters, n.filter, env, [&] {
        Rational v = number_of(data(n.kids[0], env));
        if (!acc)
          acc = n.op == Node::Sum ? Rational(0) + v : v;
        else if (n.op == Node::Sum)
          *acc += v;
        else if (n.op == Node::Max) {
          if (v > *acc) acc = v;
        } else if (v < *acc)
          acc = v;
      });
      if (!acc) {
        if (n.op != Node::Sum) throw std::logic_error("min/max over an empty set");
        acc = Rational(0);
      }
      return Val::number(*acc);
    }
    case Node::Ternary:
      // Just the chosen branch is evaluated, so the other may hold an index that is outside its
      // domain for the current loop values.
      return truth(n.kids[0], env) ? data(n.kids[1], env) : data(n.kids[2], env);
    case Node::Cmp:
      return bool_val(compare(n.text, data(n.kids[0], env), data(n.kids[1], env)));
    case Node::And:
      // C++ short-circuiting carries over: the right side is not evaluated when the left one
      // decides. And, or and implication can thus guard an index or a division on their right.
      return bool_val(truth(n.kids[0], env) && truth(n.kids[1], env));
    case Node::Or:
      return bool_val(truth(n.kids[0], env) || truth(n.kids[1], env));
    case Node::Not:
      return bool_val(!truth(n.kids[0], env));
    case Node::Imp:
      return bool_val(!truth(n.kids[0], env) || truth(n.kids[1], env));
    case Node::Minl:
    case Node::Maxl: {
      Rational best = number_of(data(n.kids[0], env));
      for (std::size_t i = 1; i < n.kids.size(); ++i) {
        Rational v = number_of(data(n.kids[i], env));
        if (n.op == Node::Minl ? v < best : v > best) best = v;
      }
      return Val::number(best);
    }
  }
  throw std::logic_error("unknown node");
}

// Reads an expression as a linear form, a constant plus one coefficient per column. The cases
// cover what can contain a decision variable; a break leads to the last line, where the node must
// be pure data.
Lin Evaluator::lin(const P& e, Env& env) const {
  const Node& n = *e;
  switch (n.op) {
    case Node::Name: {
      // A loop variable hides a decision variable of the same name, so it is left to data.
      if (env.find(n.text)) break;
      if (auto v = ctx_.vars.find(n.text); v != ctx_.vars.end()) {
        Lin l;
        l.coef[v->second.columns.at({})] = 1;
        return l;
      }
      if (auto d = ctx_.dexprs.find(n.text); d != ctx_.dexprs.end()) {
        Env inner;  // the dexpr's body sees no loop variable of its use
        return lin(d->second.body, inner);
      }
      break;
    }
    case Node::Index: {
      std::vector<Val> key;
      for (const P& k : n.kids) key.push_back(data(k, env));
      if (auto v = ctx_.vars.find(n.text); v != ctx_.vars.end()) {
        auto c = v->second.columns.find(key);
        if (c == v->second.columns.end()) throw std::logic_error("index outside " + n.text);
        Lin l;
        l.coef[c->second] = 1;
        return l;
      }
      if (auto d = ctx_.dexprs.find(n.text); d != ctx_.dexprs.end()) {
        // The dexpr's body sees only its own index names.
        Env inner;
        // The index values are computed in the caller's env and then bound to the dexpr's own
        // index names by position.
        for (std::size_t i = 0; i < key.size(); ++i)
          inner.bound.emplace_back(d->second.index_vars[i], key[i]);
        return lin(d->second.body, inner);
      }
      break;
    }
    case Node::Add:
    case Node::Sub: {
      Lin a = lin(n.kids[0], env);
      add_into(a, lin(n.kids[1], env), n.op == Node::Add ? Rational(1) : Rational(-1));
      return a;
    }
    case Node::Neg: {
      Lin a;
      // Starts from the zero form and adds -1 times the operand, which flips the constant and the
      // coefficients together.
      add_into(a, lin(n.kids[0], env), -1);
      return a;
    }
    case Node::Paren:
      return lin(n.kids[0], env);
    case Node::Mul: {
      // At least one factor must be constant, and it scales the other: 3 * (x + 2) becomes 3x + 6.
      // Two constants take the first branch and give a constant form.
      Lin a = lin(n.kids[0], env), b = lin(n.kids[1], env);
      if (!a.is_constant() && !b.is_constant()) throw std::logic_error("product of variables");
      Lin out;
      if (a.is_constant())
        add_into(out, b, a.c);
      else
        add_into(out, a, b.c);
      return out;
    }
    case Node::Div: {
      Lin a = lin(n.kids[0], env), b = lin(n.kids[1], env);
      if (!b.is_constant() || b.c.is_zero()) throw std::logic_error("division by a variable or 0");
      Lin out;
      add_into(out, a, Rational(1) / b.c);
      return out;
    }
    case Node::Sum: {
      Lin acc;
      // Adds up the body's form for each binding; over an empty set acc stays the zero form.
      for_each(n.iters, n.filter, env, [&] { add_into(acc, lin(n.kids[0], env), 1); });
      return acc;
    }
    default:
      break;
  }
  // Lifts a data value to a form without columns. A max, min or ternary with a decision variable
  // in an evaluated part throws inside data.
  return constant(number_of(data(e, env)));
}

namespace {

// Looks through brackets, so ((x <= 1)) counts as a condition just as x <= 1 does.
bool is_condition(const Node& n) {
  return n.op == Node::Cmp || n.op == Node::And || n.op == Node::Or || n.op == Node::Not ||
         n.op == Node::Imp || (n.op == Node::Paren && is_condition(*n.kids[0]));
}

// Arithmetic with a condition among its operands (a sum of comparisons, a weight times one).
bool truth_arithmetic(const Node& n) {
  switch (n.op) {
    case Node::Sum:
    case Node::Mul:
    case Node::Add:
    case Node::Sub:
    case Node::Neg:
      // A sum's filter is not among its kids, so a filtered sum over plain numbers does not count
      // as arithmetic on conditions.
      for (const P& k : n.kids)
        if (is_condition(*k) || truth_arithmetic(*k)) return true;
      return false;
    case Node::Paren:
      return truth_arithmetic(*n.kids[0]);
    default:
      return false;
  }
}

// Accepts "!=" too, which conditions may use, and throws on an operator it does not know.
bool row_holds(const std::string& op, const Rational& v) {  // v op 0
  if (op == "<=") return v.sign() <= 0;
  if (op == ">=") return v.sign() >= 0;
  if (op == "==") return v.is_zero();
  if (op == "!=") return !v.is_zero();
  if (op == "<") return v.sign() < 0;
  if (op == ">") return v.sign() > 0;
  throw std::logic_error("unknown comparison " + op);
}

}  // namespace

namespace {

// Computes the constant, the column terms, and weights[k] for each kid k that holds; weights and
// kids must therefore line up by index. It is a template so that whole-number and rational points
// share the same reading.
template <class Point>
Rational value_at(const CondTree& t, const Point& x) {
  Rational v = t.c;
  for (const auto& [col, a] : t.coef) v += a * Rational(x[static_cast<std::size_t>(col)]);
  for (std::size_t k = 0; k < t.weights.size(); ++k)
    if (t.kids[k].holds(x)) v += t.weights[k];
  return v;
}

// A leaf and a count are both tested as value op 0; a leaf simply has no weighted kids. The other
// kinds combine the truth of their kids, with Eq and Ne comparing truth values and not numbers.
// Recursion goes through CondTree::holds, which leads back here.
template <class Point>
bool holds_at(const CondTree& t, const Point& x) {
  const std::vector<CondTree>& kids = t.kids;
  switch (t.kind) {
    case CondTree::Leaf:
    case CondTree::Count:
      return row_holds(t.op, value_at(t, x));
    case CondTree::And:
      return kids[0].holds(x) && kids[1].holds(x);
    case CondTree::Or:
      return kids[0].holds(x) || kids[1].holds(x);
    case CondTree::Not:
      return !kids[0].holds(x);
    case CondTree::Imp:
      return !kids[0].holds(x) || kids[1].holds(x);
    case CondTree::Eq:
      return kids[0].holds(x) == kids[1].holds(x);
    case CondTree::Ne:
      return kids[0].holds(x) != kids[1].holds(x);
  }
  return false;
}

}  // namespace

Rational CondTree::value(const std::vector<std::int64_t>& x) const { return value_at(*this, x); }
bool CondTree::holds(const std::vector<std::int64_t>& x) const { return holds_at(*this, x); }
Rational CondTree::value(const std::vector<Rational>& x) const { return value_at(*this, x); }
bool CondTree::holds(const std::vector<Rational>& x) const { return holds_at(*this, x); }

// Flattens arithmetic over conditions into t, adding to what is already there. factor carries the
// sign and the multipliers met on the way down, so 2 * (a <= 1) - (b <= 1) with factor 1 appends
// the weights 2 and -1, each with its condition as a kid.
void Evaluator::truth_terms(const P& e, Env& env, const Rational& factor, CondTree& t) const {
  const Node& n = *e;
  if (is_condition(n)) {
    t.weights.push_back(factor);
    t.kids.push_back(cond(e, env));
    return;
  }
  auto truthy = [](const P& k) { return is_condition(*k) || truth_arithmetic(*k); };
  switch (n.op) {
    case Node::Paren:
      return truth_terms(n.kids[0], env, factor, t);
    case Node::Neg:
      return truth_terms(n.kids[0], env, -factor, t);
    case Node::Add:
      truth_terms(n.kids[0], env, factor, t);
      return truth_terms(n.kids[1], env, factor, t);
    case Node::Sub:
      truth_terms(n.kids[0], env, factor, t);
      return truth_terms(n.kids[1], env, -factor, t);
    case Node::Sum:
      for_each(n.iters, n.filter, env, [&] { truth_terms(n.kids[0], env, factor, t); });
      return;
    case Node::Mul:
      // The side that holds conditions is walked further, and the other side must be pure data,
      // since its number becomes part of the weight.
      if (truthy(n.kids[0]) && !truthy(n.kids[1]))
        return truth_terms(n.kids[0], env, factor * number_of(data(n.kids[1], env)), t);
      if (truthy(n.kids[1]) && !truthy(n.kids[0]))
        return truth_terms(n.kids[1], env, factor * number_of(data(n.kids[0], env)), t);
      if (truthy(n.kids[0])) throw std::logic_error("a product of conditions is not generated");
      break;
    default:
      break;
  }
  // What is left holds no condition that was recognised above, so it goes into the linear part,
  // with cancelled columns erased as in add_into.
  Lin l = lin(e, env);
  t.c += l.c * factor;
  for (const auto& [col, a] : l.coef) {
    Rational v = t.coef[col] + a * factor;
    if (v.is_zero())
      t.coef.erase(col);
    else
      t.coef[col] = v;
  }
}

CondTree Evaluator::cond(const P& e, Env& env) const {
  const Node& n = *e;
  CondTree t;
  // Builds a node from its operands in the given order, which matters for an implication.
  auto kids = [&](CondTree::Kind k, std::initializer_list<P> ps) {
    t.kind = k;
    for (const P& p : ps) t.kids.push_back(cond(p, env));
    return t;
  };
  switch (n.op) {
    case Node::Paren:
      return cond(n.kids[0], env);
    case Node::And:
      return kids(CondTree::And, {n.kids[0], n.kids[1]});
    case Node::Or:
      return kids(CondTree::Or, {n.kids[0], n.kids[1]});
    case Node::Imp:
      return kids(CondTree::Imp, {n.kids[0], n.kids[1]});
    case Node::Not:
      return kids(CondTree::Not, {n.kids[0]});
    case Node::Cmp:
      if (truth_arithmetic(*n.kids[0]) || truth_arithmetic(*n.kids[1]) ||
          ((is_condition(*n.kids[0]) || is_condition(*n.kids[1])) && n.text != "==" &&
           n.text != "!=")) {
        // Arithmetic over truth values (a count, a weighted sum, a 0/1 variable ordered against
        // a condition): each condition counts 1 when it holds, 0 otherwise.
        t.kind = CondTree::Count, t.op = n.text;
        // Moves the right side over with factor -1, so the count is compared with 0: (a <= 1) + (b
        // <= 1) >= 1 gets the weights 1 and 1 and the constant -1, and holds when at least one kid
        // does.
        truth_terms(n.kids[0], env, 1, t);
        truth_terms(n.kids[1], env, -1, t);
        return t;
      }
      if (is_condition(*n.kids[0]) || is_condition(*n.kids[1])) {
        // Equality with a condition compares truth values, so a 0/1 variable on the other side
        // goes through the default case and is read as "it is 1".
        return kids(n.text == "==" ? CondTree::Eq : CondTree::Ne, {n.kids[0], n.kids[1]});
      } else {
        // A plain comparison becomes left minus right against 0: 2x <= y + 3 is stored as 2x - y -
        // 3 <= 0.
        Lin l = lin(n.kids[0], env);
        add_into(l, lin(n.kids[1], env), -1);
        t.coef = l.coef, t.c = l.c, t.op = n.text;
        return t;
      }
    default: {
      // A 0/1 variable: the condition that it is 1.
      Lin l = lin(e, env);
      // A constant works as well: 1 leaves 0 == 0, which holds, and 0 leaves -1 == 0, which does
      // not.
      t.coef = l.coef, t.c = l.c - 1, t.op = "==";
      return t;
    }
  }
}

namespace {

// Appends what s stands for to rows or conds, in the order of the statements and their loop
// values. env supplies the enclosing forall's bindings and is left unchanged.
void expand_stmt(const Evaluator& ev, const Stmt& s, Env& env, std::vector<Row>& rows,
                 std::vector<CondTree>& conds) {
  auto row_of = [&](const P& a, const std::string& op, const P& b) {
    Lin l = ev.lin(a, env);
    // Rows are stored as form op 0, so the right side is subtracted.
    add_into(l, ev.lin(b, env), -1);
    rows.push_back(Row{l.coef, l.c, op});
  };
  switch (s.kind) {
    case Stmt::Compare:
      row_of(s.lhs, s.op, s.rhs);
      break;
    case Stmt::Chain:
      // A chain becomes two independent rows, with its middle expanded once for each.
      row_of(s.lo, s.op1, s.mid);
      row_of(s.mid, s.op2, s.hi);
      break;
    case Stmt::Forall:
      // The body is expanded again for each binding, so a forall over three values with two
      // comparisons adds six rows; an inner forall sees the outer names.
      ev.for_each(s.iters, s.filter, env, [&] {
        for (const Stmt& b : s.body) expand_stmt(ev, b, env, rows, conds);
      });
      break;
    case Stmt::Cond: {
      CondTree t = ev.cond(s.cond, env);
      // These two styles ask for the condition to be false, so the tree is wrapped in a Not; the
      // other styles leave it as it is.
      if (s.cond_style == "== false" || s.cond_style == "!= true") {
        CondTree neg;
        neg.kind = CondTree::Not;
        neg.kids.push_back(std::move(t));
        t = std::move(neg);
      }
      conds.push_back(std::move(t));
      break;
    }
  }
}

}  // namespace

namespace {

// Starts with an empty env, so s must not refer to a loop variable of an enclosing forall.
std::pair<std::vector<Row>, std::vector<CondTree>> expand_one(const Context& ctx, const Stmt& s) {
  std::pair<std::vector<Row>, std::vector<CondTree>> out;
  Evaluator ev(ctx);
  Env env;
  expand_stmt(ev, s, env, out.first, out.second);
  return out;
}

}  // namespace

std::vector<Row> expand_rows(const Context& ctx, const Stmt& s) { return expand_one(ctx, s).first; }

std::vector<CondTree> expand_conds(const Context& ctx, const Stmt& s) {
  return expand_one(ctx, s).second;
}

// Turns the model into flat rows, conditions and an objective over its columns. One env serves the
// whole expansion, which works because each loop removes its bindings again.
Expanded expand(const RandomModel& m) {
  Expanded out;
  out.columns = m.ctx.columns;
  Evaluator ev(m.ctx);
  Env env;
  for (const Stmt& s : m.stmts) expand_stmt(ev, s, env, out.rows, out.conds);
  if (m.objective) {
    out.has_objective = true;
    out.maximize = m.objective->maximize;
    out.objective = ev.lin(m.objective->expr, env);
    // Each weighted condition is wrapped in a temporary statement so that it takes the same route
    // as a constraint, and is then stored next to its weight.
    for (const auto& [weight, cond] : m.objective->conditions) {
      Stmt s;
      s.kind = Stmt::Cond;
      s.cond = cond;
      for (CondTree& t : expand_conds(m.ctx, s)) out.objective_conditions.emplace_back(weight, t);
    }
  }
  // Usage is taken from the expanded forms and not from the source trees, so a column whose terms
  // cancel within a row is not marked by that row.
  for (const Row& r : out.rows)
    for (const auto& [col, a] : r.coef) out.columns[col].used = true;
  std::function<void(const CondTree&)> mark = [&](const CondTree& t) {
    for (const auto& [col, a] : t.coef) out.columns[col].used = true;
    for (const CondTree& k : t.kids) mark(k);
  };
  for (const CondTree& t : out.conds) mark(t);
  for (const auto& [col, a] : out.objective.coef) out.columns[col].used = true;
  for (const auto& [weight, t] : out.objective_conditions) mark(t);
  return out;
}

// Writes out the same Stmt that expand_stmt reads, so a new kind or style has to be handled in
// both, or the printed model and its expansion drift apart.
std::string print_stmt(const Stmt& s, int indent) {
  std::string pad(indent, ' ');
  std::string lab = s.label.empty() ? "" : s.label + ": ";
  switch (s.kind) {
    case Stmt::Compare:
      return pad + lab + print(s.lhs) + " " + s.op + " " + print(s.rhs) + ";\n";
    case Stmt::Chain:
      return pad + lab + print(s.lo) + " " + s.op1 + " " + print(s.mid) + " " + s.op2 + " " +
             print(s.hi) + ";\n";
    case Stmt::Cond:
      // An implication standing alone is an implication constraint, written without brackets.
      if (s.cond_style.empty() && s.cond->op == Node::Imp)
        return pad + lab + print(s.cond->kids[0]) + " => " + print(s.cond->kids[1]) + ";\n";
      if (s.cond_style.empty()) return pad + lab + print(s.cond) + ";\n";
      return pad + lab + "(" + print(s.cond) + ") " + s.cond_style + ";\n";
    case Stmt::Forall: {
      std::string out = pad + lab + "forall(" + print_iters(s.iters, s.filter) + ")";
      // Braces can be left out for a body of exactly one statement; an empty or longer body is
      // printed with them whatever the flag says.
      if (!s.braces && s.body.size() == 1) return out + "\n" + print_stmt(s.body[0], indent + 2);
      out += " {\n";
      for (const Stmt& b : s.body) out += print_stmt(b, indent + 2);
      return out + pad + "}\n";
    }
  }
  return "";
}

std::string RandomModel::mod_text() const {
  std::string out = "// " + comment + "\n";
  for (const std::string& d : mod_decls) out += d + "\n";
  out += "\n";
  if (objective) {
    out += std::string(objective->maximize ? "maximize " : "minimize ") + print(objective->expr);
    // The sign of a weight is printed as the operator and its size after it, so a weight of -3
    // comes out as " - 3 * (...)" and not as "+ -3".
    for (const auto& [weight, cond] : objective->conditions)
      out += (weight.sign() < 0 ? " - " : " + ") +
             print(num(weight.sign() < 0 ? -weight : weight)) + " * (" + print(cond) + ")";
    out += ";\n\n";
  }
  out += "subject to {\n";
  // Statements are printed in the order in which expand reads them.
  for (const Stmt& s : stmts) out += print_stmt(s, 2);
  out += "}\n";
  return out;
}

std::string RandomModel::dat_text() const {
  std::string out;
  for (const std::string& l : dat_lines) out += l + "\n";
  return out;
}

}  // namespace zelmar_random
