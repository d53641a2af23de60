// The parts of the reach check (reach_check.hpp) that read the model and its data: the declared
// domains of arrays and decision variables, the elements of sets, the values of parameters, and the
// evaluation of data expressions at one point of the model's loops.
//
// Everything here is read from the model AST and from the data mapping as the compiler core gave
// it (the data section rewrites some of its entries for the script; the values do not change).
// Values follow the script's Python: ints stay ints under + - *, '/' gives a float, conditions
// are evaluated from the left and stop as soon as their value is known.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "shared_types/value.hpp"
#include "shared_types/work_stop.hpp"

namespace zelmar::grb_emitter::reach {

// Raised where a value cannot be worked out while the script is generated (a form the check does
// not evaluate): that check is left to the script, never turned into a refusal.
struct CannotTell {};

// An inclusive span of integers; empty when lo > hi.
struct Span {
  std::int64_t lo = 0;
  std::int64_t hi = -1;
  bool empty() const { return lo > hi; }
};

// The elements of a set, in order, with their positions.
struct ElementSet {
  std::vector<Value> items;
  std::unordered_map<Value, std::size_t, PyHash, PyEq> position;
  // Every element an int (not a bool): their smallest and largest.
  std::optional<Span> int_span;
  bool contains(const Value& v) const;
};

// One declared dimension: a range of integers, or the elements of a set (of tuples or not).
struct Dim {
  bool is_set = false;
  Span range;
  Value set_name;
  const ElementSet* set = nullptr;
  bool tuple_set = false;
};

// An indexed declaration the script reads by index: its dimensions and, for data, its values
// (nested by dimension, each level a list in the dimension's order or a mapping by index).
struct Array {
  enum class Kind { Variable, Parameter, TupleArray } kind = Kind::Parameter;
  std::vector<Dim> dims;
  Value values;
  // One dimension over a set of tuples: the index is one tuple, found or not.
  bool over_tuple_set() const { return dims.size() == 1 && dims[0].tuple_set; }
};

// The declarations and the data the checks read, with what they work out cached.
class Model {
 public:
  Model(const Value& ast, Value data);

  // The indexed declaration `name` (a decision variable, a parameter or a tuple array), or null
  // for any other name (or one whose domain cannot be worked out).
  const Array* array(const Value& name);
  // The elements of the set `name`; null when it is no set the model declares.
  const ElementSet* set(const Value& name);
  // The bounds of the range `name`; none when it is no declared range.
  std::optional<Span> range(const Value& name);
  // The value of the scalar parameter `name` (from the data or its declaration); none otherwise.
  std::optional<Value> scalar(const Value& name);
  // The place of `field` in the tuple type `tuple_type`; -1 when there is none.
  int field_position(const Value& tuple_type, const Value& field);
  // Whether `name` is a declared decision variable, and whether one of continuous values.
  bool is_variable(const Value& name);
  bool is_continuous(const Value& name);
  // The smallest and largest values of the parameter `name` when all of them are ints.
  std::optional<Span> value_span(const Value& name);
  // Whether some value of the parameter `name` is not a divisor the rows can take (a number of
  // magnitude below the zero divisor, or no number); true when its values are unknown.
  bool may_divide_by_zero(const Value& name);
  // The largest magnitude of the values of the parameter `name` (or, with `field` at or above 0,
  // of that field of the elements of the set of tuples `name`) when all of them are finite
  // numbers; none otherwise.
  std::optional<double> magnitude(const Value& name, int field = -1);

 private:
  const Value& declaration(const Value& name) const;
  std::optional<Dim> dim_of(const Value& dim_node);
  Value parameter_values(const Value& decl) const;
  // Visits every value of a parameter's nested data; false to stop.
  template <class F>
  static bool each_leaf(const Value& values, std::size_t depth, std::size_t dims, F& f);

  const Value& ast_;
  Value data_;
  std::unordered_map<Value, Value, PyHash, PyEq> declarations_;
  std::unordered_map<Value, std::optional<Array>, PyHash, PyEq> arrays_;
  std::unordered_map<Value, std::optional<ElementSet>, PyHash, PyEq> sets_;
  std::unordered_map<Value, std::optional<Span>, PyHash, PyEq> value_spans_;
  std::unordered_map<Value, bool, PyHash, PyEq> zero_divisors_;
  std::unordered_map<Value, std::optional<double>, PyHash, PyEq> magnitudes_;
};

// The kinds of expression nodes the evaluation tells apart (index nodes with the expressions they
// stand for: "number_literal_index" and "string_literal" read as literals like "number").
enum class NodeKind {
  Other,
  Number,
  Boolean,
  Name,
  NameIndex,
  Parenthesized,
  Minus,
  Not,
  And,
  Or,
  Implies,
  Conditional,
  Binop,
  Indexed,
  Field,
  Tuple,
  Minl,
  Maxl,
  Call,
  Sum
};
// The kind of a node, read without copying its type text.
NodeKind kind_of(const Value& node);
// The type text of a node, not copied; null when it has none.
const std::string* type_text(const Value& node);
// Whether the node's type is `type`.
inline bool type_is(const Value& node, std::string_view type) {
  const std::string* t = type_text(node);
  return t && *t == type;
}
// The entry `key` of a node; CannotTell where it has none.
const Value& entry(const Value& node, const Value& key);

// The keys of the model AST the evaluation reads, made once.
namespace keys {
inline const Value kValue("value");
inline const Value kName("name");
inline const Value kExpression("expression");
inline const Value kLeft("left");
inline const Value kRight("right");
inline const Value kOp("op");
inline const Value kCondition("condition");
inline const Value kThen("then");
inline const Value kElse("else");
inline const Value kElements("elements");
inline const Value kArgs("args");
inline const Value kDimensions("dimensions");
inline const Value kStart("start");
inline const Value kEnd("end");
inline const Value kIterator("iterator");
inline const Value kRange("range");
inline const Value kBase("base");
inline const Value kField("field");
}  // namespace keys

// One iterator of a loop (a forall's or a sum's), or a condition under which a branch is reached.
struct Frame {
  const Value* iterator = nullptr;  // {"iterator": name, "range": node}; null for a condition
  const Value* filter = nullptr;    // the loop's filter, on its last iterator
  const Value* condition = nullptr;
  bool holds = true;  // a branch taken where `condition` is true (false: where it is false)
};

// Evaluates data expressions at one point of the loops: the loop variables bound so far.
class Evaluator {
 public:
  explicit Evaluator(Model& model) : model_(model) {}

  // The value of a data expression. Reading an array checks its indices (check_access); a
  // division checks its divisor.
  Value eval(const Value& node);
  // The value of one index as the back ends read indices: + - * over ints only ('/' is refused),
  // a whole float or a bool read as the int it is.
  Value eval_index(const Value& node);
  // The indices of an access, checked against the declared domain of what it reads: a
  // SemanticError with the back ends' message when one is outside. `arr` is the model's array of
  // the access's name.
  std::vector<Value> check_access(const Value& node, const Array& arr);
  // A SemanticError when the value of `node` is no divisor the rows can take.
  void check_divisor(const Value& node);

  // Calls at_point() at each point of `frames` (in loop order) that the filters and conditions
  // reach; from frame `exists_from` on, only up to the first point reached. Returns whether some
  // point was reached.
  template <class F>
  bool each_point(const std::vector<Frame>& frames, std::size_t k, std::size_t exists_from,
                  F& at_point);
  // Calls f(value) for each value of a loop's range node, in order, until f returns false.
  template <class F>
  void each_value(const Value& range, F&& f);

  void bind(const std::string& name, Value v) { env_.emplace_back(&name, std::move(v)); }
  void unbind() { env_.pop_back(); }
  // Forgets what it read of the nodes (the generator may rewrite a node once its statement is
  // checked).
  void forget_nodes() { parts_.clear(); }

 private:
  // What eval reads of a node, found once: its kind and its operands (by kind: a = value,
  // expression, left, condition, base, elements, args or dimensions; b = right, then, field or
  // name; c = else), and a binop's operator. A missing entry is null.
  struct Parts {
    NodeKind kind = NodeKind::Other;
    const Value* a = nullptr;
    const Value* b = nullptr;
    const Value* c = nullptr;
    const std::string* op = nullptr;
  };
  const Parts& parts(const Value& node);

  const Value* bound(const Value& name) const;
  Value eval_binop(const Parts& p);
  Value eval_sum(const Value& node);
  Value element(const Value& node);
  Value field(const Value& node);
  std::int64_t to_int(const Value& v) const;

  Model& model_;
  std::vector<std::pair<const std::string*, Value>> env_;
  std::unordered_map<const Dict*, Parts> parts_;
};

// The node inside any number of "parenthesized_expression" wrappers.
const Value& unwrapped(const Value& node);
// The name a loop variable reference names ("name" or "name_reference_index"); null otherwise.
const Value* variable_name(const Value& node);
// A bool read as an int, a whole float as the int it is, anything else unchanged.
Value normalized_index(const Value& v);

template <class F>
void Evaluator::each_value(const Value& range, F&& f) {
  // Each value is a step of the walk, which a stop asked for may end (work_stop.hpp).
  if (type_is(range, "range_specifier")) {
    const std::int64_t lo = to_int(eval(entry(range, keys::kStart)));
    const std::int64_t hi = to_int(eval(entry(range, keys::kEnd)));
    for (std::int64_t i = lo; i <= hi; ++i) {
      poll_stop();
      if (!f(Value(i))) return;
      if (i == hi) return;  // no step past INT64_MAX
    }
    return;
  }
  const Value name = range.get("name");
  const bool named_range = type_is(range, "named_range");
  if (named_range) {
    if (std::optional<Span> r = model_.range(name)) {
      for (std::int64_t i = r->lo; i <= r->hi; ++i) {
        poll_stop();
        if (!f(Value(i))) return;
        if (i == r->hi) return;
      }
      return;
    }
  }
  if (named_range || type_is(range, "named_set") || type_is(range, "named_set_dimension")) {
    if (const ElementSet* s = model_.set(name)) {
      for (const Value& v : s->items) {
        poll_stop();
        if (!f(v)) return;
      }
      return;
    }
  }
  throw CannotTell{};
}

template <class F>
bool Evaluator::each_point(const std::vector<Frame>& frames, std::size_t k, std::size_t exists_from,
                           F& at_point) {
  if (k == frames.size()) {
    at_point();
    return true;
  }
  const Frame& frame = frames[k];
  if (!frame.iterator) {
    if (eval(*frame.condition).truthy() != frame.holds) return false;
    return each_point(frames, k + 1, exists_from, at_point);
  }
  const Value& name_value = entry(*frame.iterator, keys::kIterator);
  if (!name_value.is_str()) throw CannotTell{};
  const std::string& name = name_value.as_str();
  bool reached = false;
  each_value(entry(*frame.iterator, keys::kRange), [&](const Value& v) {
    bind(name, v);
    bool here = false;
    try {
      if (!frame.filter || eval(*frame.filter).truthy())
        here = each_point(frames, k + 1, exists_from, at_point);
    } catch (...) {
      unbind();
      throw;
    }
    unbind();
    reached = reached || here;
    return !(here && k >= exists_from);
  });
  return reached;
}

}  // namespace zelmar::grb_emitter::reach
