// Random conditions: and, or, not, =>, "==" and "!=" between conditions and 0/1 variables tied to
// conditions, over comparisons of integer expressions, nested up to three deep. A condition that
// the witness point breaks is, most of the time, widened by a disjunct that holds there, so that
// most models stay feasible.
#include "model_gen_internal.hpp"

namespace zelmar_random {

namespace {

// Decimals of five and six places, from a step of 2e-06 up to pi's five places.
const std::vector<Rational> kFineFactors = {Rational(31623, 100000),    Rational(2, 1000000),
                                            Rational(1000001, 1000000), Rational(7, 100000),
                                            Rational(314159, 100000),   Rational(125, 1000000)};

}  // namespace

bool Gen::holds_sum(const P& e) const {
  if (e->op == Node::Sum || ((e->op == Node::Name || e->op == Node::Index) && is_sum_dexpr(e)))
    return true;
  for (const P& k : e->kids)
    if (holds_sum(k)) return true;
  return false;
}

P Gen::fine_cmp(const std::string& op, P lhs, P rhs) {
  // A sum scaled by a number in front of it is a known refusal; such sides stay as they are.
  if (!opt.fine_coefficients || !chance(0.5) || holds_sum(lhs) || holds_sum(rhs))
    return cmp(op, lhs, rhs);
  const Rational& f = pick(kFineFactors);
  return cmp(op, bin(Node::Mul, num(f), paren(lhs)), bin(Node::Mul, num(f), paren(rhs)));
}

P Gen::gen_cond(Scope& scope, std::vector<Enclosing>& enclosing, int depth) {
  std::vector<const VarDecl*> bools;
  for (const VarDecl& v : vars)
    if (m.ctx.vars.at(v.name).type == "boolean") bools.push_back(&v);
  const double inner = depth < 3 ? 1.0 : 0.0;
  const double has_bools = bools.empty() ? 0.0 : 1.0;
  std::vector<double> weights = {4,     1.5 * has_bools, 2 * inner,         2 * inner,  inner,
                                 inner, inner,           inner * has_bools, 0.7 * inner};
  if (opt.logic_forms) weights.push_back(depth < 2 ? 1.5 : 0.0);
  std::size_t form = weighted(weights);
  auto sub = [&] { return gen_cond(scope, enclosing, depth + 1); };
  switch (form) {
    case 0: {
      // A comparison made true or false near the witness, as a constraint would be; a strict one
      // keeps its operator (its truth column is exact, unlike a strict constraint's row).
      bool refusal = m.strict_refusal_ok;
      Stmt s = gen_compare(scope, enclosing);
      m.strict_refusal_ok = refusal;
      return fine_cmp(s.op, s.lhs, s.rhs);
    }
    case 1:
      return ref_to(*pick(bools), scope);
    case 2:
      return bin(Node::And, sub(), sub());
    case 3:
      return bin(Node::Or, sub(), sub());
    case 4:
      return unary_not(sub());
    case 5:
      return cmp("!=", sub(), sub());
    case 6:
      return cmp("==", sub(), sub());
    case 7:
      return cmp("==", ref_to(*pick(bools), scope), sub());
    case 8:
      return implies(sub(), sub());
    default:
      return gen_logic_cond(scope, enclosing, depth);
  }
}

Stmt Gen::gen_cond_stmt(Scope& scope, std::vector<Enclosing>& enclosing) {
  Stmt s;
  s.kind = Stmt::Cond;
  s.cond = gen_cond(scope, enclosing, 0);
  // Does the witness meet the condition in every instance of the enclosing blocks?
  auto broken = [&] {
    std::vector<std::int64_t> point;
    for (const Rational& w : witness) point.push_back(w.num());
    for (const CondTree& t : expand_conds(m.ctx, wrapped(enclosing, s)))
      if (!t.holds(point)) return true;
    return false;
  };
  for (int tries = 0; tries < 3 && broken() && chance(0.85); ++tries) {
    bool refusal = m.strict_refusal_ok;
    Stmt leaf = gen_compare(scope, enclosing);
    m.strict_refusal_ok = refusal;
    s.cond = bin(Node::Or, s.cond, cmp(leaf.op, leaf.lhs, leaf.rhs));
  }
  std::size_t style = weighted({4, 1, 1, 1, 1});
  static const char* styles[] = {"", "== true", "!= false", "== false", "!= true"};
  s.cond_style = styles[style];
  // Standing alone, an implication would be an implication constraint, and a comparison of
  // numbers a comparison constraint (a strict one refused where it has no exact row), not a
  // condition.
  auto condition = [](const P& e) {
    return e->op == Node::Cmp || e->op == Node::And || e->op == Node::Or || e->op == Node::Not ||
           e->op == Node::Imp;
  };
  bool plain_comparison =
      s.cond->op == Node::Cmp && !condition(s.cond->kids[0]) && !condition(s.cond->kids[1]);
  // Among the constraint forms an implication stands alone (`a => b;`), and one compared with
  // false (`(a => b) != true;`) may ask for the implication to fail.
  bool bare_implication = opt.logic_forms && s.cond->op == Node::Imp && chance(0.7);
  if (s.cond_style.empty() && (s.cond->op == Node::Imp || plain_comparison) && !bare_implication)
    s.cond_style = "== true";
  // The styles that demand the condition's negation print it negated, so the same truth holds.
  if (style >= 3 && !(opt.logic_forms && s.cond->op == Node::Imp && chance(0.5)))
    s.cond = unary_not(s.cond);
  return s;
}

}  // namespace zelmar_random
