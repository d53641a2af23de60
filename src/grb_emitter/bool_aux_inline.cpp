// Conjunctions, disjunctions, negations and implications over decision variables used as values
// (a constraint `x >= 1 || y >= 2`, a condition inside a sum, `(A => B) == true`): the script
// call of a 0/1 value equal to their truth, evaluated where Python evaluates the expression, as
// the truth columns of comparisons are. So a condition inside a generator expression gets one
// column per term, tied to the loop values bound there.
//
// The operands are 0/1 values: truth columns of comparisons, boolean variables, constants of
// conditions over data. The script's helpers fold constants (true && a is a) and give every other
// combination a new binary tied to its operands both ways.
#include <string>

#include "grb_emitter/grb_emitter.hpp"
#include "grb_emitter/loops_support.hpp"

namespace zelmar::grb_emitter {

namespace {

bool type_is(const Value& node, const char* type) {
  return node.is_dict() && node.get("type") == Value(type);
}

}  // namespace

void GurobiCodeGenerator::_ensure_connective_helpers() {
  // The connectives share the comparisons' binary columns.
  _ensure_logic_helpers();
}

std::string GurobiCodeGenerator::_logic_operand_truth(const Value& node_in,
                                                      const Iterators& iterators) {
  const Value node = unwrap_parens(node_in);
  if (type_is(node, "boolean_literal")) return node.get("value").truthy() ? "1" : "0";
  if (type_is(node, "and") || type_is(node, "or") || type_is(node, "not") ||
      type_is(node, "implies"))
    return _logic_truth_text(node, iterators);
  if (type_is(node, "binop") || type_is(node, "constraint")) {
    for (const char* o : {">=", "<=", "==", ">", "<", "!="})
      if (node.get("op") == Value(o)) return _reify_scoped_comparison(node, iterators);
  }
  if (!mentions_decision_variable(*this, node))
    return "(1 if (" + _expression_text(node, iterators) + ") else 0)";
  // A boolean variable (or an expression of 0/1 values) is its own value.
  return _expression_text(node, iterators);
}

std::string GurobiCodeGenerator::_logic_truth_text(const Value& node_in,
                                                   const Iterators& iterators) {
  const Value node = unwrap_parens(node_in);
  const Value type = node.get("type");
  if (type == Value("not")) {
    const std::string inner = _logic_operand_truth(node.at("value"), iterators);
    _ensure_connective_helpers();
    return "_zmi_not(" + inner + ")";
  }
  if (type == Value("and") || type == Value("or") || type == Value("implies")) {
    const Value left_node = unwrap_parens(node.at("left"));
    if (!type_is(left_node, "constraint") && !mentions_decision_variable(*this, left_node)) {
      // A left side over data alone: Python decides it first, and reads the right side only where
      // it leaves the answer open (`t == 1 || x[t-1] >= 1` at t = 1 reads no x[0]).
      const std::string condition = _expression_text(left_node, iterators);
      const std::string right = _logic_operand_truth(node.at("right"), iterators);
      if (type == Value("or")) return "(1 if (" + condition + ") else " + right + ")";
      return "(" + right + " if (" + condition + ") else " + (type == Value("and") ? "0" : "1") +
             ")";
    }
    std::string left = _logic_operand_truth(node.at("left"), iterators);
    const std::string right = _logic_operand_truth(node.at("right"), iterators);
    _ensure_connective_helpers();
    if (type == Value("implies")) left = "_zmi_not(" + left + ")";
    return std::string(type == Value("and") ? "_zmi_and" : "_zmi_or") + "(model, " + left + ", " +
           right + ")";
  }
  return _logic_operand_truth(node, iterators);
}

bool GurobiCodeGenerator::_logic_over_variables(const Value& node) {
  return mentions_decision_variable(*this, node);
}

Value GurobiCodeGenerator::_expr_implies(const Value& expr_node,
                                         const IteratorMap& current_iterators, bool) {
  if (mentions_decision_variable(*this, expr_node))
    return Value(_logic_truth_text(expr_node, current_iterators));
  // Over data Python decides it: not A, or B.
  const std::string left = _expression_text(expr_node.at("left"), current_iterators);
  const std::string right = _expression_text(expr_node.at("right"), current_iterators);
  return Value("((not (" + left + ")) or (" + right + "))");
}

}  // namespace zelmar::grb_emitter
