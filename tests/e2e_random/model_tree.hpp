// The random models' own expression trees: the generator builds them, prints them as OPL text
// and evaluates them itself (model_eval.hpp), so the oracle never looks at how zelmar reads a
// model.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rational.hpp"

namespace zelmar_random {

// A data value: a number, a text or a tuple of values.
struct Val {
  enum Kind { Number, Text, Tuple } kind = Number;
  Rational num;
  std::string text;
  std::vector<Val> items;

  static Val number(Rational r) {
    Val v;
    v.num = r;
    return v;
  }
  static Val str(std::string s) {
    Val v;
    v.kind = Text;
    v.text = std::move(s);
    return v;
  }
  static Val tuple(std::vector<Val> items) {
    Val v;
    v.kind = Tuple;
    v.items = std::move(items);
    return v;
  }
  friend bool operator==(const Val& a, const Val& b);
  friend bool operator<(const Val& a, const Val& b);
};

// OPL text of a value inside a model ("p", <"a", 2>, 1.5).
std::string opl_text(const Val& v);
// Python repr of a value, the form a tuple index takes in a solution name: ('a', 2).
std::string python_repr(const Val& v);

struct Node;
using P = std::shared_ptr<const Node>;

// One iterator of forall/sum/aggregates: `var in set` or `var in lo..hi` (bounds may use earlier
// loop variables).
struct Iter {
  std::string var;
  std::string set;  // empty for a range
  P lo, hi;
  bool joined = false;  // written with the one before over the same set: `i, j in S`
};

struct Node {
  enum Op {
    Num,       // num
    Text,      // text
    TupleLit,  // <kids...>
    Name,      // a scalar parameter, loop variable, scalar dvar or scalar dexpr: text
    Index,     // text[kids...]: indexed parameter, dvar or dexpr
    Field,     // kids[0].text
    Add,
    Sub,
    Mul,
    Div,
    IDiv,
    Mod,
    Neg,
    Paren,  // printed brackets, no meaning
    Sum,
    Max,
    Min,      // aggregates over iters with optional filter, body kids[0]
    Ternary,  // kids[0] ? kids[1] : kids[2]
    Cmp,      // kids[0] text kids[1]
    And,
    Or,
    Not,
    Minl,
    Maxl,
    Imp,  // kids[0] => kids[1], always printed in brackets
  } op = Num;
  Rational num;
  std::string text;
  std::vector<P> kids;
  std::vector<Iter> iters;
  P filter;
  bool comma = false;  // Index: written x[i, j] instead of x[i][j]
};

P num(Rational r);
P text(std::string s);
P name(std::string n);
P index(std::string n, std::vector<P> idx);
P field(P of, std::string f);
P bin(Node::Op op, P a, P b);
P neg(P a);
P paren(P a);
P cmp(std::string op, P a, P b);
P implies(P a, P b);
P unary_not(P a);
P ternary(P c, P a, P b);
P aggregate(Node::Op op, std::vector<Iter> iters, P filter, P body);
P call(Node::Op op, std::vector<P> args);
P tuple_lit(std::vector<P> items);
P literal(const Val& v);

// OPL text of an expression, with brackets wherever the precedence needs them.
std::string print(const P& e);
std::string print_iters(const std::vector<Iter>& iters, const P& filter);

}  // namespace zelmar_random
