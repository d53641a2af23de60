// A recognizer of Python 3.11's expression grammar (eval mode), deterministic recursive descent
// over the tokens. It accepts what CPython's parser accepts and fails where it fails, with its
// messages for the common mistakes; the tree it builds holds literal content only.
#include <algorithm>
#include <string>

#include "shared_types/errors.hpp"
#include "shared_types/literal_syntax.hpp"
#include "shared_types/number_text.hpp"

namespace zelmar::literal {

namespace {

constexpr std::string_view kKeywords[] = {
    "False", "None",   "True",    "and",      "as",     "assert", "async", "await", "break",
    "class", "continue", "def",   "del",      "elif",   "else",   "except", "finally", "for",
    "from",  "global", "if",      "import",   "in",     "is",     "lambda", "nonlocal", "not",
    "or",    "pass",   "raise",   "return",   "try",    "while",  "with",  "yield"};

bool is_keyword(std::string_view w) {
  for (auto k : kKeywords)
    if (k == w) return true;
  return false;
}

bool is_soft_keyword(std::string_view w) { return w == "match" || w == "case" || w == "_"; }

class Parser {
 public:
  Parser(const TokenStream& ts, std::vector<Node>& nodes) : ts_(ts), nodes_(nodes) {}

  int eval_input() {
    int root = expressions();
    end_of_input();
    return root;
  }

  int fstring_input() {
    int root = star_expressions();
    end_of_input();
    return root;
  }

 private:
  // ---- tokens ----
  const Token& tok(std::size_t k = 0) const {
    if (pos_ + k >= ts_.tokens.size()) throw TokFailReached{};
    if (pos_ + k > furthest_) furthest_ = pos_ + k;
    return ts_.tokens[pos_ + k];
  }
  bool op(std::string_view o, std::size_t k = 0) const {
    const Token& t = tok(k);
    return t.type == TokType::Op && t.text == o;
  }
  bool kw(std::string_view w, std::size_t k = 0) const {
    const Token& t = tok(k);
    return t.type == TokType::Name && t.text == w;
  }
  bool name_tok(std::size_t k = 0) const {
    const Token& t = tok(k);
    return t.type == TokType::Name && !is_keyword(t.text);
  }

  void end_of_input() {
    while (tok().type == TokType::Newline) ++pos_;
    if (tok().type != TokType::EndMarker) fail();
  }

  // ---- failures ----
  // The generic failure, placed (as Python places it) at the furthest token the parser looked at.
  [[noreturn]] void fail() const {
    tok();
    const Token& t = ts_.tokens[furthest_];
    if (t.type == TokType::Indent) throw ParseFail{"unexpected indent", furthest_, t.line, false, "IndentationError"};
    throw ParseFail{"invalid syntax", furthest_, t.line, false};
  }
  [[noreturn]] void fail_msg(const std::string& msg, int line) const { throw ParseFail{msg, pos_, line, true}; }

  // The parser's own stack: each nested construct costs what it costs in CPython's parser, which
  // gives up (MemoryError) past kParserBudget.
  struct Cost {
    int& used;
    int amount;
    Cost(int& u, int a) : used(u), amount(a) {
      if ((used += amount) > kParserBudget) {
        used -= amount;
        throw MemoryError("expression nested too deeply to parse");
      }
    }
    ~Cost() { used -= amount; }
    Cost(const Cost&) = delete;
    Cost& operator=(const Cost&) = delete;
  };

  // ---- nodes ----
  int make(NodeKind kind, const char* cls, int line) {
    Node n;
    n.kind = kind;
    n.cls = cls;
    n.line = line;
    nodes_.push_back(std::move(n));
    return static_cast<int>(nodes_.size() - 1);
  }
  int other(const char* cls, int line, int height = 1) {
    int n = make(NodeKind::Other, cls, line);
    node(n).height = height;
    return n;
  }
  Node& node(int i) { return nodes_[static_cast<std::size_t>(i)]; }
  // Height of a subtree (0 for none); a node's own height is one more than its tallest child's.
  int h(int i) const { return i < 0 ? 0 : nodes_[static_cast<std::size_t>(i)].height; }
  void grow(int parent, int child) {
    Node& p = node(parent);
    p.height = std::max(p.height, h(child) + 1);
  }
  bool is_cls(int i, std::string_view cls) const { return std::string_view(nodes_[static_cast<std::size_t>(i)].cls) == cls; }

  // The words CPython uses for an expression in "cannot assign to ..." messages.
  std::string expr_name(int i) const {
    const Node& n = nodes_[static_cast<std::size_t>(i)];
    std::string_view c = n.cls;
    if (n.kind == NodeKind::Constant) {
      switch (n.ckind) {
        case ConstKind::None: return "None";
        case ConstKind::True: return "True";
        case ConstKind::False: return "False";
        case ConstKind::Ellipsis: return "ellipsis";
        default: return "literal";
      }
    }
    struct Pair {
      const char* cls;
      const char* name;
    };
    static constexpr Pair kNames[] = {
        {"Attribute", "attribute"}, {"Subscript", "subscript"}, {"Starred", "starred"}, {"Name", "name"},
        {"List", "list"}, {"Tuple", "tuple"}, {"Lambda", "lambda"}, {"Call", "function call"},
        {"BoolOp", "expression"}, {"BinOp", "expression"}, {"UnaryOp", "expression"},
        {"GeneratorExp", "generator expression"}, {"Yield", "yield expression"},
        {"YieldFrom", "yield expression"}, {"Await", "await expression"}, {"ListComp", "list comprehension"},
        {"SetComp", "set comprehension"}, {"DictComp", "dict comprehension"}, {"Dict", "dict literal"},
        {"Set", "set display"}, {"JoinedStr", "f-string expression"}, {"Compare", "comparison"},
        {"IfExp", "conditional expression"}, {"NamedExpr", "named expression"}};
    for (const auto& p : kNames)
      if (c == p.cls) return p.name;
    return "expression";
  }

  bool can_start_expression(const Token& t) const {
    switch (t.type) {
      case TokType::Number:
      case TokType::String: return true;
      case TokType::Name:
        return !is_keyword(t.text) || t.text == "True" || t.text == "False" || t.text == "None" ||
               t.text == "not" || t.text == "lambda" || t.text == "await";
      case TokType::Op:
        return t.text == "(" || t.text == "[" || t.text == "{" || t.text == "-" || t.text == "+" || t.text == "~" ||
               t.text == "...";
      default: return false;
    }
  }

  // Where a ',' or a closing bracket (or the end) was due after an element. Python's second,
  // diagnosing pass then tries to read on right there: another expression (inside brackets,
  // "Perhaps you forgot a comma?"), and after a bare name the rest of a Python 2 statement
  // ("print x"). Errors met on the way are what it reports.
  [[noreturn]] void missing_comma(std::size_t elem_start, int elem) {
    const Token& here = tok();
    const Token& first = ts_.tokens[elem_start];
    bool bare_name = node(elem).kind == NodeKind::Name && elem_start + 1 == pos_;
    bool legacy = bare_name && (first.text == "print" || first.text == "exec");
    bool plain = node(elem).paren || !(is_cls(elem, "IfExp") || is_cls(elem, "Lambda") ||
                                       is_cls(elem, "NamedExpr") || is_cls(elem, "Starred"));
    bool name_string = first.type == TokType::Name && !is_keyword(first.text) &&
                       elem_start + 1 < ts_.tokens.size() && ts_.tokens[elem_start + 1].type == TokType::String;
    bool soft = first.type == TokType::Name && is_soft_keyword(first.text);
    if (plain && !name_string && !soft && can_start_expression(here)) {
      std::size_t end = 0;
      bool parsed = try_parse([this] { kw("lambda") ? lambdef() : disjunction(); }, end) ||
                    try_parse([this] { expression_prefix(); }, end);
      if (parsed && !legacy && ts_.tokens[end - 1].level > 0)
        throw ParseFail{"invalid syntax. Perhaps you forgot a comma?", pos_, first.line, true};
    }
    if (bare_name && !op("(") && (can_start_expression(here) || op("*"))) {
      std::size_t end = 0;
      bool parsed = try_parse([this] { star_expressions(); }, end) ||
                    try_parse([this] { if (op("*")) ++pos_; expression_prefix(); }, end);
      if (parsed && legacy) {
        std::string w(first.text);
        throw ParseFail{"Missing parentheses in call to '" + w + "'. Did you mean " + w + "(...)?", pos_, first.line,
                        true};
      }
    }
    fail();
  }

  // The shortest text Python's parser takes for an expression, when a longer reading fails: signs
  // and "not"s in front of one atom.
  void expression_prefix() {
    if (kw("lambda")) {
      lambdef();
      return;
    }
    while (op("-") || op("+") || op("~") || kw("not")) ++pos_;
    if (kw("await")) ++pos_;
    atom();
  }

  // Runs `parse` from the cursor and puts the cursor back; true (and where it stopped) when it
  // succeeded. Precise errors found on the way are raised, as Python raises them.
  template <class F>
  bool try_parse(F parse, std::size_t& end) {
    std::size_t save = pos_, furthest = furthest_;
    bool ok = true;
    try {
      parse();
    } catch (const ParseFail& f) {
      if (f.specialized) throw;
      ok = false;
    }
    end = pos_;
    pos_ = save;
    furthest_ = furthest;  // a generic failure stays where the first reading stopped
    return ok;
  }

  // ---- expressions ----
  bool at_end() const { return tok().type == TokType::Newline || tok().type == TokType::EndMarker; }

  int expressions() {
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
      if (!can_start_expression(tok())) break;
      start = pos_;
      int x = expression();
      node(t).elts.push_back(x);
      grow(t, x);
      if (!op(",") && !at_end()) missing_comma(start, x);
    }
    return t;
  }

  int star_expression() {
    if (op("*")) {
      int line = tok().line;
      ++pos_;
      int inner = bitwise_or();
      int s = other("Starred", line, h(inner) + 1);
      node(s).a = inner;
      return s;
    }
    return expression();
  }

  int star_expressions() {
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

  int star_named_expression() {
    if (op("*")) {
      int line = tok().line;
      ++pos_;
      int inner = bitwise_or();
      int s = other("Starred", line, h(inner) + 1);
      node(s).a = inner;
      return s;
    }
    return named_expression();
  }

  int named_expression() {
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

  int expression() {
    if (kw("lambda")) return lambdef();
    int line = tok().line;
    int d = disjunction();
    if (!kw("if")) return d;
    ++pos_;
    int test = disjunction();
    if (!kw("else")) {
      if (!op(":")) fail_msg("expected 'else' after 'if' expression", line);
      fail();
    }
    ++pos_;
    Cost cost(cost_, 1);
    int orelse = expression();
    return other("IfExp", line, std::max({h(d), h(test), h(orelse)}) + 1);
  }

  int lambdef() {
    Cost cost(cost_, 2);
    int line = tok().line;
    ++pos_;
    lambda_params();
    if (!op(":")) fail();
    ++pos_;
    int body = expression();
    return other("Lambda", line, h(body) + 1);
  }

  void lambda_params() {
    bool seen_default = false, seen_slash = false, seen_star = false, any = false;
    while (!op(":")) {
      int line = tok().line;
      if (op("**")) {
        ++pos_;
        if (!name_tok()) fail();
        ++pos_;
        if (op("=")) fail_msg("var-keyword argument cannot have default value", line);
        if (op(",")) ++pos_;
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
        if (!any || seen_slash || seen_star) fail();
        seen_slash = true;
        ++pos_;
      } else if (name_tok()) {
        ++pos_;
        any = true;
        if (op("=")) {
          ++pos_;
          expression();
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

  int disjunction() {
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

  int conjunction() {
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

  int inversion() {
    if (!kw("not")) return comparison();
    Cost cost(cost_, 1);
    int line = tok().line;
    ++pos_;
    int operand = inversion();
    int u = make(NodeKind::UnaryOp, "UnaryOp", line);
    node(u).op = '!';
    node(u).a = operand;
    grow(u, operand);
    return u;
  }

  // Length in tokens of the comparison operator at the cursor, or 0.
  std::size_t compare_op() const {
    const Token& t = tok();
    if (t.type == TokType::Op)
      return (t.text == "==" || t.text == "!=" || t.text == "<" || t.text == "<=" || t.text == ">" ||
              t.text == ">=")
                 ? 1
                 : 0;
    if (kw("in")) return 1;
    if (kw("not") && kw("in", 1)) return 2;
    if (kw("is")) return kw("not", 1) ? 2 : 1;
    return 0;
  }

  int comparison() {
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

  template <class Next>
  int binary_chain(std::initializer_list<std::string_view> ops, Next next) {
    int line = tok().line;
    int left = (this->*next)();
    for (;;) {
      const Token& t = tok();
      if (t.type != TokType::Op) return left;
      bool match = false;
      for (auto o : ops) match = match || t.text == o;
      if (!match) return left;
      char opc = t.text == "+" ? '+' : (t.text == "-" ? '-' : '?');
      ++pos_;
      int right = (this->*next)();
      int b = make(NodeKind::BinOp, "BinOp", line);
      node(b).op = opc;
      node(b).a = left;
      node(b).b = right;
      grow(b, left);
      grow(b, right);
      left = b;
    }
  }

  int bitwise_or() { return binary_chain({"|"}, &Parser::bitwise_xor); }
  int bitwise_xor() { return binary_chain({"^"}, &Parser::bitwise_and); }
  int bitwise_and() { return binary_chain({"&"}, &Parser::shift_expr); }
  int shift_expr() { return binary_chain({"<<", ">>"}, &Parser::sum); }
  int sum() { return binary_chain({"+", "-"}, &Parser::term); }
  int term() { return binary_chain({"*", "/", "//", "%", "@"}, &Parser::factor); }

  int factor() {
    if (op("+") || op("-") || op("~")) {
      Cost cost(cost_, 1);
      int line = tok().line;
      char opc = tok().text[0];
      ++pos_;
      int operand = factor();
      int u = make(NodeKind::UnaryOp, "UnaryOp", line);
      node(u).op = opc;
      node(u).a = operand;
      grow(u, operand);
      return u;
    }
    return power();
  }

  int power() {
    int line = tok().line;
    int a = await_primary();
    if (!op("**")) return a;
    Cost cost(cost_, 2);
    ++pos_;
    int b = factor();
    int p = make(NodeKind::BinOp, "BinOp", line);
    node(p).op = '?';
    node(p).a = a;
    node(p).b = b;
    grow(p, a);
    grow(p, b);
    return p;
  }

  int await_primary() {
    if (!kw("await")) return primary();
    int line = tok().line;
    ++pos_;
    int value = primary();
    return other("Await", line, h(value) + 1);
  }

  int primary() {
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
        int index = subscript();
        a = other("Subscript", line, std::max(h(a), index) + 1);
      } else {
        return a;
      }
    }
  }

  int call(int func, int line) {
    Cost cost(cost_, 24);
    ++pos_;  // (
    bool set_name = node(func).kind == NodeKind::Name && node(func).str == "set";
    bool any = false, seen_kw = false, seen_dstar = false;
    int height = h(func);
    while (!op(")")) {
      std::size_t start = pos_;
      int arg_line = tok().line;
      int elem = -1;
      if (op("*")) {
        if (seen_dstar) fail_msg("iterable argument unpacking follows keyword argument unpacking", arg_line);
        ++pos_;
        elem = expression();
      } else if (op("**")) {
        ++pos_;
        elem = expression();
        seen_dstar = true;
      } else if (name_tok() && op("=", 1)) {
        pos_ += 2;
        elem = expression();
        height = std::max(height, h(elem) + 1);  // under its keyword node
        seen_kw = true;
      } else {
        elem = named_expression();
        if (kw("for") || (kw("async") && kw("for", 1))) {
          int parts = comprehension();
          if (any || !op(")")) fail_msg("Generator expression must be parenthesized", arg_line);
          elem = other("GeneratorExp", arg_line, std::max(h(elem), parts) + 1);
        } else if (op("=")) {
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
  int subscript() {
    Cost cost(cost_, 24);
    bool first = true;
    int height = 0, count = 0;
    bool comma = false;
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
    return comma || count > 1 ? height + 1 : height;
  }

  int slice() {
    int line = tok().line;
    int e = -1;
    if (!op(":")) {
      e = named_expression();
      if (!op(":")) return e;
      if (is_cls(e, "NamedExpr") && !node(e).paren) fail();
    }
    ++pos_;  // :
    int height = h(e);
    if (!op(":") && !op("]") && !op(",")) height = std::max(height, h(expression()));
    if (op(":")) {
      ++pos_;
      if (!op("]") && !op(",")) height = std::max(height, h(expression()));
    }
    return other("Slice", line, height + 1);
  }

  // for_if_clauses: one or more "for targets in disjunction (if disjunction)*". Returns the
  // height of the clauses (each a node holding its target, iterable and conditions).
  int comprehension() {
    int height = 0;
    while (kw("for") || (kw("async") && kw("for", 1))) {
      if (kw("async")) ++pos_;
      ++pos_;
      int targets = star_targets();
      check_target(targets);
      if (!kw("in")) fail();
      ++pos_;
      int parts = std::max(h(targets), h(disjunction()));
      while (kw("if")) {
        ++pos_;
        parts = std::max(parts, h(disjunction()));
      }
      height = std::max(height, parts + 1);
    }
    return height;
  }

  int star_target() {
    if (op("*")) {
      Cost cost(cost_, 1);
      int line = tok().line;
      ++pos_;
      int inner = star_target();
      int s = other("Starred", line, h(inner) + 1);
      node(s).a = inner;
      return s;
    }
    return bitwise_or();
  }

  int star_targets() {
    int line = tok().line;
    int t = star_target();
    if (!op(",")) return t;
    int tuple = make(NodeKind::Tuple, "Tuple", line);
    node(tuple).elts.push_back(t);
    grow(tuple, t);
    while (op(",")) {
      ++pos_;
      if (!can_start_expression(tok()) && !op("*")) break;
      int x = star_target();
      node(tuple).elts.push_back(x);
      grow(tuple, x);
    }
    return tuple;
  }

  void check_target(int i) {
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
  int atom() {
    const Token& t = tok();
    switch (t.type) {
      case TokType::Name: {
        if (t.text == "True" || t.text == "False" || t.text == "None") {
          int c = make(NodeKind::Constant, "Constant", t.line);
          node(c).ckind = t.text == "True" ? ConstKind::True : (t.text == "False" ? ConstKind::False : ConstKind::None);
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
      default: fail();
    }
  }

  int number(const Token& t) {
    std::string digits;
    digits.reserve(t.text.size());
    for (char c : t.text)
      if (c != '_') digits += c;
    int n = make(NodeKind::Constant, "Constant", t.line);
    Node& nd = node(n);
    char last = digits.back();
    bool prefixed = digits.size() > 1 && digits[0] == '0' &&
                    (digits[1] == 'x' || digits[1] == 'X' || digits[1] == 'o' || digits[1] == 'O' ||
                     digits[1] == 'b' || digits[1] == 'B');
    if (last == 'j' || last == 'J') {
      nd.ckind = ConstKind::Complex;
      return n;
    }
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
      i = 2;
    } else if (digits.size() > 4300) {
      fail_msg("Exceeds the limit (4300 digits) for integer string conversion: value has " +
                   std::to_string(digits.size()) +
                   " digits; use sys.set_int_max_str_digits() to increase the limit - Consider hexadecimal for "
                   "huge integer literals to avoid decimal conversion limits.",
               t.line);
    }
    std::uint64_t mag = 0;
    for (; i < digits.size(); ++i) {
      char c = digits[i];
      unsigned d = (c >= '0' && c <= '9') ? static_cast<unsigned>(c - '0')
                                          : static_cast<unsigned>((c | 0x20) - 'a' + 10);
      if (mag > (UINT64_MAX - d) / base) {
        nd.int_big = true;
        break;
      }
      mag = mag * base + d;
    }
    nd.int_mag = mag;
    return n;
  }

  int paren_atom() {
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
      if (is_cls(first, "Starred")) fail_msg("iterable unpacking cannot be used in comprehension", line);
      int parts = comprehension();
      if (!op(")")) fail();
      ++pos_;
      return other("GeneratorExp", line, std::max(h(first), parts) + 1);
    }
    if (op(")")) {
      if (is_cls(first, "Starred")) fail_msg("cannot use starred expression here", node(first).line);
      ++pos_;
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
  void elements(int container, std::string_view closer) {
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

  int list_atom() {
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
      if (is_cls(first, "Starred")) fail_msg("iterable unpacking cannot be used in comprehension", line);
      int parts = comprehension();
      if (!op("]")) fail();
      ++pos_;
      return other("ListComp", line, std::max(h(first), parts) + 1);
    }
    node(l).elts.push_back(first);
    grow(l, first);
    if (!op(",") && !op("]")) missing_comma(start, first);
    elements(l, "]");
    return l;
  }

  int brace_atom() {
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
      node(d).elts.push_back(-1);
      node(d).values.push_back(value);
      grow(d, value);
      dict_items(d);
      return d;
    }
    std::size_t start = pos_;
    int first = star_named_expression();
    if (op(":")) {
      if (is_cls(first, "Starred") || (is_cls(first, "NamedExpr") && !node(first).paren)) fail();
      ++pos_;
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
      if (is_cls(first, "Starred")) fail_msg("iterable unpacking cannot be used in comprehension", line);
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

  int dict_value(int line) {
    if (op("}") || op(",")) fail_msg("expression expected after dictionary key and ':'", line);
    if (op("*")) fail_msg("cannot use a starred expression in a dictionary value", line);
    return expression();
  }

  void dict_items(int d) {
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
        key = expression();
        if (!op(":")) fail_msg("':' expected after dictionary key", key_line);
        ++pos_;
        start = pos_;
        value = dict_value(key_line);
      }
      node(d).elts.push_back(key);
      node(d).values.push_back(value);
      grow(d, key);
      grow(d, value);
      if (!op(",") && !op("}")) missing_comma(start, value);
    }
    if (!op("}")) fail();
    ++pos_;
  }

  const TokenStream& ts_;
  std::vector<Node>& nodes_;
  std::size_t pos_ = 0;
  mutable std::size_t furthest_ = 0;
  int cost_ = 0;
};

}  // namespace

int parse_tokens(const TokenStream& ts, std::vector<Node>& nodes, bool fstring_part) {
  Parser p(ts, nodes);
  return fstring_part ? p.fstring_input() : p.eval_input();
}

}  // namespace zelmar::literal
