// Small helpers around index nodes: kind tests, whether a declaration is indexed over one set of
// tuples, and the value of an index (plain, tuple-shaped or a field of a record) under an
// environment.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/lookup_caches.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

bool has_type(const Value& dim, const char* type) {
  return dim.is_dict() && is_text(dim.get("type"), type);
}

// env[key] when the environment binds it.
const Value* bound_in(const Value& env, const Value& key) {
  // A None environment binds nothing. The pointer looks into the dict of env, so it holds only
  // while that dict stays unchanged.
  if (!env.is_dict()) return nullptr;
  return env.as_dict().find(key);
}

}  // namespace

bool SciPyCSCCodeGenerator::_is_number_literal_index(const Value& dim) const {
  return has_type(dim, "number_literal_index");
}

bool SciPyCSCCodeGenerator::_is_field_access_index(const Value& dim) const {
  return has_type(dim, "field_access_index");
}

// True only for exactly one dimension, naming a set declared as a set of tuples. One dimension
// over a set_of_tuples passes; two such dimensions give false, and so does a set without a
// declaration.
bool SciPyCSCCodeGenerator::_is_tuple_indexed(const Value& decl) {
  if (decl.is_none()) return false;
  if (!decl.is_dict()) throw TypeError(std::string("decl must be a dict, not ") + decl.type_name());
  Value dims = decl.get("dimensions");
  if (dims.is_none()) dims = Value::list();
  if (dims.size() != 1 || !has_type(dims[0], "named_set_dimension")) return false;
  Value set_decl = find_decl_fast(*this, dims[0].at("name"));
  if (set_decl.is_none()) return false;
  const Value type = set_decl.get("type");
  return is_text(type, "set_of_tuples") || is_text(type, "set_of_tuples_external");
}

// A string result is taken as a name and looked up once, in the environment before the data: with
// k bound to 3, a result "k" becomes 3. A string bound in neither is returned unchanged.
Value SciPyCSCCodeGenerator::_extract_normal_index(const Value& dim, const Value& env) {
  Value value = _eval_expr(dim, env).value;
  if (!value.is_str()) return value;
  if (const Value* bound = bound_in(env, value)) return *bound;
  if (const Value* stored = bound_in(data_dict, value)) return *stored;
  return value;
}

// Without elements the node is evaluated whole and no tuple is built here. Otherwise strings are
// kept as they are, named elements are read from env only (not from the data, unlike
// _extract_normal_index) and the rest are evaluated: ["a", {"name": "i"}] with i = 5 gives ("a",
// 5).
Value SciPyCSCCodeGenerator::_extract_tuple_index(const Value& dim, const Value& env) {
  if (!dim.is_dict()) throw TypeError(std::string("dim must be a dict, not ") + dim.type_name());
  const Value* elements = dim.as_dict().find(Value("elements"));
  if (!elements) return _eval_expr(dim, env).value;
  std::vector<Value> items;
  items.reserve(elements->size());
  for (const Value& element : elements->items()) {
    if (element.is_str()) {
      items.push_back(element);
    } else if (element.is_dict() && element.has("name")) {
      const Value& name = element.at("name");
      const Value* bound = bound_in(env, name);
      items.push_back(bound ? *bound : name);
    } else {
      items.push_back(_eval_expr(element, env).value);
    }
  }
  return Value::tuple(std::move(items));
}

Value SciPyCSCCodeGenerator::_extract_field_access_index(const Value& dim, const Value& env) {
  const Value& base_expr = dim.at("base");
  const Value& field = dim.at("field");
  Value base_val;
  if (is_text(base_expr.at("type"), "name")) {
    const Value& id = base_expr.at("value");
    const Value* bound = bound_in(env, id);
    base_val = bound ? *bound : id;
  } else {
    base_val = _eval_expr(base_expr, env).value;
  }

  if (base_val.is_sequence()) {
    std::optional<std::size_t> field_idx;
    Value sem_type = base_expr.get("sem_type");
    if (tuple_types && sem_type.is_str()) {
      if (const Value* fields = tuple_types->find(sem_type.as_str())) {
        std::size_t pos = 0;
        for (const Value& record : fields->items()) {
          if (record.is_dict() && record.get("name") == field) {
            field_idx = pos;
            break;
          }
          // Records that are not dicts count too, so pos stays in step with the tuple's items: for
          // fields src, dst, cost the field cost is at 2, and ("a", "b", 7) yields 7.
          ++pos;
        }
      }
    }
    const std::vector<Value>& items = base_val.items();
    if (field_idx) {
      if (*field_idx >= items.size())
        throw IndexError(std::string(base_val.is_tuple() ? "tuple" : "list") +
                         " index out of range");
      return items[*field_idx];
    }
    // Without a known position (no string sem_type, no entry in tuple_types or no record of that
    // name) the value is the first item, or None for an empty sequence.
    return items.empty() ? Value() : items.front();
  }
  if (base_val.is_dict()) return base_val.get(field);
  return Value();
}

}  // namespace zelmar::sparse_emitter
