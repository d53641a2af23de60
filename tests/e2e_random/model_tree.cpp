/*
 * Builds expression trees and turns them into OPL text, and gives data values their equality,
 * their order and two spellings. A builder fills a fresh node and hands it out as a pointer to
 * const, so one subtree can sit in several trees. Printing recurses through print_at: the parent
 * passes down the lowest precedence level it accepts, and a child below that level brackets
 * itself. Aggregates go through print_iters, which calls back into the printer for range ends and
 * the filter. No state is kept between calls.
 */
#include "model_tree.hpp"

#include <stdexcept>

namespace zelmar_random {

bool operator==(const Val& a, const Val& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case Val::Number:
      return a.num == b.num;
    case Val::Text:
      return a.text == b.text;
    case Val::Tuple:
      return a.items == b.items;
  }
  return false;
}

// Kinds are ordered first, by their place in the enum, so a number sorts before a text and a text
// before a tuple. Tuples compare item by item through this same operator. Like operator==, it
// looks only at the member the kind uses, so the two agree on which values are equal.
bool operator<(const Val& a, const Val& b) {
  if (a.kind != b.kind) return a.kind < b.kind;
  switch (a.kind) {
    case Val::Number:
      return a.num < b.num;
    case Val::Text:
      return a.text < b.text;
    case Val::Tuple:
      return a.items < b.items;
  }
  return false;
}

std::string opl_text(const Val& v) {
  switch (v.kind) {
    case Val::Number:
      return v.num.decimal();
    case Val::Text:
      return "\"" + v.text + "\"";
    case Val::Tuple: {
      std::string out = "<";
      for (std::size_t i = 0; i < v.items.size(); ++i)
        out += (i ? ", " : "") + opl_text(v.items[i]);
      return out + ">";
    }
  }
  return "";
}

std::string python_repr(const Val& v) {
  switch (v.kind) {
    case Val::Number:
      // Applies to a bare number as well as to one inside a tuple: 3/2 throws here, whereas
      // opl_text prints it.
      if (!v.num.is_integer()) throw std::logic_error("tuple fields are integers or texts");
      return v.num.decimal();
    case Val::Text:
      return "'" + v.text + "'";
    case Val::Tuple: {
      std::string out = "(";
      for (std::size_t i = 0; i < v.items.size(); ++i)
        out += (i ? ", " : "") + python_repr(v.items[i]);
      // Python needs the trailing comma to tell a one-item tuple from a bracketed value: ('a',)
      // and not ('a').
      if (v.items.size() == 1) out += ",";
      return out + ")";
    }
  }
  return "";
}

namespace {

std::shared_ptr<Node> make(Node::Op op) {
  auto n = std::make_shared<Node>();
  n->op = op;
  return n;
}

}  // namespace

P num(Rational r) {
  auto n = make(Node::Num);
  n->num = r;
  return n;
}
P text(std::string s) {
  auto n = make(Node::Text);
  n->text = std::move(s);
  return n;
}
P name(std::string s) {
  auto n = make(Node::Name);
  n->text = std::move(s);
  return n;
}
P index(std::string s, std::vector<P> idx) {
  auto n = make(Node::Index);
  n->text = std::move(s);
  n->kids = std::move(idx);
  return n;
}
P field(P of, std::string f) {
  auto n = make(Node::Field);
  n->text = std::move(f);
  n->kids = {std::move(of)};
  return n;
}
// The operator is not checked against the two operands; the printer reads kids[0] and kids[1] for
// binary operators, so pass only those.
P bin(Node::Op op, P a, P b) {
  auto n = make(op);
  n->kids = {std::move(a), std::move(b)};
  return n;
}
P neg(P a) {
  auto n = make(Node::Neg);
  n->kids = {std::move(a)};
  return n;
}
P paren(P a) {
  auto n = make(Node::Paren);
  n->kids = {std::move(a)};
  return n;
}
P cmp(std::string op, P a, P b) {
  auto n = make(Node::Cmp);
  n->text = std::move(op);
  n->kids = {std::move(a), std::move(b)};
  return n;
}
P implies(P a, P b) {
  auto n = make(Node::Imp);
  n->kids = {std::move(a), std::move(b)};
  return n;
}
P unary_not(P a) {
  auto n = make(Node::Not);
  n->kids = {std::move(a)};
  return n;
}
P ternary(P c, P a, P b) {
  auto n = make(Node::Ternary);
  n->kids = {std::move(c), std::move(a), std::move(b)};
  return n;
}
// The filter may be null, which print_iters takes as no condition.
P aggregate(Node::Op op, std::vector<Iter> iters, P filter, P body) {
  auto n = make(op);
  n->iters = std::move(iters);
  n->filter = std::move(filter);
  n->kids = {std::move(body)};
  return n;
}
P call(Node::Op op, std::vector<P> args) {
  auto n = make(op);
  n->kids = std::move(args);
  return n;
}
P tuple_lit(std::vector<P> items) {
  auto n = make(Node::TupleLit);
  n->kids = std::move(items);
  return n;
}
P literal(const Val& v) {
  switch (v.kind) {
    case Val::Number:
      return num(v.num);
    case Val::Text:
      return text(v.text);
    case Val::Tuple: {
      std::vector<P> items;
      for (const Val& item : v.items) items.push_back(literal(item));
      return tuple_lit(std::move(items));
    }
  }
  return nullptr;
}

namespace {

// Precedence levels of the printed grammar, lowest first.
enum Level { LTernary = 0, LOr, LAnd, LCmp, LSum, LProduct, LUnary, LPrimary };

Level level_of(const Node& n) {
  switch (n.op) {
    case Node::Add:
    case Node::Sub:
      return LSum;
    case Node::Mul:
    case Node::Div:
    case Node::IDiv:
    case Node::Mod:
      return LProduct;
    case Node::Neg:
    case Node::Not:
    case Node::Sum:
    case Node::Max:
    case Node::Min:
      return LUnary;
    case Node::Num:
      // A negative constant prints with a leading minus, so it binds like a negation and gets
      // brackets where a primary is required.
      return n.num.sign() < 0 ? LUnary : LPrimary;
    case Node::Cmp:
      return LCmp;
    case Node::And:
      return LAnd;
    case Node::Or:
      return LOr;
    default:
      // Ternaries and implications land here too, because print_at writes their brackets itself; a
      // lower level would double them.
      return LPrimary;
  }
}

bool is_aggregate(const Node& n) {
  return n.op == Node::Sum || n.op == Node::Max || n.op == Node::Min;
}

// Whether the printed text ends in an aggregate whose body would run on into what follows.
bool ends_in_aggregate(const Node& n) {
  switch (n.op) {
    case Node::Sum:
    case Node::Max:
    case Node::Min:
      return true;
    case Node::Mul:
    case Node::Div:
    case Node::IDiv:
    case Node::Mod:
      // Only the right operand can end the text of a product: a * sum(i in S) x[i] ends in an
      // aggregate. Sums can fall to the default, since their lower level already brackets them as
      // the left operand of a product.
      return ends_in_aggregate(*n.kids[1]);
    case Node::Neg:
      return ends_in_aggregate(*n.kids[0]);
    default:
      return false;
  }
}

std::string print_at(const P& e, int min_level, bool right_of_sum_op);

// The level test prevents a second pair of brackets where print_at has already added one. A sum
// over x[i] multiplied by y passes print_at bare, as LUnary is above LProduct, and becomes (sum(i
// in S) x[i]) * y here.
std::string print_operand(const P& e, int min_level, bool right_of_sum_op, bool left_of_product) {
  std::string s = print_at(e, min_level, right_of_sum_op);
  // An aggregate's body runs on through a following product, so such a left operand is bracketed.
  if (left_of_product && ends_in_aggregate(*e) && level_of(*e) >= min_level) return "(" + s + ")";
  return s;
}

std::string print_at(const P& e, int min_level, bool right_of_sum_op) {
  const Node& n = *e;
  Level lv = level_of(n);
  // The second half keeps two signs apart: subtracting the constant -2 from x prints x - (-2),
  // though LUnary alone would satisfy the required LProduct.
  bool wrap = lv < min_level || (right_of_sum_op && lv == LUnary && !is_aggregate(n) &&
                                 (n.op == Node::Neg || n.op == Node::Num));
  std::string s;
  switch (n.op) {
    case Node::Num:
      s = n.num.decimal();
      break;
    case Node::Text:
      s = "\"" + n.text + "\"";
      break;
    case Node::TupleLit:
      // Items are held to LSum, so a comparison among them is bracketed and its < or > stays apart
      // from the tuple's own delimiters.
      s = "<";
      for (std::size_t i = 0; i < n.kids.size(); ++i)
        s += (i ? ", " : "") + print_at(n.kids[i], LSum, false);
      s += ">";
      break;
    case Node::Name:
      s = n.text;
      break;
    case Node::Index:
      s = n.text;
      if (n.comma) {
        s += "[";
        for (std::size_t i = 0; i < n.kids.size(); ++i)
          s += (i ? ", " : "") + print_at(n.kids[i], LTernary, false);
        s += "]";
      } else {
        for (const P& k : n.kids) s += "[" + print_at(k, LTernary, false) + "]";
      }
      break;
    case Node::Field:
      s = print_at(n.kids[0], LPrimary, false) + "." + n.text;
      break;
    case Node::Add:
    case Node::Sub:
      // The right side must be one level tighter to keep the grouping: a - (b - c) keeps its
      // brackets, while (a - b) - c prints as a - b - c.
      s = print_operand(n.kids[0], LSum, false, false) + (n.op == Node::Add ? " + " : " - ") +
          print_operand(n.kids[1], LProduct, true, false);
      break;
    case Node::Mul:
    case Node::Div:
    case Node::IDiv:
    case Node::Mod: {
      const char* op = n.op == Node::Mul    ? " * "
                       : n.op == Node::Div  ? " / "
                       : n.op == Node::IDiv ? " div "
                                            : " mod ";
      // Same grouping rule as for sums: a / (b * c) keeps its brackets, and (a / b) * c loses
      // them.
      s = print_operand(n.kids[0], LProduct, false, true) + op +
          print_operand(n.kids[1], LUnary, false, false);
      break;
    }
    case Node::Neg:
      // Passing true makes a nested negation print as -(-x) instead of --x.
      s = "-" + print_at(n.kids[0], LUnary, true);
      break;
    case Node::Not:
      s = "!" + print_at(n.kids[0], LUnary, false);
      break;
    case Node::Paren:
      s = "(" + print_at(n.kids[0], LTernary, false) + ")";
      break;
    case Node::Sum:
    case Node::Max:
    case Node::Min:
      // The body is held to LProduct, so a body a + b is bracketed; otherwise the aggregate would
      // cover only a.
      s = std::string(n.op == Node::Sum   ? "sum"
                      : n.op == Node::Max ? "max"
                                          : "min") +
          "(" + print_iters(n.iters, n.filter) + ") " +
          print_operand(n.kids[0], LProduct, false, false);
      break;
    case Node::Ternary:
      s = "(" + print_at(n.kids[0], LOr, false) + " ? " + print_at(n.kids[1], LOr, false) + " : " +
          print_at(n.kids[2], LOr, false) + ")";
      break;
    case Node::Cmp:
      s = print_at(n.kids[0], LSum, false) + " " + n.text + " " + print_at(n.kids[1], LSum, false);
      break;
    case Node::And:
    case Node::Or:
      // The left operand may share this level and the right may not, so a left-nested chain prints
      // flat and a || (b || c) keeps its shape.
      s = print_at(n.kids[0], lv, false) + (n.op == Node::And ? " && " : " || ") +
          print_at(n.kids[1], lv + 1, false);
      break;
    case Node::Imp:
      s = "(" + print_at(n.kids[0], LOr, false) + " => " + print_at(n.kids[1], LTernary, false) +
          ")";
      break;
    case Node::Minl:
    case Node::Maxl:
      s = n.op == Node::Minl ? "minl(" : "maxl(";
      for (std::size_t i = 0; i < n.kids.size(); ++i)
        s += (i ? ", " : "") + print_at(n.kids[i], LTernary, false);
      s += ")";
      break;
  }
  return wrap ? "(" + s + ")" : s;
}

}  // namespace

// Starts at the lowest level, so the outermost expression gets no brackets beyond those its own
// form writes. The pointer must not be null.
std::string print(const P& e) { return print_at(e, LTernary, false); }

std::string print_iters(const std::vector<Iter>& iters, const P& filter) {
  std::string s;
  for (std::size_t i = 0; i < iters.size(); ++i) {
    const Iter& it = iters[i];
    s += (i ? ", " : "") + it.var;
    // The joined flag sits on the later iterator, so this looks one ahead and leaves out the set
    // until the last of the group: i and j over S give i, j in S. With differing sets the flag has
    // no effect, and ranges are written out in full.
    if (i + 1 < iters.size() && iters[i + 1].joined && !it.set.empty() &&
        iters[i + 1].set == it.set)
      continue;
    s += " in ";
    if (!it.set.empty())
      s += it.set;
    else
      s += print_at(it.lo, LSum, false) + ".." + print_at(it.hi, LSum, false);
  }
  if (filter) s += " : " + print(filter);
  return s;
}

}  // namespace zelmar_random
