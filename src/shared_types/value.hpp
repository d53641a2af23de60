// Value: one dynamic value type with Python's semantics.
//
// The model AST and the data mapping are trees of generic values (dict, list, tuple, int, float,
// str, bool, None), keyed by labels or by tuples. Copying a Value copies the reference to a
// container, as Python does; clone() copies deeply. A container's identity is its address.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "shared_types/ordered_map.hpp"

namespace zelmar {

class Value;
struct List;
struct Tuple;
class Dict;

// The kinds, in the order Python's type names are reported by type_name().
enum class Kind : std::uint8_t { None, Bool, Int, Float, Str, List, Tuple, Dict };

// Python's type name of a kind: "NoneType", "bool", "int", "float", "str", "list", "tuple", "dict".
const char* kind_name(Kind k);

class Value {
 public:
  Value() noexcept = default;
  Value(const Value&) = default;
  Value& operator=(const Value&) = default;
  Value(Value&& o) noexcept { take(std::move(o)); }
  Value& operator=(Value&& o) noexcept {
    if (this != &o) take(std::move(o));
    return *this;
  }
  Value(std::nullptr_t) noexcept {}
  Value(bool b) noexcept : v_(b) {}
  Value(int i) noexcept : v_(static_cast<std::int64_t>(i)) {}
  Value(long i) noexcept : v_(static_cast<std::int64_t>(i)) {}
  Value(long long i) noexcept : v_(static_cast<std::int64_t>(i)) {}
  Value(unsigned i) noexcept : v_(static_cast<std::int64_t>(i)) {}
  Value(unsigned long i) noexcept : v_(static_cast<std::int64_t>(i)) {}
  Value(unsigned long long i) noexcept : v_(static_cast<std::int64_t>(i)) {}
  Value(double d) noexcept : v_(d) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) noexcept : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(std::shared_ptr<List> l) noexcept;
  Value(std::shared_ptr<Tuple> t) noexcept;
  Value(std::shared_ptr<Dict> d) noexcept;

  // New containers.
  static Value list(std::vector<Value> items = {});
  static Value list(std::initializer_list<Value> items);
  static Value tuple(std::vector<Value> items = {});
  static Value tuple(std::initializer_list<Value> items);
  static Value dict();
  // A dict from key/value pairs in order (later duplicates overwrite, as in a Python literal).
  static Value dict(std::initializer_list<std::pair<Value, Value>> items);

  Kind kind() const noexcept { return static_cast<Kind>(v_.index()); }
  const char* type_name() const noexcept { return kind_name(kind()); }

  bool is_none() const noexcept { return kind() == Kind::None; }
  bool is_bool() const noexcept { return kind() == Kind::Bool; }
  // An int proper (not a bool).
  bool is_int() const noexcept { return kind() == Kind::Int; }
  bool is_float() const noexcept { return kind() == Kind::Float; }
  // isinstance(x, (int, float)): bools count, as in Python.
  bool is_number() const noexcept {
    Kind k = kind();
    return k == Kind::Bool || k == Kind::Int || k == Kind::Float;
  }
  bool is_str() const noexcept { return kind() == Kind::Str; }
  bool is_list() const noexcept { return kind() == Kind::List; }
  bool is_tuple() const noexcept { return kind() == Kind::Tuple; }
  bool is_dict() const noexcept { return kind() == Kind::Dict; }
  // list or tuple
  bool is_sequence() const noexcept { return is_list() || is_tuple(); }

  // Accessors; each throws TypeError when the kind does not match.
  bool as_bool() const;
  // int or bool as int64.
  std::int64_t as_int() const;
  // int, bool or float as double.
  double as_float() const;
  const std::string& as_str() const;
  // The text of a str, or null for any other kind (an unchecked, inlinable as_str for hot paths).
  const std::string* if_str() const noexcept { return std::get_if<std::string>(&v_); }
  List& as_list() const;
  Tuple& as_tuple() const;
  // The items of a list or a tuple.
  std::vector<Value>& items() const;
  Dict& as_dict() const;

  // Identity of a container (its address); null for scalars.
  const void* identity() const noexcept;
  // Python's `is` for containers; for scalars, equal kind and equal content.
  bool same_object(const Value& other) const noexcept;

  // Deep copy: new containers all the way down.
  Value clone() const;

  // Python truthiness.
  bool truthy() const noexcept;
  explicit operator bool() const = delete;  // use truthy(); avoids accidental conversions

  // Dict conveniences (TypeError when not a dict).
  // dict.get(key): the value, or None when absent.
  Value get(const Value& key) const;
  Value get(const Value& key, const Value& dflt) const;
  // The value under key; KeyError when absent.
  const Value& at(const Value& key) const;
  bool has(const Value& key) const;
  // d[key] = value.
  void set(const Value& key, Value value) const;

  // Sequence conveniences (list or tuple).
  std::size_t size() const;  // list, tuple or dict length
  const Value& operator[](std::size_t i) const;

  // Python ==.
  friend bool operator==(const Value& a, const Value& b);
  friend bool operator!=(const Value& a, const Value& b) { return !(a == b); }

 private:
  // Moves alternative by alternative (a switch the optimiser can follow, unlike the variant's own
  // dispatch table, which makes GCC warn about alternatives a value cannot hold).
  void take(Value&& o) noexcept {
    switch (o.v_.index()) {
      case 0:
        v_.template emplace<0>();
        break;
      case 1:
        v_.template emplace<1>(std::get<1>(o.v_));
        break;
      case 2:
        v_.template emplace<2>(std::get<2>(o.v_));
        break;
      case 3:
        v_.template emplace<3>(std::get<3>(o.v_));
        break;
      case 4:
        v_.template emplace<4>(std::move(std::get<4>(o.v_)));
        break;
      case 5:
        v_.template emplace<5>(std::move(std::get<5>(o.v_)));
        break;
      case 6:
        v_.template emplace<6>(std::move(std::get<6>(o.v_)));
        break;
      default:
        v_.template emplace<7>(std::move(std::get<7>(o.v_)));
        break;
    }
  }
  std::variant<std::monostate, bool, std::int64_t, double, std::string, std::shared_ptr<List>,
               std::shared_ptr<Tuple>, std::shared_ptr<Dict>>
      v_;
  friend struct ValueAccess;
};

// Python's hash(): equal values hash alike (1, 1.0, True; tuples by content). TypeError for
// lists and dicts (unhashable).
std::size_t py_hash(const Value& v);

struct PyHash {
  std::size_t operator()(const Value& v) const { return py_hash(v); }
};
struct PyEq {
  bool operator()(const Value& a, const Value& b) const { return a == b; }
};

// Python's <, <=, >, >= ; TypeError "'<' not supported between instances of 'int' and 'str'".
bool py_lt(const Value& a, const Value& b);
bool py_le(const Value& a, const Value& b);
bool py_gt(const Value& a, const Value& b);
bool py_ge(const Value& a, const Value& b);
// sorted() of a list of values (stable, Python's rules).
void py_sort(std::vector<Value>& items);

// Containers are destroyed one after another, never inside each other: a container whose last
// reference goes hands the containers only it holds to the outermost destruction in progress on
// its thread, which destroys them in a loop. So releasing a tree of any height (an expression of a
// hundred thousand terms, a list nested a million deep) takes constant stack.
struct List {
  std::vector<Value> items;
  List() = default;
  explicit List(std::vector<Value> v) : items(std::move(v)) {}
  List(const List&) = default;
  List(List&&) = default;
  List& operator=(const List&) = default;
  List& operator=(List&&) = default;
  ~List();
};

struct Tuple {
  std::vector<Value> items;
  Tuple() = default;
  explicit Tuple(std::vector<Value> v) : items(std::move(v)) {}
  Tuple(const Tuple&) = default;
  Tuple(Tuple&&) = default;
  Tuple& operator=(const Tuple&) = default;
  Tuple& operator=(Tuple&&) = default;
  ~Tuple();
};

// Insertion-ordered dict with Python key equality. As in Python, a key that cannot be hashed
// (a list, a dict, or a tuple holding one) is refused with TypeError "unhashable type: 'list'".
class Dict : public OrderedMap<Value, Value, PyHash, PyEq> {
  using Base = OrderedMap<Value, Value, PyHash, PyEq>;

 public:
  using OrderedMap::OrderedMap;
  Dict() = default;
  Dict(const Dict&) = default;
  Dict(Dict&&) = default;
  Dict& operator=(const Dict&) = default;
  Dict& operator=(Dict&&) = default;
  // Destroys the containers it alone holds after itself, as List does.
  ~Dict();
  // A Value handle on a new empty dict.
  static std::shared_ptr<Dict> make() { return std::make_shared<Dict>(); }

  // TypeError unless `key` is hashable.
  static void check_key(const Value& key);

  Value& set(const Value& key, Value value) {
    if (const std::string* text = key.if_str(); text && !indexed()) {
      if (Value* held = const_cast<Value*>(scan_text(*text))) return *held = std::move(value);
    }
    check_container_key(key);
    return Base::set(key, std::move(value));
  }
  Value& get_or_insert(const Value& key, Value value = Value()) {
    check_container_key(key);
    return Base::get_or_insert(key, std::move(value));
  }
  Value* find(const Value& key) {
    if (const std::string* text = key.if_str(); text && !indexed())
      return const_cast<Value*>(scan_text(*text));
    check_container_key(key);
    return Base::find(key);
  }
  const Value* find(const Value& key) const {
    if (const std::string* text = key.if_str(); text && !indexed()) return scan_text(*text);
    check_container_key(key);
    return Base::find(key);
  }
  bool contains(const Value& key) const { return find(key) != nullptr; }
  bool erase(const Value& key) {
    check_container_key(key);
    return Base::erase(key);
  }

 private:
  // Only containers can be unhashable; every other kind passes check_key untouched.
  static void check_container_key(const Value& key) {
    if (key.is_list() || key.is_tuple() || key.is_dict()) check_key(key);
  }
  // A str equals nothing but a str of the same text (never a number), so a small dict (AST nodes,
  // environments) is searched for a text key by comparing texts alone, in entry order.
  const Value* scan_text(const std::string& text) const {
    for (const auto& kv : *this)
      if (const std::string* k = kv.first.if_str(); k && *k == text) return &kv.second;
    return nullptr;
  }
};

inline Value::Value(std::shared_ptr<List> l) noexcept : v_(std::move(l)) {}
inline Value::Value(std::shared_ptr<Tuple> t) noexcept : v_(std::move(t)) {}
inline Value::Value(std::shared_ptr<Dict> d) noexcept : v_(std::move(d)) {}

}  // namespace zelmar
