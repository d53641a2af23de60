// ExpressionEvaluator: tuple literals, field access, and field resolution through tuple types.
#include <functional>

#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

// Shared guard for the two evaluators below, run before they touch any node, so a wrong argument
// fails with a TypeError naming the type found. A None environment is refused as well, whereas
// _eval_sum replaces it with an empty dict.
void require_mappings(const Value& a, const Value& b) {
  if (!a.is_dict()) throw TypeError(std::string("expr must be a dict, not ") + a.type_name());
  if (!b.is_dict()) throw TypeError(std::string("env must be a dict, not ") + b.type_name());
}

// Positions come from a declared field list and the tuple comes from evaluation, so the lengths
// may differ; a tuple too short for the field raises IndexError. The reference points into
// tuple_val and lasts no longer than it does.
const Value& tuple_element(const Value& tuple_val, std::size_t pos) {
  if (pos >= tuple_val.size()) throw IndexError("tuple index out of range");
  return tuple_val[pos];
}

}  // namespace

EvalResult ExpressionEvaluator::_eval_tuple_literal(const Value& expr, const Value& env) {
  require_mappings(expr, env);
  // Nested literals are unfolded here without going through eval, so an element list of 1 and the
  // literal (2, 3) becomes (1, (2, 3)). It is a std::function because a lambda has no name by
  // which to call itself.
  std::function<Value(const Value&)> to_tuple_recursive = [&](const Value& e) -> Value {
    // An element that is not a node counts as a finished value and skips the result check below.
    if (!e.is_dict()) return e;
    Value t = e.get("type");
    if (is_text(t, "tuple_literal")) {
      std::vector<Value> members;
      for (const Value& sub : e.at("elements").items()) members.push_back(to_tuple_recursive(sub));
      return Value::tuple(std::move(members));
    }
    if (is_text(t, "boolean_literal")) return Value(e.get("value").truthy());
    EvalResult r = eval(e, env);
    // Strings are let through along with numbers and tuples; any other result, such as a record or
    // None, stops the evaluation.
    if (r.value.is_number() || r.value.is_str() || r.value.is_tuple()) return r.value;
    throw SemanticError("Tuple element evaluated to unsupported type: " + class_text(r.value));
  };
  std::vector<Value> members;
  for (const Value& e : expr.at("elements").items()) members.push_back(to_tuple_recursive(e));
  return EvalResult(CoefMap(), Value::tuple(std::move(members)));
}

// Three ways are tried in order: the tuple type noted on the base node, a key of a record value,
// and last a textual access. The first two yield the field's value, the last a string.
EvalResult ExpressionEvaluator::_eval_field_access(const Value& expr, const Value& env) {
  require_mappings(expr, env);
  // While the base is evaluated, a record (mapping) is an acceptable value at any depth.
  FieldAccessWindow window(*this);
  const Value& base = expr.at("base");
  const Value& field = expr.at("field");
  logging::Logger& log = sparse_log();
  const bool debug = log.is_enabled_for(logging::DEBUG);
  if (debug)
    log.debug("[_eval_field_access] base expr: " + printed(base) + ", field: " + printed(field) +
              ", env: " + printed(env));
  EvalResult result = eval(base, env);
  if (debug) log.debug("[_eval_field_access] eval(base) result: " + pair_text(result));
  const Value& base_val = result.value;
  if (debug)
    log.debug("[_eval_field_access] base_val: " + printed(base_val) +
              " (type: " + class_text(base_val) + ")");
  // The type is read from the syntax node, not from the evaluated value, so a base without
  // sem_type goes straight to the record lookup.
  Value sem_type = field_or_none(base, "sem_type");
  if (sem_type.truthy()) {
    Value resolved = parent._resolve_tuple_field(sem_type, field, base_val);
    if (debug) log.debug("[_eval_field_access] _resolve_tuple_field result: " + printed(resolved));
    // None means that the declared type did not settle the field, and the search goes on. A field
    // whose own value is None is therefore treated as unresolved too.
    if (!resolved.is_none()) return EvalResult(CoefMap(), resolved);
  }
  if (base_val.is_dict() && base_val.has(field)) {
    const Value& v = base_val.at(field);
    if (debug)
      log.debug("[_eval_field_access] Returning field from dict: " + printed(field) + " -> " +
                printed(v));
    return EvalResult(CoefMap(), v);
  }
  // With a base name p and a field cost the text is p['cost']; a base that is not a name is
  // written out as its whole node.
  std::string base_str = node_type(base) == "name" ? printed(base.at("value")) : py_repr(base);
  std::string text = base_str + "['" + printed(field) + "']";
  if (debug) log.debug("[_eval_field_access] Fallback to string field access: " + text);
  return EvalResult(CoefMap(), Value(text));
}

// Turns a field name into a position by walking the declared fields in order. With fields id, cost
// and the tuple ("a", 5), cost is found at position 1 and gives 5. None reports that nothing was
// decided: no type table, an unknown type or field, or a value that is neither a tuple nor a
// record holding the field. A tuple that is too short raises IndexError instead.
Value SciPyCSCCodeGenerator::_resolve_tuple_field(const Value& tuple_type, const Value& field,
                                                  const Value& tuple_val) {
  if (!tuple_types || !tuple_type.is_str()) return Value();
  const Value* fields = tuple_types->find(tuple_type.as_str());
  if (!fields) return Value();
  std::size_t pos = 0;
  for (const Value& rec : fields->items()) {
    if (rec.at("name") == field) {
      if (tuple_val.is_tuple()) return tuple_element(tuple_val, pos);
      if (tuple_val.is_dict() && tuple_val.has(field)) return tuple_val.at(field);
      return Value();
    }
    ++pos;
  }
  return Value();
}

// Walks the model depth first for a sum whose iterator has this name and runs over a named range,
// and returns the tuple type of that range's set. The name is the whole key, so where several sums
// reuse it, the first one that yields a type decides. None means that no sum yielded one.
Value ExpressionEvaluator::_find_tuple_type_for_iterator(const std::string& iterator_name) {
  const Value& ast = parent.ast;
  if (!ast.is_dict()) return Value();
  Value decls = ast.get("declarations");
  std::function<Value(const Value&)> search_expr = [&](const Value& e) -> Value {
    if (e.is_dict()) {
      if (is_text(e.get("type"), "sum")) {
        Value iters = e.get("iterators");
        if (!iters.is_none()) {
          for (const Value& it : iters.items()) {
            if (!is_text(it.at("iterator"), iterator_name)) continue;
            const Value& rng = it.at("range");
            if (!is_text(rng.at("type"), "named_range")) continue;
            const Value& set_name = rng.at("name");
            // A declaration in the model takes precedence; the data entry of the same name is
            // consulted only when no declaration matches.
            if (!decls.is_none()) {
              for (const Value& d : decls.items())
                if (is_text(d.get("type"), "set_of_tuples") && d.get("name") == set_name)
                  return d.get("tuple_type");
            }
            Value entry = parent.data_dict.get(set_name);
            if (entry.is_dict() && entry.has("tuple_type")) return entry.at("tuple_type");
          }
        }
      }
      // A sum is checked before its children, so an outer sum wins over one nested inside it.
      for (const auto& kv : e.as_dict()) {
        Value found = search_expr(kv.second);
        if (found.truthy()) return found;
      }
      return Value();
    }
    if (e.is_list()) {
      for (const Value& x : e.items()) {
        Value found = search_expr(x);
        if (found.truthy()) return found;
      }
    }
    return Value();
  };
  for (const char* part : {"objective", "constraints"}) {
    if (!ast.has(part)) continue;
    Value found = search_expr(ast.at(part));
    if (found.truthy()) {
      // The caller uses the result as a string key, so any other kind of value is stopped here.
      if (!found.is_str())
        throw TypeError(std::string("tuple type name must be a str, not ") + found.type_name());
      return found;
    }
  }
  return Value();
}

EvalResult ExpressionEvaluator::_resolve_tuple_field_access_by_index(const Value& base,
                                                                     const std::string& field,
                                                                     const Value& tuple_val) {
  if (!base.is_dict()) throw TypeError(std::string("base must be a dict, not ") + base.type_name());
  if (!tuple_val.is_tuple())
    throw TypeError(std::string("tuple_val must be a tuple, not ") + tuple_val.type_name());
  const Value& var = base.at("value");
  const std::string var_text = printed(var);
  Value type_name = _find_tuple_type_for_iterator(var_text);
  // Without a type table the access stays symbolic, for example t[cost].
  if (!parent.tuple_types) return EvalResult(CoefMap(), Value(var_text + "[" + field + "]"));
  const TupleTypes& types = *parent.tuple_types;
  // Once the iterator's type is known it alone decides: a field it lacks is an error, and no other
  // type is tried.
  if (type_name.truthy() && types.contains(type_name.as_str())) {
    std::size_t pos = 0;
    for (const Value& rec : types.find(type_name.as_str())->items()) {
      if (is_text(rec.at("name"), field))
        return EvalResult(CoefMap(), tuple_element(tuple_val, pos));
      ++pos;
    }
    throw parent._not_found_error(
        "tuple field", field + " in tuple type " + type_name.as_str() + " for value " + var_text);
  }
  for (const auto& [tname, fields] : types) {
    // With the type unknown, candidates are chosen by shape: the first type in table order with as
    // many fields as the tuple and a field of this name. A pair thus skips a type of three fields,
    // and pos cannot run past the tuple.
    if (fields.size() != tuple_val.size()) continue;
    std::size_t pos = 0;
    for (const Value& rec : fields.items()) {
      if (is_text(rec.at("name"), field))
        return EvalResult(CoefMap(), tuple_element(tuple_val, pos));
      ++pos;
    }
  }
  throw parent._not_found_error("tuple field", field + " in tuple types for value " + var_text);
}

}  // namespace zelmar::sparse_emitter
