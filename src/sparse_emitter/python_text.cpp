// Python text of expressions for the script's comment lines: the structural renderer (with index
// names substituted from an environment) and the symbolic renderer of range bounds.
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

// Position of field `field` in tuple type `sem_type`, when the table declares it.
std::optional<std::size_t> field_position(const std::optional<TupleTypes>& types,
                                          const Value& sem_type, const Value& field) {
  if (!types || !sem_type.is_str() || sem_type.as_str().empty()) return std::nullopt;
  const Value* fields = types->find(sem_type.as_str());
  if (!fields) return std::nullopt;
  std::size_t pos = 0;
  for (const Value& rec : fields->items()) {
    if (rec.at("name") == field) return pos;
    ++pos;
  }
  return std::nullopt;
}

std::string field_text(const std::string& base, std::optional<std::size_t> pos, const Value& field) {
  if (pos) return base + "[" + std::to_string(*pos) + "]";
  return base + "['" + printed(field) + "']";
}

}  // namespace

std::string SciPyCSCCodeGenerator::_emit_python_expr(const Value& expr, const Value& env) {
  if (!expr.is_dict()) throw TypeError(std::string("expr must be a dict, not ") + expr.type_name());
  if (!env.is_dict() && !env.is_none())
    throw TypeError(std::string("env must be a dict or None, not ") + env.type_name());
  auto child = [&](const char* key) { return _emit_python_expr(expr.at(key), env); };
  const std::string t = node_type(expr);
  if (t == "number" || t == "number_literal_index") return printed(expr.at("value"));
  if (t == "name") return printed(expr.at("value"));
  if (t == "binop") {
    std::string l = child("left");
    std::string r = child("right");
    return "(" + l + " " + printed(expr.at("op")) + " " + r + ")";
  }
  if (t == "uminus") return "-(" + child("value") + ")";
  if (t == "parenthesized_expression") return "(" + child("expression") + ")";
  if (t == "conditional") {
    std::string cond = child("condition");
    std::string then = child("then");
    std::string other = child("else");
    return "(" + then + " if (" + cond + ") else " + other + ")";
  }
  if (t == "indexed_name") {
    const Value& name = expr.at("name");
    std::string out = printed(name) + "[";
    bool first = true;
    for (const Value& d : expr.at("dimensions").items()) {
      if (!first) out += ", ";
      first = false;
      out += _emit_python_expr(d, env);
    }
    return out + "]";
  }
  if (t == "field_access") {
    const Value& base = expr.at("base");
    std::string base_text = _emit_python_expr(base, env);
    const Value& field = expr.at("field");
    return field_text(base_text, field_position(tuple_types, field_or_none(base, "sem_type"), field),
                      field);
  }
  if (t == "boolean_literal") return field_or_none(expr, "value").truthy() ? "True" : "False";
  if (t == "minl" || t == "maxl") {
    std::string out = t == "minl" ? "min(" : "max(";
    Value args = field_or_none(expr, "args");
    if (!args.is_none()) {
      bool first = true;
      for (const Value& a : args.items()) {
        if (!first) out += ", ";
        first = false;
        out += _emit_python_expr(a, env);
      }
    }
    return out + ")";
  }
  if (t == "name_reference_index") {
    const Value& name = expr.at("name");
    if (env.is_dict() && env.has(name)) return printed(env.at(name));
    return printed(name);
  }
  if (t == "string_literal") return py_repr(expr.at("value"));
  return py_repr(expr);
}

std::string SciPyCSCCodeGenerator::_emit_symbolic_expr(const Value& expr) {
  return _traverse_expression(expr);
}

std::string SciPyCSCCodeGenerator::_traverse_expression(const Value& expr) {
  if (!expr.is_dict()) throw TypeError(std::string("expr must be a dict, not ") + expr.type_name());
  auto text_of = [&](const Value& v) { return v.is_dict() ? _traverse_expression(v) : printed(v); };
  auto child = [&](const char* key) { return text_of(field_or_none(expr, key)); };
  const std::string t = node_type(expr);
  if (t == "number") return printed(field_or_none(expr, "value"));
  if (t == "name") {
    Value v = field_or_none(expr, "value");
    return v.is_none() ? std::string() : printed(v);
  }
  if (t == "binop") {
    std::string l = child("left");
    std::string r = child("right");
    return "(" + l + " " + printed(field_or_none(expr, "op")) + " " + r + ")";
  }
  if (t == "uminus") return "-(" + child("value") + ")";
  if (t == "parenthesized_expression") return "(" + child("expression") + ")";
  if (t == "conditional") {
    std::string cond = child("condition");
    std::string then = child("then");
    std::string other = child("else");
    return "(" + then + " if (" + cond + ") else " + other + ")";
  }
  if (t == "indexed_name") {
    std::string out = printed(field_or_none(expr, "name")) + "[";
    Value dims = field_or_none(expr, "dimensions");
    if (!dims.is_none()) {
      bool first = true;
      for (const Value& d : dims.items()) {
        if (!first) out += ", ";
        first = false;
        out += text_of(d);
      }
    }
    return out + "]";
  }
  if (t == "field_access") {
    Value base = field_or_none(expr, "base");
    std::string base_text = text_of(base);
    Value field = field_or_none(expr, "field");
    return field_text(base_text, field_position(tuple_types, field_or_none(base, "sem_type"), field),
                      field);
  }
  if (t == "name_reference_index" || t == "number_literal_index") {
    if (expr.has("value")) return printed(expr.at("value"));
    if (expr.has("name")) return printed(expr.at("name"));
    return py_repr(expr);
  }
  if (t == "tuple_literal" || t == "minl" || t == "maxl") {
    Value items = field_or_none(expr, t == "tuple_literal" ? "elements" : "args");
    std::string out = t == "tuple_literal" ? "(" : t == "minl" ? "min(" : "max(";
    if (!items.is_none()) {
      bool first = true;
      for (const Value& e : items.items()) {
        if (!first) out += ", ";
        first = false;
        out += _traverse_expression(e);
      }
    }
    return out + ")";
  }
  if (t == "string_literal") return py_repr(field_or_none(expr, "value"));
  return "";
}

}  // namespace zelmar::sparse_emitter
