// Implication constraints `A => C`: whenever the antecedent holds, the consequent must hold.
//
// The forms, in the order they are tried:
// - a composite side (a conjunction, disjunction or negation, possibly compared with a literal):
//   both sides become 0/1 columns equal to their truth, and one row ant <= cons;
// - a literal side: a true antecedent makes the consequent a constraint of its own, a false one
//   or a true consequent asks nothing, a false consequent forbids the antecedent;
// - the consequent sets a binary b to 1 and the antecedent is L > c: one indicator constraint on
//   the contrapositive, b = 0 forces L <= c, exact for every L;
// - the antecedent pins a binary b to 0 or 1 and the consequent is a non-strict comparison over
//   decision variables: one indicator constraint b = v forces the consequent, which needs no M;
// - otherwise the implication flag f, equal to the antecedent's truth (the script's truth column:
//   `x >= 5` is true at x = 5, `x > 3` only from the next lattice point, `x == 3` forces f = 1 at
//   x = 3), and f <= the consequent's truth, so the consequent holds wherever the antecedent does
//   and nothing is asked elsewhere. A strict consequent is stated on its lattice or with the
//   continuous margin by its truth column, never as a strict indicator.
// The antecedent's flag is exact both ways; a flag tied only one way would be as sound for the
// implication, but the same truth columns serve the counts and conditions elsewhere in the
// script, so both back ends state every comparison alike.
#include <string>

#include "grb_emitter/grb_emitter.hpp"
#include "grb_emitter/loops_support.hpp"
#include "shared_types/pytext.hpp"

namespace zelmar::grb_emitter {

namespace {

bool type_is(const Value& node, const char* type) {
  return node.is_dict() && node.get("type") == Value(type);
}

bool is_comparison_type(const Value& node) {
  return type_is(node, "constraint") || type_is(node, "binop");
}

// The value of a literal side (true or false, the literal alone or compared with a literal).
std::optional<bool> literal_value(const Value& node_in) {
  const Value node = unwrap_parens(node_in);
  if (type_is(node, "boolean_literal")) return node.get("value").truthy();
  if (!is_comparison_type(node)) return std::nullopt;
  const Value op = node.get("op");
  if (op != Value("==") && op != Value("!=")) return std::nullopt;
  const Value left = unwrap_parens(node.get("left"));
  const Value right = unwrap_parens(node.get("right"));
  if (!type_is(left, "boolean_literal") || !type_is(right, "boolean_literal")) return std::nullopt;
  const bool same = left.get("value").truthy() == right.get("value").truthy();
  return op == Value("==") ? same : !same;
}

// A side of an implication as the condition it states, for Python to decide: `X == true` is X,
// any other comparison the comparison itself.
Value as_condition(const Value& side_in) {
  Value side = unwrap_parens(side_in);
  if (!type_is(side, "constraint")) return side;
  const Value right = unwrap_parens(side.get("right"));
  if (side.get("op") == Value("==") && type_is(right, "boolean_literal") &&
      right.get("value").truthy())
    return side.get("left");
  return Value::dict({{Value("type"), Value("binop")},
                      {Value("op"), side.get("op")},
                      {Value("left"), side.get("left")},
                      {Value("right"), side.get("right")}});
}

// A number node's value as a double, or nullopt when it is not a number node with a number.
std::optional<double> number_value(const Value& node) {
  if (type_is(node, "number") && node.get("value").is_number()) return node.get("value").as_float();
  if (type_is(node, "boolean_literal")) return node.get("value").truthy() ? 1.0 : 0.0;
  return std::nullopt;
}

}  // namespace

GurobiCodeGenerator::ExtractedComparison GurobiCodeGenerator::_extract_side_comparison(
    const Value& side) {
  Value node = unwrap_parens(side);
  // A comparison asserted true stands for that comparison.
  while (true) {
    auto polarity = _boolean_polarity(node);
    if (!polarity || !polarity->second) break;
    const Value inner = unwrap_parens(polarity->first);
    if (!is_comparison_type(inner)) break;
    node = inner;
  }
  if (!is_comparison_type(node))
    throw ValueError("Implication constraints must be between constraints or binops.");
  return {node.at("left"), node.at("right"), node.at("op")};
}

std::string GurobiCodeGenerator::_side_truth_text(const Value& side, const Iterators& iterators,
                                                  const std::string& constr_name_prefix) {
  const Value node = unwrap_parens(side);
  if (auto literal = literal_value(node)) return *literal ? "1" : "0";
  if (auto polarity = _boolean_polarity(node)) {
    std::string inner = _side_truth_text(polarity->first, iterators, constr_name_prefix);
    if (polarity->second) return inner;
    if (inner == "1" || inner == "0") return inner == "1" ? "0" : "1";
    return "(1 - " + inner + ")";
  }
  const Value type = node.get("type");
  if (type == Value("and") || type == Value("or") || type == Value("not"))
    return _boolean_expr_to_binary(node, iterators, constr_name_prefix);
  if (is_binary_var(node)) return _expression_text(node, iterators);
  if (!is_comparison_type(node))
    throw ValueError("Implication constraints must be between constraints or binops.");
  const Value op = node.at("op");
  for (const char* o : {">=", "<=", "==", ">", "<", "!="})
    if (op == Value(o)) return _reify_scoped_comparison(node, iterators);
  throw ValueError("Unsupported comparison operator in implication: " +
                   (op.is_str() ? op.as_str() : py_str(op)));
}

void GurobiCodeGenerator::_constraint_implication_constraint(const Value& constraint_node,
                                                             const std::string& constr_name_prefix,
                                                             const IteratorMap& current_iterators) {
  auto name = [&](const std::string& suffix) {
    return _format_name_expr(constr_name_prefix, suffix);
  };

  // An antecedent over data alone: Python decides it, and where it holds the consequent is a
  // constraint of its own; elsewhere nothing is asked and the consequent is never read
  // (`t > 1 => x[t] >= x[t-1]` at t = 1 reads no x[0]). Literal sides keep their forms below.
  const Value& antecedent_in = constraint_node.at("antecedent");
  if (!mentions_decision_variable(*this, antecedent_in) && !literal_value(antecedent_in) &&
      !literal_value(constraint_node.at("consequent"))) {
    _add_code_line("if " + _emit_index_condition(as_condition(antecedent_in), current_iterators) +
                   ":");
    struct Indent {
      int& level;
      explicit Indent(int& l) : level(++l) {}
      ~Indent() { --level; }
    } indent(indent_level);
    _generate_single_constraint(constraint_node.at("consequent"), constr_name_prefix,
                                current_iterators);
    return;
  }

  // Composite sides: one 0/1 column each, the antecedent's at most the consequent's.
  if (is_composite_boolean(constraint_node.at("antecedent")) ||
      is_composite_boolean(constraint_node.at("consequent"))) {
    const std::string ant_bin = _boolean_expr_to_binary(constraint_node.at("antecedent"),
                                                        current_iterators, constr_name_prefix);
    const std::string cons_bin = _boolean_expr_to_binary(constraint_node.at("consequent"),
                                                         current_iterators, constr_name_prefix);
    _add_code_line("model.addConstr(" + ant_bin + " <= " + cons_bin +
                   ", name=" + name("_impl_bin") + ")");
    return;
  }

  const Value antecedent = wrap_boolean_literal_as_constraint(constraint_node.at("antecedent"));
  const Value consequent = wrap_boolean_literal_as_constraint(constraint_node.at("consequent"));

  // Literal sides, decided here.
  const std::optional<bool> ant_literal = literal_value(antecedent);
  const std::optional<bool> cons_literal = literal_value(consequent);
  if (ant_literal && !*ant_literal) {
    _add_code_line("# " + constr_name_prefix + ": the antecedent is false; nothing is asked");
    return;
  }
  if (cons_literal && *cons_literal) {
    _add_code_line("# " + constr_name_prefix + ": the consequent is true; nothing is asked");
    return;
  }
  if (ant_literal) {
    // true => C is C.
    const std::string cons_truth =
        _side_truth_text(consequent, current_iterators, constr_name_prefix);
    _add_code_line("model.addConstr(gp.LinExpr(" + cons_truth + ") >= 1, name=" + name("_cons") +
                   ")");
    return;
  }
  if (cons_literal) {
    // A => false is not A.
    const std::string ant_truth =
        _side_truth_text(antecedent, current_iterators, constr_name_prefix);
    _add_code_line("model.addConstr(gp.LinExpr(" + ant_truth + ") <= 0, name=" + name("_ant") +
                   ")");
    return;
  }

  const ExtractedComparison ant = _extract_side_comparison(antecedent);
  const ExtractedComparison cons = _extract_side_comparison(consequent);
  const bool cons_over_variables =
      mentions_decision_variable(*this, cons.left) || mentions_decision_variable(*this, cons.right);
  auto boolean_side = [](const Value& side) {
    const Value n = unwrap_parens(side);
    if (type_is(n, "boolean_literal") || is_composite_boolean(n)) return true;
    if (!is_comparison_type(n)) return false;
    for (const char* o : {">=", "<=", "==", ">", "<", "!="})
      if (n.get("op") == Value(o)) return true;
    return false;
  };

  // The consequent sets a binary to 1 and the antecedent is L > c: b = 0 forces L <= c.
  if (cons.op == Value("==") && is_binary_var(cons.left) && number_value(cons.right) == 1.0 &&
      ant.op == Value(">") && type_is(ant.right, "number") && ant.right.get("value").is_number() &&
      mentions_decision_variable(*this, ant.left) && !boolean_side(ant.left)) {
    const std::string b = _expression_text(cons.left, current_iterators);
    const std::string left = _expression_text(ant.left, current_iterators);
    const std::string right = _expression_text(ant.right, current_iterators);
    _add_code_line("model.addGenConstrIndicator(" + b + ", 0, " + left + " <= " + right +
                   ", name=" + name("_indicator_contra") + ")");
    return;
  }

  // The antecedent pins a binary: b = v forces a non-strict consequent over decision variables.
  if (is_binary_var(ant.left) && cons_over_variables && !boolean_side(cons.left) &&
      !boolean_side(cons.right) &&
      (cons.op == Value("==") || cons.op == Value(">=") || cons.op == Value("<="))) {
    const std::optional<double> bound = number_value(ant.right);
    std::optional<int> trigger;
    if (bound && ant.op == Value("==") && (*bound == 0.0 || *bound == 1.0))
      trigger = *bound == 1.0 ? 1 : 0;
    if (bound && ant.op == Value(">=") && *bound == 1.0) trigger = 1;
    if (bound && ant.op == Value("<=") && *bound == 0.0) trigger = 0;
    if (trigger) {
      const std::string b = _expression_text(ant.left, current_iterators);
      const std::string left = _expression_text(cons.left, current_iterators);
      const std::string right = _expression_text(cons.right, current_iterators);
      _add_code_line("model.addGenConstrIndicator(" + b + ", " + std::to_string(*trigger) + ", " +
                     left + " " + cons.op.as_str() + " " + right + ", name=" + name("_indicator") +
                     ")");
      return;
    }
  }

  // The implication flag: equal to the antecedent's truth, at most the consequent's.
  const std::string flag_var = "implication_flag_" + constr_name_prefix;
  if (!current_iterators.empty())
    _add_code_line(flag_var +
                   " = model.addVar(vtype=GRB.BINARY)  # 1 if antecedent true (auto-named inside "
                   "loop)");
  else
    _add_code_line(flag_var + " = model.addVar(vtype=GRB.BINARY, name='" + flag_var +
                   "')  # 1 if antecedent true");
  const std::string ant_truth = _side_truth_text(antecedent, current_iterators, constr_name_prefix);
  _add_code_line("model.addConstr(" + flag_var + " == " + ant_truth + ", name=" + name("_ant") +
                 ")");
  const std::string cons_truth =
      _side_truth_text(consequent, current_iterators, constr_name_prefix);
  _add_code_line("model.addConstr(" + flag_var + " <= " + cons_truth + ", name=" + name("_cons") +
                 ")");
}

}  // namespace zelmar::grb_emitter
