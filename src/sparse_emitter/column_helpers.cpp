// Auxiliary 0/1 columns, vector and row helpers, tuple-indexed column names.
#include "shared_types/pytext.hpp"
#include "shared_types/utf8.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

// base_name, base_name_1, base_name_2, ...: the first one that is not a column yet.
std::string free_column_name(const VarIndices& var_indices, const std::string& base_name) {
  // A name counts as taken only once it is in var_indices, so the caller must register the result
  // before asking for another. With x and x_1 taken, x gives x_2.
  std::string candidate = base_name;
  for (std::int64_t k = 1; var_indices.contains(candidate); ++k)
    candidate = base_name + "_" + std::to_string(k);
  return candidate;
}

// tuple(x) for the loop value of a variable over a set of tuples.
Value as_tuple(const Value& v) {
  switch (v.kind()) {
    case Kind::Tuple:
      return v;
    case Kind::List:
      return Value::tuple(v.items());
    case Kind::Str: {
      std::vector<Value> chars;
      const std::string& s = v.as_str();
      for (std::size_t i = 0; i < s.size();) {
        std::size_t start = i;
        // The decoder moves i past one whole character, so the text is split as Python iterates
        // it: "aé" gives two items, not three bytes.
        utf8_decode_one(s, i);
        chars.emplace_back(s.substr(start, i - start));
      }
      return Value::tuple(std::move(chars));
    }
    case Kind::Dict: {
      std::vector<Value> keys;
      // Iterating a Python dict yields its keys, so the values are left out.
      for (const auto& kv : v.as_dict()) keys.push_back(kv.first);
      return Value::tuple(std::move(keys));
    }
    default:
      throw TypeError(std::string("'") + v.type_name() + "' object is not iterable");
  }
}

// Truth value of a filter's result: a number other than 0, or a non-empty string or tuple. Other
// kinds, lists and None among them, count as false.
bool flag_of(const Value& v) {
  if (v.is_number()) return v.as_float() != 0.0;
  if (v.is_str() || v.is_tuple()) return v.size() != 0;
  return false;
}

}  // namespace

std::string SciPyCSCCodeGenerator::add_zero_one_column(const std::string& base_name) {
  std::string name = free_column_name(var_indices, base_name);
  // The size before the push is the new column's index, so this must come before var_names grows.
  // The name, its bounds and its integrality mark are then appended together.
  var_indices.set(name, static_cast<std::int64_t>(var_names.size()));
  var_names.push_back(name);
  bounds.push_back(zero_one_bounds());
  if (!integrality) integrality.emplace();
  integrality->push_back(1);
  // The cost vector gets a zero only where it is shorter than the list of names, so one that
  // already covers the new column is left alone.
  if (c.size() < var_names.size()) c.push_back(0.0);
  return name;
}

// Callers must use the returned name, which carries a suffix when base_name was taken; that same
// name is what aux_created records.
std::string SciPyCSCCodeGenerator::_ensure_aux_binary(const std::string& base_name) {
  std::string name = add_zero_one_column(base_name);
  if (!aux_created) aux_created.emplace();
  aux_created->push_back(name);
  return name;
}

// Adds a column whose limits go to lower_bounds and upper_bounds; unlike add_zero_one_column, it
// does not touch bounds, integrality or c. The returned position is the column's index in
// var_names.
std::pair<std::string, std::int64_t> SciPyCSCCodeGenerator::_add_variable(
    const std::string& base_name, const Value& lower, const Value& upper) {
  std::string name = free_column_name(var_indices, base_name);
  auto position = static_cast<std::int64_t>(var_names.size());
  var_names.push_back(name);
  var_indices.set(name, position);
  lower_bounds.push_back(lower);
  upper_bounds.push_back(upper);
  return {name, position};
}

// Writes the coefficients into a dense vector at their columns' positions; names without a column
// are skipped. For a slot holding 5 and a coefficient 2, "+" leaves 7, "-" leaves 3, and no op or
// any other text leaves 2.
void SciPyCSCCodeGenerator::_update_vector_from_coef_dict(
    const CoefMap& coef_dict, std::vector<double>& vector,
    const std::optional<std::string>& op) const {
  for (const auto& [name, coef] : coef_dict) {
    const std::int64_t* pos = var_indices.find(name);
    if (!pos) continue;
    bool assigning = !(op && (*op == "+" || *op == "-"));
    // Entries handled before a bad position have already been written when this throws.
    if (*pos < 0 || static_cast<std::size_t>(*pos) >= vector.size())
      throw IndexError(assigning ? "list assignment index out of range"
                                 : "list index out of range");
    double& slot = vector[static_cast<std::size_t>(*pos)];
    if (!assigning && *op == "+")
      slot += coef;
    else if (!assigning)
      slot -= coef;
    else
      slot = coef;
  }
}

std::vector<double> SciPyCSCCodeGenerator::_make_constraint_row(const CoefMap& coef_dict) const {
  // The row is as wide as the column list is now; columns added later are not in it.
  std::vector<double> row(var_names.size(), 0.0);
  for (const auto& [name, coef] : coef_dict) {
    const std::int64_t* pos = var_indices.find(name);
    if (!pos) continue;
    if (*pos < 0 || static_cast<std::size_t>(*pos) >= row.size())
      throw IndexError("list index out of range");
    row[static_cast<std::size_t>(*pos)] += coef;
  }
  return row;
}

// Finds a column by rewriting its tuple index in Python's repr form: "x[(1,2)]" is parsed and
// looked up as "x[(1, 2)]". An index that fails to parse with a syntax or value error gives
// nullopt; the other failures throw SemanticError.
std::optional<std::int64_t> SciPyCSCCodeGenerator::_resolve_tuple_index_varname(
    const std::string& vname) const {
  auto not_found = [&] {
    return SemanticError("Variable '" + vname + "' not found in environment.");
  };
  std::size_t open = vname.find('[');
  if (open == std::string::npos || vname.rfind('\'', 0) == 0) throw not_found();
  std::string base = vname.substr(0, open);
  std::string key = vname.substr(open + 1);
  while (!key.empty() && key.back() == ']') key.pop_back();
  // Only a parenthesised index is accepted, so "x[1]" ends here as not found.
  if (key.empty() || key.front() != '(' || key.back() != ')') throw not_found();
  Value parsed;
  try {
    parsed = py_literal_eval(key);
  } catch (const SyntaxError&) {
    return std::nullopt;
  } catch (const ValueError&) {
    return std::nullopt;
  } catch (const PyError&) {
    throw not_found();
  }
  std::string canonical;
  try {
    canonical = base + "[" + py_repr(parsed) + "]";
  } catch (const PyError&) {
    throw not_found();
  }
  if (const std::int64_t* pos = var_indices.find(canonical)) return *pos;
  throw not_found();
}

std::pair<Value, bool> SciPyCSCCodeGenerator::_should_include_sum_term(
    const std::vector<std::string>& loop_vars, const Value& idx_tuple,
    const std::set<std::string>& tuple_set_names, const Value& env, const Value& index_constraint,
    const Value& expr, const Value& eval_env) {
  if (!idx_tuple.is_tuple())
    throw TypeError(std::string("idx_tuple must be a tuple, not ") + idx_tuple.type_name());
  if (!env.is_dict()) throw TypeError(std::string("env must be a dict, not ") + env.type_name());
  if (!index_constraint.is_none() && !index_constraint.is_dict())
    throw TypeError(std::string("index_constraint must be a dict or None, not ") +
                    index_constraint.type_name());
  if (!expr.is_dict()) throw TypeError(std::string("expr must be a dict, not ") + expr.type_name());
  if (!eval_env.is_none() && !eval_env.is_dict())
    throw TypeError(std::string("eval_env must be a dict or None, not ") + eval_env.type_name());

  // The bindings go into a copy of the dict, so the caller's environment does not gain this term's
  // loop values.
  Value env2(std::make_shared<Dict>(env.as_dict()));
  const auto& values = idx_tuple.items();
  // Names and values are paired up to the shorter list: loop variables i and j with the tuple (1,)
  // bind i alone.
  std::size_t n = std::min(loop_vars.size(), values.size());
  for (std::size_t k = 0; k < n; ++k) {
    Value val = values[k];
    // A variable over a set of tuples must see a tuple, so a bare value is converted; one that
    // cannot be iterated, such as an int, throws out of this method, since the try block starts
    // later.
    if (tuple_set_names.count(loop_vars[k]) && !val.is_tuple()) val = as_tuple(val);
    env2.set(Value(loop_vars[k]), val);
  }
  if (index_constraint.is_none()) return {env2, true};
  try {
    EvalResult r = _eval_expr(index_constraint, env2);
    return {env2, flag_of(r.value)};
  } catch (const std::exception&) {
    // A condition whose evaluation throws counts as met, so the term is kept.
    return {env2, true};
  }
}

}  // namespace zelmar::sparse_emitter
