// Expressions and operators of the literal reader's grammar (see literal_parser.hpp).
#include "shared_types/literal_parser.hpp"

namespace zelmar::literal {

// Reads a whole input without top-level stars: `a, b` passes and `*a, b` fails.
int Parser::eval_input() {
  int root = expressions();
  end_of_input();
  return root;
}

// Unlike eval_input(), this accepts starred elements at the top level.
int Parser::fstring_input() {
  int root = star_expressions();
  end_of_input();
  return root;
}

void Parser::end_of_input() {
  while (tok().type == TokType::Newline) ++pos_;
  // Anything left over after the expression is an error, so the input must be used up completely.
  if (tok().type != TokType::EndMarker) fail();
}

// The words CPython uses for an expression in "cannot assign to ..." messages.
std::string Parser::expr_name(int i) const {
  const Node& n = nodes_[static_cast<std::size_t>(i)];
  std::string_view c = n.cls;
  // Constants share one class name, so the wording comes from ckind. Numbers and strings both
  // become "literal".
  if (n.kind == NodeKind::Constant) {
    switch (n.ckind) {
      case ConstKind::None:
        return "None";
      case ConstKind::True:
        return "True";
      case ConstKind::False:
        return "False";
      case ConstKind::Ellipsis:
        return "ellipsis";
      default:
        return "literal";
    }
  }
  struct Pair {
    const char* cls;
    const char* name;
  };
  static constexpr Pair kNames[] = {{"Attribute", "attribute"},
                                    {"Subscript", "subscript"},
                                    {"Starred", "starred"},
                                    {"Name", "name"},
                                    {"List", "list"},
                                    {"Tuple", "tuple"},
                                    {"Lambda", "lambda"},
                                    {"Call", "function call"},
                                    {"BoolOp", "expression"},
                                    {"BinOp", "expression"},
                                    {"UnaryOp", "expression"},
                                    {"GeneratorExp", "generator expression"},
                                    {"Yield", "yield expression"},
                                    {"YieldFrom", "yield expression"},
                                    {"Await", "await expression"},
                                    {"ListComp", "list comprehension"},
                                    {"SetComp", "set comprehension"},
                                    {"DictComp", "dict comprehension"},
                                    {"Dict", "dict literal"},
                                    {"Set", "set display"},
                                    {"JoinedStr", "f-string expression"},
                                    {"Compare", "comparison"},
                                    {"IfExp", "conditional expression"},
                                    {"NamedExpr", "named expression"}};
  // A class without an entry falls through to "expression".
  for (const auto& p : kNames)
    if (c == p.cls) return p.name;
  return "expression";
}

// Looks at one token and consumes nothing. `*` is not included, so callers that allow a starred
// element test for it themselves.
bool Parser::can_start_expression(const Token& t) const {
  switch (t.type) {
    case TokType::Number:
    case TokType::String:
      return true;
    case TokType::Name:
      // Keywords are refused except those that can begin an expression. This is what stops a tuple
      // before `in`, `for` or `if`.
      return !is_keyword(t.text) || t.text == "True" || t.text == "False" || t.text == "None" ||
             t.text == "not" || t.text == "lambda" || t.text == "await";
    case TokType::Op:
      return t.text == "(" || t.text == "[" || t.text == "{" || t.text == "-" || t.text == "+" ||
             t.text == "~" || t.text == "...";
    default:
      return false;
  }
}

// Where a ',' or a closing bracket (or the end) was due after an element. Python's second,
// diagnosing pass then tries to read on right there: another expression (inside brackets,
// "Perhaps you forgot a comma?"), and after a bare name the rest of a Python 2 statement
// ("print x"). Errors met on the way are what it reports.
void Parser::missing_comma(std::size_t elem_start, int elem) {
  const Token& here = tok();
  const Token& first = ts_.tokens[elem_start];
  // The second test demands that the element was exactly one token, so a parenthesized `(x)` does
  // not count as bare.
  bool bare_name = node(elem).kind == NodeKind::Name && elem_start + 1 == pos_;
  bool legacy = bare_name && (first.text == "print" || first.text == "exec");
  // An unparenthesized conditional, lambda, `:=` or starred element gets no comma hint;
  // parentheses restore it.
  bool plain = node(elem).paren || !(is_cls(elem, "IfExp") || is_cls(elem, "Lambda") ||
                                     is_cls(elem, "NamedExpr") || is_cls(elem, "Starred"));
  // A name directly followed by a string, as in `[foo "a"]`, gets no comma hint either.
  bool name_string = first.type == TokType::Name && !is_keyword(first.text) &&
                     elem_start + 1 < ts_.tokens.size() &&
                     ts_.tokens[elem_start + 1].type == TokType::String;
  bool soft = first.type == TokType::Name && is_soft_keyword(first.text);
  if (plain && !name_string && !soft && can_start_expression(here)) {
    std::size_t end = 0;
    // The short prefix is tried only when the longer reading fails.
    bool parsed = try_parse([this] { kw("lambda") ? lambdef() : disjunction(); }, end) ||
                  try_parse([this] { expression_prefix(); }, end);
    // end is one past the last token read, so this asks whether that token lies inside brackets;
    // outside them no comma is suggested. print and exec are left out so that `[print x]` reaches
    // the message about parentheses below.
    if (parsed && !legacy && ts_.tokens[end - 1].level > 0)
      throw ParseFail{"invalid syntax. Perhaps you forgot a comma?", pos_, first.line, true};
  }
  // `*` is tested too because `print *a` is also an old-style statement to be recognized.
  if (bare_name && !op("(") && (can_start_expression(here) || op("*"))) {
    std::size_t end = 0;
    bool parsed = try_parse([this] { star_expressions(); }, end) || try_parse(
                                                                        [this] {
                                                                          if (op("*")) ++pos_;
                                                                          expression_prefix();
                                                                        },
                                                                        end);
    if (parsed && legacy) {
      std::string w(first.text);
      throw ParseFail{"Missing parentheses in call to '" + w + "'. Did you mean " + w + "(...)?",
                      pos_, first.line, true};
    }
  }
  fail();
}

// The shortest text Python's parser takes for an expression, when a longer reading fails: signs
// and "not"s in front of one atom.
void Parser::expression_prefix() {
  if (kw("lambda")) {
    lambdef();
    return;
  }
  while (op("-") || op("+") || op("~") || kw("not")) ++pos_;
  if (kw("await")) ++pos_;
  // atom() reads no trailers, so for `-x.y` this stops after `x`.
  atom();
}

// Returns a lone expression as it is and makes a Tuple once a comma is seen. A gap between
// elements is diagnosed at once, unlike in star_expressions().
int Parser::expressions() {
  int line = tok().line;
  std::size_t start = pos_;
  int e = expression();
  if (!op(",")) {
    if (!at_end()) missing_comma(start, e);
    return e;
  }
  int t = make(NodeKind::Tuple, "Tuple", line);
  node(t).elts.push_back(e);
  grow(t, e);
  while (op(",")) {
    ++pos_;
    // A trailing comma is allowed, so `1,` gives a one-element tuple. If the next token is neither
    // an expression nor the end, end_of_input() rejects it.
    if (!can_start_expression(tok())) break;
    // Moved forward for each element, because missing_comma() compares it with the cursor.
    start = pos_;
    int x = expression();
    node(t).elts.push_back(x);
    grow(t, x);
    if (!op(",") && !at_end()) missing_comma(start, x);
  }
  return t;
}

// Returns -1 and consumes nothing when there is no star, which lets the callers fall back to their
// own rule. The operand stops below comparisons, so `*a or b` leaves `or` unread.
int Parser::starred() {
  if (!op("*")) return -1;
  int line = tok().line;
  ++pos_;
  int inner = bitwise_or();
  int s = other("Starred", line, h(inner) + 1);
  node(s).a = inner;
  return s;
}

int Parser::star_expression() {
  int s = starred();
  return s >= 0 ? s : expression();
}

// Stops quietly at the first token it cannot use and leaves the check of what follows to the
// caller. missing_comma() also uses it for trial parsing.
int Parser::star_expressions() {
  int line = tok().line;
  int e = star_expression();
  if (!op(",")) return e;
  int t = make(NodeKind::Tuple, "Tuple", line);
  node(t).elts.push_back(e);
  grow(t, e);
  while (op(",")) {
    ++pos_;
    if (!can_start_expression(tok()) && !op("*")) break;
    int x = star_expression();
    node(t).elts.push_back(x);
    grow(t, x);
  }
  return t;
}

// The element rule for displays: like star_expression(), but `:=` is allowed as well.
int Parser::star_named_expression() {
  int s = starred();
  return s >= 0 ? s : named_expression();
}

int Parser::named_expression() {
  // Two tokens decide it, so only a bare name can be a target. `a.b := 1` goes past this branch
  // and gets the message about "attribute" below.
  if (name_tok() && op(":=", 1)) {
    int line = tok().line;
    pos_ += 2;
    int value = expression();
    return other("NamedExpr", line, std::max(2, h(value) + 1));
  }
  int e = expression();
  if (op(":=")) fail_msg("cannot use assignment expressions with " + expr_name(e), node(e).line);
  return e;
}

// The condition is a disjunction, but the part after `else` is a full expression, so `a if b else
// c if d else e` nests to the right.
int Parser::expression() {
  if (kw("lambda")) return lambdef();
  int line = tok().line;
  int d = disjunction();
  if (!kw("if")) return d;
  ++pos_;
  int test = disjunction();
  if (!kw("else")) {
    // A colon, as in `a if b:`, gets the plain error instead of the hint about `else`.
    if (!op(":")) fail_msg("expected 'else' after 'if' expression", line);
    fail();
  }
  ++pos_;
  // Held until the method returns, so it covers the recursive call through which a chain of `else`
  // branches nests.
  Cost cost(cost_, 1);
  int orelse = expression();
  return other("IfExp", line, std::max({h(d), h(test), h(orelse)}) + 1);
}

// The cursor must be on `lambda`. Parameters are checked for syntax but not stored in the node.
int Parser::lambdef() {
  Cost cost(cost_, 2);
  int line = tok().line;
  ++pos_;
  lambda_params();
  if (!op(":")) fail();
  ++pos_;
  int body = expression();
  return other("Lambda", line, h(body) + 1);
}

// Reads up to the colon without consuming it, and enforces the order of parameters as it goes.
void Parser::lambda_params() {
  bool seen_default = false, seen_slash = false, seen_star = false, any = false;
  while (!op(":")) {
    int line = tok().line;
    if (op("**")) {
      ++pos_;
      if (!name_tok()) fail();
      ++pos_;
      if (op("=")) fail_msg("var-keyword argument cannot have default value", line);
      if (op(",")) ++pos_;
      // `**kw` must come last; one comma may still follow it, as in `lambda **kw,: 0`.
      if (!op(":")) fail_msg("arguments cannot follow var-keyword argument", line);
      return;
    }
    if (op("*")) {
      if (seen_star) fail_msg("* argument may appear only once", line);
      seen_star = true;
      ++pos_;
      if (name_tok()) {
        ++pos_;
        if (op("=")) fail_msg("var-positional argument cannot have default value", line);
      } else if (!op(",") || op(":", 1) || op("**", 1)) {
        fail_msg("named arguments must follow bare *", line);
      }
    } else if (op("/")) {
      // `/` needs a parameter before it, may appear once and cannot follow a `*`.
      if (!any || seen_slash || seen_star) fail();
      seen_slash = true;
      ++pos_;
    } else if (name_tok()) {
      ++pos_;
      any = true;
      if (op("=")) {
        ++pos_;
        expression();
        // Defaults bind only the parameters before a star: `lambda a=1, b: 0` fails, but `lambda
        // *, a=1, b: 0` passes.
        if (!seen_star) seen_default = true;
      } else if (seen_default && !seen_star) {
        fail_msg("non-default argument follows default argument", line);
      }
    } else {
      fail();
    }
    if (op(",")) {
      ++pos_;
    } else if (!op(":")) {
      fail();
    }
  }
}

// A chain is flat: `a or b or c` makes one BoolOp, one level above its highest operand, however
// many operands there are.
int Parser::disjunction() {
  int line = tok().line;
  int a = conjunction();
  if (!kw("or")) return a;
  int height = h(a);
  while (kw("or")) {
    ++pos_;
    height = std::max(height, h(conjunction()));
  }
  return other("BoolOp", line, height + 1);
}

int Parser::conjunction() {
  int line = tok().line;
  int a = inversion();
  if (!kw("and")) return a;
  int height = h(a);
  while (kw("and")) {
    ++pos_;
    height = std::max(height, h(inversion()));
  }
  return other("BoolOp", line, height + 1);
}

// Binds looser than comparisons, so `not a == b` negates the whole comparison. Repeated `not`
// recurses and adds a level each time.
int Parser::inversion() {
  if (!kw("not")) return comparison();
  Cost cost(cost_, 1);
  int line = tok().line;
  ++pos_;
  int operand = inversion();
  int u = make(NodeKind::UnaryOp, "UnaryOp", line);
  // op holds a single character, so `!` stands for `not`.
  node(u).op = '!';
  node(u).a = operand;
  grow(u, operand);
  return u;
}

// Length in tokens of the comparison operator at the cursor, or 0.
std::size_t Parser::compare_op() const {
  const Token& t = tok();
  if (t.type == TokType::Op)
    return (t.text == "==" || t.text == "!=" || t.text == "<" || t.text == "<=" || t.text == ">" ||
            t.text == ">=")
               ? 1
               : 0;
  if (kw("in")) return 1;
  // `not` counts only together with `in`; alone it returns 0 and is left unread.
  if (kw("not") && kw("in", 1)) return 2;
  if (kw("is")) return kw("not", 1) ? 2 : 1;
  return 0;
}

// `a < b <= c` becomes one Compare node, not nested ones. The operators are skipped, and only the
// height of the operands is kept.
int Parser::comparison() {
  int line = tok().line;
  int a = bitwise_or();
  std::size_t n = compare_op();
  if (!n) return a;
  int height = h(a);
  while (n) {
    pos_ += n;
    height = std::max(height, h(bitwise_or()));
    n = compare_op();
  }
  return other("Compare", line, height + 1);
}

int Parser::factor() {
  if (op("+") || op("-") || op("~")) {
    Cost cost(cost_, 1);
    int line = tok().line;
    char opc = tok().text[0];
    ++pos_;
    // The operand includes any power, so `-2 ** 2` is the negation of `2 ** 2`.
    int operand = factor();
    int u = make(NodeKind::UnaryOp, "UnaryOp", line);
    node(u).op = opc;
    node(u).a = operand;
    grow(u, operand);
    return u;
  }
  return power();
}

int Parser::power() {
  int line = tok().line;
  int a = await_primary();
  if (!op("**")) return a;
  Cost cost(cost_, 2);
  ++pos_;
  // The exponent is read with factor(), which allows `2 ** -1` and groups `2 ** 3 ** 2` as `2 **
  // (3 ** 2)`.
  int b = factor();
  int p = make(NodeKind::BinOp, "BinOp", line);
  node(p).op = '?';
  node(p).a = a;
  node(p).b = b;
  grow(p, a);
  grow(p, b);
  return p;
}

// Returns the index of the root node. The flag chooses whether starred elements are allowed at the
// top level.
int parse_tokens(const TokenStream& ts, std::vector<Node>& nodes, bool fstring_part) {
  Parser p(ts, nodes);
  return fstring_part ? p.fstring_input() : p.eval_input();
}

}  // namespace zelmar::literal
