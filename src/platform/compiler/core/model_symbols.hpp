// What the checker knows about each declared name: its kind, type, dimensions and (for data) the
// value, so that later declarations and constraints can be resolved, checked and evaluated.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/compiler/core/mod_syntax.hpp"
#include "shared_types/value.hpp"

namespace zelmar::platform::mod {

struct TupleTypeInfo;

// The type of a value or expression, as far as the checker tracks it.
struct Type {
  enum class Base : std::uint8_t { Unknown, Int, Float, String, Bool, Tuple } base = Base::Unknown;
  const TupleTypeInfo* tuple = nullptr;  // Tuple: the tuple type (null for a literal <...>)
  bool plus = false;                     // int+ / float+: not negative

  static Type of(Base b) { return Type{b, nullptr, false}; }
  bool is_numeric() const { return base == Base::Int || base == Base::Float || base == Base::Bool; }
  bool is_bool() const { return base == Base::Bool; }
  // "int", "float", "string", "boolean" or the tuple type's name.
  std::string describe() const;
};

struct FieldInfo {
  std::string name;
  Type type;
};

struct TupleTypeInfo {
  std::string name;
  std::vector<FieldInfo> fields;
  // Position of the field, or -1.
  int field_index(std::string_view field) const;
};

struct Symbol;

// One dimension of an indexed declaration: an integer range or the elements of a set.
struct DimInfo {
  enum class Kind : std::uint8_t { Range, Set } kind = Kind::Range;
  std::int64_t lo = 1;
  std::int64_t hi = 0;
  const Symbol* set = nullptr;
  std::string label;       // "1..3", or the range's or set's name, for messages
  std::string range_name;  // the declared range, when the dimension names one
  std::string index_name;  // `i` of `[i in I]`, empty when not written
  Value node;              // the dimension node of the model AST

  std::size_t size() const;
  Type element_type() const;
  // Calls fn with each element of the dimension in its order (lo..hi, or the set's order).
  template <class F>
  void for_each_element(F&& fn) const;
};

enum class SymKind : std::uint8_t { TupleType, Range, Param, Set, Dvar, Dexpr, Result };

struct Symbol {
  SymKind kind = SymKind::Param;
  std::string name;
  Pos pos;  // the declaration's name
  int line = 0;
  Type type;  // Param: value type; Set: element type; Dvar: Int, Float or Bool; Dexpr: Int/Float
  std::vector<DimInfo> dims;
  bool external = false;  // takes its value from the data

  // Param: the value (data or evaluated initialiser); Set: the elements, tuples as tuples.
  Value value;
  // Range bounds.
  std::int64_t lo = 1;
  std::int64_t hi = 0;
  // Dexpr: the lowered body (a model AST expression whose free names are the index names).
  Value body;
  ExprId body_expr = NO_EXPR;
  bool reads_variables = false;  // Dexpr, Result: depends on decision variables
  int body_depth = 0;
  std::vector<std::string> inner_iterators;  // loop variables bound inside the body
  // TupleType.
  std::unique_ptr<TupleTypeInfo> tuple_info;

  // Set: position of an element in the set's order (built on first use), or nullopt.
  std::optional<std::size_t> position_of(const Value& element) const;
  std::size_t set_size() const;

 private:
  mutable std::unique_ptr<std::unordered_map<Value, std::size_t, PyHash, PyEq>> positions_;
};

template <class F>
void DimInfo::for_each_element(F&& fn) const {
  if (kind == Kind::Range) {
    for (std::int64_t i = lo; i <= hi; ++i) {
      fn(Value(i));
      if (i == hi) break;  // hi may be the largest int64
    }
  } else if (set != nullptr) {
    for (const Value& v : set->value.items()) fn(v);
  }
}

// Declared names, in a single global scope (the model's names are unique).
class SymbolTable {
 public:
  Symbol* find(std::string_view name);
  const Symbol* find(std::string_view name) const;
  Symbol& add(std::unique_ptr<Symbol> s);

 private:
  std::unordered_map<std::string, std::unique_ptr<Symbol>> map_;
};

// A loop variable bound by an enclosing forall, sum, aggregate or comprehension.
struct LoopVar {
  std::string name;
  Type type;
};

}  // namespace zelmar::platform::mod
