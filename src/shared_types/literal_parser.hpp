// The recognizer of Python 3.11's expression grammar behind the literal reader (eval mode):
// deterministic recursive descent over the tokens. It accepts what CPython's parser accepts and
// fails where it fails, with its messages for the common mistakes; the tree it builds holds
// literal content only. Expressions and operators are in literal_parser.cpp; atoms, displays,
// calls, subscripts and comprehensions in literal_atoms.cpp.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

#include "shared_types/errors.hpp"
#include "shared_types/literal_syntax.hpp"

namespace zelmar::literal {

inline constexpr std::string_view kKeywords[] = {
    "False", "None",     "True",  "and",    "as",   "assert", "async",  "await",    "break",
    "class", "continue", "def",   "del",    "elif", "else",   "except", "finally",  "for",
    "from",  "global",   "if",    "import", "in",   "is",     "lambda", "nonlocal", "not",
    "or",    "pass",     "raise", "return", "try",  "while",  "with",   "yield"};

inline bool is_keyword(std::string_view w) {
  for (auto k : kKeywords)
    if (k == w) return true;
  return false;
}

inline bool is_soft_keyword(std::string_view w) { return w == "match" || w == "case" || w == "_"; }

class Parser {
 public:
  Parser(const TokenStream& ts, std::vector<Node>& nodes) : ts_(ts), nodes_(nodes) {}

  int eval_input();
  int fstring_input();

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

  void end_of_input();

  // ---- failures ----
  // The generic failure, placed (as Python places it) at the furthest token the parser looked at.
  [[noreturn]] void fail() const {
    tok();
    const Token& t = ts_.tokens[furthest_];
    if (t.type == TokType::Indent)
      throw ParseFail{"unexpected indent", furthest_, t.line, false, "IndentationError"};
    throw ParseFail{"invalid syntax", furthest_, t.line, false};
  }
  [[noreturn]] void fail_msg(const std::string& msg, int line) const {
    throw ParseFail{msg, pos_, line, true};
  }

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
  bool is_cls(int i, std::string_view cls) const {
    return std::string_view(nodes_[static_cast<std::size_t>(i)].cls) == cls;
  }

  // The words CPython uses for an expression in "cannot assign to ..." messages.
  std::string expr_name(int i) const;

  bool can_start_expression(const Token& t) const;

  // Where a ',' or a closing bracket (or the end) was due after an element. Python's second,
  // diagnosing pass then tries to read on right there: another expression (inside brackets,
  // "Perhaps you forgot a comma?"), and after a bare name the rest of a Python 2 statement
  // ("print x"). Errors met on the way are what it reports.
  [[noreturn]] void missing_comma(std::size_t elem_start, int elem);

  // The shortest text Python's parser takes for an expression, when a longer reading fails: signs
  // and "not"s in front of one atom.
  void expression_prefix();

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

  int expressions();
  // "*" bitwise_or when the next token is "*" (the Starred node), else -1 and nothing read.
  int starred();
  int star_expression();
  int star_expressions();
  int star_named_expression();
  int named_expression();
  int expression();
  int lambdef();
  void lambda_params();
  int disjunction();
  int conjunction();
  int inversion();

  // Length in tokens of the comparison operator at the cursor, or 0.
  std::size_t compare_op() const;

  int comparison();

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

  int factor();
  int power();
  int await_primary();
  int primary();
  int call(int func, int line);

  // The index of a subscript; returns its height (a tuple of several adds a level).
  int subscript();
  int slice();

  // for_if_clauses: one or more "for targets in disjunction (if disjunction)*". Returns the
  // height of the clauses (each a node holding its target, iterable and conditions).
  int comprehension();
  int star_target();
  int star_targets();
  void check_target(int i);

  // ---- atoms ----
  int atom();
  int number(const Token& t);
  int paren_atom();

  // The rest of a display after its first element: (',' element)* [','] and the closer.
  void elements(int container, std::string_view closer);
  int list_atom();
  int brace_atom();
  int dict_value(int line);
  void dict_items(int d);

  const TokenStream& ts_;
  std::vector<Node>& nodes_;
  std::size_t pos_ = 0;
  mutable std::size_t furthest_ = 0;
  int cost_ = 0;
};

}  // namespace zelmar::literal
