// Iterator unrolling and dependent iteration over ranges, named ranges and (tuple) sets.
#include "sparse_emitter/iteration.hpp"

#include <set>

#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

// Both ends are included: 3 and 5 give 3, 4, 5, and an end below the start gives nothing.
std::vector<Value> integers(std::int64_t start, std::int64_t end) {
  std::vector<Value> out;
  if (end < start) return out;
  out.reserve(static_cast<std::size_t>(end - start) + 1);
  for (std::int64_t i = start;; ++i) {
    out.emplace_back(i);
    // Leaving before the increment keeps i from overflowing when end is the largest 64-bit
    // integer.
    if (i == end) break;
  }
  return out;
}

// The integers of a loop's range, once the loop steps allow that many.
std::vector<Value> loop_integers(SciPyCSCCodeGenerator& gen, std::int64_t start, std::int64_t end) {
  // The size is checked before integers reserves memory for it. Subtracting as unsigned avoids
  // signed overflow for ends far apart; with both ends included, -2 and 3 count 6. An inverted
  // range is empty and skips the check.
  if (end >= start)
    check_range_size(gen, static_cast<std::uint64_t>(end) - static_cast<std::uint64_t>(start) + 1,
                     start, end);
  return integers(start, end);
}

// Python's iteration over a collection: list and tuple items, dict keys.
std::vector<Value> collection_values(const Value& v) {
  if (v.is_sequence()) return v.items();
  if (v.is_dict()) {
    std::vector<Value> keys;
    keys.reserve(v.size());
    for (const auto& kv : v.as_dict()) keys.push_back(kv.first);
    return keys;
  }
  throw TypeError(std::string("'") + v.type_name() + "' object is not iterable");
}

// A set's data entry, with the record form {"elements": [...]} unwrapped.
Value unwrap_elements(const Value& v) {
  if (v.is_dict() && v.has("elements")) return v.at("elements");
  return v;
}

bool is_set_kind(const std::string& t) {
  return t == "set_of_tuples" || t == "set_of_tuples_external" || t == "set_declaration" ||
         t == "typed_set" || t == "typed_set_external";
}

// Looks for a range first and only then for a set declaration, so a range hides a set of the same
// name. A name that is neither raises the not-found error, while a declared set without data or
// inline value is merely empty.
std::vector<Value> named_domain(SciPyCSCCodeGenerator& gen, const Value& name) {
  if (name.is_str()) {
    if (auto bounds = named_range_bounds(gen, name.as_str()))
      return loop_integers(gen, bounds->first, bounds->second);
  }
  Value set_decl;
  Value decls = gen.ast.get("declarations");
  if (!decls.is_none()) {
    for (const Value& d : decls.items()) {
      // The kind is tested along with the name, so a declaration of another kind with the same
      // name is passed over; the first match wins.
      if (d.get("name") == name && is_set_kind(node_type(d))) {
        set_decl = d;
        break;
      }
    }
  }
  if (set_decl.is_none()) throw gen._not_found_error("range or set", name);
  const std::string t = node_type(set_decl);
  if (t == "set_of_tuples" || t == "set_of_tuples_external") {
    Value elems = read_tuple_set(printed(name), gen.ast, gen.data_dict);
    if (elems.is_none()) return {};
    return collection_values(elems);
  }
  if (t == "set_declaration") {
    // Data goes before the inline value. A None entry counts as absent here, whereas for the typed
    // kinds below the mere presence of the key decides.
    Value data = gen.data_dict.get(name);
    if (!data.is_none()) return collection_values(unwrap_elements(data));
    Value v = set_decl.get("value");
    return v.is_none() ? std::vector<Value>{} : collection_values(v);
  }
  // typed_set, typed_set_external
  if (gen.data_dict.has(name)) return collection_values(unwrap_elements(gen.data_dict.at(name)));
  Value v = set_decl.get("value");
  if (v.is_none() || !v.truthy()) return {};
  return collection_values(v);
}

}  // namespace

// `dependent` does two things: fields are read with get instead of at, and named_set_dimension is
// accepted. A range that is not a dict, or has no string type, ends in the unsupported-type error.
std::vector<Value> iterator_domain(SciPyCSCCodeGenerator& gen, const Value& range, const Value& env,
                                   bool dependent) {
  Value t = range.is_dict() ? range.get("type") : Value();
  const std::string type = t.is_str() ? t.as_str() : std::string();
  if (type == "range_specifier") {
    Value start = dependent ? range.get("start") : range.at("start");
    Value end = dependent ? range.get("end") : range.at("end");
    std::int64_t s = gen._eval_bound_dynamic(start, env);
    std::int64_t e = gen._eval_bound_dynamic(end, env);
    return loop_integers(gen, s, e);
  }
  if (type == "named_range" || type == "named_set" ||
      (dependent && type == "named_set_dimension")) {
    return named_domain(gen, dependent ? range.get("name") : range.at("name"));
  }
  throw gen._unsupported_type_error("iterator range type", t);
}

void for_each_index_combination(SciPyCSCCodeGenerator& gen, const Value& iterators,
                                const Value& outer_env, const CombinationVisitor& visit) {
  if (!iterators.is_list())
    throw TypeError(std::string("iterators must be a list, not ") + iterators.type_name());
  if (!outer_env.is_dict() && !outer_env.is_none())
    throw TypeError(std::string("outer_env must be a dict, not ") + outer_env.type_name());
  const std::vector<Value>& its = iterators.items();
  // A copy, so that binding and erasing loop variables never touches the caller's dict.
  Value working =
      outer_env.is_dict() ? Value(std::make_shared<Dict>(outer_env.as_dict())) : Value::dict();
  std::vector<Value> chosen;
  chosen.reserve(its.size());
  // Each visit gets a dict of its own. A visitor that kept no reference to the last one leaves it
  // unshared, and then it is refilled rather than made anew: nobody can tell the two apart.
  std::shared_ptr<Dict> leaf;
  std::function<void(std::size_t)> rec = [&](std::size_t level) {
    if (level == its.size()) {
      count_expansion_steps(gen, 1);
      if (leaf && leaf.use_count() == 1)
        *leaf = working.as_dict();
      else
        leaf = std::make_shared<Dict>(working.as_dict());
      // chosen is the one buffer of the whole expansion and changes after the call, so a visitor
      // that keeps the values must copy them.
      visit(Value(leaf), chosen);
      return;
    }
    const Value& it = its[level];
    if (!it.is_dict())
      throw TypeError(std::string("an iterator must be a dict, not ") + it.type_name());
    Value name = it.get("iterator");
    Value range = it.get("range");
    if (range.is_none()) range = Value::dict();
    // Computed before name is bound at this level, so a range that mentions its own iterator's
    // name reads the outer binding.
    std::vector<Value> domain = iterator_domain(gen, range, working, true);
    // A loop variable that shadows an outer binding hides it only for its own loop.
    const Value* prev = working.as_dict().find(name);
    // Copied, since prev points into the dict that the loop below overwrites.
    std::optional<Value> shadowed = prev ? std::optional<Value>(*prev) : std::nullopt;
    for (const Value& v : domain) {
      working.set(name, v);
      chosen.push_back(v);
      rec(level + 1);
      chosen.pop_back();
    }
    // Without this, a stale value would still be bound when an earlier level moves on and this
    // level's domain is computed again.
    if (shadowed)
      working.set(name, *shadowed);
    else
      working.as_dict().erase(name);
  };
  rec(0);
}

std::vector<IndexCombination> SciPyCSCCodeGenerator::_iterate_iterators_dynamic(
    const Value& iterators, const Value& outer_env) {
  std::vector<IndexCombination> out;
  for_each_index_combination(*this, iterators, outer_env,
                             [&](const Value& env, const std::vector<Value>& values) {
                               // Storing env keeps a reference to this visit's dict, so the next
                               // visit gets a new one and the stored bindings stay as they are.
                               out.push_back(IndexCombination{env, Value::tuple(values)});
                             });
  return out;
}

namespace {

// Gathers names from name nodes at any depth; a plain string outside such a node does not count.
void collect_names(const Value& node, std::set<std::string>& out) {
  if (node.is_dict()) {
    if (node_type(node) == "name") {
      Value id = node.get("value");
      if (id.is_str()) out.insert(id.as_str());
    }
    for (const auto& kv : node.as_dict()) collect_names(kv.second, out);
  } else if (node.is_sequence()) {
    for (const Value& x : node.items()) collect_names(x, out);
  }
}

}  // namespace

// Every domain is computed under env alone, so the two parallel lists combine as a plain product:
// i in 1..2 and j in 1..3 give {"i", "j"} and {{1, 2}, {1, 2, 3}}, six combinations.
// named_set_dimension is not accepted here.
std::pair<std::vector<std::string>, std::vector<std::vector<Value>>>
SciPyCSCCodeGenerator::_unroll_iterators(const Value& iterators, const Value& env) {
  if (!iterators.is_list())
    throw TypeError(std::string("iterators must be a list, not ") + iterators.type_name());
  if (!env.is_dict() && !env.is_none())
    throw TypeError(std::string("env must be a dict or None, not ") + env.type_name());
  Value bound_env = env.is_dict() ? env : Value::dict();
  std::vector<std::string> loop_vars;
  std::vector<std::vector<Value>> loop_ranges;
  for (const Value& it : iterators.items()) {
    const Value& name = it.at("iterator");
    const Value& range = it.at("range");
    if (!name.is_str())
      throw TypeError(std::string("iterator name must be a str, not ") + name.type_name());
    // Value lists combined as a product cannot follow a bound that names an earlier loop
    // variable of the same list; such a list needs the dependent expansion.
    if (node_type(range) == "range_specifier" && !loop_vars.empty()) {
      std::set<std::string> used;
      collect_names(range.get("start"), used);
      collect_names(range.get("end"), used);
      for (const std::string& earlier : loop_vars)
        if (used.count(earlier))
          throw SemanticError("Range of iterator '" + name.as_str() +
                              "' depends on loop variable '" + earlier +
                              "' of the same iterator list; it cannot be unrolled "
                              "independently");
    }
    loop_ranges.push_back(iterator_domain(*this, range, bound_env, false));
    // Added after the test above, so a bound may use the iterator's own name, which then reads
    // env.
    loop_vars.push_back(name.as_str());
  }
  return {std::move(loop_vars), std::move(loop_ranges)};
}

}  // namespace zelmar::sparse_emitter
