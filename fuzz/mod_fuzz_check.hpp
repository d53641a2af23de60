// What the .mod fuzz target checks of one input, shared with the regression test that replays the
// inputs the fuzzer found: the model (and its data, after a line "%%") either compiles to a tree
// made only of the node types and operators that the back ends read, or raises a SemanticError
// with a sound place and a valid error text. Small limits keep each run short.
#pragma once

#include <exception>
#include <set>
#include <string>
#include <string_view>

#include "platform/compiler/core/model_compiler.hpp"
#include "platform/compiler/core/tuple_set_helper.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/utf8.hpp"

namespace zelmar::platform {

namespace mod_fuzz_detail {

inline const std::set<std::string>& known_types() {
  static const std::set<std::string> types = {
      // expressions
      "number", "string_literal", "boolean_literal", "name", "indexed_name", "field_access",
      "binop", "and", "or", "not", "uminus", "parenthesized_expression", "conditional", "sum",
      "minl", "maxl", "tuple_literal", "implies", "funcall",
      // indices, ranges, dimensions
      "name_reference_index", "number_literal_index", "field_access_index", "range_specifier",
      "named_range", "named_set", "range_index", "named_range_dimension", "named_set_dimension",
      // declarations
      "dvar", "dvar_indexed", "dexpr", "dexpr_indexed", "parameter_inline",
      "parameter_inline_indexed", "parameter_external", "parameter_external_indexed",
      "parameter_external_explicit", "parameter_external_explicit_indexed",
      "range_declaration_inline", "typed_set", "typed_set_external", "set_of_tuples",
      "set_of_tuples_external", "tuple_type", "tuple_array", "tuple_array_external",
      // constraints and the objective
      "constraint", "forall_constraint", "implication_constraint", "maximize", "minimize"};
  return types;
}

// Empty when every node below `v` is of a known type with known operators.
inline std::string tree_problem(const Value& v, int depth = 0) {
  if (depth > 5000) return "tree deeper than 5000";
  if (v.is_sequence()) {
    for (const Value& c : v.items()) {
      std::string p = tree_problem(c, depth + 1);
      if (!p.empty()) return p;
    }
    return {};
  }
  if (!v.is_dict()) return {};
  Value type = v.get("type");
  if (type.is_str()) {
    const std::string& t = type.as_str();
    if (!known_types().count(t)) return "unknown node type " + t;
    static const std::set<std::string> binops = {
        "+", "-", "*", "/", "==", "!=", "<", "<=", ">", ">="};
    static const std::set<std::string> cmps = {"==", "!=", "<", "<=", ">", ">="};
    if (t == "binop" && !(v.get("op").is_str() && binops.count(v.get("op").as_str())))
      return "bad binop op";
    if (t == "constraint" && !(v.get("op").is_str() && cmps.count(v.get("op").as_str())))
      return "bad constraint op";
  }
  for (const auto& [k, c] : v.as_dict()) {
    if (k == Value("value") && !c.is_dict()) continue;  // data written in the model
    if (k == Value("fields")) continue;                 // field descriptors: name and type text
    std::string p = tree_problem(c, depth + 1);
    if (!p.empty()) return p;
  }
  return {};
}

}  // namespace mod_fuzz_detail

// Empty when the compiler handled `input` soundly, else what went wrong.
inline std::string mod_fuzz_problem(std::string_view input) {
  std::string_view model = input;
  std::optional<std::string_view> data;
  std::size_t cut = input.find("\n%%\n");
  if (cut != std::string_view::npos) {
    model = input.substr(0, cut);
    data = input.substr(cut + 4);
  }
  ModelLimits limits;
  limits.max_nodes = 200000;
  limits.max_eval_steps = 200000;
  try {
    ParsedModel m = parse_model(model, data, limits);
    if (!m.ast.is_dict() || !m.ast.get("declarations").is_list() ||
        !m.ast.get("constraints").is_list() || !m.ast.get("objective").is_dict())
      return "the model AST lacks its three parts";
    std::string p = mod_fuzz_detail::tree_problem(m.ast);
    if (!p.empty()) return "the model AST holds a node the back ends do not read: " + p;
    // The back ends print the tree's values and read every set of tuples.
    py_repr(m.ast);
    for (const Value& d : m.ast.at("declarations").items()) {
      Value t = d.get("type");
      if (t == Value("set_of_tuples") || t == Value("set_of_tuples_external")) {
        Value elems = TupleSetHelper::get_tuple_set(d.at("name").as_str(), m.ast, m.data_dict);
        if (!elems.is_list()) return "a tuple set that reads as no list";
      }
    }
  } catch (const SemanticError& e) {
    std::string_view what = e.what();
    if (!e.lineno() || *e.lineno() < 1 || !e.column() || *e.column() < 1)
      return "error without a sound place: " + std::string(what);
    if (!what.starts_with("Syntax error at line ") && !what.starts_with("Model error at line ") &&
        !what.starts_with("Data error at line "))
      return "unexpected error text: " + std::string(what);
    if (!utf8_valid(what)) return "error text is not valid UTF-8";
  } catch (const std::exception& e) {
    return std::string("unexpected exception: ") + e.what();
  }
  return {};
}

}  // namespace zelmar::platform
