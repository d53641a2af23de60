// Declaration look-up, flat key/value data and access to the expression evaluator.
#include <string_view>

#include "sparse_emitter/data_section.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

using data_section::is_parameter_decl_type;

namespace {

// Returns the reference it was given, so the loops below call it as a guard and ignore the result.
// Entries are checked one at a time as a loop reaches them.
const Value& checked_decl(const Value& decl) {
  if (!decl.is_dict())
    throw TypeError(std::string("a declaration must be a dict, not ") + decl.type_name());
  return decl;
}

// The declarations list; an absent one reads as empty when `lenient`, else it is a KeyError.
const std::vector<Value>& declarations_of(const Value& ast, bool lenient) {
  // Static because the function returns a reference, which has to outlive the call.
  static const std::vector<Value> kNone;
  const Value* decls = ast.as_dict().find(Value("declarations"));
  if (!decls) {
    if (lenient) return kNone;
    throw KeyError(Value("declarations"));
  }
  if (decls->is_none() && lenient) return kNone;
  if (!decls->is_sequence())
    throw TypeError(std::string("'declarations' must be a list, not ") + decls->type_name());
  return decls->items();
}

bool is_flat_kv_number(const Value& v) { return v.is_number(); }

}  // namespace

// The first match in list order wins, and a `decl_type` of None accepts any type. No match gives
// None, but an AST without "declarations" raises KeyError.
Value SciPyCSCCodeGenerator::_find_decl(const Value& name, const Value& decl_type) const {
  for (const Value& decl : declarations_of(ast, false)) {
    checked_decl(decl);
    if (decl.get("name") != name) continue;
    if (decl_type.is_none() || decl.get("type") == decl_type) return decl;
  }
  return Value();
}

std::vector<Value> SciPyCSCCodeGenerator::_find_decls(
    const std::string& name, const std::optional<std::string>& decl_type) const {
  std::vector<Value> out;
  for (const Value& decl : declarations_of(ast, true)) {
    checked_decl(decl);
    if (!is_text(decl.get("name"), name)) continue;
    if (!decl_type || is_text(decl.get("type"), *decl_type)) out.push_back(decl);
  }
  return out;
}

Value SciPyCSCCodeGenerator::_get_param_decl_map() const {
  Value out = Value::dict();
  for (const Value& decl : declarations_of(ast, true)) {
    checked_decl(decl);
    // `at` makes a parameter without a name raise KeyError instead of being left out of the map.
    if (is_parameter_decl_type(decl.get("type"))) out.set(decl.at("name"), decl);
  }
  return out;
}

// The result holds loop variable names, not set names: an iterator "a" over the named set "Arcs",
// declared as "set_of_tuples", yields {"a"}. Iterators over other ranges or undeclared sets are
// skipped.
std::set<std::string> SciPyCSCCodeGenerator::_get_tuple_set_names(const Value& iterators) const {
  if (!iterators.is_list())
    throw TypeError(std::string("iterators must be a list, not ") + iterators.type_name());
  std::set<std::string> names;
  for (const Value& it : iterators.items()) {
    if (!it.is_dict())
      throw TypeError(std::string("an iterator must be a dict, not ") + it.type_name());
    Value range = it.get("range");
    if (range.is_none()) continue;
    if (!range.is_dict())
      throw TypeError(std::string("an iterator range must be a dict, not ") + range.type_name());
    if (!is_text(range.get("type"), "named_set")) continue;
    // No type is passed, so the first declaration with this name decides, even if a later one is a
    // tuple set.
    Value decl = _find_decl(range.get("name"));
    if (decl.is_none()) continue;
    Value type = decl.get("type");
    if (is_text(type, "set_of_tuples") || is_text(type, "set_of_tuples_external")) {
      const Value& var = it.at("iterator");
      if (!var.is_str())
        throw TypeError(std::string("a loop variable name must be a str, not ") + var.type_name());
      names.insert(var.as_str());
    }
  }
  return names;
}

// Turns ["a", 1, "b", 2] into {"a": 1, "b": 2}. None means the data does not have this shape, so
// callers must test for it; it is not an error.
Value SciPyCSCCodeGenerator::_convert_flat_kv_to_dict(const Value& param_data) const {
  if (!param_data.is_list()) return Value();
  const auto& items = param_data.items();
  // An empty list also gives None, not an empty dict. The even length keeps `items[i + 1]` in
  // range in both loops.
  if (items.empty() || items.size() % 2 != 0) return Value();
  for (std::size_t i = 0; i < items.size(); i += 2)
    if (!items[i].is_str() || !is_flat_kv_number(items[i + 1])) return Value();
  Value out = Value::dict();
  for (std::size_t i = 0; i < items.size(); i += 2) out.set(items[i], items[i + 1]);
  return out;
}

EvalResult SciPyCSCCodeGenerator::_eval_expr(const Value& expr, const Value& env) {
  // Created on first use and kept, so later calls share one evaluator, which refers back to this
  // generator.
  if (!_expr_evaluator) _expr_evaluator = std::make_unique<ExpressionEvaluator>(*this);
  return _expr_evaluator->eval(expr, env);
}

// Calls the index handler directly, bypassing `eval`. Both arguments must therefore be checked
// here, and a None `env` is refused although `eval` takes it as empty.
EvalResult SciPyCSCCodeGenerator::_eval_index_expr(const Value& dim_expr, const Value& env) {
  if (!dim_expr.is_dict())
    throw TypeError(std::string("dim_expr must be a dict, not ") + dim_expr.type_name());
  if (!env.is_dict()) throw TypeError(std::string("env must be a dict, not ") + env.type_name());
  if (!_expr_evaluator) _expr_evaluator = std::make_unique<ExpressionEvaluator>(*this);
  return _expr_evaluator->_eval_index_expr(dim_expr, env);
}

}  // namespace zelmar::sparse_emitter
