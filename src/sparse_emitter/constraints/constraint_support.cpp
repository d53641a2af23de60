// Index filters, the decision-variable test and operator sets of the constraint build.
#include "sparse_emitter/constraints/constraint_support.hpp"

#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/lookup_caches.hpp"
#include "sparse_emitter/model_notation.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

// An id that is no text, such as None from an absent field, names nothing and gives false rather
// than an error.
bool names_decision_variable(SciPyCSCCodeGenerator& gen, const Value& id) {
  if (!id.is_str()) return false;
  // The column index is asked first, so a name that already has a column counts even where no
  // declaration is found for it.
  if (gen.var_indices.contains(id.as_str())) return true;
  std::string t = node_type(find_decl_fast(gen, id));
  return t == "dvar" || t == "dvar_indexed";
}

std::int64_t column_at(const SciPyCSCCodeGenerator& gen, const std::string& name) {
  if (const std::int64_t* pos = gen.var_indices.find(name)) return *pos;
  throw KeyError(Value(name));
}

// The dispatcher's column_of falls back to this lookup when a term's remembered position no longer
// holds its name.
std::int64_t indexed_column(const SciPyCSCCodeGenerator& gen, const std::string& name) {
  if (const std::int64_t* pos = gen.var_indices.find(name)) return *pos;
  throw SemanticError("Variable '" + name + "' not indexed");
}

// Takes "!=" as well, which _local_is_simple_comparison leaves out.
bool is_comparison_op(const Value& op) {
  if (!op.is_str()) return false;
  const std::string& s = op.as_str();
  return s == "<=" || s == ">=" || s == "==" || s == "!=" || s == "<" || s == ">";
}

// Depth-first search that stops at the first hit; texts, numbers and None end a branch as false.
bool involves_decision_variables(SciPyCSCCodeGenerator& gen, const Value& node) {
  if (node.is_dict()) {
    const std::string t = node_type(node);
    if (t == "name" && names_decision_variable(gen, node.get("value"))) return true;
    if (t == "indexed_name" && names_decision_variable(gen, node.get("name"))) return true;
    if (t == "aux_var") return true;
    // A name that is no variable does not end the search: every field is scanned, so data indexed
    // by a variable, a[x], counts through its index.
    for (const auto& kv : node.as_dict())
      if (involves_decision_variables(gen, kv.second)) return true;
    return false;
  }
  if (node.is_sequence()) {
    for (const Value& x : node.items())
      if (involves_decision_variables(gen, x)) return true;
  }
  return false;
}

bool index_filter_passes(SciPyCSCCodeGenerator& gen, const Value& condition, const Value& env,
                         const std::string& what) {
  EvalResult r = gen._eval_expr(condition, env);
  // Tested before the value, which is only the constant part once columns are present; an entry
  // with coefficient 0 is refused too.
  if (!r.coef_dict.empty())
    throw SemanticError("Non-ground index condition in " + what +
                        ": it depends on decision variables");
  // None passes this test and is left to truthy(); text or a tuple raises.
  if (!r.value.is_number() && !r.value.is_none())
    throw SemanticError(
        "Index condition of " + what +
        " cannot be decided while the model is generated: " + model_notation(condition));
  return r.value.truthy();
}

}  // namespace zelmar::sparse_emitter
