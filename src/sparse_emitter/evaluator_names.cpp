// ExpressionEvaluator: names, indexed names, tuple-indexed access and index expressions.
#include <limits>

#include "shared_types/refusal_text.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/index_arith.hpp"
#include "sparse_emitter/lookup_caches.hpp"
#include "sparse_emitter/name_resolution.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

// The first argument is checked first, so it is the one named when both are wrong. None is refused
// here even for env: eval replaces a None environment with an empty dict before it calls a
// handler.
void require_mappings(const Value& a, const char* a_name, const Value& b, const char* b_name) {
  if (!a.is_dict()) throw TypeError(std::string(a_name) + " must be a dict, not " + a.type_name());
  if (!b.is_dict()) throw TypeError(std::string(b_name) + " must be a dict, not " + b.type_name());
}

// Bools count as integers, so they take part in index arithmetic instead of turning it into text.
bool is_integer_value(const Value& v) { return v.is_int() || v.is_bool(); }

// The elements of a set as the data mapping or its declaration gives them (a record with
// "elements" unwrapped); None when unknown.
Value set_elements(SciPyCSCCodeGenerator& gen, const Value& set_name) {
  Value data = gen.data_dict.get(set_name);
  if (data.is_dict() && data.has("elements")) data = data.at("elements");
  // The declaration is consulted only when the data mapping has nothing for the set, so supplied
  // data wins over the model's own elements.
  if (data.is_none()) {
    Value decl = find_decl_fast(gen, set_name);
    std::string t = node_type(decl);
    if (t == "typed_set" || t == "typed_set_external" || t == "set_declaration") {
      Value v = field_or_none(decl, "value");
      // A set declared without a value, or with an empty one, becomes an empty list. That keeps it
      // apart from an unknown set, which stays None and makes the caller skip the domain check.
      data = v.is_none() || (v.is_sequence() && v.size() == 0) ? Value::list() : v;
    }
  }
  return data;
}

// Value of a name used as an index: the loop variable, else the data entry, else the name. A text
// stays a text even when it reads as a number: the elements "01" and "1" of a set of texts are
// two elements, and "1" indexes data keyed by the text, not by the integer.
Value index_name_value(SciPyCSCCodeGenerator& gen, const Value& name, const Value& env) {
  Value v;
  if (const Value* bound = env.as_dict().find(name))
    v = *bound;
  else if (const Value* data = gen.data_dict.as_dict().find(name))
    v = *data;
  else
    v = name;
  if (v.is_str()) return v;
  return normalize_whole(v);
}

// The coefficient map of one column with coefficient 1.
CoefMap single_column(const std::string& column) {
  CoefMap m;
  m.set(column, 1.0);
  return m;
}

// Decides once per node whether the short way may be used. Each early return leaves the plan
// unusable, which sends the node down the general path; usable is set only after the dimensions
// and the declaration have passed.
void make_plan(SciPyCSCCodeGenerator& gen, const Value& expr, IndexedNamePlan& plan) {
  plan.node = expr;
  const Value* dims = field_ptr(expr, "dimensions");
  const Value* name = field_ptr(expr, "name");
  if (!dims || !dims->is_sequence() || !name || !name->is_str()) return;
  for (const Value& dim : dims->items()) {
    if (!dim.is_dict()) return;
    const std::string& t = node_type(dim);
    if (t == "name_reference_index" || t == "name") {
      // The two node types keep the identifier under different keys. A missing one is stored as
      // None, which planned_integer_lookup declines because it is not a text.
      const Value* key = field_ptr(dim, t == "name" ? "value" : "name");
      plan.dims.push_back(IndexedNamePlan::Dim{false, key ? *key : Value()});
    } else if (t == "number_literal_index") {
      const Value* literal = field_ptr(dim, "value");
      if (!literal) return;
      // A literal does not depend on the environment, so it is normalized once here and not at
      // each term.
      plan.dims.push_back(IndexedNamePlan::Dim{true, normalize_whole(*literal)});
    } else {
      return;
    }
  }
  try {
    IndexedNameFacts scratch;
    const IndexedNameFacts& facts = indexed_name_facts(gen, *name, scratch);
    // With no declaration found, the plan stays usable but is treated as a column lookup, since
    // parameter is left unset.
    if (!facts.decl.is_none()) {
      if (facts.over_tuple_set) return;
      if (facts.parameter) {
        // A dimension over a named set needs its index turned into a position in that set, a step
        // only the general path of _eval_indexed_name performs.
        if (facts.any_set_dimension || !gen.data_dict.is_dict()) return;
        plan.parameter = true;
      }
    }
  } catch (const PyError&) {
    return;  // the general path meets the same error in its place
  }
  plan.usable = true;
}

// A planned node whose indices are all ints (a loop variable bound to an int, a data scalar, an
// int literal): the column of a variable's grid, or the element of a parameter's nested lists,
// with what the plan learned at earlier terms; nullopt when anything else could happen (the
// caller then takes the longer way, which gives the same answer or the error).
std::optional<EvalResult> planned_integer_lookup(SciPyCSCCodeGenerator& gen, IndexedNamePlan& plan,
                                                 const std::string& name, const Value& env) {
  const std::size_t n = plan.dims.size();
  // The size limit protects the fixed array below. A node with no dimensions can still have a
  // usable plan, so zero is turned away here as well.
  if (n == 0 || n > kMaxPlannedDims || !gen.data_dict.is_dict()) return std::nullopt;
  std::int64_t index[kMaxPlannedDims];
  const Dict& bound = env.as_dict();
  const Dict& data = gen.data_dict.as_dict();
  for (std::size_t d = 0; d < n; ++d) {
    const IndexedNamePlan::Dim& dim = plan.dims[d];
    const Value* v = &dim.value;
    if (!dim.literal) {
      // As index_name_value reads a name: the loop variable, else the data entry.
      if (!dim.value.is_str()) return std::nullopt;
      v = bound.find(dim.value);
      if (!v) v = data.find(dim.value);
      if (!v) return std::nullopt;
    }
    // Strictly ints: a float 2.0 or a bool is left to the longer way, which normalizes it first.
    if (!v->is_int()) return std::nullopt;
    index[d] = v->as_int();
  }
  if (plan.parameter) {
    std::optional<double> value = planned_parameter_value(gen, plan, name, index, n);
    if (!value) return std::nullopt;
    return EvalResult(CoefMap(), Value(*value));
  }
  std::optional<std::size_t> entry = planned_column_entry(gen, plan, name, index, n);
  // No entry is not yet an error: the caller still tries resolve_indexed_variable and then the
  // full lookup.
  if (!entry) return std::nullopt;
  gen.var_indices.remember(*entry);
  // A column contributes only its coefficient, so the constant part is 0.0.
  return EvalResult(single_column(gen.var_indices.entry(*entry).first), Value(0.0));
}

IndexedNamePlan* plan_for(SciPyCSCCodeGenerator& gen, const Value& expr) {
  return indexed_name_plan(gen, expr);
}

}  // namespace

// Gives a plan only inside a build, with debugging off and with the default parameter resolver in
// place; otherwise the result is nullptr and the caller must take the general path. Plans are kept
// by node identity, so the same node met at many terms is examined once.
IndexedNamePlan* indexed_name_plan(SciPyCSCCodeGenerator& gen, const Value& expr) {
  LookupCaches& caches = lookup_caches(gen);
  if (caches.build.depth == 0 || debug_on() || !resolves_by_default(gen._resolve_param_value, gen))
    return nullptr;
  // An unusable plan is stored as well, so make_plan is not run again for a node that has already
  // failed.
  auto [it, fresh] = caches.build.plans.try_emplace(expr.identity());
  if (fresh) make_plan(gen, expr, it->second);
  return it->second.usable ? &it->second : nullptr;
}

// Goes down one list level per index after subtracting that dimension's start. With starts 1 and
// 1, index (2, 3) gives offsets 1 and 2 and so reads data[1][2]. A level that is no list, an
// offset out of range or a final element that is no number gives nullopt, not an error.
std::optional<double> planned_parameter_value(SciPyCSCCodeGenerator& gen, IndexedNamePlan& plan,
                                              const std::string& name, const std::int64_t* index,
                                              std::size_t n) {
  ColumnIndex& columns = gen.var_indices;
  // The answer about columns is reused until the heads version changes; it has to be asked again
  // then, because a column of this name may have appeared since.
  if (plan.heads != columns.heads_version()) {
    plan.name_has_columns = columns.may_have_indexed_names(name);
    plan.heads = columns.heads_version();
  }
  // A name that may also have columns is ambiguous here, so the choice is left to the full lookup.
  if (plan.name_has_columns) return std::nullopt;
  // Fetched at the first lookup and kept, so this plan does not ask the data mapping again for the
  // name.
  if (!plan.data_known) {
    plan.data = positional_data(gen, name);
    plan.data_known = true;
  }
  const Value* cur = &plan.data;
  for (std::size_t d = 0; d < n; ++d) {
    if (!cur->is_list()) return std::nullopt;
    // Starts are learned in order of dimension, so the appended one lands at position d. A lookup
    // that stops early leaves the later starts to be learned by a later call.
    if (plan.starts.size() <= d) plan.starts.push_back(positional_start(gen, name, d));
    const std::vector<Value>& items = cur->items();
    const std::int64_t offset = index[d] - plan.starts[d];
    // The sign is tested before the cast, since a negative offset would turn into a huge unsigned
    // one. It also means that negative indices do not count from the end.
    if (offset < 0 || offset >= static_cast<std::int64_t>(items.size())) return std::nullopt;
    cur = &items[static_cast<std::size_t>(offset)];
  }
  // Fewer indices than nested levels leave cur on a list, which is declined here.
  if (!cur->is_number()) return std::nullopt;
  return cur->as_float();
}

// Asks each grid known for the name in turn and returns the first entry that fits. The column
// index's revision is handed to each grid, and an entry is accepted only if it lies within the
// current number of columns.
std::optional<std::size_t> planned_column_entry(SciPyCSCCodeGenerator& gen, IndexedNamePlan& plan,
                                                const std::string& name, const std::int64_t* index,
                                                std::size_t n) {
  if (!plan.grids_known) {
    const auto& all = lookup_caches(gen).column_grids;
    auto it = all.find(name);
    if (it != all.end()) plan.grids = it->second;
    // Set even when the name has no grids, so the search in the caches is done once per plan.
    plan.grids_known = true;
  }
  ColumnIndex& columns = gen.var_indices;
  const std::uint64_t now = columns.revision();
  for (const auto& grid : plan.grids) {
    const std::size_t entry = grid->entry_of(index, n, now);
    if (entry != ColumnGrid::npos && entry < columns.size()) return entry;
  }
  return std::nullopt;
}

// Looks the name up without an index and sorts the answer three ways: a variable becomes a column
// with coefficient 1, a known parameter gives its value, and a symbolic answer is refused because
// nothing can be computed from it.
EvalResult ExpressionEvaluator::_eval_name(const Value& expr, const Value& env) {
  require_mappings(expr, "expr", env, "env");
  const Value& id = expr.at("value");
  if (!id.is_str()) throw TypeError(std::string("name must be a str, not ") + id.type_name());
  LookupResult found = parent._lookup_var_or_param(id.as_str(), Value(), env);
  if (found.is_var) {
    CoefMap m;
    m.set(printed(found.value), 1.0);
    return EvalResult(std::move(m), Value(0.0));
  }
  if (!found.is_symbolic) return EvalResult(CoefMap(), found.value);
  throw SemanticError("Unresolved name '" + id.as_str() +
                      "' in expression (missing parameter or variable)");
}

// Reads the environment only, not the data mapping as index_name_value does. A loop variable bound
// to 3 gives 3.0, and an unbound name gives its own text.
EvalResult ExpressionEvaluator::_eval_name_reference_index(const Value& expr, const Value& env) {
  require_mappings(expr, "expr", env, "env");
  Value name_any = field_or_none(expr, "name");
  Value name = name_any.is_str() ? name_any : Value(printed(name_any));
  Value val = env.get(name, name);
  if (val.is_number()) return EvalResult(CoefMap(), Value(val.as_float()));
  return EvalResult(CoefMap(), Value(printed(val)));
}

// Unwraps a pair whose first member is a dict and keeps the second. An ordinary pair such as (1,
// 'a') has no dict in front and is returned whole.
Value ExpressionEvaluator::_extract_index_value(const Value& idx) {
  if (idx.is_tuple() && idx.size() == 2 && idx[0].is_dict()) return idx[1];
  return idx;
}

// Resolves name[indices] to a column or a value. A planned node tries the integer lookup first and
// then the positional or column resolver; an unplanned one evaluates its dimensions, branches off
// for tuple sets and maps set elements to positions. Both ways end in _finish_indexed_name when
// nothing earlier has answered.
EvalResult ExpressionEvaluator::_eval_indexed_name(const Value& expr, const Value& env) {
  require_mappings(expr, "expr", env, "env");
  // Planned nodes: the same steps as below, minus the ones the plan has decided for good.
  if (IndexedNamePlan* plan = plan_for(parent, expr)) {
    const std::string& name = field_at(expr, "name").as_str();
    if (std::optional<EvalResult> r = planned_integer_lookup(parent, *plan, name, env))
      return std::move(*r);
    // Reached when some index is no int or the quick lookup found nothing, so the indices are read
    // again in their general form, texts included.
    std::vector<Value> indices;
    indices.reserve(plan->dims.size());
    for (const IndexedNamePlan::Dim& d : plan->dims)
      indices.push_back(d.literal ? d.value : index_name_value(parent, d.value, env));
    if (plan->parameter) {
      if (std::optional<double> v = positional_parameter_value(parent, name, indices))
        return EvalResult(CoefMap(), Value(*v));
    } else if (std::optional<LookupResult> column =
                   resolve_indexed_variable(parent, name, indices)) {
      if (const std::string* text = column->value.if_str())
        return EvalResult(single_column(*text), Value(0.0));
      return EvalResult(single_column(printed(column->value)), Value(0.0));
    }
    // An empty answer from either resolver is not final; the full lookup decides or raises the
    // error.
    return _finish_indexed_name(expr, env, field_at(expr, "name"), std::move(indices));
  }
  const Value& dims = expr.at("dimensions");
  std::vector<Value> remapped;
  if (dims.is_sequence()) remapped.reserve(dims.size());
  // Indices are evaluated before the declaration is examined, so a faulty index expression is
  // reported ahead of a domain error.
  for (const Value& dim : dims.items()) remapped.push_back(_eval_index_expr(dim, env).value);
  const Value& name = expr.at("name");
  IndexedNameFacts scratch;
  const IndexedNameFacts& facts = indexed_name_facts(parent, name, scratch);

  if (!facts.decl.is_none()) {
    if (facts.over_tuple_set) return _handle_tuple_indexed(expr, Value::list(std::move(remapped)));

    // Positional (list) data of a parameter over named sets is addressed by each element's
    // position in its set. An index that is no element of its set is outside the declared
    // domain, whatever its kind; an element keeps its meaning even when elements are integers.
    // (Only a dimension over a named set changes an index; a data mapping that is no dict fails
    // here as it would anywhere.)
    if (facts.parameter && (facts.any_set_dimension || !parent.data_dict.is_dict())) {
      // The entry under the map key is preferred over the one under the plain name. If it is no
      // list, the indices are left as they are.
      const Value* mapped = parent.data_dict.as_dict().find(facts.map_key);
      Value param_data = mapped ? *mapped : parent.data_dict.get(name);
      const Value& decl_dims = facts.decl_dims;
      if (param_data.is_list() && decl_dims.size() == remapped.size()) {
        // Kept from before the remapping so that the error shows the indices as evaluated, not the
        // positions that replace them.
        const std::vector<Value> indices = remapped;
        std::vector<std::string> outside;
        for (std::size_t i = 0; i < remapped.size(); ++i) {
          const Value& dim_decl = decl_dims[i];
          if (node_type(dim_decl) != "named_set_dimension") continue;
          const Value& set_name = dim_decl.at("name");
          Value elems = set_elements(parent, set_name);
          // With the elements unknown, membership cannot be judged, so the index passes unchanged.
          if (!elems.is_sequence()) continue;
          auto pos = first_position(lookup_caches(parent), elems, remapped[i]);
          if (pos) {
            // Positions count from 1: in the set 10, 20, 30 the element 20 is found at position 1
            // and becomes index 2. The element's own number is not used as the position.
            remapped[i] = Value(static_cast<std::int64_t>(*pos + 1));
          } else {
            outside.push_back(refusal_text::outside_set(remapped[i], set_name));
          }
        }
        // Raised after the loop so that one message covers all the dimensions that failed.
        if (!outside.empty())
          throw SemanticError(refusal_text::out_of_domain(printed(name), indices, outside));
      }
    }
  }

  return _finish_indexed_name(expr, env, name, std::move(remapped));
}

// The last step shared by planned and general nodes. A variable becomes a column, a number becomes
// a float, and a text or dict passes as it is. A symbolic answer gets one more try as a column
// name before the not-found error.
EvalResult ExpressionEvaluator::_finish_indexed_name(const Value& expr, const Value& env,
                                                     const Value& name,
                                                     std::vector<Value> remapped) {
  if (!name.is_str()) throw TypeError(std::string("name must be a str, not ") + name.type_name());
  const Value index_list = Value::list(std::move(remapped));
  LookupResult found = parent._lookup_var_or_param(name.as_str(), index_list, env);
  if (found.is_var) {
    CoefMap m;
    if (const std::string* column = found.value.if_str())
      m.set(*column, 1.0);
    else
      m.set(printed(found.value), 1.0);
    return EvalResult(std::move(m), Value(0.0));
  }
  if (!found.is_symbolic) {
    const Value& val = found.value;
    if (val.is_number()) return EvalResult(CoefMap(), Value(val.as_float()));
    // A dict is let through for field access; eval refuses it when no field access is under way.
    if (val.is_str() || val.is_dict()) return EvalResult(CoefMap(), val);
    throw SemanticError("Expected float, str, or dict for parameter value, got " + class_text(val) +
                        ": " + printed(val));
  }
  // A symbolic answer names a data item of the script that the generator could not resolve.
  std::string vname = parent._multi_indexed_var_name(
      expr, env, [this](const Value& d, const Value& e) { return _eval_index_expr(d, e); });
  // The name above was built by evaluating the node's own dimensions again, so it holds the
  // elements and not the positions they may have been mapped to. It is tried as a column only if
  // some index is not an integer; otherwise the lookup's answer stands and the error follows.
  bool all_int = true;
  for (const Value& v : index_list.items()) all_int = all_int && is_integer_value(v);
  if (!all_int && parent.var_indices.contains(vname)) {
    CoefMap m;
    m.set(vname, 1.0);
    return EvalResult(std::move(m), Value(0.0));
  }
  throw parent._not_found_error("indexed variable or parameter", vname);
}

// Looks up a name over a set of tuples by its first index. The tries run in a fixed order: the
// column spelled with the key's repr, the data mapping, values written in a declaration, the
// column spelled with the printed key, and last an equal tuple held by the variable's set. The
// first hit wins, so reordering them can change the answer.
EvalResult ExpressionEvaluator::_handle_tuple_indexed(const Value& expr, const Value& indices) {
  if (!expr.is_dict()) throw TypeError(std::string("expr must be a dict, not ") + expr.type_name());
  if (!indices.is_list())
    throw TypeError(std::string("indices must be a list, not ") + indices.type_name());
  // Guards the read of the first index just below.
  if (indices.size() == 0) throw IndexError("list index out of range");
  Value tuple_key = _extract_index_value(indices[0]);
  const Value& name = expr.at("name");
  const std::string base = printed(name);

  std::string vname_tuple = base + "[" + py_repr(tuple_key) + "]";
  if (parent.var_indices.contains(vname_tuple)) {
    CoefMap m;
    m.set(vname_tuple, 1.0);
    return EvalResult(std::move(m), Value(0.0));
  }

  Value map_key = Value(base + "__map");
  // When the map entry exists it is the only one consulted; a key missing from it is not looked
  // for under the plain name.
  Value param_dict =
      parent.data_dict.has(map_key) ? parent.data_dict.at(map_key) : parent.data_dict.get(name);
  if (param_dict.is_dict() && param_dict.has(tuple_key))
    return EvalResult(CoefMap(), param_dict.at(tuple_key));

  // Values in the declaration run parallel to the set, so the tuple's position in the set selects
  // the value: the third tuple takes vals[2].
  for (const Value& d : parent._find_decls(base, std::string("parameter_inline_indexed"))) {
    Value dims = field_or_none(d, "dimensions");
    if (dims.is_none()) dims = Value::list();
    if (dims.size() != 1 || node_type(dims[0]) != "named_set_dimension") continue;
    const Value& set_name = dims[0].at("name");
    Value elems = read_tuple_set(printed(set_name), parent.ast, parent.data_dict);
    std::optional<std::size_t> idx;
    if (!elems.is_none()) {
      std::size_t pos = 0;
      for (const Value& e : elems.items()) {
        // A bare element is wrapped into a tuple of one, so the element 5 matches the key (5,).
        // The first match is used if the set repeats an element.
        Value key = e.is_tuple() ? e : Value::tuple({e});
        if (key == tuple_key) {
          idx = pos;
          break;
        }
        ++pos;
      }
    }
    if (!idx) continue;
    Value vals = field_or_none(d, "value");
    // A value list too short for the position is passed over, and the search goes on with the next
    // declaration.
    if (vals.is_list() && vals.size() > *idx) return EvalResult(CoefMap(), vals[*idx]);
  }

  std::string vname_str = base + "[" + printed(tuple_key) + "]";
  if (parent.var_indices.contains(vname_str)) {
    CoefMap m;
    m.set(vname_str, 1.0);
    return EvalResult(std::move(m), Value(0.0));
  }
  // The tuple as the variable's set holds it: a float field 2.0 names the column "x[(2.0, 'a')]",
  // while a tuple written in the model evaluates its whole numbers to integers.
  Value decl = find_decl_fast(parent, name);
  // Only an indexed decision variable goes on to the last try; for anything else the dimensions
  // stay None and the error below follows.
  Value decl_dims = node_type(decl) == "dvar_indexed" ? field_or_none(decl, "dimensions") : Value();
  if (decl_dims.is_list() && decl_dims.size() == 1 &&
      node_type(decl_dims[0]) == "named_set_dimension") {
    Value elems = read_tuple_set(printed(decl_dims[0].at("name")), parent.ast, parent.data_dict);
    if (elems.is_sequence()) {
      for (const Value& e : elems.items()) {
        if (!e.is_tuple() || e != tuple_key) continue;
        std::string held = base + "[" + py_repr(e) + "]";
        // The first equal element decides. If its spelling names no column, the search ends and
        // the key is reported as not found.
        if (!parent.var_indices.contains(held)) break;
        CoefMap m;
        m.set(held, 1.0);
        return EvalResult(std::move(m), Value(0.0));
      }
    }
  }
  throw SemanticError(refusal_text::tuple_key_not_found(base, tuple_key));
}

// Evaluates one index. Unlike eval it does not turn integers into floats, since indices have to
// match integer keys and positions; results that come from eval or a handler are normalized back.
// Nodes whose type matches no branch are read by their "value" or "name" entry at the end.
EvalResult ExpressionEvaluator::_eval_index_expr(const Value& dim_expr, const Value& env) {
  require_mappings(dim_expr, "dim_expr", env, "env");
  // The node's own type text (read in place: index nodes are evaluated once per term).
  const Value* type_entry = field_ptr(dim_expr, "type");
  const std::string* type_text = type_entry ? type_entry->if_str() : nullptr;
  // A node without a type text skips all the typed branches and goes straight to the entries read
  // at the bottom.
  const bool typed = type_text != nullptr;
  static const std::string kUntyped;
  const std::string& t = typed ? *type_text : kUntyped;

  // Loop variables and literals first: they are nearly every index of a large model.
  if (typed && t == "name_reference_index") {
    const Value* name = field_ptr(dim_expr, "name");
    return EvalResult(CoefMap(), index_name_value(parent, name ? *name : Value(), env));
  }
  if (typed && t == "name") {
    const Value* id = field_ptr(dim_expr, "value");
    return EvalResult(CoefMap(), index_name_value(parent, id ? *id : Value(), env));
  }
  if (typed && t == "number_literal_index")
    return EvalResult(CoefMap(), normalize_whole(dim_expr.at("value")));
  // The handler is called directly, without eval's conversion, and its coefficients are passed on
  // with the normalized value.
  if (typed && (t == "field_access_index" || t == "field_access")) {
    EvalResult r = _eval_field_access(dim_expr, env);
    return EvalResult(std::move(r.coef_dict), normalize_whole(r.value));
  }
  if (typed && t == "string_literal")
    return EvalResult(CoefMap(), field_or_none(dim_expr, "value"));
  // With i bound to 3, the index i - 1 gives the integer 2. Both sides are evaluated as indices
  // themselves, so nested arithmetic keeps integers throughout.
  if (typed && t == "binop") {
    Value lval = _eval_index_expr(dim_expr.at("left"), env).value;
    Value rval = _eval_index_expr(dim_expr.at("right"), env).value;
    const Value& op = dim_expr.at("op");
    // One operand that is no integer makes the whole index symbolic: an unbound n in n + 1 gives
    // the text "(n + 1)". The operator is not checked in this case.
    if (!is_integer_value(lval) || !is_integer_value(rval))
      return EvalResult(CoefMap(),
                        Value("(" + printed(lval) + " " + printed(op) + " " + printed(rval) + ")"));
    // The checked built-ins report overflow without performing a signed overflow, which C++ leaves
    // undefined. Only addition, subtraction and multiplication are accepted for integers.
    std::int64_t a = lval.as_int(), b = rval.as_int(), r = 0;
    bool overflow;
    if (is_text(op, "+"))
      overflow = __builtin_add_overflow(a, b, &r);
    else if (is_text(op, "-"))
      overflow = __builtin_sub_overflow(a, b, &r);
    else if (is_text(op, "*"))
      overflow = __builtin_mul_overflow(a, b, &r);
    else
      throw parent._unsupported_operator_error("index", op);
    if (overflow) throw OverflowError("index arithmetic overflows a 64-bit integer");
    return EvalResult(CoefMap(), Value(r));
  }
  if (typed && t == "uminus") {
    Value v = _eval_index_expr(dim_expr.at("value"), env).value;
    // A symbolic operand stays text, and the parentheses make the minus cover all of it.
    if (v.is_str()) return EvalResult(CoefMap(), Value("-(" + v.as_str() + ")"));
    v = normalize_whole(v);
    if (is_integer_value(v)) {
      // The smallest 64-bit integer has no positive counterpart, so negating it would overflow.
      if (v.as_int() == std::numeric_limits<std::int64_t>::min())
        throw OverflowError("index arithmetic overflows a 64-bit integer");
      return EvalResult(CoefMap(), Value(-v.as_int()));
    }
    if (v.is_float()) return EvalResult(CoefMap(), Value(-v.as_float()));
    throw TypeError(std::string("bad operand type for unary -: '") + v.type_name() + "'");
  }
  if (typed && t == "parenthesized_expression")
    return _eval_index_expr(dim_expr.at("expression"), env);
  if (typed && (t == "minl" || t == "maxl")) {
    // The handlers give a double, so the smaller of 3 and 5 arrives as 3.0 and must be made whole
    // again to serve as an index.
    EvalResult r = t == "minl" ? _eval_minl(dim_expr, env) : _eval_maxl(dim_expr, env);
    return EvalResult(CoefMap(), normalize_whole(r.value));
  }
  if (typed && t == "tuple_literal") {
    // Nested tuple literals become nested tuples: with i bound to 4, the literal ((1, 2), i) gives
    // ((1, 2), 4). The leaves go through _eval_index_expr so that their integers stay integers. It
    // is held in a std::function because the lambda calls itself.
    std::function<Value(const Value&)> to_tuple_recursive = [&](const Value& e) -> Value {
      if (node_type(e) == "tuple_literal") {
        std::vector<Value> members;
        for (const Value& sub : e.at("elements").items())
          members.push_back(to_tuple_recursive(sub));
        return Value::tuple(std::move(members));
      }
      return _eval_index_expr(e, env).value;
    };
    return EvalResult(CoefMap(), to_tuple_recursive(dim_expr));
  }
  if (typed && t == "indexed_name") {
    // An element of a parameter used as an index (x[a[i]]): its value is the index. A decision
    // variable has no value while the script is generated.
    EvalResult r = eval(dim_expr, env);
    if (!r.coef_dict.empty())
      throw SemanticError("Index '" + printed(dim_expr.at("name")) +
                          "[...]' depends on decision variables; an index must be known while "
                          "the model is generated");
    // eval has turned an integer element such as 2 into 2.0, so it is normalized before it can
    // address data or a column.
    return EvalResult(CoefMap(), normalize_whole(r.value));
  }
  // "value" is tried before "name", so a node with both is read as a literal.
  if (dim_expr.has("value")) return EvalResult(CoefMap(), normalize_whole(dim_expr.at("value")));
  if (dim_expr.has("name")) {
    const Value& name = dim_expr.at("name");
    // Looks only in the environment; unlike index_name_value it neither reads the data mapping nor
    // exempts texts from normalizing.
    return EvalResult(CoefMap(), normalize_whole(env.get(name, name)));
  }
  throw parent._unsupported_type_error("index expr", type_entry ? *type_entry : Value());
}

}  // namespace zelmar::sparse_emitter
