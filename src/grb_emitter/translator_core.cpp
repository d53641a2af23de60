// Expression translator: dispatch by node type, the literal, logical, unary, conditional, call,
// list minimum and maximum, name and operator handlers, the declaration look-up and the
// decision-variable dependency test.
//
// Python's `and`, `or`, `not`, conditional expressions, min, max and math.sqrt are emitted only
// over data: gurobipy's variables and expressions have truth values and are no numbers, so the
// script would silently pick a branch or fail at run time. Applied to decision variables they
// are refused at generation, as is a comparison over decision variables used as a number.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "grb_emitter/grb_emitter.hpp"
#include "grb_emitter/translator_support.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/script_text.hpp"

namespace zelmar::grb_emitter {

namespace translator {

std::string number_text(const Value& v) {
  switch (v.kind()) {
    case Kind::Str:
      return v.as_str();
    case Kind::Float:
      return float_literal(v.as_float());
    default:
      return script_literal(v);
  }
}

std::string identifier_text(const GurobiCodeGenerator& gen, const Value& identifier,
                            const IteratorMap& current_iterators) {
  if (const Value* bound = current_iterators.find(identifier); bound && bound->is_str())
    return bound->as_str();
  if (const Value* var = gen.gurobi_var_map.find(identifier); var && var->is_str())
    return var->as_str();
  if (const std::string* text = identifier.if_str()) return script_name(*text);
  return script_name(py_str(identifier));
}

std::string type_text(const Value& type) {
  if (const std::string* text = type.if_str()) return *text;
  return py_str(type);
}

namespace {
const std::string kOperators[] = {"+", "-", "*", "/", "==", "!=", "<", "<=", ">", ">="};
}  // namespace

bool is_known_operator(const Value& op) {
  const std::string* text = op.if_str();
  if (!text) return false;
  for (const std::string& known : kOperators)
    if (*text == known) return true;
  return false;
}

const std::string& checked_operator(const Value& op) {
  if (!is_known_operator(op))
    throw ValueError("Unsupported operator in expression: " + py_repr(op));
  return op.as_str();
}

void refuse_over_decision_variables(const std::string& construct) {
  throw SemanticError("Semantic Error: " + construct +
                      " over decision variables is not supported by the Gurobi back end yet "
                      "(it stands only over data, loop variables and parameters)");
}

std::string connective_chain(const Value& node, const char* word,
                             const std::function<std::string(const Value&)>& operand) {
  const Value type = node.get("type");
  std::vector<const Value*> operands;  // last first
  const Value* at = &node;
  while (at->is_dict() && at->get("type") == type) {
    operands.push_back(&at->at("right"));
    at = &at->at("left");
  }
  operands.push_back(at);
  std::string text = "(";
  for (std::size_t k = operands.size(); k-- > 0;) {
    text += "(" + operand(*operands[k]) + ")";
    if (k) text += std::string(" ") + word + " ";
  }
  return text + ")";
}

}  // namespace translator

using translator::number_text;

namespace {

const std::unordered_map<std::string, GurobiCodeGenerator::ExprHandler>& handler_table() {
  using G = GurobiCodeGenerator;
  static const std::unordered_map<std::string, G::ExprHandler> table = {
      {"number", &G::_expr_number},
      {"string_literal", &G::_expr_string_literal},
      {"boolean_literal", &G::_expr_boolean_literal},
      {"parenthesized_expression", &G::_expr_parenthesized_expression},
      {"and", &G::_expr_and},
      {"or", &G::_expr_or},
      {"not", &G::_expr_not},
      {"implies", &G::_expr_implies},
      {"uminus", &G::_expr_uminus},
      {"conditional", &G::_expr_conditional},
      {"funcall", &G::_expr_funcall},
      {"minl", &G::_expr_minl},
      {"maxl", &G::_expr_maxl},
      {"name", &G::_expr_name},
      {"binop", &G::_expr_binop},
      {"indexed_name", &G::_expr_indexed_name},
      {"field_access", &G::_expr_field_access},
      {"tuple_literal", &G::_expr_tuple_literal},
      {"sum", &G::_expr_sum},
  };
  return table;
}

// Drops the outer "(" and ")" of a text that begins and ends with them (a condition about to be
// put in a pair of its own).
std::string without_outer_parentheses(std::string text) {
  if (text.size() >= 2 && text.front() == '(' && text.back() == ')')
    return text.substr(1, text.size() - 2);
  return text;
}

// The comparison inside any number of parenthesized layers, or None when the node is no
// comparison (">=", "<=", "==", ">", "<" in a "binop" or "constraint" node).
Value comparison_inside(const Value& node) {
  Value n = node;
  while (n.is_dict() && n.get("type") == Value("parenthesized_expression")) n = n.get("expression");
  if (!n.is_dict()) return Value();
  Value type = n.get("type");
  if (type != Value("binop") && type != Value("constraint")) return Value();
  Value op = n.get("op");
  for (const char* cmp : {">=", "<=", "==", ">", "<"})
    if (op == Value(cmp)) return n;
  return Value();
}

bool is_arithmetic(const std::string& op) {
  return op == "+" || op == "-" || op == "*" || op == "/";
}

bool is_tuple_literal(const Value& node) {
  Value n = node;
  while (n.is_dict() && n.get("type") == Value("parenthesized_expression")) n = n.get("expression");
  return n.is_dict() && n.get("type") == Value("tuple_literal");
}

std::string as_field_values(const std::string& text) {
  return "(tuple(" + text + ".values()) if isinstance(" + text + ", dict) else " + text + ")";
}

}  // namespace

Value GurobiCodeGenerator::_traverse_expression(const Value& expr_node,
                                                const IteratorMap& current_iterators,
                                                bool symbolic) {
  const Value& type = expr_node.at("type");
  const std::string name = translator::type_text(type);
  const auto& table = handler_table();
  auto it = table.find(name);
  if (it == table.end())
    throw NotImplementedError("Expression type '" + name +
                              "' is not supported by the Gurobi code generator.");
  return (this->*(it->second))(expr_node, current_iterators, symbolic);
}

std::string GurobiCodeGenerator::_expression_text(const Value& expr_node,
                                                  const IteratorMap& current_iterators,
                                                  bool symbolic) {
  return number_text(_traverse_expression(expr_node, current_iterators, symbolic));
}

Value GurobiCodeGenerator::_expr_number(const Value& expr_node, const IteratorMap&, bool) {
  return expr_node.at("value");
}

Value GurobiCodeGenerator::_expr_string_literal(const Value& expr_node, const IteratorMap&, bool) {
  Value value = expr_node.get("value");
  if (value.is_none()) return Value("None");
  return Value(script_literal(value));
}

Value GurobiCodeGenerator::_expr_boolean_literal(const Value& expr_node, const IteratorMap&, bool) {
  return Value(expr_node.at("value").truthy() ? 1 : 0);
}

Value GurobiCodeGenerator::_expr_parenthesized_expression(const Value& expr_node,
                                                          const IteratorMap& current_iterators,
                                                          bool) {
  // Parentheses are written once: an operator's text is in parentheses of its own (or is one
  // call), and a pair for every pair of the model would pass Python's limit of 200 nested
  // parentheses long before the model's own limit of brackets.
  Value inner = expr_node.at("expression");
  while (inner.is_dict() && inner.get("type") == Value("parenthesized_expression"))
    inner = inner.get("expression");
  const std::string text = _expression_text(inner, current_iterators);
  if (inner.is_dict() && inner.get("type") == Value("binop")) return Value(text);
  return Value("(" + text + ")");
}

Value GurobiCodeGenerator::_expr_and(const Value& expr_node, const IteratorMap& current_iterators,
                                     bool) {
  if (_expr_depends_on_decision_var(expr_node) || _logic_over_variables(expr_node))
    return Value(_logic_truth_text(expr_node, current_iterators));
  return Value(translator::connective_chain(
      expr_node, "and", [&](const Value& n) { return _expression_text(n, current_iterators); }));
}

Value GurobiCodeGenerator::_expr_or(const Value& expr_node, const IteratorMap& current_iterators,
                                    bool) {
  if (_expr_depends_on_decision_var(expr_node) || _logic_over_variables(expr_node))
    return Value(_logic_truth_text(expr_node, current_iterators));
  return Value(translator::connective_chain(
      expr_node, "or", [&](const Value& n) { return _expression_text(n, current_iterators); }));
}

Value GurobiCodeGenerator::_expr_not(const Value& expr_node, const IteratorMap& current_iterators,
                                     bool) {
  if (_expr_depends_on_decision_var(expr_node) || _logic_over_variables(expr_node))
    return Value(_logic_truth_text(expr_node, current_iterators));
  // In parentheses of its own: `not` binds looser than arithmetic (0.5 * not a is no Python).
  return Value("(not (" + _expression_text(expr_node.at("value"), current_iterators) + "))");
}

Value GurobiCodeGenerator::_expr_uminus(const Value& expr_node,
                                        const IteratorMap& current_iterators, bool) {
  return Value("-(" + _expression_text(expr_node.at("value"), current_iterators) + ")");
}

Value GurobiCodeGenerator::_expr_conditional(const Value& expr_node,
                                             const IteratorMap& current_iterators, bool symbolic) {
  const Value& condition = expr_node.at("condition");
  if (_expr_depends_on_decision_var(condition))
    translator::refuse_over_decision_variables("a conditional expression (?:) whose condition is");
  Value cond = _traverse_expression(condition, current_iterators, symbolic);
  std::string then_expr = _expression_text(expr_node.at("then"), current_iterators, symbolic);
  std::string else_expr = _expression_text(expr_node.at("else"), current_iterators, symbolic);
  std::string cond_text =
      cond.is_str() ? without_outer_parentheses(cond.as_str()) : number_text(cond);
  return Value(then_expr + " if (" + cond_text + ") else " + else_expr);
}

Value GurobiCodeGenerator::_expr_funcall(const Value& expr_node,
                                         const IteratorMap& current_iterators, bool symbolic) {
  Value name = expr_node.get("name");
  Value args = expr_node.get("args", Value::list());
  if (name == Value("sqrt") && args.is_sequence() && args.size() == 1) {
    if (_expr_depends_on_decision_var(args[0]))
      translator::refuse_over_decision_variables("'sqrt'");
    return Value("math.sqrt(" + _expression_text(args[0], current_iterators, symbolic) + ")");
  }
  throw NotImplementedError("Unsupported function call '" + py_str(name) + "' in expression.");
}

namespace {

// min(...) / max(...) over the texts of `args`. One argument is the value itself (Python's min
// of one number is an error); none has no value.
Value list_extremum(GurobiCodeGenerator& gen, const char* word, const Value& expr_node,
                    const IteratorMap& current_iterators, bool symbolic) {
  Value args = expr_node.get("args", Value::list());
  const std::vector<Value>& items = args.items();
  for (const Value& arg : items)
    if (gen._expr_depends_on_decision_var(arg))
      translator::refuse_over_decision_variables(std::string("'") + word + "l' (" + word + ")");
  if (items.empty()) throw ValueError(std::string("'") + word + "l' needs at least one argument.");
  std::string text;
  for (const Value& arg : items) {
    if (!text.empty()) text += ", ";
    text += gen._expression_text(arg, current_iterators, symbolic);
  }
  if (items.size() == 1) return Value("(" + text + ")");
  return Value(std::string(word) + "(" + text + ")");
}

}  // namespace

Value GurobiCodeGenerator::_expr_minl(const Value& expr_node, const IteratorMap& current_iterators,
                                      bool symbolic) {
  return list_extremum(*this, "min", expr_node, current_iterators, symbolic);
}

Value GurobiCodeGenerator::_expr_maxl(const Value& expr_node, const IteratorMap& current_iterators,
                                      bool symbolic) {
  return list_extremum(*this, "max", expr_node, current_iterators, symbolic);
}

Value GurobiCodeGenerator::_expr_name(const Value& expr_node, const IteratorMap& current_iterators,
                                      bool symbolic) {
  const Value& identifier = expr_node.at("value");
  if (current_iterators.contains(identifier) || gurobi_var_map.contains(identifier))
    return Value(translator::identifier_text(*this, identifier, current_iterators));
  const std::string ident = translator::type_text(identifier);
  if (symbolic) return Value(script_name(ident));
  if (data_dict.is_dict() && data_dict.as_dict().contains(identifier))
    return Value(script_name(ident));
  Value decls = ast.is_dict() ? ast.get("declarations", Value::list()) : Value::list();
  for (const Value& decl : decls.items())
    if (decl.get("type") == Value("parameter_inline") && decl.get("name") == identifier)
      return Value(script_name(ident));
  for (const Value& decl : decls.items()) {
    Value type = decl.get("type");
    if ((type == Value("parameter_external") || type == Value("parameter_external_indexed") ||
         type == Value("parameter_external_explicit") ||
         type == Value("parameter_external_explicit_indexed")) &&
        decl.get("name") == identifier)
      throw ValueError("Parameter '" + ident +
                       "' is declared as external in the model but no value was provided in the "
                       "data file.");
  }
  throw ValueError("Undeclared variable or unhandled context: " + ident);
}

namespace {

// Sums of more terms than this are written as one list of terms (gp.quicksum's, or over data
// Python's sum): Python compiles a + b + c + ... to a tree as deep as the sum is long and gives
// up at about 3,000 terms ("maximum recursion depth exceeded during compilation"), and gurobipy
// adds a long chain of expressions term by term in quadratic time.
constexpr std::size_t kFlatSumTerms = 32;
// Products and quotients have no such list form (a / b / c is no product of a list), so a run of
// them stays one flat text, and one longer than Python compiles is refused at generation.
constexpr std::size_t kMaxFactors = 1000;

bool is_additive(const Value& node) {
  if (!node.is_dict() || node.get("type") != Value("binop")) return false;
  const Value op = node.get("op");
  return op == Value("+") || op == Value("-");
}

bool is_multiplicative(const Value& node) {
  if (!node.is_dict() || node.get("type") != Value("binop")) return false;
  const Value op = node.get("op");
  return op == Value("*") || op == Value("/");
}

struct SignedTerm {
  Value node;
  bool negative;
};

// The terms of the sum at `node`, left to right, each with its sign: with `whole`, every term of
// every sum inside it, parenthesized or a right operand (a - (b - c) is a - b + c); otherwise the
// terms of its left spine of "+" and "-" nodes only, as the model groups them. Iterative: a sum
// is a tree as deep as it is long.
std::vector<SignedTerm> signed_terms(const Value& node, bool whole) {
  std::vector<SignedTerm> terms;
  if (!whole) {
    Value n = node;
    while (is_additive(n)) {
      terms.push_back({n.at("right"), n.get("op") == Value("-")});
      n = n.at("left");
    }
    terms.push_back({n, false});
    std::reverse(terms.begin(), terms.end());
    return terms;
  }
  std::vector<SignedTerm> pending{{node, false}};
  while (!pending.empty()) {
    SignedTerm term = std::move(pending.back());
    pending.pop_back();
    Value inner = term.node;
    while (inner.is_dict() && inner.get("type") == Value("parenthesized_expression"))
      inner = inner.get("expression");
    if (is_additive(inner)) {
      const bool minus = inner.get("op") == Value("-");
      pending.push_back({inner.at("right"), term.negative != minus});
      pending.push_back({inner.at("left"), term.negative});
    } else {
      terms.push_back(std::move(term));
    }
  }
  return terms;
}

// The text of a sum: "(a + b - c)" (Python reads it as the model's left-to-right sum), or for
// more than kFlatSumTerms terms the list form. A sum over decision variables is one flat list of
// every term, sums in parentheses included; a sum over data keeps its parentheses, so that its
// floating-point value is the one written.
template <class Operand>
std::string additive_text(GurobiCodeGenerator& gen, const Value& node, Operand& operand) {
  std::vector<SignedTerm> terms = signed_terms(node, /*whole=*/true);
  bool over_variables = false;
  for (const SignedTerm& term : terms)
    if (gen._expr_depends_on_decision_var(term.node) || gen._logic_over_variables(term.node)) {
      over_variables = true;
      break;
    }
  if (!over_variables) terms = signed_terms(node, /*whole=*/false);
  std::string out;
  if (terms.size() <= kFlatSumTerms) {
    out += '(';
    for (std::size_t k = 0; k < terms.size(); ++k) {
      if (k)
        out += terms[k].negative ? " - " : " + ";
      else if (terms[k].negative)
        out += '-';
      const std::string text = operand(terms[k].node);
      if (k == 0 && terms[k].negative)
        out += "(" + text + ")";
      else
        out += text;
    }
    out += ')';
    return out;
  }
  out += over_variables ? "gp.quicksum([" : "sum([";
  for (std::size_t k = 0; k < terms.size(); ++k) {
    if (k) out += ", ";
    if (terms[k].negative) {
      out += "-(";
      out += operand(terms[k].node);
      out += ')';
    } else {
      out += operand(terms[k].node);
    }
  }
  out += "])";
  return out;
}

// The text of a run of products and quotients, "(a * b / c)": one pair of parentheses, which
// Python reads left to right as the model does.
template <class Operand>
std::string multiplicative_text(const Value& node, Operand& operand) {
  std::vector<const Value*> spine{&node};
  while (is_multiplicative(spine.back()->at("left"))) spine.push_back(&spine.back()->at("left"));
  if (spine.size() > kMaxFactors)
    throw SemanticError("Semantic Error: a product or quotient of more than " +
                        std::to_string(kMaxFactors) +
                        " factors in a row is too long for a Gurobi script; split it, for "
                        "example with a dexpr");
  std::string out = "(";
  out += operand(spine.back()->at("left"));
  for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
    out += ' ';
    out += (*it)->at("op").as_str();
    out += ' ';
    out += operand((*it)->at("right"));
  }
  out += ')';
  return out;
}

}  // namespace

Value GurobiCodeGenerator::_expr_binop(const Value& expr_node, const IteratorMap& current_iterators,
                                       bool symbolic) {
  const std::string& op = translator::checked_operator(expr_node.at("op"));
  if (!is_arithmetic(op)) {
    // A comparison over decision variables stands for its truth value (a 0/1 column); written as
    // it is, Python would compare gurobipy objects and read the result as a constant.
    if (!symbolic && _expr_depends_on_decision_var(expr_node))
      return Value(_reify_scoped_comparison(expr_node, current_iterators));
    const Value& left_node = expr_node.at("left");
    std::string left = _expression_text(left_node, current_iterators, symbolic);
    const Value& right_node = expr_node.at("right");
    std::string right = _expression_text(right_node, current_iterators, symbolic);
    _align_tuple_comparison(op, left_node, right_node, left, right);
    return Value("(" + left + " " + op + " " + right + ")");
  }
  // A comparison used as a number stands for its truth value 0 or 1 (outside symbolic texts).
  auto operand = [&](const Value& node) {
    if (!symbolic)
      if (auto truth = _truth_value_text(node, current_iterators)) return *truth;
    Value cmp = symbolic ? Value() : comparison_inside(node);
    if (cmp.is_none()) return _expression_text(node, current_iterators, symbolic);
    if (_expr_depends_on_decision_var(cmp)) return _reify_scoped_comparison(cmp, current_iterators);
    std::string cond = _expression_text(cmp, current_iterators);
    return "(1 if (" + without_outer_parentheses(cond) + ") else 0)";
  };
  if (op == "+" || op == "-") return Value(additive_text(*this, expr_node, operand));
  return Value(multiplicative_text(expr_node, operand));
}

// A record of a tuple array is a mapping by field name in the script: compared with a tuple
// written in the model it is compared by its field values, in declared order.
void GurobiCodeGenerator::_align_tuple_comparison(const std::string& op, const Value& left_node,
                                                  const Value& right_node, std::string& left_text,
                                                  std::string& right_text) {
  if (op != "==" && op != "!=") return;
  const bool left_tuple = is_tuple_literal(left_node);
  const bool right_tuple = is_tuple_literal(right_node);
  if (left_tuple && !right_tuple) right_text = as_field_values(right_text);
  if (right_tuple && !left_tuple) left_text = as_field_values(left_text);
}

Value GurobiCodeGenerator::_find_declaration_by_name(const std::string& name) {
  Value decls = ast.is_dict() ? ast.get("declarations", Value::list()) : Value::list();
  const Value key(name);
  for (const Value& decl : decls.items())
    if (decl.get("name") == key) return decl;
  return Value();
}

Value GurobiCodeGenerator::_find_declaration_by_name(const std::string& name,
                                                     const std::vector<std::string>& types) {
  Value decls = ast.is_dict() ? ast.get("declarations", Value::list()) : Value::list();
  const Value key(name);
  for (const Value& decl : decls.items()) {
    if (decl.get("name") != key) continue;
    const Value type_value = decl.get("type");
    const std::string* type = type_value.if_str();
    if (!type) continue;
    for (const std::string& wanted : types)
      if (*type == wanted) return decl;
  }
  return Value();
}

bool GurobiCodeGenerator::_is_data_array(const std::string& name) {
  return data_dict.is_dict() && data_dict.as_dict().contains(Value(name));
}

bool GurobiCodeGenerator::_expr_depends_on_decision_var(const Value& node) {
  if (!node.is_dict()) return false;
  const Value type_value = node.get("type");
  const std::string* type = type_value.if_str();
  if (!type) return false;
  const std::string& t = *type;
  auto is_variable = [&](const Value& identifier) {
    const std::string* text = identifier.if_str();
    if (!text) return false;
    Value decl = _find_declaration_by_name(*text);
    if (!decl.is_dict()) return false;
    Value decl_type = decl.get("type");
    return decl_type == Value("dvar") || decl_type == Value("dvar_indexed");
  };
  if (t == "name") return is_variable(node.get("value"));
  if (t == "indexed_name") return is_variable(node.get("name"));
  if (t == "field_access") return _expr_depends_on_decision_var(node.get("base"));
  if (t == "parenthesized_expression") return _expr_depends_on_decision_var(node.get("expression"));
  if (t == "binop" || t == "constraint" || t == "and" || t == "or")
    return _expr_depends_on_decision_var(node.get("left")) ||
           _expr_depends_on_decision_var(node.get("right"));
  if (t == "not" || t == "uminus") return _expr_depends_on_decision_var(node.get("value"));
  if (t == "conditional")
    return _expr_depends_on_decision_var(node.get("condition")) ||
           _expr_depends_on_decision_var(node.get("then")) ||
           _expr_depends_on_decision_var(node.get("else"));
  if (t == "sum" || t == "min_agg" || t == "max_agg")
    return _expr_depends_on_decision_var(node.get("expression")) ||
           _expr_depends_on_decision_var(node.get("index_constraint"));
  if (t == "tuple_literal") {
    Value elements = node.get("elements", Value::list());
    for (const Value& element : elements.items())
      if (_expr_depends_on_decision_var(element)) return true;
    return false;
  }
  return false;
}

}  // namespace zelmar::grb_emitter
