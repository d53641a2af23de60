// Items of a model: declarations, the objective, constraint blocks and their statements.
#include "platform/compiler/core/mod_parser.hpp"

#include <array>
#include <utility>

#include "platform/compiler/core/mod_errors.hpp"
#include "platform/compiler/core/mod_parser_impl.hpp"
#include "shared_types/utf8.hpp"

namespace zelmar::platform::mod {

// 'min', 'max', 'to' and 'constraints' are not listed: they are recognised by where they stand and
// remain usable as names.
bool is_reserved_word(std::string_view w) {
  static constexpr std::array<std::string_view, 20> words = {
      "int",   "float",    "string",   "boolean", "range",  "dvar",   "dexpr",
      "tuple", "maximize", "minimize", "subject", "forall", "sum",    "in",
      "main",  "true",     "false",    "div",     "mod",    "execute"};
  for (auto r : words)
    if (r == w) return true;
  return false;
}

namespace detail {

// The whole text is split into tokens before parsing starts, so a lexical error near the end is
// raised ahead of a grammar error near the beginning.
Parser::Parser(std::string_view source, const ModelLimits& limits, std::string_view name)
    : src_{source, name}, limits_(limits) {
  // After the members are made: the lexer notes the skipped `execute` blocks in out_.
  toks_ = lex_model(source, name, &out_.execute_blocks);
}

// Past the end it keeps returning the last token, which is End because lex_model() closes each
// list with one. Callers can therefore look ahead any distance.
const Token& Parser::peek(std::size_t ahead) const {
  std::size_t i = at_ + ahead;
  return i < toks_.size() ? toks_[i] : toks_.back();
}

const Token& Parser::next() {
  const Token& t = toks_[at_];
  // The position never moves beyond End, so at_ stays a valid index and repeated calls at the end
  // return End again.
  if (at_ + 1 < toks_.size()) ++at_;
  return t;
}

bool Parser::at_word(std::string_view w, std::size_t ahead) const {
  const Token& t = peek(ahead);
  return t.kind == Tok::Ident && t.text == w;
}

bool Parser::at_name(std::size_t ahead) const {
  const Token& t = peek(ahead);
  return t.kind == Tok::Ident && !is_reserved_word(t.text);
}

bool Parser::accept(Tok k) {
  if (!at(k)) return false;
  next();
  return true;
}

const Token& Parser::expect(Tok k, const std::string& what) {
  if (!at(k)) fail_expected(what);
  return next();
}

const Token& Parser::expect_word(std::string_view w) {
  if (!at_word(w)) fail_expected(quoted(w));
  return next();
}

// When the next token is on a later line, the semicolon is missing at the end of the previous one,
// so the error is placed there and not at the innocent token that follows.
const Token& Parser::expect_end(const std::string& what) {
  if (at(Tok::Semi)) return next();
  if (at_ > 0) {
    // The last token consumed. No token spans lines, so its column plus its length is the place
    // for ';': a name x in column 5 gives column 6. The length is counted in characters because
    // columns are.
    const Token& before = toks_[at_ - 1];
    if (peek().pos.line > before.pos.line)
      fail(Pos{before.pos.line, before.pos.column + static_cast<int>(utf8_length(before.text))},
           "expected ';' " + what + ", at the end of this line (found " + describe_token(peek()) +
               " on line " + std::to_string(peek().pos.line) + ")");
  }
  fail_expected("';' " + what);
}

// Returns false when no '=' follows, leaving it to the caller whether a value is required.
bool Parser::accept_assign() {
  if (at(Tok::EqEq))
    fail(peek().pos, "a declaration takes its value after '=', not '==' ('==' compares)");
  return accept(Tok::Assign);
}

bool Parser::names_tuple_type(std::string_view word) {
  if (!tuple_types_) {
    // Built once, on first use, from every word that follows 'tuple' anywhere in the text. A type
    // declared further down is thus recognised too, and its use is not mistaken for a misspelt
    // keyword.
    tuple_types_.emplace();
    for (std::size_t i = 0; i + 1 < toks_.size(); ++i)
      if (toks_[i].kind == Tok::Ident && toks_[i].text == "tuple")
        tuple_types_->insert(toks_[i + 1].text);
  }
  return tuple_types_->count(word) != 0;
}

// Returns normally when it has no better explanation, and parse_item() then carries on. The order
// matters: special words first, then the objective, the constraint block and last the declaration
// keywords, so the first group with a close match decides the advice.
void Parser::refuse_item_word(const Token& word) {
  const std::string_view w = word.text;
  if (w == "using")
    fail(word.pos, std::string("a 'using' line is not read: remove it (the solver, highs or "
                               "gurobi, is chosen when the model is solved") +
                       (at_word("CP", 1) ? "; constraint programming is not supported)" : ")"));
  if (w == "constraint" && at(Tok::Ident, 1))
    fail(word.pos,
         "constraints are not declared: remove this line, and name the constraint by a label in "
         "'subject to' (" +
             std::string(peek(1).text) +
             ": ...; inside a forall each instance is named after the loop values)");
  std::string_view like = closest_word(w, {"minimize", "maximize"});
  // `subjet to {`, `Subject {`: the constraints block, misspelt.
  const bool block_follows = at(Tok::LBrace, 1) || (at_word("to", 1) && at(Tok::LBrace, 2));
  if (like.empty() && block_follows) {
    like = closest_word(w, {"subject", "constraints"});
    // The shape 'word to {' is evidence enough: even a word far from 'subject' gets that
    // suggestion.
    if (like.empty() && at_word("to", 1)) like = "subject";
    if (like == "subject")
      fail(word.pos, "unknown word " + quoted(w) + "; did you mean 'subject to'?");
  }
  if (like.empty())
    like =
        closest_word(w, {"dvar", "dexpr", "range", "tuple", "int", "float", "string", "boolean"});
  if (!like.empty())
    fail(word.pos, "unknown word " + quoted(w) + "; did you mean " + quoted(like) + "?");
}

const Token& Parser::expect_name(const std::string& what) {
  // Reserved words are Ident tokens too, so they are sorted out first and get a message saying why
  // the name is refused.
  if (at(Tok::Ident) && is_reserved_word(peek().text))
    fail(peek().pos, quoted(peek().text) + " is a reserved word and cannot be used as " + what);
  if (!at(Tok::Ident)) fail_expected(what);
  return next();
}

void Parser::fail(Pos p, const std::string& msg) const { fail_at("Syntax error", src_, p, msg); }

// Describes the current token, so it must be called before next() steps past the offending one.
void Parser::fail_expected(const std::string& what) const {
  fail(peek().pos, "expected " + what + " but found " + describe_token(peek()));
}

Parser::Nest::Nest(Parser& p, Pos where) : p_(p) {
  // The limit itself is still allowed: with max_nesting 3, three levels pass and the fourth fails.
  if (++p_.nesting_ > p_.limits_.max_nesting) {
    // A constructor that throws gets no destructor call, so the count is restored by hand before
    // failing.
    --p_.nesting_;
    p_.fail(where, "the model is nested too deeply here (more than " +
                       std::to_string(p_.limits_.max_nesting) +
                       " levels of brackets, operators or forall blocks)");
  }
}

ModSyntax Parser::run() {
  // Each node uses up at least one token of its own, so the token count is a sufficient reserve:
  // a[i] has four tokens and makes three nodes, including the unused copy of a.
  out_.exprs.reserve(toks_.size());
  while (!at(Tok::End)) parse_item();
  // Moves the result out, so a parser can be run only once.
  return std::move(out_);
}

void Parser::add_decl(Decl d) {
  // True once an objective or a constraint block has been read, which marks declarations that
  // stand after the model proper.
  d.after_model = after_model_;
  // The size before push_back is the index the declaration is about to get, so these two lines
  // must keep their order. items records the source order across declarations, objectives and
  // blocks.
  out_.items.push_back({Item::Kind::Decl, out_.decls.size()});
  out_.decls.push_back(std::move(d));
}

// Chooses the kind of item from its first token, and from the one after it where the word alone is
// ambiguous. Stray semicolons between items are accepted.
void Parser::parse_item() {
  const Token& t = peek();
  if (accept(Tok::Semi)) return;
  if (t.kind == Tok::LBrace) return parse_set_decl();
  if (t.kind == Tok::Ident) {
    std::string_view w = t.text;
    if (w == "tuple") return parse_tuple_decl();
    if (w == "range") return parse_range_decl();
    if (w == "dvar") return parse_dvar_decl();
    if (w == "dexpr") return parse_dexpr_decl();
    if (w == "maximize" || w == "minimize") return parse_objective();
    if (w == "subject") {
      Pos p = next().pos;
      if (!at_word("to")) fail_expected("'to' after 'subject' (subject to { ... })");
      next();
      return parse_constraint_block(p);
    }
    // Not a reserved word, so it opens a block only when '{' follows; otherwise it is treated like
    // any other name.
    if (w == "constraints" && at(Tok::LBrace, 1)) {
      Pos p = next().pos;
      return parse_constraint_block(p);
    }
    if (w == "main")
      fail(t.pos,
           "a 'main' block (a script that drives the solve) is not supported; write the model "
           "as declarations, an objective and 'subject to { ... }'");
    if (w == "int" || w == "float" || w == "string" || w == "boolean") return parse_param_decl();
    if (!is_reserved_word(w) && !names_tuple_type(w)) {
      refuse_item_word(t);
      // A declared name here is a constraint outside 'subject to' or a name used as a type:
      // the messages below say which.
      if (!declared(w)) {
        refuse_unread_item(t);
        fail(t.pos, "unknown word " + quoted(w) + " at the start of a declaration");
      }
    }
    // Two words in a row read as a type and a name, as in a declaration whose type is a tuple.
    // Other openings, such as a number or a 'forall' outside a block, fall to the error below.
    if (!is_reserved_word(w) && peek(1).kind == Tok::Ident) return parse_param_decl();
  }
  fail_expected("a declaration, an objective or 'subject to'");
}

TypeRef Parser::parse_type(const std::string& what) {
  TypeRef ty;
  const Token& t = peek();
  ty.pos = t.pos;
  if (t.kind != Tok::Ident) fail_expected(what);
  if (t.text == "int")
    ty.base = TypeRef::Base::Int;
  else if (t.text == "float")
    ty.base = TypeRef::Base::Float;
  else if (t.text == "string")
    ty.base = TypeRef::Base::String;
  else if (t.text == "boolean")
    ty.base = TypeRef::Base::Boolean;
  else if (!is_reserved_word(t.text)) {
    // Any unreserved word passes as a type name here; whether a tuple of that name is declared is
    // not checked.
    ty.base = TypeRef::Base::Named;
    ty.name = std::string(t.text);
  } else {
    fail_expected(what);
  }
  next();
  // The '+' belongs to the type only when it touches it: with 'int' starting in column 6, the plus
  // must be in column 6 + 3 = 9 of the same line. Otherwise it is left for the caller, which does
  // not expect it.
  if ((ty.base == TypeRef::Base::Int || ty.base == TypeRef::Base::Float) && at(Tok::Plus) &&
      peek().pos.line == ty.pos.line &&
      peek().pos.column == ty.pos.column + static_cast<int>(t.text.size())) {
    next();
    ty.plus = true;
  }
  return ty;
}

// a[I][J] and a[I, J] give the same flat list of two dimensions. Without a bracket the list is
// empty, which stands for a single value.
std::vector<DimSpec> Parser::parse_dims() {
  std::vector<DimSpec> dims;
  while (at(Tok::LBracket)) {
    next();
    for (;;) {
      DimSpec d;
      if (at_name() && at_word("in", 1)) {
        const Token& n = next();
        d.index_name = std::string(n.text);
        d.index_pos = n.pos;
        next();
      }
      d.domain = parse_domain("a range (lo..hi) or the name of a range or set");
      dims.push_back(std::move(d));
      if (!accept(Tok::Comma)) break;
    }
    expect(Tok::RBracket, "']'");
  }
  return dims;
}

void Parser::parse_initialiser(Decl& d, bool allow_external) {
  // No '=' is not an error here: d.init keeps its default, and a caller that needs a value must
  // check for it.
  if (!accept_assign()) return;
  d.init_pos = peek().pos;
  if (at(Tok::Ellipsis)) {
    if (!allow_external)
      fail(peek().pos, quoted(d.name) + " cannot take its value from the data ('...')");
    next();
    d.init = Decl::Init::External;
    return;
  }
  d.init = Decl::Init::Expr;
  d.init_expr = parse_expr();
}

void Parser::parse_tuple_decl() {
  Decl d;
  d.kind = Decl::Kind::TupleType;
  d.pos = next().pos;
  const Token& n = expect_name("the name of a tuple type");
  d.name = std::string(n.text);
  d.name_pos = n.pos;
  expect(Tok::LBrace, "'{' to open the fields of tuple " + quoted(d.name));
  // The loop also ends on a text that stops early, because parse_type() fails at End.
  while (!accept(Tok::RBrace)) {
    refuse_key_field();
    TupleField f;
    f.type = parse_type("the type of a field (int, float, string or a tuple type) or '}'");
    const Token& fn = expect_name("the name of a field");
    f.name = std::string(fn.text);
    f.pos = fn.pos;
    // Each field needs its own semicolon, the last one before '}' included; the one after '}' is
    // optional.
    expect_end("after the field " + quoted(f.name));
    d.fields.push_back(std::move(f));
  }
  accept(Tok::Semi);
  add_decl(std::move(d));
}

void Parser::parse_range_decl() {
  Decl d;
  d.kind = Decl::Kind::Range;
  d.pos = next().pos;
  refuse_float_range();
  const Token& n = expect_name("the name of the range");
  d.name = std::string(n.text);
  d.name_pos = n.pos;
  if (!accept_assign()) fail_expected("'=' after the range's name");
  d.init_pos = peek().pos;
  if (accept(Tok::Ellipsis)) {
    d.init = Decl::Init::External;
  } else {
    d.init = Decl::Init::Expr;
    // The bounds go into lo and hi and leave init_expr unset. They are additive expressions, so a
    // comparison in a bound needs brackets.
    d.lo = parse_additive();
    expect(Tok::DotDot, "'..' between the bounds of the range");
    d.hi = parse_additive();
  }
  expect_end("after the declaration of " + quoted(d.name));
  add_decl(std::move(d));
}

void Parser::parse_set_decl() {
  Decl d;
  d.kind = Decl::Kind::Set;
  d.pos = next().pos;
  d.type = parse_type("the element type of the set (int, float, string or a tuple type)");
  if (d.type.base == TypeRef::Base::Boolean || d.type.plus)
    fail(d.type.pos, "a set holds int, float, string or tuple elements");
  expect(Tok::RBrace, "'}' after the element type");
  const Token& n = expect_name("the name of the set");
  d.name = std::string(n.text);
  d.name_pos = n.pos;
  if (at(Tok::LBracket)) fail(peek().pos, "arrays of sets are not supported");
  // Tested ahead of parse_initialiser(), which would accept a missing value; a set must have one,
  // even if it is '...'.
  if (!at(Tok::Assign)) fail_expected("'=' and the set's elements or '...'");
  parse_initialiser(d, true);
  expect_end("after the declaration of " + quoted(d.name));
  add_decl(std::move(d));
}

void Parser::parse_param_decl() {
  Decl d;
  d.kind = Decl::Kind::Param;
  d.pos = peek().pos;
  d.type = parse_type("a type");
  // 'boolean' is a valid type for parse_type(), so each kind of declaration has to refuse the
  // types it does not take.
  if (d.type.base == TypeRef::Base::Boolean)
    fail(d.type.pos, "data cannot be boolean; declare it int (0 or 1), or use 'dvar boolean'");
  const Token& n = expect_name("the name of the declaration");
  d.name = std::string(n.text);
  d.name_pos = n.pos;
  d.dims = parse_dims();
  parse_initialiser(d, true);
  expect_end("after the declaration of " + quoted(d.name));
  add_decl(std::move(d));
}

void Parser::parse_dvar_decl() {
  Decl d;
  d.kind = Decl::Kind::Dvar;
  d.pos = next().pos;
  d.type = parse_type("the type of the variable (int, int+, float, float+ or boolean)");
  if (d.type.base == TypeRef::Base::String || d.type.base == TypeRef::Base::Named)
    fail(d.type.pos, "a decision variable is int, int+, float, float+ or boolean");
  const Token& n = expect_name("the name of the variable");
  d.name = std::string(n.text);
  d.name_pos = n.pos;
  d.dims = parse_dims();
  // Bounds are optional and follow the dimensions, as in 'dvar int x[I] in 0..10'. They use the
  // same lo and hi fields as a range declaration.
  if (at_word("in")) {
    next();
    d.bounds_pos = peek().pos;
    d.lo = parse_additive();
    refuse_named_domain(d.lo);
    expect(Tok::DotDot, "'..' between the variable's bounds");
    d.hi = parse_additive();
  }
  // Comes before expect_end(), which would report only a missing semicolon.
  if (at(Tok::Assign))
    fail(peek().pos, "a decision variable takes no value; write 'dexpr' for an expression");
  expect_end("after the declaration of " + quoted(d.name));
  add_decl(std::move(d));
}

void Parser::parse_dexpr_decl() {
  Decl d;
  d.kind = Decl::Kind::Dexpr;
  d.pos = next().pos;
  d.type = parse_type("the type of the expression (int or float)");
  if (d.type.base != TypeRef::Base::Int && d.type.base != TypeRef::Base::Float)
    fail(d.type.pos, "a dexpr is int or float");
  if (d.type.plus) fail(d.type.pos, "a dexpr is int or float (without '+')");
  const Token& n = expect_name("the name of the expression");
  d.name = std::string(n.text);
  d.name_pos = n.pos;
  d.dims = parse_dims();
  // Unlike a parameter, a dexpr must have its expression. It is read with parse_expr() directly,
  // so '...' is refused as no expression.
  if (!accept_assign()) fail_expected("'=' and the expression");
  d.init = Decl::Init::Expr;
  d.init_pos = peek().pos;
  d.init_expr = parse_expr();
  expect_end("after the declaration of " + quoted(d.name));
  add_decl(std::move(d));
}

void Parser::parse_objective() {
  Objective o;
  const Token& w = next();
  o.maximize = w.text == "maximize";
  o.pos = w.pos;
  o.expr = parse_expr();
  expect_end("after the objective");
  // Objectives are collected in a list; a second one is accepted here without complaint.
  out_.items.push_back({Item::Kind::Objective, out_.objectives.size()});
  out_.objectives.push_back(o);
  // From here on add_decl() flags the declarations it stores.
  after_model_ = true;
}

// p is the position of the word that opened the block, which the caller has already consumed.
void Parser::parse_constraint_block(Pos p) {
  expect(Tok::LBrace, "'{' to open the constraints");
  std::vector<Stmt> stmts;
  while (!accept(Tok::RBrace)) {
    // At End neither accept() can succeed, so this test gives the message that names the missing
    // '}'.
    if (at(Tok::End)) fail_expected("a constraint or '}'");
    if (accept(Tok::Semi)) continue;
    stmts.push_back(parse_stmt());
  }
  accept(Tok::Semi);
  out_.items.push_back({Item::Kind::Constraints, out_.blocks.size()});
  out_.blocks.push_back(std::move(stmts));
  // Runs parallel to out_.blocks: the same index gives a block and its position, so both must be
  // extended together.
  out_.block_pos.push_back(p);
  after_model_ = true;
}

Stmt Parser::parse_stmt() {
  // Nested forall blocks recurse through this method, so each statement counts as a level.
  Nest guard(*this, peek().pos);
  Stmt s;
  s.pos = peek().pos;
  // Two tokens are needed to see a label, since a constraint may start with a name as well.
  // expect_name() then refuses a reserved word as a label.
  if (at(Tok::Ident) && at(Tok::Colon, 1)) {
    const Token& l = expect_name("a constraint label");
    s.label = std::string(l.text);
    s.label_pos = l.pos;
    next();
    if (at(Tok::Ident) && at(Tok::Colon, 1)) fail(peek().pos, "a constraint has at most one label");
  }
  // 'constraint' is not reserved, so only a second word after it reveals an attempted declaration;
  // 'constraint <= 3' is still read as an ordinary expression.
  if (at_word("constraint") && at(Tok::Ident, 1)) {
    const std::string name(peek(1).text);
    if (at(Tok::LBracket, 2))
      fail(peek().pos,
           "remove 'constraint' and the brackets: a constraint is named by a label, "
           "written '" +
               name +
               ": ...' (inside a forall each instance is named after the loop "
               "values, " +
               name + "[1], " + name + "[2], ...)");
    fail(peek().pos,
         "remove 'constraint': a constraint is named by a label, written '" + name + ": ...'");
  }
  if (at_word("forall")) {
    s.kind = Stmt::Kind::Forall;
    // Moves the position from the label, if there is one, to the word 'forall'; label_pos keeps
    // the label's own place.
    s.pos = next().pos;
    expect(Tok::LParen, "'(' after 'forall' (forall(i in I) ...)");
    s.iters = parse_iterators();
    s.filter = parse_filter("forall");
    expect(Tok::RParen, "')' to close the forall's iterators");
    if (accept(Tok::LBrace)) {
      while (!accept(Tok::RBrace)) {
        if (at(Tok::End)) fail_expected("a constraint or '}'");
        if (accept(Tok::Semi)) continue;
        s.body.push_back(parse_stmt());
      }
      accept(Tok::Semi);
    } else {
      // Without braces the body is exactly one statement, which may itself be a forall. A lone ';'
      // does not count as one and is an error.
      s.body.push_back(parse_stmt());
    }
    return s;
  }
  if (at(Tok::LBrace)) fail(peek().pos, "a block '{ ... }' stands only after 'forall(...)'");
  s.kind = Stmt::Kind::Constraint;
  s.pos = peek().pos;
  s.expr = parse_expr();
  // In 'c[i]: x <= 1' the label test above sees '[' after c, so c[i] is read as an expression that
  // stops at ':'. A Subscript in front of a colon is therefore taken as an indexed label.
  if (at(Tok::Colon) && s.label.empty() && node(s.expr).kind == ExprKind::Subscript)
    fail(s.pos, "a label is a plain name: write '" + node(s.expr).text +
                    ":' (inside a forall each instance is named after the loop values, " +
                    node(s.expr).text + "[1], " + node(s.expr).text + "[2], ...)");
  expect_end("after the constraint");
  return s;
}

}  // namespace detail

// The parser lives for this call alone. The first error leaves by exception, so the caller gets
// the whole syntax or none of it.
ModSyntax parse_model_syntax(std::string_view source, const ModelLimits& limits,
                             std::string_view name) {
  return detail::Parser(source, limits, name).run();
}

}  // namespace zelmar::platform::mod
