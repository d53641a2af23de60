// Column names of indexed references: the stored name that an indexed name denotes under an
// environment, the underscore name formatter, and the normalisations of index values.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "shared_types/pytext.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

// An evaluation pair carried as a value: a 2-tuple whose first item is a mapping.
bool is_pair_value(const Value& v) { return v.is_tuple() && v.size() == 2 && v[0].is_dict(); }

void append_printed_joined(std::string& out, const std::vector<Value>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out += '_';
    py_str_to(out, values[i]);
  }
}

// str(int(d)) of an integral float, exactly as Python prints the integer (also beyond 64 bits).
std::string integral_float_text(double d) {
  if (d == 0.0) return "0";
  if (d >= -9223372036854775808.0 && d < 9223372036854775808.0)
    return std::to_string(static_cast<long long>(d));
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.0f", d);
  return buf;
}

// One underscore part of a column name made by _format_varname.
std::string name_part(const Value& v) {
  if (v.is_float()) {
    double d = v.as_float();
    if (std::isfinite(d) && d == std::trunc(d)) return integral_float_text(d);
  }
  if (v.is_number()) return py_str(v);
  std::string text = py_str(v);
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    if (ch == ' ')
      out += '_';
    else if (ch != '\'' && ch != '"')
      out += ch;
  }
  return out;
}

bool lookup_present(const SciPyCSCCodeGenerator& gen, const std::string& candidate) {
  if (gen.var_indices.contains(candidate)) return true;
  return gen.data_dict.is_dict() && gen.data_dict.as_dict().contains(Value(candidate));
}

}  // namespace

std::string SciPyCSCCodeGenerator::_multi_indexed_var_name(const Value& expr, const Value& env,
                                                           const IndexEvaluator& eval_index_expr) {
  if (!expr.is_dict()) throw TypeError(std::string("expr must be a dict, not ") + expr.type_name());
  if (!is_text(expr.at("type"), "indexed_name")) return printed(expr.at("name"));
  std::string base = printed(expr.at("name"));
  Value dims = expr.get("dimensions");
  if (dims.is_none()) dims = Value::list();
  if (!env.is_none() && !env.is_dict())
    throw TypeError(std::string("env must be a dict, not ") + env.type_name());

  std::vector<Value> index_values;
  index_values.reserve(dims.size());
  for (const Value& dim : dims.items()) {
    if (!dim.is_dict())
      throw TypeError(std::string("an index node must be a dict, not ") + dim.type_name());
    Value value;
    if (is_text(dim.get("type"), "number_literal_index")) {
      value = dim.at("value");
    } else if (eval_index_expr) {
      value = eval_index_expr(dim, env.is_none() ? Value::dict() : env).value;
    } else {
      Value key = dim.get("name");
      if (!key.is_none() && env.is_dict()) {
        if (const Value* bound = env.as_dict().find(key)) value = *bound;
      }
    }
    if (is_pair_value(value)) value = value[1];
    index_values.push_back(std::move(value));
  }

  std::string candidate;
  // 1. One tuple index: the bracket name of a variable over a set of tuples.
  if (index_values.size() == 1 && index_values[0].is_tuple()) {
    candidate = base + "[";
    py_repr_to(candidate, index_values[0]);
    candidate += "]";
    if (lookup_present(*this, candidate)) return candidate;
  }
  // 2. The whole index tuple in brackets.
  candidate = base + "[";
  py_repr_to(candidate, Value::tuple(index_values));
  candidate += "]";
  if (lookup_present(*this, candidate)) return candidate;
  // 3 and 4. The underscore name of one value, or of several.
  if (!index_values.empty()) {
    candidate = base + "_";
    append_printed_joined(candidate, index_values);
    if (lookup_present(*this, candidate)) return candidate;
  }
  // 5. A base that is itself an indexed text, flattened into an underscore name.
  if (base.find('[') != std::string::npos && base.find(']') != std::string::npos) {
    std::string clean;
    clean.reserve(base.size());
    for (char ch : base) {
      if (ch == '[' || ch == ',')
        clean += '_';
      else if (ch != ']' && ch != '(' && ch != ')' && ch != ' ')
        clean += ch;
    }
    candidate = clean + "_";
    append_printed_joined(candidate, index_values);
    if (lookup_present(*this, candidate)) return candidate;
  }
  return base;
}

std::string SciPyCSCCodeGenerator::_format_varname(const std::string& base, const Value& indices,
                                                   bool is_tuple_indexed) {
  if (!indices.is_sequence())
    throw TypeError(std::string("indices must be a list or tuple, not ") + indices.type_name());
  if (is_tuple_indexed) {
    if (indices.size() == 0) throw IndexError("list index out of range");
    return base + "[" + py_repr(indices[0]) + "]";
  }
  std::string out = base + "_";
  bool first = true;
  for (const Value& item : indices.items()) {
    if (!first) out += '_';
    first = false;
    if (item.is_tuple()) {
      bool first_sub = true;
      for (const Value& sub : item.items()) {
        if (!first_sub) out += '_';
        first_sub = false;
        out += name_part(sub);
      }
    } else {
      out += name_part(item);
    }
  }
  return out;
}

Value SciPyCSCCodeGenerator::normalize_index(const Value& idx) {
  if (!idx.is_sequence()) return idx;
  std::vector<Value> items;
  items.reserve(idx.size());
  for (const Value& item : idx.items()) items.push_back(normalize_index(item));
  return Value::tuple(std::move(items));
}

Value SciPyCSCCodeGenerator::_normalize_index_for_varname(const Value& idx) const { return idx; }

}  // namespace zelmar::sparse_emitter
