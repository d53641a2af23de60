// Auxiliary binaries of implications: a boolean side of an implication (a conjunction, a
// disjunction, a negation, a comparison, a literal) becomes one 0/1 column of the script that
// equals its truth exactly, in both directions.
//
// Exactness in both directions matters because the columns are combined: a negation turns "the
// comparison forces its column to 1" into "its column forces the comparison", so a column that
// is only tied one way would let the solver pick a value that contradicts the model. A comparison
// leaf is therefore tied to the script's own truth column of that comparison (_zmr_truth, the one
// that comparisons inside arithmetic use), which states the comparison on its integer lattice or
// with the continuous margin, both ways, with a big-M only where one is safe.
#include <string>

#include "grb_emitter/grb_emitter.hpp"
#include "grb_emitter/loops_support.hpp"
#include "shared_types/pytext.hpp"

namespace zelmar::grb_emitter {

namespace {

bool type_is(const Value& node, const char* type) {
  return node.is_dict() && node.get("type") == Value(type);
}

bool is_logic_node(const Value& node) {
  return type_is(node, "and") || type_is(node, "or") || type_is(node, "not");
}

bool is_comparison_operator(const Value& op) {
  for (const char* o : {">=", "<=", "==", ">", "<", "!="})
    if (op == Value(o)) return true;
  return false;
}

// The row-name tag of a comparison operator.
std::string operator_tag(const Value& op) {
  if (op == Value(">=")) return "ge";
  if (op == Value(">")) return "gt";
  if (op == Value("<=")) return "le";
  if (op == Value("<")) return "lt";
  if (op == Value("==")) return "eq";
  return "ne";
}

}  // namespace

bool GurobiCodeGenerator::is_composite_boolean(const Value& node) {
  if (!node.is_dict()) return false;
  const Value type = node.get("type");
  if (type == Value("parenthesized_expression"))
    return is_composite_boolean(node.get("expression"));
  if (type == Value("and") || type == Value("or") || type == Value("not")) return true;
  if (type == Value("constraint") && node.get("op") == Value("==") && node.get("left").is_dict()) {
    if (!is_logic_node(node.get("left"))) return false;
    const Value right = node.get("right");
    return !right.is_dict() || right.get("type") == Value("boolean_literal");
  }
  return false;
}

Value GurobiCodeGenerator::wrap_boolean_literal_as_constraint(const Value& node) {
  if (node.get("type") != Value("boolean_literal")) return node;
  Value right = Value::dict({{Value("type"), Value("boolean_literal")},
                             {Value("value"), Value(true)},
                             {Value("sem_type"), Value("boolean")}});
  return Value::dict({{Value("type"), Value("constraint")},
                      {Value("op"), Value("==")},
                      {Value("left"), node},
                      {Value("right"), right}});
}

bool GurobiCodeGenerator::is_binary_var(const Value& node) {
  if (!node.is_dict()) return false;
  const Value type = node.get("type");
  Value name;
  if (type == Value("name"))
    name = node.at("value");
  else if (type == Value("indexed_name"))
    name = node.at("name");
  else
    return false;
  if (!name.is_str()) return false;
  const Value decl = _find_declaration_by_name(name.as_str());
  if (!decl.is_dict()) return false;
  const Value decl_type = decl.get("type");
  return (decl_type == Value("dvar") || decl_type == Value("dvar_indexed")) &&
         decl.get("var_type") == Value("boolean");
}

std::optional<std::pair<Value, bool>> GurobiCodeGenerator::_boolean_polarity(const Value& node) {
  const Value n = unwrap_parens(node);
  if (!type_is(n, "constraint") && !type_is(n, "binop")) return std::nullopt;
  const Value op = n.get("op");
  if (op != Value("==") && op != Value("!=")) return std::nullopt;
  // A truth value (a literal true or false, or the number 0 or 1) on one side.
  auto truth_constant = [](const Value& side) -> std::optional<bool> {
    if (type_is(side, "boolean_literal")) return side.get("value").truthy();
    if (type_is(side, "number")) {
      const Value v = side.get("value");
      if (v.is_number() && v.as_float() == 1.0) return true;
      if (v.is_number() && v.as_float() == 0.0) return false;
    }
    return std::nullopt;
  };
  auto boolean_valued = [this](const Value& side) {
    if (!side.is_dict()) return false;
    const Value type = side.get("type");
    if (is_logic_node(side) || type == Value("boolean_literal")) return true;
    if ((type == Value("binop") || type == Value("constraint")) &&
        is_comparison_operator(side.get("op")))
      return true;
    return is_binary_var(side);
  };
  const Value left = unwrap_parens(n.get("left"));
  const Value right = unwrap_parens(n.get("right"));
  if (!n.get("right").is_dict() && n.get("op") == Value("==") && is_logic_node(left))
    return std::make_pair(left, true);  // no right side reads as "== true"
  for (int flip = 0; flip < 2; ++flip) {
    const Value& side = flip ? right : left;
    const Value& other = flip ? left : right;
    const std::optional<bool> constant = truth_constant(other);
    if (!constant || !boolean_valued(side)) continue;
    // A boolean variable compared with 0 or 1 is left to the comparison forms (it is a column
    // of its own); only a literal makes it a truth value here.
    if (is_binary_var(side) && !type_is(other, "boolean_literal")) return std::nullopt;
    return std::make_pair(side, (op == Value("==")) == *constant);
  }
  return std::nullopt;
}

std::string GurobiCodeGenerator::_new_bool_aux(const std::string& prefix,
                                               const std::string& constr_name_prefix) {
  ++_bool_aux_counter;
  std::string name = prefix + "_b" + std::to_string(_bool_aux_counter) + "_" + constr_name_prefix;
  _add_code_line(name + " = model.addVar(vtype=GRB.BINARY, name='" + name + "')");
  return name;
}

void GurobiCodeGenerator::_bind_comparison_to_binary(const std::string& binvar,
                                                     const Value& comp_node,
                                                     const Iterators& iterators,
                                                     const std::string& constr_name_prefix) {
  const Value type = comp_node.get("type");
  if (type != Value("constraint") && type != Value("binop"))
    throw ValueError("Unsupported comparison node for boolean linearization");
  const Value& op = comp_node.at("op");
  if (!is_comparison_operator(op))
    throw ValueError("Unsupported comparison operator in boolean linearization: " +
                     (op.is_str() ? op.as_str() : py_str(op)));
  // The script's truth column of the comparison is exact both ways (its lattice threshold or
  // margin, and '==' apart on both sides when false); the binary is made equal to it.
  const std::string truth = _reify_scoped_comparison(comp_node, iterators);
  _add_code_line("model.addConstr(" + binvar + " == " + truth + ", name=" +
                 _format_name_expr(constr_name_prefix, "_aux_" + operator_tag(op) + "_" + binvar) +
                 ")");
}

std::string GurobiCodeGenerator::_boolean_expr_to_binary(const Value& node_in,
                                                         const Iterators& iterators,
                                                         const std::string& constr_name_prefix) {
  const Value& node = node_in;
  auto row = [&](const std::string& body, const std::string& tag, const std::string& b) {
    _add_code_line("model.addConstr(" + body +
                   ", name=" + _format_name_expr(constr_name_prefix, tag + b) + " )");
  };
  // A truth value compared with true or false: the value itself, or its negation.
  if (!type_is(node, "parenthesized_expression")) {
    if (auto polarity = _boolean_polarity(node)) {
      std::string inner = _boolean_expr_to_binary(polarity->first, iterators, constr_name_prefix);
      if (polarity->second) return inner;
      std::string b = _new_bool_aux("not", constr_name_prefix);
      row(b + " + " + inner + " == 1", "_notlink_", b);
      return b;
    }
  }
  const Value type = node.get("type");
  if (type == Value("parenthesized_expression"))
    return _boolean_expr_to_binary(node.at("expression"), iterators, constr_name_prefix);
  if ((type == Value("constraint") || type == Value("binop")) &&
      is_comparison_operator(node.get("op"))) {
    std::string b = _new_bool_aux("cmp", constr_name_prefix);
    _bind_comparison_to_binary(b, node, iterators, constr_name_prefix);
    return b;
  }
  if (type == Value("not")) {
    const std::string inner =
        _boolean_expr_to_binary(node.at("value"), iterators, constr_name_prefix);
    std::string b = _new_bool_aux("not", constr_name_prefix);
    row(b + " + " + inner + " == 1", "_notlink_", b);
    return b;
  }
  if ((type == Value("and") || type == Value("or")) &&
      !mentions_decision_variable(*this, node.at("left"))) {
    // A left side over data alone decides first, where Python evaluates the script's value of
    // the connective; the right side is read only where it leaves the answer open.
    std::string b = _new_bool_aux(type == Value("and") ? "and" : "or", constr_name_prefix);
    row(b + " == " + _logic_truth_text(node, iterators), "_aux_val_", b);
    return b;
  }
  if (type == Value("and") || type == Value("or")) {
    const std::string left =
        _boolean_expr_to_binary(node.at("left"), iterators, constr_name_prefix);
    const std::string right =
        _boolean_expr_to_binary(node.at("right"), iterators, constr_name_prefix);
    const bool conj = type == Value("and");
    std::string b = _new_bool_aux(conj ? "and" : "or", constr_name_prefix);
    if (conj) {
      row(b + " <= " + left, "_and1_", b);
      row(b + " <= " + right, "_and2_", b);
      row(b + " >= " + left + " + " + right + " - 1", "_and3_", b);
    } else {
      row(b + " >= " + left, "_or1_", b);
      row(b + " >= " + right, "_or2_", b);
      row(b + " <= " + left + " + " + right, "_or3_", b);
    }
    return b;
  }
  if (type == Value("boolean_literal")) {
    std::string b = _new_bool_aux("lit", constr_name_prefix);
    row(b + " == " + std::string(node.get("value").truthy() ? "1" : "0"), "_lit_", b);
    return b;
  }
  // A boolean decision variable is its own 0/1 column.
  if (is_binary_var(node)) return _expression_text(node, iterators);
  // An implication inside a side, or a condition over data alone: a binary equal to its value.
  if (type == Value("implies") || !mentions_decision_variable(*this, node)) {
    std::string b = _new_bool_aux("cmp", constr_name_prefix);
    row(b + " == " + _logic_operand_truth(node, iterators), "_aux_val_", b);
    return b;
  }
  throw ValueError("Unsupported boolean expression type for auxiliary binary: " +
                   (type.is_str() ? type.as_str() : py_str(type)));
}

}  // namespace zelmar::grb_emitter
