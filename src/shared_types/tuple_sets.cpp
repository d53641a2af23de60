/*
 * Finds a tuple set by name, first in the data and then among the model's declarations, and turns
 * its members into tuples. to_tuple works recursively, while convert_all applies it to the members
 * and keeps the outer container a list, so [[1, [2, 3]], 4] becomes [(1, (2, 3)), 4].
 */
#include "shared_types/tuple_sets.hpp"

#include <vector>

namespace zelmar {

namespace {

bool is_record(const Value& v) { return v.is_dict() && v.has("elements"); }

// Lists, tuples and records holding "elements" become tuples, at every depth.
Value to_tuple(const Value& v) {
  const Value& seq = is_record(v) ? v.at("elements") : v;
  if (!is_record(v) && !v.is_sequence()) return v;
  std::vector<Value> items;
  items.reserve(seq.size());
  for (const Value& c : seq.items()) items.push_back(to_tuple(c));
  return Value::tuple(std::move(items));
}

Value convert_all(const Value& seq) {
  std::vector<Value> out;
  out.reserve(seq.size());
  for (const Value& c : seq.items()) out.push_back(to_tuple(c));
  return Value::list(std::move(out));
}

}  // namespace

Value tuple_set_elements(const std::string& set_name, const Value& ast, const Value& data_dict) {
  Value key(set_name);
  if (data_dict.is_dict() && data_dict.has(key)) {
    const Value& entry = data_dict.at(key);
    if (is_record(entry)) return convert_all(entry.at("elements"));
    // Only a list is converted here; a tuple, like a single value, falls through and is returned
    // as it is.
    if (entry.is_list()) return convert_all(entry);
    return entry;
  }
  Value decls = ast.is_dict() ? ast.get("declarations") : Value();
  if (decls.is_sequence()) {
    for (const Value& d : decls.items()) {
      if (!d.is_dict() || d.get("type") != Value("set_of_tuples") || d.get("name") != key) continue;
      Value value = d.get("value");
      // A declaration without a value does not end the search, so a later one of the same name can
      // still supply the elements.
      if (value.is_none()) continue;
      if (is_record(value)) return convert_all(value.at("elements"));
      std::vector<Value> out;
      for (const Value& m : value.items()) out.push_back(to_tuple(m));
      return Value::list(std::move(out));
    }
  }
  return Value::list();
}

}  // namespace zelmar
