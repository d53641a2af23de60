// Name lookup: the chain environment -> decision-variable columns -> data mapping -> parameters
// declared with values, the column resolver with its domain check, and the declared parameters.
#include "shared_types/refusal_text.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/iteration.hpp"
#include "sparse_emitter/lookup_caches.hpp"
#include "sparse_emitter/name_resolution.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

void check_lookup_args(const Value& indices, const Value& env) {
  if (!indices.is_none() && !indices.is_list())
    throw TypeError(std::string("indices must be a list or None, not ") + indices.type_name());
  if (!env.is_none() && !env.is_dict())
    throw TypeError(std::string("env must be a dict or None, not ") + env.type_name());
}

}  // namespace

LookupResult SciPyCSCCodeGenerator::_lookup_var_or_param(const std::string& name,
                                                         const Value& indices, const Value& env,
                                                         bool default_zero_if_missing) {
  check_lookup_args(indices, env);
  // Whatever resolution is installed now, so that a temporary replacement applies.
  return _resolve_param_value(name, indices, env, default_zero_if_missing);
}

LookupResult SciPyCSCCodeGenerator::_resolve_param_value_default(const std::string& name,
                                                                 const Value& indices,
                                                                 const Value& env_arg,
                                                                 bool default_zero_if_missing) {
  check_lookup_args(indices, env_arg);
  Value env = env_arg.is_none() ? Value::dict() : env_arg;
  if (indices.is_none()) {
    const Value* bound = env.as_dict().find(Value(name));
    if (bound) return LookupResult{false, *bound, false};
  }
  if (auto column = _resolve_variable(name, indices)) return *column;
  // A source that does not hold the name says so with a SemanticError; an index outside the
  // declared domain is an answer, not a miss, and reaches the caller.
  try {
    if (auto found = _resolve_parameter(name, indices, env, default_zero_if_missing)) return *found;
  } catch (const DomainError&) {
    throw;
  } catch (const SemanticError&) {
  }
  try {
    return _resolve_ast_parameter(name, indices);
  } catch (const DomainError&) {
    throw;
  } catch (const SemanticError&) {
  }
  // Missing data is always an error, whatever the caller asked for: a silent zero would change
  // the model.
  std::string message = "Parameter or variable '" + name + "' with indices " + printed(indices) +
                        " not found in environment.";
  sparse_log().error("[resolve_param_value] SemanticError: " + message);
  throw SemanticError(message);
}

std::optional<LookupResult> SciPyCSCCodeGenerator::_resolve_variable(const std::string& name,
                                                                     const Value& indices) {
  if (!indices.is_none() && !indices.is_list())
    throw TypeError(std::string("indices must be a list or None, not ") + indices.type_name());
  if (indices.is_none()) {
    logging::Logger& log = sparse_log();
    const bool debug = log.is_enabled_for(logging::DEBUG);
    if (var_indices.contains(name)) {
      if (debug) log.debug("[resolve_variable] Found scalar variable: " + name);
      return LookupResult{true, Value(name), false};
    }
    if (debug) log.debug("[resolve_variable] Scalar variable not found: " + name);
    return std::nullopt;
  }
  return resolve_indexed_variable(*this, name, indices.items());
}

namespace {

// The members of the set behind a named set dimension: from the data (a record's "elements"
// included), else from its declaration (a set of tuples as tuples); none where neither holds it.
Value named_set_members(SciPyCSCCodeGenerator& gen, const Value& set_name) {
  Value members;
  if (gen.data_dict.has(set_name)) {
    members = gen.data_dict.at(set_name);
    if (members.is_dict() && members.has("elements")) members = members.at("elements");
    return members;
  }
  Value set_decl = find_decl_fast(gen, set_name);
  const std::string st = node_type(set_decl);
  Value declared = field_or_none(set_decl, "value");
  if (st == "typed_set") {
    members = declared.truthy() ? declared : Value::list();
  } else if ((st == "set_of_tuples" || st == "set_of_tuples_external") && declared.truthy()) {
    std::vector<Value> tuples;
    for (const Value& m : declared.items()) {
      const Value& e = m.is_dict() ? m.at("elements") : m;
      tuples.push_back(Value::tuple(e.items()));
    }
    members = Value::list(std::move(tuples));
  }
  return members;
}

// What the domain check of a declared indexed variable found: every offending position, and
// each index as the variable's sets hold it (a set of floats keeps 2.0, a set of tuples (2.0,),
// which names its column "x_2.0", while references spell the normalised 2).
struct DomainCheck {
  std::vector<std::string> details;
  std::vector<Value> held;
  bool respelled = false;
};

// The domain check of `norm` against the declaration of the indexed variable `name`. Data or
// declarations of an unexpected shape only end the check.
DomainCheck check_declared_domain(SciPyCSCCodeGenerator& gen, const std::string& name,
                                  const std::vector<Value>& norm) {
  DomainCheck check;
  try {
    Value decl = find_decl_fast(gen, Value(name));
    if (node_type(decl) != "dvar_indexed") return check;
    Value dims = decl.get("dimensions");
    if (dims.is_none()) dims = Value::list();
    if (dims.size() != norm.size()) return check;
    check.held = norm;
    for (std::size_t i = 0; i < norm.size(); ++i) {
      const Value& dim = dims[i];
      const Value& v = norm[i];
      const std::string dt = node_type(dim);
      std::optional<std::pair<std::int64_t, std::int64_t>> span;
      if (dt == "range_index") {
        span = std::make_pair(int_conversion(gen._eval_bound(dim.at("start"))),
                              int_conversion(gen._eval_bound(dim.at("end"))));
      } else if (dt == "named_range_dimension") {
        const Value& rname = dim.at("name");
        if (rname.is_str()) span = named_range_bounds(gen, rname.as_str());
      } else if (dt == "named_set_dimension") {
        const Value& set_name = dim.at("name");
        const Value members = named_set_members(gen, set_name);
        if (members.is_sequence()) {
          std::optional<std::size_t> pos = first_position(lookup_caches(gen), members, v);
          if (!pos) {
            check.details.push_back(refusal_text::outside_set(v, set_name));
          } else if (!members[*pos].is_str() && py_str(members[*pos]) != py_str(v)) {
            check.held[i] = members[*pos];
            check.respelled = true;
          }
        }
        continue;
      }
      if (span) {
        bool inside =
            (v.is_int() || v.is_bool()) && v.as_int() >= span->first && v.as_int() <= span->second;
        if (!inside)
          check.details.push_back(refusal_text::outside_range(v, span->first, span->second));
      }
    }
  } catch (const SemanticError&) {
    throw;
  } catch (const PyError&) {
    check.details.clear();
  }
  return check;
}

// The column name of `name` at the indices as its sets hold them: one tuple index in brackets
// (x[(2.0, 'a')]), all others after "_".
std::string held_column_name(const std::string& name, const std::vector<Value>& held) {
  std::string held_name = name;
  if (held.size() == 1 && held[0].is_tuple()) {
    held_name += '[';
    py_repr_to(held_name, held[0]);
    held_name += ']';
  } else {
    held_name += '_';
    for (std::size_t i = 0; i < held.size(); ++i) {
      if (i) held_name += '_';
      py_str_to(held_name, held[i]);
    }
  }
  return held_name;
}

}  // namespace

std::optional<LookupResult> resolve_indexed_variable(SciPyCSCCodeGenerator& gen,
                                                     const std::string& name,
                                                     const std::vector<Value>& indices) {
  logging::Logger& log = sparse_log();
  const bool debug = log.is_enabled_for(logging::DEBUG);
  ColumnIndex& var_indices = gen.var_indices;
  std::vector<Value> norm;
  norm.reserve(indices.size());
  for (const Value& idx : indices)
    norm.push_back(idx.is_bool() ? Value(idx.as_int()) : normalize_whole(idx));
  // A column of a variable over integer ranges is found by its index alone (the debug log spells
  // every name it tries, so it takes the long way).
  if (!debug) {
    if (std::optional<std::size_t> entry = grid_column(gen, name, norm)) {
      var_indices.remember(*entry);
      return LookupResult{true, Value(var_indices.entry(*entry).first), false};
    }
  }
  // Both searches below can only find a column whose name begins with name + "_"; parameters
  // (the most frequent indexed names after the variables) have none, and their column name is
  // only spelled for the debug log.
  const bool may_match = var_indices.may_have_indexed_names(name);
  std::string vname;
  if (may_match || debug) {
    vname.reserve(name.size() + 4 * norm.size() + 1);
    vname.append(name);
    vname += '_';
    for (std::size_t i = 0; i < norm.size(); ++i) {
      if (i) vname += '_';
      py_str_to(vname, norm[i]);
    }
  }
  auto norm_list = [&norm] { return Value::list(norm); };
  if (debug)
    log.debug("[resolve_variable] Trying indexed variable: " + vname +
              " (indices=" + printed(norm_list()) + ")");
  if (may_match) {
    if (var_indices.contains(vname)) {
      if (debug) log.debug("[resolve_variable] Found indexed variable: " + vname);
      return LookupResult{true, Value(std::move(vname)), false};
    }
    if (auto key = paren_blind_column(lookup_caches(gen), var_indices, name, vname)) {
      if (debug) log.debug("[resolve_variable] Found symbolic indexed variable: " + *key);
      return LookupResult{true, Value(*key), false};
    }
  }

  DomainCheck check = check_declared_domain(gen, name, norm);
  const std::vector<std::string>& details = check.details;
  if (details.empty() && check.respelled) {
    std::string held_name = held_column_name(name, check.held);
    if (var_indices.contains(held_name)) {
      if (debug) log.debug("[resolve_variable] Found indexed variable: " + held_name);
      return LookupResult{true, Value(std::move(held_name)), false};
    }
  }
  if (!details.empty()) {
    std::string message = refusal_text::out_of_domain(name, norm, details);
    if (debug) log.debug("[resolve_variable] " + message);
    throw DomainError(message);
  }
  if (debug)
    log.debug("[resolve_variable] Indexed variable not found: " + vname +
              " (indices=" + printed(Value::list(indices)) + ")");
  return std::nullopt;
}

LookupResult SciPyCSCCodeGenerator::_resolve_ast_parameter(const std::string& name,
                                                           const Value& indices) {
  if (!indices.is_none() && !indices.is_list())
    throw TypeError(std::string("indices must be a list or None, not ") + indices.type_name());
  Value decls = ast.get("declarations");
  if (!decls.is_none()) {
    for (const Value& decl : decls.items()) {
      const std::string t = node_type(decl);
      if (t == "parameter_inline" && is_text(decl.at("name"), name))
        return LookupResult{false, Value(float_conversion(decl.at("value"))), false};
      if (indices.is_none() || t != "parameter_inline_indexed" || !is_text(decl.at("name"), name))
        continue;
      try {
        Value v = decl.at("value");
        Value dims = decl.get("dimensions");
        std::size_t p = 0;
        for (const Value& idx : indices.items()) {
          Value e = _eval_index(idx, Value::dict());
          if (v.is_list() && (e.is_int() || e.is_bool())) {
            // Positions follow the declared range of the dimension (1-based without one).
            std::int64_t start = 1;
            if (dims.is_list() && dims.size() > p) {
              const Value& dim = dims[p];
              if (node_type(dim) == "range_index")
                start = int_conversion(_eval_bound(dim.at("start")));
              else if (node_type(dim) == "named_range_dimension" && dim.at("name").is_str())
                if (auto b = named_range_bounds(*this, dim.at("name").as_str())) start = b->first;
            }
            std::int64_t offset = e.as_int() - start;
            if (offset < 0 || offset >= static_cast<std::int64_t>(v.size()))
              throw IndexError("list index out of range");
            v = v[static_cast<std::size_t>(offset)];
          } else if (v.is_dict()) {
            v = v.at(e);
          } else if ((v.is_tuple() || v.is_str()) && (e.is_int() || e.is_bool())) {
            std::int64_t pos = e.as_int();
            std::int64_t len = v.is_str() ? static_cast<std::int64_t>(v.as_str().size())
                                          : static_cast<std::int64_t>(v.size());
            if (pos < 0 || pos >= len) throw IndexError("index out of range");
            v = v.is_str() ? Value(v.as_str().substr(static_cast<std::size_t>(pos), 1))
                           : v[static_cast<std::size_t>(pos)];
          } else {
            throw TypeError("value cannot be indexed");
          }
          ++p;
        }
        if (v.is_number()) return LookupResult{false, Value(v.as_float()), false};
      } catch (const PyError&) {
        // This declaration does not hold the element; try the next one.
      }
    }
  }
  throw SemanticError("AST parameter '" + name + "' with indices " + printed(indices) +
                      " not found.");
}

}  // namespace zelmar::sparse_emitter
