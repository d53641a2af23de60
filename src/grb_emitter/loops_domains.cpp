// Domains of the script's loops (explicit ranges, declared ranges and declared sets) and the
// index conditions of forall blocks, plus the small helpers the loop emitters share.
#include <string>

#include "grb_emitter/grb_emitter.hpp"
#include "grb_emitter/loops_support.hpp"
#include "grb_emitter/translator_support.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/script_text.hpp"

namespace zelmar::grb_emitter {

namespace {

const std::vector<std::string> kSetDeclarationTypes = {"set_of_tuples", "set_of_tuples_external",
                                                       "set_declaration", "typed_set",
                                                       "typed_set_external"};

bool is_decision_variable_declaration(const Value& decl) {
  if (!decl.is_dict()) return false;
  const Value type = decl.get("type");
  return type == Value("dvar") || type == Value("dvar_indexed");
}

}  // namespace

std::string loop_variable_name(const Value& name) {
  if (!name.is_str())
    throw TypeError(std::string("a loop variable's name must be a text, not ") + name.type_name());
  return name.as_str();
}

void set_active_range(std::vector<std::pair<std::string, std::string>>& ranges,
                      const std::string& name, const std::string& range_text) {
  for (auto& entry : ranges) {
    if (entry.first == name) {
      entry.second = range_text;
      return;
    }
  }
  ranges.emplace_back(name, range_text);
}

Value unwrap_parens(Value node) {
  while (node.is_dict() && node.get("type") == Value("parenthesized_expression"))
    node = node.get("expression");
  return node;
}

bool is_comparison_node(const Value& node) {
  if (!node.is_dict()) return false;
  const Value type = node.get("type");
  if (type != Value("binop") && type != Value("constraint")) return false;
  const Value op = node.get("op");
  const std::string* text = op.if_str();
  return text && (*text == ">=" || *text == "<=" || *text == "==" || *text == ">" || *text == "<");
}

bool mentions_decision_variable(GurobiCodeGenerator& gen, const Value& node) {
  if (node.is_sequence()) {
    for (const Value& child : node.items())
      if (mentions_decision_variable(gen, child)) return true;
    return false;
  }
  if (!node.is_dict()) return false;
  const Value type = node.get("type");
  Value name;
  if (type == Value("name")) name = node.get("value");
  if (type == Value("indexed_name")) name = node.get("name");
  if (name.is_str() &&
      is_decision_variable_declaration(gen._find_declaration_by_name(name.as_str())))
    return true;
  for (const auto& [key, child] : node.as_dict())
    if (mentions_decision_variable(gen, child)) return true;
  return false;
}

std::string loop_domain_text(GurobiCodeGenerator& gen, const Value& rng,
                             const GurobiCodeGenerator::Iterators& current_iterators,
                             const std::string& loop_kind) {
  const Value& type = rng.at("type");
  if (type == Value("range_specifier")) {
    const std::string start = gen._expression_text(rng.at("start"), current_iterators, true);
    const std::string end = gen._expression_text(rng.at("end"), current_iterators, true);
    return "range(" + start + ", " + end + " + 1)";
  }
  if (type == Value("named_range")) {
    const Value& name = rng.at("name");
    try {
      return gen._emit_range_from_declaration(py_str(name), current_iterators, true);
    } catch (const SemanticError&) {
      // Not a range declared inline: a "named_range" may also name a declared set.
    }
    if (auto set_name = gen._emit_set_name_if_declared(py_str(name));
        set_name && !set_name->empty())
      return *set_name;
    throw ValueError("Range or set '" + py_str(name) + "' not found in declarations.");
  }
  if (type == Value("named_set") || type == Value("named_set_dimension")) {
    const Value& name = rng.at("name");
    if (auto set_name = gen._emit_set_name_if_declared(py_str(name));
        set_name && !set_name->empty())
      return *set_name;
    throw ValueError("Set '" + py_str(name) + "' not found in declarations.");
  }
  throw ValueError("Unsupported range type for " + loop_kind + ": " + py_str(type));
}

std::string GurobiCodeGenerator::_forall_range_expr(const Value& rng,
                                                    const Iterators& current_iterators) {
  return loop_domain_text(*this, rng, current_iterators, "forall");
}

std::string GurobiCodeGenerator::_emit_range_from_declaration(const std::string& name,
                                                              const Iterators& current_iterators,
                                                              bool symbolic) {
  const Value decl = _find_declaration_by_name(name, {"range_declaration_inline"});
  if (decl.is_none()) throw SemanticError("Range '" + name + "' not found in declarations.");
  const std::string start = _expression_text(decl.at("start"), current_iterators, symbolic);
  const std::string end = _expression_text(decl.at("end"), current_iterators, symbolic);
  return "range(" + start + ", " + end + " + 1)";
}

std::optional<std::string> GurobiCodeGenerator::_emit_set_name_if_declared(
    const std::string& name) {
  // The declarations and the data section bind every declared set under its script name.
  if (_find_declaration_by_name(name, kSetDeclarationTypes).is_none()) return std::nullopt;
  return script_name(name);
}

std::string GurobiCodeGenerator::_emit_index_condition(const Value& node,
                                                       const Iterators& current_iterators) {
  if (!node.is_dict()) return py_repr(node);
  const Value type = node.get("type");
  auto sub = [&](const char* key) {
    return _emit_index_condition(node.get(key), current_iterators);
  };
  // A condition is evaluated by Python itself: a decision variable there would be tested for
  // its truth (gurobipy objects have one) instead of being modelled, so none may appear.
  auto refuse_variables = [] {
    throw ValueError("Index constraint may not reference decision variables.");
  };

  if (type == Value("boolean_literal")) return node.get("value").truthy() ? "True" : "False";
  if (type == Value("number")) return py_str(node.get("value"));
  if (type == Value("string_literal")) return py_repr(node.get("value"));
  if (type == Value("name")) {
    const Value value = node.get("value");
    if (!value.is_str()) return py_str(value);
    if (const Value* text = current_iterators.find(value)) return py_str(*text);
    if (is_decision_variable_declaration(_find_declaration_by_name(value.as_str())))
      refuse_variables();
    return script_name(value.as_str());
  }
  if (type == Value("indexed_name")) {
    const Value base = node.get("name");
    if (base.is_str() && is_decision_variable_declaration(_find_declaration_by_name(base.as_str())))
      refuse_variables();
    return py_str(_expr_indexed_name(node, current_iterators, false));
  }
  if (type == Value("parenthesized_expression")) return "(" + sub("expression") + ")";
  if (type == Value("not")) return "(not (" + sub("value") + "))";
  if (type == Value("and") || type == Value("or")) {
    return translator::connective_chain(
        node, type == Value("and") ? "and" : "or",
        [&](const Value& n) { return _emit_index_condition(n, current_iterators); });
  }
  if (type == Value("binop")) {
    const Value op = node.get("op");
    const std::string* op_text = op.if_str();
    // The model's integer operators have no Python spelling of the same text: the translator
    // writes them, as it does everywhere else.
    if (op_text && (*op_text == "div" || *op_text == "mod")) {
      if (mentions_decision_variable(*this, node)) refuse_variables();
      return _expression_text(node, current_iterators, true);
    }
    std::string left = sub("left");
    std::string right = sub("right");
    // A record (a tuple array's element) compared with a tuple literal compares its field
    // values, as the translator's comparisons do.
    if (op_text)
      _align_tuple_comparison(*op_text, node.get("left"), node.get("right"), left, right);
    return "(" + left + " " + py_str(op) + " " + right + ")";
  }
  if (type == Value("sum")) {
    // A count inside a condition: how many combinations of the count's loop values make the
    // term hold (and the count's own filter, if any).
    const Value iterators = node.get("iterators");
    if (iterators.is_none() || (iterators.is_sequence() && iterators.size() == 0))
      throw ValueError("A count inside an index condition needs at least one iterator.");
    Iterators local = current_iterators;
    std::string clauses;
    for (const Value& it : iterators.items()) {
      const std::string name = loop_variable_name(it.at("iterator"));
      const std::string domain = _forall_range_expr(it.at("range"), local);
      if (!clauses.empty()) clauses += " ";
      clauses += "for " + script_name(name) + " in " + domain;
      local.set(Value(name), Value(script_name(name)));
    }
    // The term is evaluated inside the count's clauses, so it reads the count's own loop
    // variables under their script names, like the filter.
    const std::string term = _emit_index_condition(node.get("expression"), local);
    std::string guard;
    const Value filter = node.get("index_constraint");
    if (!filter.is_none()) guard = " if " + _emit_index_condition(filter, local);
    return "sum((1 if (" + term + ") else 0) " + clauses + guard + ")";
  }
  if (mentions_decision_variable(*this, node)) refuse_variables();
  return _expression_text(node, current_iterators, true);
}

}  // namespace zelmar::grb_emitter
