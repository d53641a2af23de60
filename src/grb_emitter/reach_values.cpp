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
  // The dict test comes first, so a plain value or an absent node answers false without being
  // asked for a key.
  return node.is_dict() && node.get("type") == Value(type);
}

bool is_one_of(const Value& v, std::initializer_list<const char*> texts) {
  const std::string* s = v.if_str();
  if (!s) return false;
  for (const char* t : texts)
    if (*s == t) return true;
  return false;
}

// Booleans count as integers here, as in Python, so callers may use as_int() on either: true reads
// as 1.
bool is_whole_int(const Value& v) { return v.is_int() || v.is_bool(); }

// The integer of a range bound written as a number node (the compiler core writes them so).
std::optional<std::int64_t> number_of(const Value& node) {
  if (!is_type(node, "number")) return std::nullopt;
  const Value v = node.get("value");
  // A bound written as a float, such as 5.0, is not taken. The caller sees no bound and falls back
  // to the data or gives up.
  if (is_whole_int(v)) return v.as_int();
  return std::nullopt;
}

}  // namespace

const std::string* type_text(const Value& node) {
  if (!node.is_dict()) return nullptr;
  // The key is built once, since this lookup runs for every node whose kind is asked. The returned
  // pointer points into the node and is valid only as long as the node is.
  static const Value kType("type");
  const Value* type = node.as_dict().find(kType);
  return type ? type->if_str() : nullptr;
}

const Value& unwrapped(const Value& node) {
  const Value* n = &node;
  // Peels nested parentheses, so ((x)) gives x. A parenthesized node without an inner expression
  // is returned as it stands, which also ends the loop.
  while (type_is(*n, "parenthesized_expression")) {
    const Value* inner = n->as_dict().find(keys::kExpression);
    if (!inner) break;
    n = inner;
  }
  return *n;
}

const Value* variable_name(const Value& node) {
  const std::string* type = type_text(node);
  if (!type) return nullptr;
  const Value* name = nullptr;
  if (*type == "name")
    name = node.as_dict().find(keys::kValue);
  else if (*type == "name_reference_index")
    name = node.as_dict().find(keys::kName);
  // A name that is missing or not a string gives null, so callers may read the result as text.
  return name && name->is_str() ? name : nullptr;
}

Value normalized_index(const Value& v) {
  if (v.is_bool()) return Value(v.as_int());
  if (v.is_float()) {
    const double d = v.as_float();
    // Whole floats become integers so that 3.0 finds the element 3, while 3.5 stays a float. The
    // limit 9.0e15 lies just under 2^53, where each whole number is still exact as a double and
    // the cast cannot overflow.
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
  // A lasting empty value lets the function return a reference even when nothing is found. Callers
  // test is_dict() on the result instead of a pointer.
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
  // Results are kept by name, failures included, so a set that cannot be read is tried only once.
  // Dim::set stores the returned pointer, so an entry must not be removed or replaced while arrays
  // that use it exist.
  auto found = sets_.find(name);
  if (found != sets_.end()) return found->second ? &*found->second : nullptr;
  std::optional<ElementSet> out;
  const Value& decl = declaration(name);
  const Value type = decl.is_dict() ? decl.get("type") : Value();
  Value items;
  if (is_one_of(type, {"set_of_tuples", "set_of_tuples_external"}) && name.is_str()) {
    items = tuple_set_elements(name.as_str(), ast_, data_);
  } else if (is_one_of(type, {"typed_set", "typed_set_external", "set_declaration"})) {
    // Values from the data win over the value written in the declaration.
    items = data_.is_dict() && data_.has(name) ? data_.at(name) : decl.get("value");
    if (items.is_dict() && items.has("elements")) items = items.at("elements");
  }
  if (items.is_sequence()) {
    ElementSet s;
    s.items = items.items();
    bool all_int = true;
    // The span starts inverted, so the first integer sets both ends: elements 5, 3, 7 give 5..5,
    // then 3..5, then 3..7.
    Span span{std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()};
    try {
      for (std::size_t i = 0; i < s.items.size(); ++i) {
        // A repeated element keeps its first position: 4, 4, 6 maps 4 to 0 and 6 to 2. Positions
        // therefore still match the places in items, which element() relies on when it indexes a
        // list of values.
        s.position.emplace(s.items[i], i);
        if (s.items[i].is_int()) {
          span.lo = std::min(span.lo, s.items[i].as_int());
          span.hi = std::max(span.hi, s.items[i].as_int());
        } else {
          all_int = false;
        }
      }
      // Only a set made wholly of integers gets a span. An empty set gets the default Span, so the
      // inverted start values do not leak out.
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
  // Both bounds must be literal numbers to be used. If one is missing, both come from the data,
  // and the two sources are not mixed.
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
  // The data overrides the declared value. With neither, the result is empty, and eval() turns
  // that into CannotTell.
  if (data_.is_dict() && data_.has(name)) return data_.at(name);
  if (decl.has("value")) return decl.at("value");
  return std::nullopt;
}

// Turns a field name into its place in the tuple, counted from 0, because tuple values carry no
// field names. The result is -1 when the type is not a declared tuple type or has no such field.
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
  // Literal bounds on the dimension itself come first. Only a named range can fall back to the
  // declaration through range(); a plain range without literal bounds has no domain here.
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
    // Without readable elements membership cannot be decided, so the dimension is refused, and
    // array() then refuses the whole array.
    if (!d.set) return std::nullopt;
    const Value& set_decl = declaration(d.set_name);
    d.tuple_set = set_decl.is_dict() &&
                  is_one_of(set_decl.get("type"), {"set_of_tuples", "set_of_tuples_external"});
    return d;
  }
  return std::nullopt;
}

Value Model::parameter_values(const Value& decl) const {
  // The declaration must have a name. If neither the data nor the declaration holds a value, the
  // result is none, which each_leaf() rejects for an array with dimensions.
  const Value& name = decl.at("name");
  if (data_.is_dict() && data_.has(name)) return data_.at(name);
  return decl.get("value");
}

const Array* Model::array(const Value& name) {
  // As in set(), failures are stored as well as successes, so an array with an unreadable
  // dimension is not rebuilt at each access.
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
    // A tuple array names one index set instead of listing dimensions. Writing that set as a
    // dimension node lets dim_of() treat it like the others.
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
  // A declaration without dimensions yields no array, so a returned Array has at least one
  // dimension.
  if (known && !dim_nodes.empty()) {
    for (const Value& node : dim_nodes) {
      std::optional<Dim> d = dim_of(node);
      if (!d) {
        // One unreadable dimension drops the array, since an access could be checked only in part.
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

// Walks nested values down to the given number of dimensions and calls f on each leaf. It returns
// false as soon as f does or when a level is neither list nor dict. With dims 2, [[1, 2], [3, 4]]
// visits 1, 2, 3, 4, while [[1, 2], 3] stops at the 3, which has no second level. Empty containers
// return true without calling f.
template <class F>
bool Model::each_leaf(const Value& values, std::size_t depth, std::size_t dims, F& f) {
  // Depth alone decides what a leaf is. A list found at this depth goes to f whole, and f must
  // judge it.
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
    // The ends start inverted as in set(). An array that holds no values keeps them so, with lo
    // above hi, and a caller must expect that.
    Span span{std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()};
    auto leaf = [&span](const Value& v) {
      // One value that is not an integer leaves the array without a span, as the bounds would no
      // longer cover everything in it.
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

std::optional<double> Model::magnitude(const Value& name, int field) {
  // The field is part of the cache key because one name can be asked for several tuple fields,
  // each with its own largest value. A negative field selects the parameter array of that name
  // instead of a tuple set.
  const Value key = Value::tuple({name, Value(static_cast<std::int64_t>(field))});
  auto found = magnitudes_.find(key);
  if (found != magnitudes_.end()) return found->second;
  std::optional<double> out;
  double largest = 0;
  auto leaf = [&largest](const Value& v) {
    if (!v.is_number() || !std::isfinite(v.as_float())) return false;
    // Absolute values are compared, so -7 and 3 give 7. With no values at all the result stays 0.
    largest = std::max(largest, std::fabs(v.as_float()));
    return true;
  };
  if (field >= 0) {
    if (const ElementSet* set = this->set(name)) {
      bool all = true;
      for (const Value& e : set->items) {
        const auto at = static_cast<std::size_t>(field);
        // The size test must precede the access. A single element that is no tuple, is too short
        // or holds no finite number at this place leaves the magnitude unknown.
        if (!e.is_tuple() || at >= e.size() || !leaf(e[at])) {
          all = false;
          break;
        }
      }
      if (all) out = largest;
    }
  } else if (const Array* a = array(name); a && a->kind == Array::Kind::Parameter) {
    if (each_leaf(a->values, 0, a->dims.size(), leaf)) out = largest;
  }
  magnitudes_.emplace(key, out);
  return out;
}

bool Model::may_divide_by_zero(const Value& name) {
  auto found = zero_divisors_.find(name);
  if (found != zero_divisors_.end()) return found->second;
  // The answer is true until every value has been seen to be a number of at least kZeroDivisor in
  // size. Names that are not parameter arrays, and values of another shape, thus count as possible
  // zero divisors.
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

NodeKind kind_of(const Value& node) {
  const std::string* text = type_text(node);
  if (!text) return NodeKind::Other;
  // Types that are evaluated alike share a kind: a string literal only hands back its value, as a
  // number does, and a constraint has the same left, op and right as a binop. Unlisted types
  // become Other, which eval() answers with CannotTell.
  static const std::unordered_map<std::string_view, NodeKind> kinds = {
      {"number", NodeKind::Number},
      {"number_literal_index", NodeKind::Number},
      {"string_literal", NodeKind::Number},
      {"boolean_literal", NodeKind::Boolean},
      {"name", NodeKind::Name},
      {"name_reference_index", NodeKind::NameIndex},
      {"parenthesized_expression", NodeKind::Parenthesized},
      {"uminus", NodeKind::Minus},
      {"not", NodeKind::Not},
      {"and", NodeKind::And},
      {"or", NodeKind::Or},
      {"implies", NodeKind::Implies},
      {"conditional", NodeKind::Conditional},
      {"binop", NodeKind::Binop},
      {"constraint", NodeKind::Binop},
      {"indexed_name", NodeKind::Indexed},
      {"field_access", NodeKind::Field},
      {"field_access_index", NodeKind::Field},
      {"tuple_literal", NodeKind::Tuple},
      {"minl", NodeKind::Minl},
      {"maxl", NodeKind::Maxl},
      {"funcall", NodeKind::Call},
      {"sum", NodeKind::Sum},
  };
  auto it = kinds.find(*text);
  return it == kinds.end() ? NodeKind::Other : it->second;
}

const Value& entry(const Value& node, const Value& key) {
  const Value* v = node.as_dict().find(key);
  if (!v) throw CannotTell{};
  return *v;
}

const Value* Evaluator::bound(const Value& name) const {
  const std::string* text = name.if_str();
  if (!text) return nullptr;
  // The search runs from the newest binding back, so an inner loop's variable hides an outer one
  // of the same name.
  for (auto it = env_.rbegin(); it != env_.rend(); ++it)
    if (*it->first == *text) return &it->second;
  return nullptr;
}

std::int64_t Evaluator::to_int(const Value& v) const {
  // 4.0 is accepted as 4, while 4.5 or a string ends in CannotTell.
  const Value n = normalized_index(v);
  if (!n.is_int()) throw CannotTell{};
  return n.as_int();
}

const Evaluator::Parts& Evaluator::parts(const Value& node) {
  const Dict& d = node.as_dict();
  // The cache is keyed by the address of the node's dict and holds pointers into it, so nodes must
  // stay alive and unchanged while the evaluator is used. eval() keeps the returned reference
  // while subnodes add entries, so the map must be one whose references survive insertion.
  auto found = parts_.find(&d);
  if (found != parts_.end()) return found->second;
  Parts p;
  p.kind = kind_of(node);
  auto at = [&d](const Value& key) { return d.find(key); };
  switch (p.kind) {
    case NodeKind::Number:
    case NodeKind::Boolean:
    case NodeKind::Minus:
    case NodeKind::Not:
      p.a = at(keys::kValue);
      break;
    case NodeKind::Name:
    case NodeKind::NameIndex:
      p.a = variable_name(node);
      break;
    case NodeKind::Parenthesized:
      p.a = at(keys::kExpression);
      break;
    case NodeKind::And:
    case NodeKind::Or:
    case NodeKind::Implies:
    case NodeKind::Binop:
      p.a = at(keys::kLeft);
      p.b = at(keys::kRight);
      // And, Or and Implies do not need an operator text, so a missing one is no error yet.
      // eval_binop() and eval_index() raise CannotTell for it.
      if (const Value* op = at(keys::kOp)) p.op = op->if_str();
      break;
    case NodeKind::Conditional:
      p.a = at(keys::kCondition);
      p.b = at(keys::kThen);
      p.c = at(keys::kElse);
      break;
    case NodeKind::Indexed:
      p.a = at(keys::kDimensions);
      p.b = at(keys::kName);
      break;
    case NodeKind::Field:
      p.a = at(keys::kBase);
      p.b = at(keys::kField);
      break;
    case NodeKind::Tuple:
      p.a = at(keys::kElements);
      break;
    case NodeKind::Minl:
    case NodeKind::Maxl:
    case NodeKind::Call:
      p.a = at(keys::kArgs);
      break;
    case NodeKind::Sum:
    case NodeKind::Other:
      break;
  }
  return parts_.emplace(&d, p).first->second;
}

namespace {

// Missing children are stored as null by parts() and turn into CannotTell only here, when
// evaluation really needs them.
const Value& required(const Value* v) {
  if (!v) throw CannotTell{};
  return *v;
}

}  // namespace

Value Evaluator::eval(const Value& node) {
  if (!node.is_dict()) return node;  // a plain value (an element of a tuple literal)
  const Parts& p = parts(node);
  switch (p.kind) {
    case NodeKind::Number:
      return required(p.a);
    case NodeKind::Boolean:
      return Value(required(p.a).truthy());
    case NodeKind::Name:
    case NodeKind::NameIndex: {
      const Value& name = required(p.a);
      // Loop variables are looked up before scalar parameters, so an iterator hides a parameter of
      // the same name.
      if (const Value* v = bound(name)) return *v;
      if (std::optional<Value> v = model_.scalar(name)) return *v;
      throw CannotTell{};
    }
    case NodeKind::Parenthesized:
      return eval(required(p.a));
    case NodeKind::Minus: {
      const Value v = eval(required(p.a));
      if (v.is_int() || v.is_bool()) {
        // The smallest 64-bit integer has no positive counterpart, so negating it would overflow.
        if (v.as_int() == std::numeric_limits<std::int64_t>::min()) throw CannotTell{};
        return Value(-v.as_int());
      }
      if (v.is_float()) return Value(-v.as_float());
      throw CannotTell{};
    }
    case NodeKind::Not:
      return Value(!eval(required(p.a)).truthy());
    case NodeKind::And:
      // The right side is evaluated only when the left is true. In a condition such as i > 1 and
      // a[i-1] > 0, the point i = 1 stops at the left side, so a[0] raises no domain error. Or and
      // Implies skip their right side in the same way.
      if (!eval(required(p.a)).truthy()) return Value(false);
      return Value(eval(required(p.b)).truthy());
    case NodeKind::Or:
      if (eval(required(p.a)).truthy()) return Value(true);
      return Value(eval(required(p.b)).truthy());
    case NodeKind::Implies:
      if (!eval(required(p.a)).truthy()) return Value(true);
      return Value(eval(required(p.b)).truthy());
    case NodeKind::Conditional:
      // Only the chosen branch is evaluated, so a bad access or a zero division in the other one
      // is not reported.
      return eval(eval(required(p.a)).truthy() ? required(p.b) : required(p.c));
    case NodeKind::Binop:
      return eval_binop(p);
    case NodeKind::Indexed:
      return element(node);
    case NodeKind::Field:
      return field(node);
    case NodeKind::Tuple: {
      std::vector<Value> items;
      if (p.a)
        for (const Value& e : p.a->items()) items.push_back(eval(e));
      return Value::tuple(std::move(items));
    }
    case NodeKind::Minl:
    case NodeKind::Maxl: {
      const Value& args = required(p.a);
      if (!args.is_sequence() || args.size() == 0) throw CannotTell{};
      Value best;
      for (const Value& a : args.items()) {
        Value v = eval(a);
        if (!v.is_number()) throw CannotTell{};
        // The comparison is strict, so the first of equal arguments wins and keeps its type:
        // minl(2, 2.0) gives the integer 2.
        if (best.is_none() || (p.kind == NodeKind::Minl ? py_lt(v, best) : py_gt(v, best)))
          best = v;
      }
      return best;
    }
    case NodeKind::Call: {
      const Value& args = required(p.a);
      if (node.get("name") == Value("sqrt") && args.is_sequence() && args.size() == 1) {
        const Value v = eval(args[0]);
        // A negative argument has no real root, and CannotTell keeps a NaN out of later
        // comparisons.
        if (!v.is_number() || v.as_float() < 0) throw CannotTell{};
        return Value(std::sqrt(v.as_float()));
      }
      throw CannotTell{};
    }
    case NodeKind::Sum:
      return eval_sum(node);
    case NodeKind::Other:
      break;
  }
  throw CannotTell{};
}

Value Evaluator::eval_binop(const Parts& p) {
  if (!p.op) throw CannotTell{};
  const std::string& op = *p.op;
  // Both sides are evaluated before the operator is looked at, so an error inside either operand
  // comes before a division by zero at this node.
  const Value l = eval(required(p.a));
  const Value r = eval(required(p.b));
  if (op == "/") {
    if (!r.is_number()) throw CannotTell{};
    if (std::fabs(r.as_float()) < refusal_text::kZeroDivisor)
      throw SemanticError(refusal_text::kDivisionByZero);
  }
  // Comparisons come before the number test below because strings and tuples can be compared too.
  // Operands without an order, such as a string and a number, end in CannotTell.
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
  // Division gives a float even for integers: 7 / 2 is 3.5 and 6 / 2 is 3.0. normalized_index()
  // can turn the latter back into 3.
  if (op == "/") return Value(l.as_float() / r.as_float());
  if (is_whole_int(l) && is_whole_int(r)) {
    const std::int64_t a = l.as_int(), b = r.as_int();
    std::int64_t out = 0;
    // Starting from true makes an unknown operator on integers end in CannotTell, just like a real
    // overflow.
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
  // The frames point into the local iterators value, so it must live until each_point() returns.
  for (const Value& it : iterators.items()) frames.push_back(Frame{&it});
  const Value filter = node.get("index_constraint");
  // The filter may use any of the iterators, so it belongs to the last frame.
  if (!filter.is_none()) frames.back().filter = &node.at("index_constraint");
  const Value& term = node.at("expression");
  std::int64_t whole = 0;
  double real = 0;
  // Integer terms add up exactly in whole until a float term arrives: for 1, 2, 0.5 whole reaches
  // 3, then real starts at 3.0 and ends at 3.5.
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
  // A sum of integers stays an integer, so it can still serve as an index. With no points the
  // result is the integer 0.
  return is_real ? Value(real) : Value(whole);
}

Value Evaluator::field(const Value& node) {
  const Value& base_node = node.at("base");
  const Value base = eval(base_node);
  // The tuple type is read from the base node, not from the value, which is a bare tuple. For
  // fields n and c, the access c on ("a", 4) gives position 1 and so 4.
  const Value tuple_type = base_node.is_dict() ? base_node.get("sem_type") : Value();
  const int at = model_.field_position(tuple_type, node.at("field"));
  if (at < 0 || !base.is_tuple() || static_cast<std::size_t>(at) >= base.size()) throw CannotTell{};
  return base[static_cast<std::size_t>(at)];
}

// Evaluates an index under stricter rules than eval(): +, - and * on integers work, but division
// is a semantic error even when it comes out whole. With i = 4, i + 1 gives 5, while i / 2 is
// refused although eval() would return 2.0.
Value Evaluator::eval_index(const Value& node) {
  const Value& n = unwrapped(node);
  if (!n.is_dict()) return normalized_index(n);
  const Parts& p = parts(n);
  if (p.kind == NodeKind::Binop) {
    const Value l = eval_index(required(p.a));
    const Value r = eval_index(required(p.b));
    if (!p.op) throw CannotTell{};
    const std::string& op = *p.op;
    if (l.is_int() && r.is_int()) {
      const std::int64_t x = l.as_int(), y = r.as_int();
      std::int64_t out = 0;
      bool overflow;
      if (op == "+")
        overflow = __builtin_add_overflow(x, y, &out);
      else if (op == "-")
        overflow = __builtin_sub_overflow(x, y, &out);
      else if (op == "*")
        overflow = __builtin_mul_overflow(x, y, &out);
      else
        throw SemanticError("Semantic Error: Unsupported operator in index: " + op);
      if (overflow) throw CannotTell{};
      return Value(out);
    }
    if (op == "/") throw SemanticError("Semantic Error: Unsupported operator in index: " + op);
    // Anything else is no element of an integer domain; the domain check says so.
    return normalized_index(eval(n));
  }
  if (p.kind == NodeKind::Minus) {
    const Value v = eval_index(required(p.a));
    // A negated value that is not an integer goes through eval(), so -(2.5) becomes -2.5 and is
    // left for the domain check to reject. The smallest integer takes that path too and ends in
    // CannotTell there.
    if (v.is_int() && v.as_int() != std::numeric_limits<std::int64_t>::min())
      return Value(-v.as_int());
    return normalized_index(eval(n));
  }
  if (p.kind == NodeKind::Tuple) {
    std::vector<Value> items;
    // Only nested tuples keep the index rules. Other components use plain eval(), so a division
    // inside a tuple is computed, and a result such as 2.0 becomes 2 to match the set's elements.
    if (p.a)
      for (const Value& e : p.a->items())
        items.push_back(kind_of(e) == NodeKind::Tuple ? eval_index(e) : normalized_index(eval(e)));
    return Value::tuple(std::move(items));
  }
  return normalized_index(eval(n));
}

// Returns the normalized indices, one for each dimension, once all lie inside their domains;
// otherwise it throws. A wrong number of indices is CannotTell, not a domain error.
std::vector<Value> Evaluator::check_access(const Value& node, const Array& arr) {
  const Value& dims = required(parts(node).a);
  if (!dims.is_sequence() || dims.size() != arr.dims.size()) throw CannotTell{};
  std::vector<Value> indices;
  indices.reserve(dims.size());
  // All indices are evaluated before the first domain test, because the refusal text quotes the
  // complete list.
  for (const Value& d : dims.items()) indices.push_back(eval_index(d));
  auto name = [&node] { return py_str(entry(node, keys::kName)); };
  if (arr.over_tuple_set()) {
    if (!arr.dims[0].set->contains(indices[0]))
      throw SemanticError(refusal_text::tuple_key_not_found(name(), indices[0]));
    return indices;
  }
  // A decision variable names every index outside its domain; data is read one dimension after
  // the other, so it names the first (an index outside a set before any other).
  std::vector<std::string> every, outside_sets;
  // Take the domains 1..3 and {a, b} with the indices 5 and c. A variable's message names both
  // misses, a parameter's only c. With two ranges 1..3 and the indices 5 and 7, a parameter's
  // message names only 5.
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
    throw SemanticError(refusal_text::out_of_domain(name(), indices, every));
  if (!outside_sets.empty())
    throw SemanticError(refusal_text::out_of_domain(name(), indices, outside_sets));
  // Here something is outside but no set index is, so first_range is certain to hold a value.
  throw SemanticError(refusal_text::out_of_domain(name(), indices, {*first_range}));
}

Value Evaluator::element(const Value& node) {
  const Array* arr = model_.array(required(parts(node).b));
  // A decision variable has no value before solving, so this ends in CannotTell before its indices
  // are checked.
  if (!arr || arr->kind == Array::Kind::Variable) throw CannotTell{};
  const std::vector<Value> indices = check_access(node, *arr);
  Value cur = arr->values;
  for (std::size_t k = 0; k < indices.size(); ++k) {
    const Dim& d = arr->dims[k];
    // Each level may be a dict keyed by index or a list ordered like the dimension's domain, and
    // levels can differ, so the choice is made again at every step.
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
      // A list over a set is ordered like the set's items: in the set 10, 20, 30 the index 20
      // reads place 1.
      at = it->second;
    } else {
      // check_access() has already shown the index to be an integer from lo to hi, so the
      // difference is not negative. In the range 3..7 the index 5 reads place 2.
      at = static_cast<std::size_t>(indices[k].as_int() - d.range.lo);
    }
    // The data can be shorter than the domain. A valid index without a stored value is CannotTell,
    // not a domain error.
    if (at >= cur.size()) throw CannotTell{};
    cur = cur[at];
  }
  return cur;
}

// Tests a divisor by itself with the same threshold as eval_binop(), so no numerator has to be
// evaluated. CannotTell from the divisor passes through to the caller.
void Evaluator::check_divisor(const Value& node) {
  const Value v = eval(node);
  if (!v.is_number()) throw CannotTell{};
  if (std::fabs(v.as_float()) < refusal_text::kZeroDivisor)
    throw SemanticError(refusal_text::kDivisionByZero);
}

}  // namespace zelmar::grb_emitter::reach
