// Comparison keys and the readers of comparison sides.
//
// A comparison's truth column is built from the first instance that asks for it and then reused by
// every later holder of the same key, in this build and in later builds of the generator. A key
// must therefore tell apart any two comparisons whose truth can differ: the environment takes part
// wherever a side refers to it, through every node kind. Each loop variable a side mentions enters
// by its bound value; an indexed name enters by its evaluated indices; a sum enters with the whole
// environment; any other node enters by its structure, in which loop variables are again replaced
// by their values. Keys hold values only (no node identity, no counter, no column position).
#include <algorithm>
#include <cmath>
#include <set>

#include "sparse_emitter/constraints/constraint_support.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

using NameSet = std::set<std::string>;

// A value that can be hashed and compared inside a key: lists and dicts become tagged tuples.
Value hashable(const Value& v) {
  switch (v.kind()) {
    case Kind::List:
    case Kind::Tuple: {
      std::vector<Value> items;
      items.reserve(v.size());
      for (const Value& x : v.items()) items.push_back(hashable(x));
      Value t = Value::tuple(std::move(items));
      return v.is_list() ? Value::tuple({Value("list"), t}) : t;
    }
    case Kind::Dict: {
      std::vector<Value> pairs;
      for (const auto& [k, x] : v.as_dict())
        pairs.push_back(Value::tuple({hashable(k), hashable(x)}));
      return Value::tuple({Value("dict"), Value::tuple(std::move(pairs))});
    }
    default:
      return v;
  }
}

class KeyBuilder {
 public:
  KeyBuilder(SciPyCSCCodeGenerator& gen, const Value& env)
      : gen_(gen), env_(env.is_dict() ? env : Value::dict()) {}

  // Operand key of one side.
  Value operand(const Value& part_in, const NameSet& shadow) {
    Value part = _local_unwrap_paren(part_in);
    if (!part.is_dict()) return Value::tuple({Value("lit"), hashable(part)});
    const std::string t = node_type(part);
    if (t == "indexed_name") return indexed(part, shadow);
    if (t == "name") return identifier(part.get("value"), shadow);
    if (t == "number" || t == "string_literal" || t == "boolean_literal")
      return Value::tuple({Value(t), hashable(part.get("value"))});
    if (t == "binop")
      return Value::tuple({Value("binop"), hashable(part.get("op")),
                           operand(part.get("left"), shadow), operand(part.get("right"), shadow)});
    if (t == "sum") return sum(part, shadow);
    return Value::tuple(
        {part.has("type") ? hashable(part.get("type")) : Value(), structure(part, shadow)});
  }

 private:
  // A loop variable by its value; anything else (a variable, a parameter, a name bound by an
  // enclosing sum) by its name. The two shapes never meet, so a label equal to a name is no clash.
  Value identifier(const Value& id, const NameSet& shadow) {
    if (id.is_str() && !shadow.count(id.as_str())) {
      if (const Value* bound = env_.as_dict().find(id))
        return Value::tuple({Value("bound"), hashable(*bound)});
    }
    return Value::tuple({Value("name"), hashable(id)});
  }

  // Every field of the node, loop variables replaced by their values.
  Value structure(const Value& v, const NameSet& shadow) {
    if (v.is_dict()) {
      const std::string t = node_type(v);
      if (t == "parenthesized_expression") return structure(v.get("expression"), shadow);
      if (t == "name") return identifier(v.get("value"), shadow);
      if (t == "name_reference_index") return identifier(v.get("name"), shadow);
      if (t == "sum") return sum(v, shadow);
      std::vector<Value> fields;
      fields.reserve(v.size());
      for (const auto& [k, x] : v.as_dict())
        fields.push_back(Value::tuple({hashable(k), structure(x, shadow)}));
      return Value::tuple({Value("node"), Value::tuple(std::move(fields))});
    }
    if (v.is_sequence()) {
      std::vector<Value> items;
      items.reserve(v.size());
      for (const Value& x : v.items()) items.push_back(structure(x, shadow));
      return Value::tuple({Value("seq"), Value::tuple(std::move(items))});
    }
    return hashable(v);
  }

  // The identifiers an index expression reads.
  static void identifiers(const Value& v, NameSet& out) {
    if (v.is_dict()) {
      const std::string t = node_type(v);
      if (t == "name" && v.get("value").is_str()) out.insert(v.get("value").as_str());
      if (t == "name_reference_index" && v.get("name").is_str()) out.insert(v.get("name").as_str());
      for (const auto& kv : v.as_dict()) identifiers(kv.second, out);
    } else if (v.is_sequence()) {
      for (const Value& x : v.items()) identifiers(x, out);
    }
  }

  // One index: its value when everything it reads is known here (x[2] and x[i] with i = 2 meet),
  // else its structure.
  Value index(const Value& dim, const NameSet& shadow) {
    NameSet ids;
    identifiers(dim, ids);
    bool known = dim.is_dict();
    for (const std::string& id : ids) {
      if (shadow.count(id) || (!env_.has(Value(id)) && !gen_.data_dict.has(Value(id)))) {
        known = false;
        break;
      }
    }
    if (known) {
      try {
        EvalResult r = gen_._eval_index_expr(dim, env_);
        if (r.coef_dict.empty()) return Value::tuple({Value("value"), hashable(r.value)});
      } catch (const std::exception&) {
      }
    }
    return Value::tuple({Value("expr"), structure(dim, shadow)});
  }

  Value indexed(const Value& node, const NameSet& shadow) {
    Value dims = node.get("dimensions");
    std::vector<Value> keys;
    if (dims.is_sequence()) {
      for (const Value& d : dims.items()) keys.push_back(index(d, shadow));
    } else {
      keys.push_back(structure(dims, shadow));
    }
    return Value::tuple(
        {Value("indexed"), hashable(node.get("name")), Value::tuple(std::move(keys))});
  }

  // A sum's value depends on its iterators, its body and filter, and through them on any binding
  // of the environment: the whole environment takes part (sorted by name).
  Value sum(const Value& node, const NameSet& shadow) {
    NameSet inner = shadow;
    Value iterators = node.get("iterators");
    if (iterators.is_sequence()) {
      for (const Value& it : iterators.items()) {
        Value name = field_or_none(it, "iterator");
        if (name.is_str() && !name.as_str().empty()) inner.insert(name.as_str());
      }
    }
    std::vector<std::pair<std::string, Value>> entries;
    for (const auto& [k, v] : env_.as_dict())
      entries.emplace_back(k.is_str() ? k.as_str() : printed(k),
                           Value::tuple({hashable(k), hashable(v)}));
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Value> snapshot;
    for (auto& e : entries) snapshot.push_back(std::move(e.second));
    return Value::tuple({Value("sum"), structure(iterators, inner),
                         Value::tuple(std::move(snapshot)), operand(node.get("expression"), inner),
                         operand(node.get("index_constraint"), inner)});
  }

  SciPyCSCCodeGenerator& gen_;
  Value env_;
};

int kind_rank(const Value& v) {
  if (v.is_none()) return 0;
  if (v.is_number()) return 1;
  if (v.is_str()) return 2;
  if (v.is_tuple()) return 3;
  return 4;
}

}  // namespace

Value _local_unwrap_paren(const Value& expr_node) {
  Value node = expr_node;
  while (node_type(node) == "parenthesized_expression") node = node.get("expression");
  return node;
}

bool _local_is_simple_comparison(const Value& expr_node) {
  if (!expr_node.is_dict()) return false;
  if (!is_text(expr_node.get("type"), "binop")) return false;
  Value op = expr_node.get("op");
  if (!(is_text(op, ">=") || is_text(op, "<=") || is_text(op, "==") || is_text(op, ">") ||
        is_text(op, "<")))
    return false;
  return is_text(expr_node.get("sem_type"), "boolean");
}

std::optional<double> _ground_numeric_value(SciPyCSCCodeGenerator& gen, const Value& expr_node,
                                            const Value& env_local) {
  Value env_copy =
      env_local.is_dict() ? Value(std::make_shared<Dict>(env_local.as_dict())) : Value::dict();
  EvalResult r = gen._eval_expr(expr_node, env_copy);
  if (!r.coef_dict.empty()) return std::nullopt;
  if (r.value.is_bool()) return r.value.as_bool() ? 1.0 : 0.0;
  if (r.value.is_number()) return r.value.as_float();
  return std::nullopt;
}

double _coerce_numeric(const Value& v) {
  if (v.is_number()) return v.as_float();
  if (v.is_str()) {
    try {
      return py_float_of_text(v.as_str());
    } catch (const PyError&) {
      throw SemanticError("Non-numeric term '" + v.as_str() +
                          "' in linear comparison; cannot linearize");
    }
  }
  throw SemanticError("Unsupported constant type " + class_text(v) + " in linear comparison");
}

Value _bound_key(SciPyCSCCodeGenerator& gen, const Value& part, const Value& env) {
  return KeyBuilder(gen, env).operand(part, NameSet());
}

int compare_key_values(const Value& a, const Value& b) {
  int ra = kind_rank(a), rb = kind_rank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  switch (ra) {
    case 0:
      return 0;
    case 1: {
      double x = a.as_float(), y = b.as_float();
      bool nx = std::isnan(x), ny = std::isnan(y);
      if (nx || ny) return nx == ny ? 0 : (nx ? 1 : -1);
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 2: {
      // UTF-8 byte order is code point order.
      int c = a.as_str().compare(b.as_str());
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case 3: {
      const auto& xs = a.items();
      const auto& ys = b.items();
      std::size_t n = std::min(xs.size(), ys.size());
      for (std::size_t i = 0; i < n; ++i)
        if (int c = compare_key_values(xs[i], ys[i])) return c;
      return xs.size() < ys.size() ? -1 : (xs.size() > ys.size() ? 1 : 0);
    }
    default:
      return 0;
  }
}

Value ConstraintBuildState::_comparison_key(const Value& node, const Value& env) {
  Value op = node.get("op");
  KeyBuilder keys(generator, env);
  Value left_key = keys.operand(node.get("left"), NameSet());
  Value right_key = keys.operand(node.get("right"), NameSet());
  if ((is_text(op, "==") || is_text(op, "!=")) && compare_key_values(left_key, right_key) > 0)
    std::swap(left_key, right_key);
  return Value::tuple({Value("cmp"), hashable(op), left_key, right_key});
}

}  // namespace zelmar::sparse_emitter
