// The reach check's view of the model: declared domains, set elements, parameter values, and the
// evaluation of data expressions at one point of the loops (reach_support.hpp).
#include <cmath>
#include <limits>

#include "grb_emitter/reach_support.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/refusal_text.hpp"
#include "shared_types/tuple_sets.hpp"

namespace zelmar::grb_emitter::reach {

namespace {

bool is_type(const Value& node, const char* type) {
  return node.is_dict() && node.get("type") == Value(type);
}

bool is_one_of(const Value& v, std::initializer_list<const char*> texts) {
  const std::string* s = v.if_str();
  if (!s) return false;
  for (const char* t : texts)
    if (*s == t) return true;
  return false;
}

bool is_whole_int(const Value& v) { return v.is_int() || v.is_bool(); }

// The integer of a range bound written as a number node (the compiler core writes them so).
std::optional<std::int64_t> number_of(const Value& node) {
  if (!is_type(node, "number")) return std::nullopt;
  const Value v = node.get("value");
  if (is_whole_int(v)) return v.as_int();
  return std::nullopt;
}

}  // namespace

const Value& unwrapped(const Value& node) {
  const Value* n = &node;
  while (is_type(*n, "parenthesized_expression")) n = &n->at("expression");
  return *n;
}

const Value* variable_name(const Value& node) {
  if (!node.is_dict()) return nullptr;
  const Value type = node.get("type");
  const Value* name = nullptr;
  if (type == Value("name"))
    name = node.as_dict().find(Value("value"));
  else if (type == Value("name_reference_index"))
    name = node.as_dict().find(Value("name"));
  return name && name->is_str() ? name : nullptr;
}

Value normalized_index(const Value& v) {
  if (v.is_bool()) return Value(v.as_int());
  if (v.is_float()) {
    const double d = v.as_float();
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
      return Value(static_cast<std::int64_t>(d));
  }
  return v;
}

bool ElementSet::contains(const Value& v) const {
  try {
    return position.count(v) > 0;
  } catch (const TypeError&) {
    return false;  // an unhashable value is no element
  }
}

// ---- Model ----

Model::Model(const Value& ast, Value data) : ast_(ast), data_(std::move(data)) {
  const Value decls = ast_.is_dict() ? ast_.get("declarations", Value::list()) : Value::list();
  if (!decls.is_sequence()) return;
  for (const Value& decl : decls.items())
    if (decl.is_dict()) declarations_.emplace(decl.get("name"), decl);
}

const Value& Model::declaration(const Value& name) const {
  static const Value none;
  try {
    auto it = declarations_.find(name);
    return it == declarations_.end() ? none : it->second;
  } catch (const TypeError&) {
    return none;
  }
}

bool Model::is_variable(const Value& name) {
  const Value& decl = declaration(name);
  return decl.is_dict() && is_one_of(decl.get("type"), {"dvar", "dvar_indexed"});
}

bool Model::is_continuous(const Value& name) {
  const Value& decl = declaration(name);
  return is_variable(name) && is_one_of(decl.get("var_type"), {"float", "float+"});
}

const ElementSet* Model::set(const Value& name) {
  auto found = sets_.find(name);
  if (found != sets_.end()) return found->second ? &*found->second : nullptr;
  std::optional<ElementSet> out;
  const Value& decl = declaration(name);
  const Value type = decl.is_dict() ? decl.get("type") : Value();
  Value items;
  if (is_one_of(type, {"set_of_tuples", "set_of_tuples_external"}) && name.is_str()) {
    items = tuple_set_elements(name.as_str(), ast_, data_);
  } else if (is_one_of(type, {"typed_set", "typed_set_external", "set_declaration"})) {
    items = data_.is_dict() && data_.has(name) ? data_.at(name) : decl.get("value");
    if (items.is_dict() && items.has("elements")) items = items.at("elements");
  }
  if (items.is_sequence()) {
    ElementSet s;
    s.items = items.items();
    bool all_int = true;
    Span span{std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()};
    try {
      for (std::size_t i = 0; i < s.items.size(); ++i) {
        s.position.emplace(s.items[i], i);
        if (s.items[i].is_int()) {
          span.lo = std::min(span.lo, s.items[i].as_int());
          span.hi = std::max(span.hi, s.items[i].as_int());
        } else {
          all_int = false;
        }
      }
      if (all_int) s.int_span = s.items.empty() ? Span{} : span;
      out = std::move(s);
    } catch (const TypeError&) {
      out.reset();  // an element that cannot be hashed: not a set the check reads
    }
  }
  auto [it, _] = sets_.emplace(name, std::move(out));
  return it->second ? &*it->second : nullptr;
}

std::optional<Span> Model::range(const Value& name) {
  const Value& decl = declaration(name);
  if (!decl.is_dict() || decl.get("type") != Value("range_declaration_inline")) return std::nullopt;
  std::optional<std::int64_t> lo = number_of(decl.get("start"));
  std::optional<std::int64_t> hi = number_of(decl.get("end"));
  if (lo && hi) return Span{*lo, *hi};
  // Bounds the compiler core did not fold: the data's record of the range.
  if (data_.is_dict() && data_.has(name)) {
    const Value& r = data_.at(name);
    if (r.is_dict() && r.get("type") == Value("range_data") && is_whole_int(r.get("start")) &&
        is_whole_int(r.get("end")))
      return Span{r.get("start").as_int(), r.get("end").as_int()};
  }
  return std::nullopt;
}

std::optional<Value> Model::scalar(const Value& name) {
  const Value& decl = declaration(name);
  if (!decl.is_dict() || !is_one_of(decl.get("type"), {"parameter_inline", "parameter_external",
                                                       "parameter_external_explicit"}))
    return std::nullopt;
  if (data_.is_dict() && data_.has(name)) return data_.at(name);
  if (decl.has("value")) return decl.at("value");
  return std::nullopt;
}

int Model::field_position(const Value& tuple_type, const Value& field) {
  const Value& decl = declaration(tuple_type);
  if (!decl.is_dict() || decl.get("type") != Value("tuple_type")) return -1;
  const Value fields = decl.get("fields", Value::list());
  if (!fields.is_sequence()) return -1;
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].is_dict() && fields[i].get("name") == field) return static_cast<int>(i);
  return -1;
}

std::optional<Dim> Model::dim_of(const Value& dim_node) {
  Dim d;
  const Value type = dim_node.is_dict() ? dim_node.get("type") : Value();
  if (type == Value("range_index") || type == Value("named_range_dimension")) {
    std::optional<std::int64_t> lo = number_of(dim_node.get("start"));
    std::optional<std::int64_t> hi = number_of(dim_node.get("end"));
    if (lo && hi) {
      d.range = Span{*lo, *hi};
      return d;
    }
    if (type == Value("named_range_dimension"))
      if (std::optional<Span> r = range(dim_node.get("name"))) {
        d.range = *r;
        return d;
      }
    return std::nullopt;
  }
  if (type == Value("named_set_dimension")) {
    d.is_set = true;
    d.set_name = dim_node.get("name");
    d.set = set(d.set_name);
    if (!d.set) return std::nullopt;
    const Value& set_decl = declaration(d.set_name);
    d.tuple_set = set_decl.is_dict() &&
                  is_one_of(set_decl.get("type"), {"set_of_tuples", "set_of_tuples_external"});
    return d;
  }
  return std::nullopt;
}

Value Model::parameter_values(const Value& decl) const {
  const Value& name = decl.at("name");
  if (data_.is_dict() && data_.has(name)) return data_.at(name);
  return decl.get("value");
}

const Array* Model::array(const Value& name) {
  auto found = arrays_.find(name);
  if (found != arrays_.end()) return found->second ? &*found->second : nullptr;
  std::optional<Array> out;
  const Value& decl = declaration(name);
  const Value type = decl.is_dict() ? decl.get("type") : Value();
  Array a;
  std::vector<Value> dim_nodes;
  bool known = true;
  if (type == Value("dvar_indexed")) {
    a.kind = Array::Kind::Variable;
  } else if (is_one_of(type, {"parameter_inline_indexed", "parameter_external_indexed",
                              "parameter_external_explicit_indexed"})) {
    a.kind = Array::Kind::Parameter;
    a.values = parameter_values(decl);
  } else if (is_one_of(type, {"tuple_array", "tuple_array_external"})) {
    a.kind = Array::Kind::TupleArray;
    a.values = parameter_values(decl);
    Value dim = Value::dict();
    dim.set("type", "named_set_dimension");
    dim.set("name", decl.get("index_set"));
    dim_nodes.push_back(dim);
  } else {
    known = false;
  }
  if (known && a.kind != Array::Kind::TupleArray) {
    const Value dims = decl.get("dimensions", Value::list());
    if (dims.is_sequence()) dim_nodes = dims.items();
  }
  if (known && !dim_nodes.empty()) {
    for (const Value& node : dim_nodes) {
      std::optional<Dim> d = dim_of(node);
      if (!d) {
        known = false;
        break;
      }
      a.dims.push_back(std::move(*d));
    }
    if (known) out = std::move(a);
  }
  auto [it, _] = arrays_.emplace(name, std::move(out));
  return it->second ? &*it->second : nullptr;
}

template <class F>
bool Model::each_leaf(const Value& values, std::size_t depth, std::size_t dims, F& f) {
  if (depth == dims) return f(values);
  if (values.is_sequence()) {
    for (const Value& v : values.items())
      if (!each_leaf(v, depth + 1, dims, f)) return false;
    return true;
  }
  if (values.is_dict()) {
    for (const auto& [key, v] : values.as_dict())
      if (!each_leaf(v, depth + 1, dims, f)) return false;
    return true;
  }
  return false;
}

std::optional<Span> Model::value_span(const Value& name) {
  auto found = value_spans_.find(name);
  if (found != value_spans_.end()) return found->second;
  std::optional<Span> out;
  const Array* a = array(name);
  if (a && a->kind == Array::Kind::Parameter) {
    Span span{std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()};
    auto leaf = [&span](const Value& v) {
      if (!v.is_int()) return false;
      span.lo = std::min(span.lo, v.as_int());
      span.hi = std::max(span.hi, v.as_int());
      return true;
    };
    if (each_leaf(a->values, 0, a->dims.size(), leaf)) out = span;
  }
  value_spans_.emplace(name, out);
  return out;
}

bool Model::may_divide_by_zero(const Value& name) {
  auto found = zero_divisors_.find(name);
  if (found != zero_divisors_.end()) return found->second;
  bool out = true;
  const Array* a = array(name);
  if (a && a->kind == Array::Kind::Parameter) {
    auto leaf = [](const Value& v) {
      return v.is_number() && !(std::fabs(v.as_float()) < refusal_text::kZeroDivisor);
    };
    out = !each_leaf(a->values, 0, a->dims.size(), leaf);
  }
  zero_divisors_.emplace(name, out);
  return out;
}

// ---- Evaluator ----

const Value* Evaluator::bound(const Value& name) const {
  const std::string* text = name.if_str();
  if (!text) return nullptr;
  for (auto it = env_.rbegin(); it != env_.rend(); ++it)
    if (*it->first == *text) return &it->second;
  return nullptr;
}

std::int64_t Evaluator::to_int(const Value& v) const {
  const Value n = normalized_index(v);
  if (!n.is_int()) throw CannotTell{};
  return n.as_int();
}

Value Evaluator::eval(const Value& node) {
  if (!node.is_dict()) return node;  // a plain value (an element of a tuple literal)
  const Value type_value = node.get("type");
  const std::string* type_text = type_value.if_str();
  if (!type_text) throw CannotTell{};
  const std::string& t = *type_text;
  if (t == "number" || t == "number_literal_index" || t == "string_literal")
    return node.at("value");
  if (t == "boolean_literal") return Value(node.at("value").truthy());
  if (t == "name" || t == "name_reference_index") {
    const Value* name = variable_name(node);
    if (!name) throw CannotTell{};
    if (const Value* v = bound(*name)) return *v;
    if (std::optional<Value> v = model_.scalar(*name)) return *v;
    throw CannotTell{};
  }
  if (t == "parenthesized_expression") return eval(node.at("expression"));
  if (t == "uminus") {
    const Value v = eval(node.at("value"));
    if (v.is_int() || v.is_bool()) {
      if (v.as_int() == std::numeric_limits<std::int64_t>::min()) throw CannotTell{};
      return Value(-v.as_int());
    }
    if (v.is_float()) return Value(-v.as_float());
    throw CannotTell{};
  }
  if (t == "not") return Value(!eval(node.at("value")).truthy());
  if (t == "and") {
    if (!eval(node.at("left")).truthy()) return Value(false);
    return Value(eval(node.at("right")).truthy());
  }
  if (t == "or") {
    if (eval(node.at("left")).truthy()) return Value(true);
    return Value(eval(node.at("right")).truthy());
  }
  if (t == "implies") {
    if (!eval(node.at("left")).truthy()) return Value(true);
    return Value(eval(node.at("right")).truthy());
  }
  if (t == "conditional")
    return eval(eval(node.at("condition")).truthy() ? node.at("then") : node.at("else"));
  if (t == "binop" || t == "constraint") return eval_binop(node);
  if (t == "indexed_name") return element(node);
  if (t == "field_access" || t == "field_access_index") return field(node);
  if (t == "tuple_literal") {
    std::vector<Value> items;
    for (const Value& e : node.get("elements", Value::list()).items()) items.push_back(eval(e));
    return Value::tuple(std::move(items));
  }
  if (t == "minl" || t == "maxl") {
    const Value args = node.get("args", Value::list());
    if (!args.is_sequence() || args.size() == 0) throw CannotTell{};
    Value best;
    for (const Value& a : args.items()) {
      Value v = eval(a);
      if (!v.is_number()) throw CannotTell{};
      if (best.is_none() || (t == "minl" ? py_lt(v, best) : py_gt(v, best))) best = v;
    }
    return best;
  }
  if (t == "funcall") {
    const Value args = node.get("args", Value::list());
    if (node.get("name") == Value("sqrt") && args.is_sequence() && args.size() == 1) {
      const Value v = eval(args[0]);
      if (!v.is_number() || v.as_float() < 0) throw CannotTell{};
      return Value(std::sqrt(v.as_float()));
    }
    throw CannotTell{};
  }
  if (t == "sum") return eval_sum(node);
  throw CannotTell{};
}

Value Evaluator::eval_binop(const Value& node) {
  const Value& op_value = node.at("op");
  const std::string* op_text = op_value.if_str();
  if (!op_text) throw CannotTell{};
  const std::string& op = *op_text;
  const Value l = eval(node.at("left"));
  const Value r = eval(node.at("right"));
  if (op == "/") {
    if (!r.is_number()) throw CannotTell{};
    if (std::fabs(r.as_float()) < refusal_text::kZeroDivisor)
      throw SemanticError(refusal_text::kDivisionByZero);
  }
  try {
    if (op == "==") return Value(l == r);
    if (op == "!=") return Value(l != r);
    if (op == "<") return Value(py_lt(l, r));
    if (op == "<=") return Value(py_le(l, r));
    if (op == ">") return Value(py_gt(l, r));
    if (op == ">=") return Value(py_ge(l, r));
  } catch (const PyError&) {
    throw CannotTell{};
  }
  if (!l.is_number() || !r.is_number()) throw CannotTell{};
  if (op == "/") return Value(l.as_float() / r.as_float());
  if (is_whole_int(l) && is_whole_int(r)) {
    const std::int64_t a = l.as_int(), b = r.as_int();
    std::int64_t out = 0;
    bool overflow = true;
    if (op == "+") overflow = __builtin_add_overflow(a, b, &out);
    if (op == "-") overflow = __builtin_sub_overflow(a, b, &out);
    if (op == "*") overflow = __builtin_mul_overflow(a, b, &out);
    if (overflow) throw CannotTell{};
    return Value(out);
  }
  const double a = l.as_float(), b = r.as_float();
  if (op == "+") return Value(a + b);
  if (op == "-") return Value(a - b);
  if (op == "*") return Value(a * b);
  throw CannotTell{};
}

Value Evaluator::eval_sum(const Value& node) {
  const Value iterators = node.get("iterators", Value::list());
  if (!iterators.is_sequence() || iterators.size() == 0) throw CannotTell{};
  std::vector<Frame> frames;
  for (const Value& it : iterators.items()) frames.push_back(Frame{&it});
  const Value filter = node.get("index_constraint");
  if (!filter.is_none()) frames.back().filter = &node.at("index_constraint");
  const Value& term = node.at("expression");
  std::int64_t whole = 0;
  double real = 0;
  bool is_real = false;
  auto add = [&] {
    const Value v = eval(term);
    if (!v.is_number()) throw CannotTell{};
    if (!is_real && is_whole_int(v) && !__builtin_add_overflow(whole, v.as_int(), &whole)) return;
    if (!is_real) real = static_cast<double>(whole);
    is_real = true;
    real += v.as_float();
  };
  each_point(frames, 0, frames.size(), add);
  return is_real ? Value(real) : Value(whole);
}

Value Evaluator::field(const Value& node) {
  const Value& base_node = node.at("base");
  const Value base = eval(base_node);
  const Value tuple_type = base_node.is_dict() ? base_node.get("sem_type") : Value();
  const int at = model_.field_position(tuple_type, node.at("field"));
  if (at < 0 || !base.is_tuple() || static_cast<std::size_t>(at) >= base.size()) throw CannotTell{};
  return base[static_cast<std::size_t>(at)];
}

Value Evaluator::eval_index(const Value& node) {
  const Value& n = unwrapped(node);
  const Value type = n.is_dict() ? n.get("type") : Value();
  if (type == Value("binop")) {
    const Value& op = n.at("op");
    const Value l = eval_index(n.at("left"));
    const Value r = eval_index(n.at("right"));
    if (l.is_int() && r.is_int()) {
      const std::int64_t a = l.as_int(), b = r.as_int();
      std::int64_t out = 0;
      bool overflow;
      if (op == Value("+"))
        overflow = __builtin_add_overflow(a, b, &out);
      else if (op == Value("-"))
        overflow = __builtin_sub_overflow(a, b, &out);
      else if (op == Value("*"))
        overflow = __builtin_mul_overflow(a, b, &out);
      else
        throw SemanticError("Semantic Error: Unsupported operator in index: " + py_str(op));
      if (overflow) throw CannotTell{};
      return Value(out);
    }
    if (op == Value("/"))
      throw SemanticError("Semantic Error: Unsupported operator in index: " + py_str(op));
    // Anything else is no element of an integer domain; the domain check says so.
    return normalized_index(eval(n));
  }
  if (type == Value("uminus")) {
    const Value v = eval_index(n.at("value"));
    if (v.is_int() && v.as_int() != std::numeric_limits<std::int64_t>::min())
      return Value(-v.as_int());
    return normalized_index(eval(n));
  }
  if (type == Value("tuple_literal")) {
    std::vector<Value> items;
    for (const Value& e : n.get("elements", Value::list()).items())
      items.push_back(e.is_dict() && e.get("type") == Value("tuple_literal")
                          ? eval_index(e)
                          : normalized_index(eval(e)));
    return Value::tuple(std::move(items));
  }
  return normalized_index(eval(n));
}

std::vector<Value> Evaluator::check_access(const Value& node, const Array& arr) {
  const Value dims = node.get("dimensions", Value::list());
  if (!dims.is_sequence() || dims.size() != arr.dims.size()) throw CannotTell{};
  std::vector<Value> indices;
  indices.reserve(dims.size());
  for (const Value& d : dims.items()) indices.push_back(eval_index(d));
  const std::string name = py_str(node.at("name"));
  if (arr.over_tuple_set()) {
    if (!arr.dims[0].set->contains(indices[0]))
      throw SemanticError(refusal_text::tuple_key_not_found(name, indices[0]));
    return indices;
  }
  // A decision variable names every index outside its domain; data is read one dimension after
  // the other, so it names the first (an index outside a set before any other).
  std::vector<std::string> every, outside_sets;
  std::optional<std::string> first_range;
  for (std::size_t k = 0; k < indices.size(); ++k) {
    const Dim& d = arr.dims[k];
    const Value& v = indices[k];
    if (d.is_set) {
      if (d.set->contains(v)) continue;
      every.push_back(refusal_text::outside_set(v, d.set_name));
      outside_sets.push_back(every.back());
    } else if (!v.is_int() || v.as_int() < d.range.lo || v.as_int() > d.range.hi) {
      every.push_back(refusal_text::outside_range(v, d.range.lo, d.range.hi));
      if (!first_range) first_range = every.back();
    }
  }
  if (every.empty()) return indices;
  if (arr.kind == Array::Kind::Variable)
    throw SemanticError(refusal_text::out_of_domain(name, indices, every));
  if (!outside_sets.empty())
    throw SemanticError(refusal_text::out_of_domain(name, indices, outside_sets));
  throw SemanticError(refusal_text::out_of_domain(name, indices, {*first_range}));
}

Value Evaluator::element(const Value& node) {
  const Array* arr = model_.array(node.at("name"));
  if (!arr || arr->kind == Array::Kind::Variable) throw CannotTell{};
  const std::vector<Value> indices = check_access(node, *arr);
  Value cur = arr->values;
  for (std::size_t k = 0; k < indices.size(); ++k) {
    const Dim& d = arr->dims[k];
    if (cur.is_dict()) {
      const Value* next = nullptr;
      try {
        next = cur.as_dict().find(indices[k]);
      } catch (const TypeError&) {
      }
      if (!next) throw CannotTell{};
      cur = *next;
      continue;
    }
    if (!cur.is_sequence()) throw CannotTell{};
    std::size_t at = 0;
    if (d.is_set) {
      auto it = d.set->position.find(indices[k]);
      if (it == d.set->position.end()) throw CannotTell{};
      at = it->second;
    } else {
      at = static_cast<std::size_t>(indices[k].as_int() - d.range.lo);
    }
    if (at >= cur.size()) throw CannotTell{};
    cur = cur[at];
  }
  return cur;
}

void Evaluator::check_divisor(const Value& node) {
  const Value v = eval(node);
  if (!v.is_number()) throw CannotTell{};
  if (std::fabs(v.as_float()) < refusal_text::kZeroDivisor)
    throw SemanticError(refusal_text::kDivisionByZero);
}

}  // namespace zelmar::grb_emitter::reach
