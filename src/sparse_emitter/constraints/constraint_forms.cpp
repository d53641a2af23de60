// The node tests of the constraint forms: predicates, boolean trees, declared boolean variables,
// sum forms, implication sides, the disjunctive form of an "or" tree and the recorded bounds.
#include "sparse_emitter/constraints/constraint_forms.hpp"

#include <cmath>

#include "sparse_emitter/constraints/constraint_support.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/lookup_caches.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

// The value of a "number" node compared by value (ints, floats and bools alike); nullopt for any
// other node or a value that is no number.
std::optional<double> number_value(const Value& node) {
  if (!node.is_dict() || node_type(node) != "number") return std::nullopt;
  Value v = node.get("value");
  // A number node may hold a value that is not numeric, so the node type alone does not allow the
  // conversion.
  if (!v.is_number()) return std::nullopt;
  return v.as_float();
}

}  // namespace

// ---- Node tests ----

bool _is_var(const Value& n) {
  // A test of shape alone: the name of a parameter passes as well, because no declaration is
  // consulted.
  const std::string& t = node_type(n);
  return t == "name" || t == "indexed_name";
}

bool _is_num(const Value& n) { return node_type(n) == "number"; }

// Compares exactly, without tolerance, and answers false for a node that is not a number. It
// therefore suits literals such as 0 and 1, not computed values.
bool _is_number_literal(const Value& node, std::initializer_list<double> vals) {
  std::optional<double> v = number_value(node);
  if (!v) return false;
  for (double x : vals)
    if (*v == x) return true;
  return false;
}

bool _is_number_01(const Value& node) { return _is_number_literal(node, {0.0, 1.0}); }

bool is_one(const Value& n) { return _is_number_literal(n, {1.0}); }

// Unlike the exact literal test, this one has a tolerance: 1e-13 counts as zero here but does not
// equal 0.0 there. It also throws when a number node holds a value that is not numeric, instead of
// returning false.
bool _is_zero_number(const Value& n) {
  if (!_is_num(n)) return false;
  Value v = n.get("value");
  if (!v.is_number())
    throw TypeError(std::string("bad operand type for abs(): '") + v.type_name() + "'");
  return std::fabs(v.as_float()) < 1e-12;
}

bool _is_bool_literal(const Value& node) { return node_type(node) == "boolean_literal"; }

// Demands a real bool: a boolean literal whose value is the number 1 does not pass.
bool _is_true(const Value& x) {
  if (!_is_bool_literal(x)) return false;
  Value v = x.get("value");
  return v.is_bool() && v.as_bool();
}

bool is_and_or(const Value& node) {
  const std::string& t = node_type(node);
  return t == "and" || t == "or";
}

// Says only that the node is something other than a variable reference, so a number passes too. A
// caller that needs a condition must also check `sem_type`, as weighted_bool_sum does.
bool _is_composite_boolean(const Value& expr_node) {
  if (!expr_node.is_dict()) return false;
  return !_is_var(expr_node);
}

// Narrower than a test by is_comparison_op: `!=` is not among the operators, and a "constraint"
// node fails even if it compares two sides.
bool _is_comparison(const Value& n) {
  if (node_type(n) != "binop") return false;
  Value op = n.get("op");
  return is_text(op, ">=") || is_text(op, "<=") || is_text(op, "==") || is_text(op, ">") ||
         is_text(op, "<");
}

// ---- Boolean trees ----

bool _is_atomic_bool(const Value& node) {
  if (!node.is_dict() || node_type(node) != "constraint" || !is_text(node.get("op"), "=="))
    return false;
  Value left = node.get("left");
  Value right = node.get("right");
  // Accepts the variable on either side, so `x == 1` and `0 == x` both pass. Whether x is limited
  // to 0 and 1 is not checked here; resolve_var_and_polarity does that.
  return (_is_var(left) && _is_number_01(right)) || (_is_var(right) && _is_number_01(left));
}

// True only if each leaf is a variable set equal to 0 or 1. Brackets are not removed and "implies"
// is not taken as a connective, so either one makes the whole tree fail.
bool _is_bool_tree(const Value& node) {
  // Iterative: a chain of connectives can be as long as the model.
  std::vector<Value> stack{node};
  while (!stack.empty()) {
    Value n = std::move(stack.back());
    stack.pop_back();
    if (!n.is_dict()) return false;
    const std::string& t = node_type(n);
    if (t == "and" || t == "or") {
      stack.push_back(n.get("right"));
      stack.push_back(n.get("left"));
    } else if (t == "not") {
      stack.push_back(n.get("value"));
    } else if (!_is_atomic_bool(n)) {
      return false;
    }
  }
  return true;
}

// Reads the top node and at most the two sides of an equation. An equation with a variable on one
// side passes whatever stands on the other, so `x == 5` does too, while "implies" does not.
bool is_bool_expr(const Value& e) {
  if (!e.is_dict()) return false;
  const std::string& t = node_type(e);
  if (t == "boolean_literal") return true;
  if (t == "binop" && is_text(e.get("sem_type"), "boolean")) return true;
  if (t == "constraint" && is_text(e.get("op"), "==")) {
    if (_is_var(e.get("left")) || _is_var(e.get("right"))) return true;
  }
  return t == "and" || t == "or" || t == "not";
}

// A 0/1 column satisfies `>= 0` and `<= 1` at both of its values, so such a comparison restricts
// nothing. The answer holds only if the left side is a 0/1 column, which the caller must ensure.
bool _is_tautology_bool_aux(const Value& op, const Value& r) {
  if (is_text(op, ">=")) return _is_number_literal(r, {0.0});
  if (is_text(op, "<=")) return _is_number_literal(r, {1.0});
  return false;
}

// ---- Declared boolean variables ----

bool _is_boolean_var(SciPyCSCCodeGenerator& gen, const Value& node) {
  if (!_is_var(node)) return false;
  // The two reference kinds keep their identifier under different keys. For an indexed reference
  // the base name is looked up, so the answer holds for all its elements.
  Value id = node.get(node_type(node) == "name" ? "value" : "name");
  if (!id.is_str()) return false;
  auto boolean = [](const Value& d) { return is_text(d.get("var_type"), "boolean"); };
  // The first variable declaration of the name decides unless a later one of the same name is
  // boolean (the declaration list is walked to its end only then).
  for (const char* t : {"dvar", "dvar_indexed"}) {
    Value d = find_decl_fast(gen, id, t);
    if (!d.is_none() && boolean(d)) return true;
  }
  // Only reached if neither quick lookup gave a boolean declaration. A parameter or set of the
  // same name is passed over.
  for (const Value& d : gen._find_decls(id.as_str())) {
    const std::string& t = node_type(d);
    if ((t == "dvar" || t == "dvar_indexed") && boolean(d)) return true;
  }
  return false;
}

// ---- Sum forms ----

std::optional<WeightedBoolSum> weighted_bool_sum(const Value& node_in, bool unwrap_outer) {
  // Recognises a sum whose body is a weight times a condition and returns the sum, the weight and
  // the condition without its brackets.
  Value node = unwrap_outer ? _local_unwrap_paren(node_in) : node_in;
  if (node_type(node) != "sum") return std::nullopt;
  Value inner = _local_unwrap_paren(node.get("expression"));
  if (node_type(inner) != "binop" || !is_text(inner.get("op"), "*")) return std::nullopt;
  Value l = inner.get("left");
  Value r = inner.get("right");
  // Both orders of the product are tried, the right operand as the condition first. `cost[i] *
  // (x[i] >= 1)` matches in the first round, `(x[i] >= 1) * cost[i]` in the second. If both
  // operands are conditions, the left one is returned as the weight.
  for (const auto& [weight, factor] : {std::pair<Value, Value>{l, r}, {r, l}}) {
    Value b = _local_unwrap_paren(factor);
    // A plain boolean variable is excluded because it is a column already and its product with a
    // weight is an ordinary linear term.
    if (b.is_dict() && is_text(b.get("sem_type"), "boolean") && _is_composite_boolean(b))
      return WeightedBoolSum{node, weight, b};
  }
  return std::nullopt;
}

// Uses the narrower comparison test, so a sum over `!=` is not matched.
bool _sum_of_comparisons(const Value& node) {
  if (node_type(node) != "sum") return false;
  return _is_comparison(_local_unwrap_paren(node.get("expression")));
}

// ---- Implication sides ----

Value _extract_var_eq_val(const Value& node, double val) {
  // Returns the variable's node if the constraint sets it equal to `val`, and an empty Value
  // otherwise, so callers test the result with is_none(). With val 0, both `x == 0` and `0 == x`
  // return x.
  if (node_type(node) != "constraint" || !is_text(node.get("op"), "==")) return Value();
  const Value& left = node.at("left");
  const Value& right = node.at("right");
  if (_is_var(left) && _is_number_literal(right, {val})) return left;
  if (_is_var(right) && _is_number_literal(left, {val})) return right;
  return Value();
}

Value _is_var_eq_one(const Value& cnode) {
  if (node_type(cnode) != "constraint" || !is_text(cnode.get("op"), "==")) return Value();
  Value left = cnode.get("left");
  Value right = cnode.get("right");
  if (_is_var(left) && is_one(right)) return left;
  if (_is_var(right) && is_one(left)) return right;
  return Value();
}

Value _is_single_var_gt_zero(const Value& cnode) {
  if (node_type(cnode) != "constraint" || !is_text(cnode.get("op"), ">")) return Value();
  Value left = cnode.get("left");
  Value right = cnode.get("right");
  // Only the order `x > 0` is matched; `0 < x` yields an empty Value. The zero test is the one
  // with a tolerance.
  if (_is_var(left) && _is_zero_number(right)) return left;
  return Value();
}

// Turns `(x >= 1) == true` or `true == (x >= 1)` into the constraint `x >= 1`. A comparison with
// false comes back unchanged, as do all other shapes, so the function can be applied to any side.
Value _unwrap_bool_eq_true(const Value& node) {
  if (node_type(node) != "constraint" || !is_text(node.get("op"), "==")) return node;
  Value left = node.get("left");
  Value right = node.get("right");
  Value wrapped;
  if (_is_true(left))
    wrapped = right;
  else if (_is_true(right))
    wrapped = left;
  else
    return node;
  const std::string& t = node_type(wrapped);
  if (t != "parenthesized_expression" && t != "binop") return node;
  // One pair of brackets is removed. In `((x >= 1)) == true` the inner node is still a bracket, so
  // the next test returns the node as written.
  Value inner = t == "parenthesized_expression" ? wrapped.get("expression") : wrapped;
  // Only a comparison says what a constraint says; `(x + y) == true` compares a number with a
  // truth value and stays as written.
  if (node_type(inner) != "binop" || !is_comparison_op(inner.get("op"))) return node;
  // The new node carries only the operator and the two sides; other fields of the comparison, such
  // as `sem_type`, are not copied.
  return Value::dict({{"type", "constraint"},
                      {"op", inner.get("op")},
                      {"left", inner.get("left")},
                      {"right", inner.get("right")}});
}

// ---- Conjunctions and disjunctions ----

namespace {

// A comparison a disjunct can state with big-M rows: a boolean binop with any comparison operator.
bool disjunct_comparison(const Value& n) {
  return node_type(n) == "binop" && is_text(n.get("sem_type"), "boolean") &&
         is_comparison_op(n.get("op"));
}

}  // namespace

// The outer list holds the alternatives, each inner list the comparisons that must hold together.
// `a >= 1 or (b <= 2 and c == 3)` gives two entries, the first with one comparison and the second
// with two.
std::vector<std::vector<Value>> _disjuncts(SciPyCSCCodeGenerator& gen, const Value& node_or) {
  std::vector<std::vector<Value>> out;
  // The "or" chain, left operands first, iteratively.
  std::vector<Value> pending{node_or};
  while (!pending.empty()) {
    // Brackets are removed at each step, so a bracketed "or" inside the chain is flattened into
    // the same outer list.
    Value n = _local_unwrap_paren(std::move(pending.back()));
    pending.pop_back();
    if (!n.is_dict()) continue;
    const std::string& t = node_type(n);
    if (t == "or") {
      pending.push_back(n.get("right"));
      pending.push_back(n.get("left"));
      continue;
    }
    if (t == "and") {
      std::vector<Value> comps;
      std::vector<Value> stack{n};
      while (!stack.empty()) {
        Value m = std::move(stack.back());
        stack.pop_back();
        if (!m.is_dict()) continue;
        m = _local_unwrap_paren(m);
        if (!m.is_dict()) continue;
        if (node_type(m) == "and") {
          // The right operand ends on top, so the comparisons of a conjunction are collected from
          // right to left: `b <= 2 and c == 3` yields `c == 3` first. The alternatives themselves
          // keep their written order.
          stack.push_back(m.get("left"));
          stack.push_back(m.get("right"));
        } else if (disjunct_comparison(m)) {
          comps.push_back(m);
        } else {
          // An "or" below an "and" ends here too: conjunctions are not multiplied out over their
          // alternatives.
          throw gen._unsupported_type_error("boolean leaf", m);
        }
      }
      out.push_back(std::move(comps));
      continue;
    }
    if (!disjunct_comparison(n)) throw gen._unsupported_type_error("boolean leaf", n);
    out.push_back({n});
  }
  return out;
}

// ---- Recorded bounds ----

void _tighten_lower_bound(SciPyCSCCodeGenerator& gen, const std::string& symbol, double val) {
  // The map comes into being with the first recorded bound, so code that reads it must allow for
  // its absence.
  if (!gen._collected_lbs) gen._collected_lbs.emplace();
  // A new symbol starts at minus infinity, so its first finite value is taken. Later values can
  // only raise the bound: 2 followed by 1 leaves 2.
  double& lb = gen._collected_lbs->get_or_insert(symbol, -HUGE_VAL);
  if (val > lb) lb = val;
}

void _tighten_upper_bound(SciPyCSCCodeGenerator& gen, const std::string& symbol, double val) {
  if (!gen._collected_ubs) gen._collected_ubs.emplace();
  double& ub = gen._collected_ubs->get_or_insert(symbol, HUGE_VAL);
  // The mirror case: starting from plus infinity, the bound can only fall, so the order in which
  // values arrive does not matter.
  if (val < ub) ub = val;
}

// Used for a symbol fixed to one value. An earlier, tighter bound survives: with a recorded lower
// bound of 5, fixing to 3 leaves lower 5 and upper 3, and this conflict is kept rather than
// reported here.
void _tighten_bounds(SciPyCSCCodeGenerator& gen, const std::string& symbol, double val) {
  _tighten_lower_bound(gen, symbol, val);
  _tighten_upper_bound(gen, symbol, val);
}

}  // namespace zelmar::sparse_emitter
