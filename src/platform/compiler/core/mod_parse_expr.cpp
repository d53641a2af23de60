// Expressions, iterators and domains of the .mod grammar, lowest precedence first:
//   =>  (right)   ?:   ||   &&   comparisons (a chain of two only as a constraint)
//   + -   * / div mod %   unary - + !   postfix [ ] .field   primaries
#include <algorithm>
#include <utility>

#include "platform/compiler/core/mod_errors.hpp"
#include "platform/compiler/core/mod_parser.hpp"
#include "platform/compiler/core/mod_parser_impl.hpp"

namespace zelmar::platform::mod::detail {

// Stores a finished node and returns its index. Children must have been stored before, because
// depth and start are computed from theirs. Ids are indexes and survive growth of the vector,
// which references into it may not.
ExprId Parser::make(Expr e) {
  int depth = 0;
  for (ExprId a : e.args) depth = std::max(depth, node(a).depth);
  if (e.filter != NO_EXPR) depth = std::max(depth, node(e.filter).depth);
  for (const Iterator& it : e.iters) {
    if (it.domain.lo != NO_EXPR) depth = std::max(depth, node(it.domain.lo).depth);
    if (it.domain.hi != NO_EXPR) depth = std::max(depth, node(it.domain.hi).depth);
  }
  // Leaves have depth 1. In a + b + c, read as (a + b) + c, the inner sum has depth 2 and the
  // whole 3, so a long flat sum counts as deep.
  e.depth = depth + 1;
  // pos is the operator or field name that errors point at, while start is where the text of the
  // expression begins: for a + b, pos is at '+' and start at a.
  e.start = e.pos;
  if (!e.args.empty() && (e.kind == ExprKind::Binary || e.kind == ExprKind::Chain ||
                          e.kind == ExprKind::Conditional || e.kind == ExprKind::Field))
    e.start = node(e.args[0]).start;
  // The nesting guard does not cover this case: the loops for left-associative operators build
  // deep trees without recursing.
  if (e.depth > limits_.max_depth)
    fail(e.pos, "this expression is nested too deeply or is too long (more than " +
                    std::to_string(limits_.max_depth) +
                    " levels); split it, for example with sum(...) or a dexpr");
  out_.exprs.push_back(std::move(e));
  return static_cast<ExprId>(out_.exprs.size() - 1);
}

namespace {

// Only fills in the node; it has no id, depth or start until it goes through make().
Expr binary(Op op, Pos pos, ExprId l, ExprId r) {
  Expr e;
  e.kind = ExprKind::Binary;
  e.op = op;
  e.pos = pos;
  e.args = {l, r};
  return e;
}

// Op::None doubles as the answer "not a comparison", which parse_comparison() uses to decide
// whether to go on.
Op comparison_op(Tok k) {
  switch (k) {
    case Tok::EqEq:
      return Op::Eq;
    case Tok::NotEq:
      return Op::Ne;
    case Tok::Lt:
      return Op::Lt;
    case Tok::Le:
      return Op::Le;
    case Tok::Gt:
      return Op::Gt;
    case Tok::Ge:
      return Op::Ge;
    default:
      return Op::None;
  }
}

}  // namespace

// Entry point for a full expression, used again for brackets, list items and the right side of
// '=>'. The guard counts each such re-entry, so deep nesting ends in an error instead of
// exhausting the stack.
ExprId Parser::parse_expr() {
  Nest guard(*this, peek().pos);
  return parse_implication();
}

ExprId Parser::parse_implication() {
  ExprId left = parse_conditional();
  if (!at(Tok::Implies)) return left;
  Pos p = next().pos;
  ExprId right = parse_expr();  // right-associative: a => b => c is a => (b => c)
  return make(binary(Op::Implies, p, left, right));
}

ExprId Parser::parse_conditional() {
  ExprId cond = parse_or();
  if (!at(Tok::Question)) return cond;
  Pos p = next().pos;
  ExprId then = parse_expr();
  expect(Tok::Colon, "':' between the two values of '?'");
  // The last branch takes another '?:' but no '=>': a ? b : c ? d : e is a ? b : (c ? d : e),
  // while a ? b : c => d is (a ? b : c) => d. The recursion bypasses parse_expr(), hence its own
  // guard.
  ExprId otherwise;
  {
    Nest guard(*this, peek().pos);
    otherwise = parse_conditional();
  }
  Expr e;
  e.kind = ExprKind::Conditional;
  e.pos = p;
  e.args = {cond, then, otherwise};
  return make(std::move(e));
}

// Each operand is a whole '&&' chain, so a || b && c is a || (b && c). The loop groups repeated
// operators from the left.
ExprId Parser::parse_or() {
  ExprId left = parse_and();
  while (at(Tok::OrOr)) {
    Pos p = next().pos;
    left = make(binary(Op::Or, p, left, parse_and()));
  }
  return left;
}

ExprId Parser::parse_and() {
  ExprId left = parse_comparison();
  while (at(Tok::AndAnd)) {
    Pos p = next().pos;
    left = make(binary(Op::And, p, left, parse_comparison()));
  }
  return left;
}

ExprId Parser::parse_comparison() {
  ExprId a = parse_additive();
  if (at(Tok::Assign)) {
    // No expression is ever followed by '=': a comparison was meant.
    const Token& eq = peek();
    // '=<' reaches the parser as two tokens. They count as one misspelt operator only when they
    // touch, for example '=' in column 5 and '<' in column 6 of the same line.
    const Token& after = peek(1);
    if ((after.kind == Tok::Lt || after.kind == Tok::Gt) && after.pos.line == eq.pos.line &&
        after.pos.column == eq.pos.column + 1)
      fail(eq.pos, std::string("'=") + (after.kind == Tok::Lt ? "<" : ">") + "' is written " +
                       (after.kind == Tok::Lt ? "'<='" : "'>='"));
    fail(eq.pos, "'=' does not compare: use '==' for equality ('=' gives a declaration its value)");
  }
  Op op = comparison_op(peek().kind);
  if (op == Op::None) return a;
  Pos p = next().pos;
  ExprId b = parse_additive();
  Op op2 = comparison_op(peek().kind);
  // One comparison gives a Binary node; a second one turns the three operands into a Chain, as in
  // lo <= e <= hi, with both operators kept in order.
  if (op2 == Op::None) return make(binary(op, p, a, b));
  next();
  ExprId c = parse_additive();
  if (comparison_op(peek().kind) != Op::None)
    fail(peek().pos, "at most two comparisons can be chained (lo <= e <= hi)");
  Expr e;
  e.kind = ExprKind::Chain;
  e.op = op;
  e.op2 = op2;
  e.pos = p;
  e.args = {a, b, c};
  return make(std::move(e));
}

ExprId Parser::parse_additive() {
  ExprId left = parse_multiplicative();
  for (;;) {
    Op op = at(Tok::Plus) ? Op::Add : at(Tok::Minus) ? Op::Sub : Op::None;
    if (op == Op::None) return left;
    Pos p = next().pos;
    // The right operand is one product and the loop folds to the left, so a - b - c is (a - b) -
    // c.
    left = make(binary(op, p, left, parse_multiplicative()));
  }
}

ExprId Parser::parse_multiplicative() {
  ExprId left = parse_unary();
  for (;;) {
    // 'mod' and 'div' arrive as Ident tokens, so they are matched by their text; both are reserved
    // and cannot be mistaken for names.
    Op op = Op::None;
    if (at(Tok::Star))
      op = Op::Mul;
    else if (at(Tok::Slash))
      op = Op::Div;
    else if (at(Tok::Percent) || at_word("mod"))
      op = Op::Mod;
    else if (at_word("div"))
      op = Op::IntDiv;
    if (op == Op::None) {
      refuse_set_operation();
      return left;
    }
    Pos p = next().pos;
    // The right operand may carry its own sign, so a * -b needs no brackets.
    left = make(binary(op, p, left, parse_unary()));
  }
}

ExprId Parser::parse_unary() {
  Op op = at(Tok::Minus) ? Op::Neg : at(Tok::Plus) ? Op::Plus : at(Tok::Bang) ? Op::Not : Op::None;
  if (op == Op::None) {
    // 'sum' is reserved and must start an aggregate. 'min' and 'max' are ordinary names, so the
    // tokens after them decide.
    if (at_word("sum") || ((at_word("min") || at_word("max")) && aggregate_follows()))
      return parse_aggregate(next());
    return parse_postfix();
  }
  Pos p = next().pos;
  Nest guard(*this, p);
  Expr e;
  e.kind = ExprKind::Unary;
  e.op = op;
  e.pos = p;
  // The operand is a unary expression and not a product, so -a * b is (-a) * b. A run of signs
  // recurses right here, which the guard counts.
  e.args = {parse_unary()};
  return make(std::move(e));
}

// min(i in I) e is an aggregate; min(a, b) a function call.
bool Parser::aggregate_follows() const {
  if (!at(Tok::LParen, 1)) return false;
  // Token 0 is the word and 1 the bracket, so names start at 2. In min(i, j in I), i is 2, the
  // comma 3, j 4 and 'in' 5, which gives true; in min(a, b) token 5 is ')' and gives false.
  // Nothing is consumed.
  std::size_t k = 2;
  while (peek(k).kind == Tok::Ident && !is_reserved_word(peek(k).text)) {
    if (at_word("in", k + 1)) return true;
    if (!at(Tok::Comma, k + 1)) return false;
    k += 2;
  }
  return false;
}

ExprId Parser::parse_aggregate(const Token& word) {
  Expr e;
  e.kind = ExprKind::Aggregate;
  e.pos = word.pos;
  e.text = std::string(word.text);
  expect(Tok::LParen,
         "'(' after " + quoted(word.text) + " (" + std::string(word.text) + "(i in I) ...)");
  e.iters = parse_iterators();
  e.filter = parse_filter(e.text);
  expect(Tok::RParen, "')' to close the iterators of " + quoted(e.text));
  // The body can be another aggregate without passing through parse_expr(), so it is counted here.
  Nest guard(*this, peek().pos);
  // The body is a product: sum(i in I) c[i] * x[i] + y adds y once, after the sum.
  e.args = {parse_multiplicative()};
  return make(std::move(e));
}

ExprId Parser::parse_postfix() {
  ExprId base = parse_primary();
  for (;;) {
    if (at(Tok::LBracket)) {
      Pos p = peek().pos;
      ExprKind k = node(base).kind;
      if (k != ExprKind::Name && k != ExprKind::Subscript)
        fail(p, "only a declared name can be indexed with '[...]'");
      next();
      std::vector<ExprId> idx = parse_list(Tok::RBracket, "an index");
      if (idx.empty()) fail(p, "an index is expected between '[' and ']'");
      // Copying the base merges index lists: a[i][j] starts its second round from a node with args
      // {i} and appends j, giving the same args as a[i, j].
      Expr e = node(base);  // copy; the old node stays unused in the arena
      e.kind = ExprKind::Subscript;
      e.args.insert(e.args.end(), idx.begin(), idx.end());
      base = make(std::move(e));
    } else if (at(Tok::Dot)) {
      next();
      const Token& f = expect_name("a field name after '.'");
      Expr e;
      e.kind = ExprKind::Field;
      e.pos = f.pos;
      e.text = std::string(f.text);
      e.args = {base};
      base = make(std::move(e));
    } else {
      return base;
    }
  }
}

// The caller has already taken the opening bracket. An empty list is returned as such, and a
// caller that needs items must refuse it. After a comma another item is required, so a trailing
// comma is an error.
std::vector<ExprId> Parser::parse_list(Tok close, const std::string& what) {
  std::vector<ExprId> items;
  if (accept(close)) return items;
  for (;;) {
    items.push_back(parse_expr());
    if (accept(close)) return items;
    if (!accept(Tok::Comma))
      fail_expected("',' or " +
                    std::string(close == Tok::RBracket ? "']'"
                                : close == Tok::RParen ? "')'"
                                                       : "'}'") +
                    " after " + what);
  }
}

ExprId Parser::parse_primary() {
  // next() moves the read position and leaves the tokens alone, so t stays usable after it.
  const Token& t = peek();
  Expr e;
  e.pos = t.pos;
  switch (t.kind) {
    case Tok::Int:
      e.kind = ExprKind::Number;
      e.literal = Value(t.int_value);
      next();
      return make(std::move(e));
    case Tok::Float:
      e.kind = ExprKind::Number;
      e.literal = Value(t.float_value);
      next();
      return make(std::move(e));
    case Tok::String:
      e.kind = ExprKind::String;
      e.text = string_content(t);
      next();
      return make(std::move(e));
    case Tok::LParen: {
      next();
      // Brackets keep a node of their own, so (a <= b) <= c stays a Binary and does not become a
      // Chain, and (a)[i] is refused by parse_postfix().
      e.kind = ExprKind::Paren;
      e.args = {parse_expr()};
      expect(Tok::RParen, "')'");
      return make(std::move(e));
    }
    case Tok::Lt: {
      // A tuple <a, b>: its components stop before comparisons, so '>' closes it.
      next();
      e.kind = ExprKind::TupleLiteral;
      // Components are read by parse_additive(), which does not count nesting itself, so tuples
      // inside tuples are counted here.
      Nest guard(*this, e.pos);
      for (;;) {
        e.args.push_back(parse_additive());
        if (accept(Tok::Gt)) break;
        if (!accept(Tok::Comma)) fail_expected("',' or '>' in the tuple");
      }
      return make(std::move(e));
    }
    case Tok::LBracket: {
      next();
      e.kind = ExprKind::ArrayLiteral;
      e.args = parse_list(Tok::RBracket, "an item of the array");
      return make(std::move(e));
    }
    case Tok::LBrace:
      return parse_braces();
    case Tok::Ident: {
      // Tested before the reserved words, since 'true' and 'false' are among them and would be
      // refused as expressions.
      if (t.text == "true" || t.text == "false") {
        e.kind = ExprKind::Bool;
        e.literal = Value(t.text == "true");
        next();
        return make(std::move(e));
      }
      if (is_reserved_word(t.text)) fail_expected("an expression");
      refuse_piecewise();
      e.text = std::string(t.text);
      next();
      // Any unreserved name before '(' becomes a call; whether such a function exists is not
      // checked here.
      if (at(Tok::LParen)) {
        next();
        e.kind = ExprKind::Call;
        e.args = parse_list(Tok::RParen, "an argument of " + quoted(e.text));
        return make(std::move(e));
      }
      e.kind = ExprKind::Name;
      return make(std::move(e));
    }
    default:
      break;
  }
  fail_expected("an expression");
}

// { a, b, c } or { e | i in S : cond }
ExprId Parser::parse_braces() {
  Expr e;
  e.pos = next().pos;
  e.kind = ExprKind::SetLiteral;
  if (accept(Tok::RBrace)) return make(std::move(e));
  // The first expression is read before the form is known: a following '|' makes it a
  // comprehension, anything else a plain list. '||' is a separate token, so it stays part of the
  // expression.
  ExprId first = parse_expr();
  if (accept(Tok::Pipe)) {
    e.kind = ExprKind::Comprehension;
    e.args = {first};
    e.iters = parse_iterators();
    e.filter = parse_filter("");
    expect(Tok::RBrace, "'}' to close the set");
    return make(std::move(e));
  }
  e.args.push_back(first);
  while (!accept(Tok::RBrace)) {
    if (!accept(Tok::Comma)) fail_expected("',' or '}' in the set");
    e.args.push_back(parse_expr());
  }
  return make(std::move(e));
}

std::vector<Iterator> Parser::parse_iterators() {
  std::vector<Iterator> iters;
  for (;;) {
    refuse_unread_iterator();
    std::vector<std::pair<std::string, Pos>> names;
    for (;;) {
      const Token& n = expect_name("a loop variable");
      names.emplace_back(std::string(n.text), n.pos);
      if (!accept(Tok::Comma)) break;
    }
    expect_word("in");
    Domain d = parse_domain("a range (lo..hi) or the name of a range or set");
    for (auto& [name, pos] : names) iters.push_back(Iterator{name, pos, d});
    if (!accept(Tok::Comma)) return iters;
  }
}

ExprId Parser::parse_filter(std::string_view form) {
  if (!at(Tok::Colon)) return NO_EXPR;
  const Pos colon = next().pos;
  ExprId filter = parse_expr();
  refuse_filter_between(colon, form);
  return filter;
}

Domain Parser::parse_domain(const std::string& what) {
  Domain d;
  d.pos = peek().pos;
  // The first operand is read before the kind of domain is known. Only '..' makes it an interval;
  // without it the operand must be a bare name, so (I) and I[1] are refused.
  ExprId lo = parse_additive();
  if (accept(Tok::DotDot)) {
    d.kind = Domain::Kind::Interval;
    d.lo = lo;
    d.hi = parse_additive();
    return d;
  }
  const Expr& e = node(lo);
  if (e.kind != ExprKind::Name) fail(d.pos, "expected " + what);
  d.kind = Domain::Kind::Named;
  d.name = e.text;
  return d;
}

}  // namespace zelmar::platform::mod::detail
