// Atoms, displays, calls, subscripts, comprehensions and assignment targets of the literal
// reader's grammar (see literal_parser.hpp).
#include "shared_types/literal_parser.hpp"
#include "shared_types/number_text.hpp"

namespace zelmar::literal {

int Parser::await_primary() {
  if (!kw("await")) return primary();
  int line = tok().line;
  ++pos_;
  int value = primary();
  return other("Await", line, h(value) + 1);
}

// Wraps the atom in one node per trailer, left to right, so `a.b.c` is two levels higher than `a`.
// The trailers are read in a loop, not by recursion, and every node gets the line on which the
// whole primary began.
int Parser::primary() {
  int line = tok().line;
  int a = atom();
  for (;;) {
    if (op(".")) {
      ++pos_;
      if (!name_tok()) fail();
      ++pos_;
      a = other("Attribute", line, h(a) + 1);
    } else if (op("(")) {
      a = call(a, line);
    } else if (op("[")) {
      ++pos_;
      // subscript() returns a height, not a node index, so its result goes into the maximum
      // without h().
      int index = subscript();
      a = other("Subscript", line, std::max(h(a), index) + 1);
    } else {
      return a;
    }
  }
}

int Parser::call(int func, int line) {
  Cost cost(cost_, 24);
  ++pos_;  // (
  // Noted before the arguments are read and combined with `any` at the end, so that `set()` is
  // flagged as an empty set and `set(x)` is not. `(set)()` is flagged too, since parentheses
  // return the same Name node.
  bool set_name = node(func).kind == NodeKind::Name && node(func).str == "set";
  // These flags enforce argument order. After `**` a `*` or positional argument is refused, while
  // `k=v` still passes. After `k=v` a positional argument is refused, but `*a` passes.
  bool any = false, seen_kw = false, seen_dstar = false;
  int height = h(func);
  while (!op(")")) {
    std::size_t start = pos_;
    int arg_line = tok().line;
    int elem = -1;
    if (op("*")) {
      if (seen_dstar)
        fail_msg("iterable argument unpacking follows keyword argument unpacking", arg_line);
      ++pos_;
      elem = expression();
    } else if (op("**")) {
      ++pos_;
      elem = expression();
      seen_dstar = true;
    } else if (name_tok() && op("=", 1)) {
      pos_ += 2;
      elem = expression();
      // The keyword node is not built, but its level is counted: in `f(k=v)` a value of height 3
      // raises this to 4, and the call becomes 5.
      height = std::max(height, h(elem) + 1);  // under its keyword node
      seen_kw = true;
    } else {
      elem = named_expression();
      if (kw("for") || (kw("async") && kw("for", 1))) {
        int parts = comprehension();
        // A bare generator must be the sole argument. `f(x for x in y)` passes, `f(a, x for x in
        // y)` fails on `any`, and `f(x for x in y, a)` fails because no `)` follows.
        if (any || !op(")")) fail_msg("Generator expression must be parenthesized", arg_line);
        elem = other("GeneratorExp", arg_line, std::max(h(elem), parts) + 1);
      } else if (op("=")) {
        // A plain `name=` was taken by the branch above, so an `=` here follows something else, as
        // in `f(a.b=1)`.
        fail_msg("expression cannot contain assignment, perhaps you meant \"==\"?", arg_line);
      } else if (seen_dstar) {
        fail_msg("positional argument follows keyword argument unpacking", arg_line);
      } else if (seen_kw) {
        fail_msg("positional argument follows keyword argument", arg_line);
      }
    }
    any = true;
    height = std::max(height, h(elem));
    if (op(",")) {
      ++pos_;
    } else if (!op(")")) {
      missing_comma(start, elem);
    }
  }
  ++pos_;  // )
  int c = make(NodeKind::Call, "Call", line);
  node(c).empty_set_call = set_name && !any;
  node(c).height = height + 1;
  return c;
}

// The index of a subscript; returns its height (a tuple of several adds a level).
int Parser::subscript() {
  Cost cost(cost_, 24);
  bool first = true;
  int height = 0, count = 0;
  bool comma = false;
  // `first` forces one pass even when `]` is next, so `a[]` fails in the element parser instead of
  // passing as an empty index.
  while (first || !op("]")) {
    std::size_t start = pos_;
    int elem;
    if (op("*")) {
      int line = tok().line;
      ++pos_;
      int inner = expression();
      elem = other("Starred", line, h(inner) + 1);
    } else {
      elem = slice();
    }
    first = false;
    ++count;
    height = std::max(height, h(elem));
    if (op(",")) {
      ++pos_;
      comma = true;
    } else if (!op("]")) {
      missing_comma(start, elem);
    }
  }
  ++pos_;  // ]
  // `a[1,]` is a tuple index although it has one element, hence the test for a comma.
  return comma || count > 1 ? height + 1 : height;
}

// Reads one index element: the plain expression if no colon follows, otherwise a Slice. Only the
// heights of the bounds are kept, as the Slice node does not link to them.
int Parser::slice() {
  int line = tok().line;
  int e = -1;
  if (!op(":")) {
    e = named_expression();
    if (!op(":")) return e;
    // `a[x:=1]` has already returned above. As a lower bound the same form needs parentheses:
    // `a[(x:=1):2]` passes and `a[x:=1:2]` fails.
    if (is_cls(e, "NamedExpr") && !node(e).paren) fail();
  }
  ++pos_;  // :
  // e is still -1 when the lower bound is absent, as in `a[:2]`, so h() has to accept -1.
  int height = h(e);
  // Each bound is optional. The tests for `:`, `]` and `,` let `a[:]`, `a[::2]` and `a[1:, 2]`
  // through without trying to read an expression that is not there.
  if (!op(":") && !op("]") && !op(",")) height = std::max(height, h(expression()));
  if (op(":")) {
    ++pos_;
    if (!op("]") && !op(",")) height = std::max(height, h(expression()));
  }
  return other("Slice", line, height + 1);
}

// for_if_clauses: one or more "for targets in disjunction (if disjunction)*". Returns the
// height of the clauses (each a node holding its target, iterable and conditions).
int Parser::comprehension() {
  int height = 0;
  while (kw("for") || (kw("async") && kw("for", 1))) {
    if (kw("async")) ++pos_;
    ++pos_;
    int targets = star_targets();
    // Targets are read as ordinary expressions and restricted afterwards, so `for f() in y` parses
    // up to here and is then refused by name.
    check_target(targets);
    if (!kw("in")) fail();
    ++pos_;
    // The iterable and conditions are read with disjunction(), since expression() would take a
    // following `if` as the start of a conditional expression and demand an `else`.
    int parts = std::max(h(targets), h(disjunction()));
    while (kw("if")) {
      ++pos_;
      parts = std::max(parts, h(disjunction()));
    }
    // Clauses are siblings, so the highest one counts and not their sum.
    height = std::max(height, parts + 1);
  }
  return height;
}

int Parser::star_target() {
  if (op("*")) {
    Cost cost(cost_, 1);
    int line = tok().line;
    ++pos_;
    int inner = star_target();
    int s = other("Starred", line, h(inner) + 1);
    // The operand is linked because check_target() follows it through the star.
    node(s).a = inner;
    return s;
  }
  // Reading stops below the comparison level. Otherwise `x in y` would be swallowed as a
  // comparison and the `in` of the for clause would be lost.
  return bitwise_or();
}

// Without a comma the target is returned as it is; with one it becomes a Tuple, even for a single
// name.
int Parser::star_targets() {
  int line = tok().line;
  int t = star_target();
  if (!op(",")) return t;
  int tuple = make(NodeKind::Tuple, "Tuple", line);
  node(tuple).elts.push_back(t);
  grow(tuple, t);
  while (op(",")) {
    ++pos_;
    // Allows a trailing comma: in `for x, in y` the keyword `in` cannot start an expression, so
    // the tuple ends with one element.
    if (!can_start_expression(tok()) && !op("*")) break;
    int x = star_target();
    node(tuple).elts.push_back(x);
    grow(tuple, x);
  }
  return tuple;
}

// Accepts names, attributes and subscripts, and looks inside stars, tuples and lists. `(a, b.c)`
// passes, while `(a, 1)` fails with "cannot assign to literal", reported at the line of the
// offending element. An empty tuple or list passes.
void Parser::check_target(int i) {
  const Node& n = node(i);
  std::string_view c = n.cls;
  if (c == "Name" || c == "Attribute" || c == "Subscript") return;
  if (c == "Starred") return check_target(n.a);
  if (n.kind == NodeKind::Tuple || n.kind == NodeKind::List) {
    std::vector<int> elts = n.elts;
    for (int e : elts) check_target(e);
    return;
  }
  fail_msg("cannot assign to " + expr_name(i), n.line);
}

// ---- atoms ----
int Parser::atom() {
  const Token& t = tok();
  switch (t.type) {
    case TokType::Name: {
      // These constants arrive as Name tokens and must be picked out before the keyword test
      // below.
      if (t.text == "True" || t.text == "False" || t.text == "None") {
        int c = make(NodeKind::Constant, "Constant", t.line);
        node(c).ckind = t.text == "True" ? ConstKind::True
                                         : (t.text == "False" ? ConstKind::False : ConstKind::None);
        ++pos_;
        return c;
      }
      if (is_keyword(t.text)) fail();
      int n = make(NodeKind::Name, "Name", t.line);
      node(n).str = std::string(t.text);
      ++pos_;
      return n;
    }
    case TokType::Number: {
      int n = number(t);
      ++pos_;
      return n;
    }
    case TokType::String: {
      std::size_t first = pos_;
      while (tok().type == TokType::String) ++pos_;
      int n = make(NodeKind::Constant, "Constant", t.line);
      // Adjacent literals such as `"a" "b"` form one Constant. The token range passed is inclusive
      // at both ends, hence pos_ - 1.
      decode_strings(ts_, first, pos_ - 1, node(n));
      return n;
    }
    case TokType::Op:
      if (t.text == "(") return paren_atom();
      if (t.text == "[") return list_atom();
      if (t.text == "{") return brace_atom();
      if (t.text == "...") {
        int c = make(NodeKind::Constant, "Constant", t.line);
        node(c).ckind = ConstKind::Ellipsis;
        ++pos_;
        return c;
      }
      fail();
    default:
      fail();
  }
}

// Classifies a number token and stores its value. Underscores are dropped first, so they count
// neither as digits nor towards the length limit.
int Parser::number(const Token& t) {
  std::string digits;
  digits.reserve(t.text.size());
  for (char c : t.text)
    if (c != '_') digits += c;
  int n = make(NodeKind::Constant, "Constant", t.line);
  // Holding a reference is fine here because no further node is made in this method. Elsewhere
  // nodes are addressed by index, since adding to the vector may move them.
  Node& nd = node(n);
  char last = digits.back();
  bool prefixed = digits.size() > 1 && digits[0] == '0' &&
                  (digits[1] == 'x' || digits[1] == 'X' || digits[1] == 'o' || digits[1] == 'O' ||
                   digits[1] == 'b' || digits[1] == 'B');
  if (last == 'j' || last == 'J') {
    nd.ckind = ConstKind::Complex;
    return n;
  }
  // The prefix matters: `0x1e` contains an `e` but is an integer, whereas `1e5` is a float.
  if (!prefixed && digits.find_first_of(".eE") != std::string::npos) {
    nd.ckind = ConstKind::Float;
    zelmar::detail::parse_decimal_real(digits, nd.real);
    return n;
  }
  nd.ckind = ConstKind::Int;
  unsigned base = 10;
  std::size_t i = 0;
  if (prefixed) {
    char p = digits[1];
    base = (p == 'x' || p == 'X') ? 16 : ((p == 'o' || p == 'O') ? 8 : 2);
    // Skips the two prefix characters. The length limit below applies to decimal literals alone.
    i = 2;
  } else if (digits.size() > 4300) {
    fail_msg("Exceeds the limit (4300 digits) for integer string conversion: value has " +
                 std::to_string(digits.size()) +
                 " digits; use sys.set_int_max_str_digits() to increase the limit - Consider "
                 "hexadecimal for "
                 "huge integer literals to avoid decimal conversion limits.",
             t.line);
  }
  std::uint64_t mag = 0;
  for (; i < digits.size(); ++i) {
    char c = digits[i];
    unsigned d = (c >= '0' && c <= '9') ? static_cast<unsigned>(c - '0')
                                        : static_cast<unsigned>((c | 0x20) - 'a' + 10);
    // Tests for overflow before multiplying. For 18446744073709551616 the last step has mag
    // 1844674407370955161 and d 6; the bound is 1844674407370955160, so int_big is set. With a
    // last digit of 5 the bound equals mag and the value fits. After the break, int_mag holds only
    // the leading digits, so int_big must be checked first.
    if (mag > (UINT64_MAX - d) / base) {
      nd.int_big = true;
      break;
    }
    mag = mag * base + d;
  }
  nd.int_mag = mag;
  return n;
}

// What follows the first element decides the result: `for` gives a generator, `)` the element
// itself, and a comma a tuple. `()` and `yield` are settled before that.
int Parser::paren_atom() {
  Cost cost(cost_, 28);
  int line = tok().line;
  ++pos_;  // (
  if (op(")")) {
    ++pos_;
    return make(NodeKind::Tuple, "Tuple", line);
  }
  if (kw("yield")) {
    ++pos_;
    const char* cls = "Yield";
    // Stays -1 for a bare `(yield)`.
    int value = -1;
    if (kw("from")) {
      ++pos_;
      value = expression();
      cls = "YieldFrom";
    } else if (!op(")")) {
      value = star_expressions();
    }
    if (!op(")")) fail();
    ++pos_;
    return other(cls, line, h(value) + 1);
  }
  std::size_t start = pos_;
  int first = star_named_expression();
  if (kw("for") || (kw("async") && kw("for", 1))) {
    if (is_cls(first, "Starred"))
      fail_msg("iterable unpacking cannot be used in comprehension", line);
    int parts = comprehension();
    if (!op(")")) fail();
    ++pos_;
    return other("GeneratorExp", line, std::max(h(first), parts) + 1);
  }
  if (op(")")) {
    // `(*a)` is refused here, while `(*a,)` goes on to become a tuple.
    if (is_cls(first, "Starred")) fail_msg("cannot use starred expression here", node(first).line);
    ++pos_;
    // Parentheses add no node and no height. The flag is their only trace, and slice(),
    // brace_atom() and missing_comma() read it to tell `(x:=1)` from `x:=1`.
    node(first).paren = true;
    return first;
  }
  if (!op(",")) missing_comma(start, first);
  int t = make(NodeKind::Tuple, "Tuple", line);
  node(t).elts.push_back(first);
  grow(t, first);
  elements(t, ")");
  return t;
}

// The rest of a display after its first element: (',' element)* [','] and the closer.
void Parser::elements(int container, std::string_view closer) {
  while (op(",")) {
    ++pos_;
    if (op(closer)) break;
    std::size_t start = pos_;
    int e = star_named_expression();
    node(container).elts.push_back(e);
    grow(container, e);
    if (!op(",") && !op(closer)) missing_comma(start, e);
  }
  if (!op(closer)) fail();
  ++pos_;
}

int Parser::list_atom() {
  Cost cost(cost_, 29);
  int line = tok().line;
  ++pos_;  // [
  int l = make(NodeKind::List, "List", line);
  if (op("]")) {
    ++pos_;
    return l;
  }
  std::size_t start = pos_;
  int first = star_named_expression();
  if (kw("for") || (kw("async") && kw("for", 1))) {
    if (is_cls(first, "Starred"))
      fail_msg("iterable unpacking cannot be used in comprehension", line);
    int parts = comprehension();
    if (!op("]")) fail();
    ++pos_;
    return other("ListComp", line, std::max(h(first), parts) + 1);
  }
  node(l).elts.push_back(first);
  grow(l, first);
  // Checked here because elements() would answer a missing comma after the first element with a
  // plain failure, without the more helpful messages.
  if (!op(",") && !op("]")) missing_comma(start, first);
  elements(l, "]");
  return l;
}

// `{}` and a leading `**` mean a dict. Otherwise the token after the first element decides: a
// colon makes it a dict and anything else a set, each with its comprehension form.
int Parser::brace_atom() {
  Cost cost(cost_, 29);
  int line = tok().line;
  ++pos_;  // {
  if (op("}")) {
    ++pos_;
    return make(NodeKind::Dict, "Dict", line);
  }
  if (op("**")) {
    ++pos_;
    int value = bitwise_or();
    if (kw("for")) fail_msg("dict unpacking cannot be used in dict comprehension", line);
    int d = make(NodeKind::Dict, "Dict", line);
    // A key of -1 marks an unpacked mapping and keeps elts and values the same length, so that
    // entry i of one belongs to entry i of the other.
    node(d).elts.push_back(-1);
    node(d).values.push_back(value);
    grow(d, value);
    dict_items(d);
    return d;
  }
  std::size_t start = pos_;
  int first = star_named_expression();
  if (op(":")) {
    // The first element was read by a rule that also allows stars and `:=`, so these are refused
    // once it proves to be a key. `{(x:=1): 2}` remains valid.
    if (is_cls(first, "Starred") || (is_cls(first, "NamedExpr") && !node(first).paren)) fail();
    ++pos_;
    // Missing commas are diagnosed from the start of the value, not the key: in `{1: 2 3: 4}` the
    // element before the gap is `2`.
    std::size_t vstart = pos_;
    int value = dict_value(line);
    if (kw("for") || (kw("async") && kw("for", 1))) {
      int parts = comprehension();
      if (!op("}")) fail();
      ++pos_;
      return other("DictComp", line, std::max({h(first), h(value), parts}) + 1);
    }
    int d = make(NodeKind::Dict, "Dict", line);
    node(d).elts.push_back(first);
    node(d).values.push_back(value);
    grow(d, first);
    grow(d, value);
    if (!op(",") && !op("}")) missing_comma(vstart, value);
    dict_items(d);
    return d;
  }
  if (kw("for") || (kw("async") && kw("for", 1))) {
    if (is_cls(first, "Starred"))
      fail_msg("iterable unpacking cannot be used in comprehension", line);
    int parts = comprehension();
    if (!op("}")) fail();
    ++pos_;
    return other("SetComp", line, std::max(h(first), parts) + 1);
  }
  int s = make(NodeKind::Set, "Set", line);
  node(s).elts.push_back(first);
  grow(s, first);
  if (!op(",") && !op("}")) missing_comma(start, first);
  elements(s, "}");
  return s;
}

// Catches `{1: }` and `{1: *a}` before expression() would reject them with a plain failure. The
// line is used for the messages only.
int Parser::dict_value(int line) {
  if (op("}") || op(",")) fail_msg("expression expected after dictionary key and ':'", line);
  if (op("*")) fail_msg("cannot use a starred expression in a dictionary value", line);
  return expression();
}

// Reads the entries after the first, which the caller has stored, and consumes the closing brace.
// A trailing comma is allowed.
void Parser::dict_items(int d) {
  while (op(",")) {
    ++pos_;
    if (op("}")) break;
    std::size_t start = pos_;
    int key_line = tok().line;
    int key = -1, value = -1;
    if (op("**")) {
      ++pos_;
      value = bitwise_or();
    } else {
      // Later keys are read with expression(), so an unparenthesized `:=` stops at the colon check
      // below, as does `{1: 2, 3}`.
      key = expression();
      if (!op(":")) fail_msg("':' expected after dictionary key", key_line);
      ++pos_;
      start = pos_;
      value = dict_value(key_line);
    }
    node(d).elts.push_back(key);
    node(d).values.push_back(value);
    // key is -1 for a `**` entry, so grow() is called with -1 here.
    grow(d, key);
    grow(d, value);
    if (!op(",") && !op("}")) missing_comma(start, value);
  }
  if (!op("}")) fail();
  ++pos_;
}

}  // namespace zelmar::literal
