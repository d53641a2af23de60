// Small value types shared by every part of the SciPy back end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "shared_types/eval_result.hpp"
#include "shared_types/ordered_map.hpp"
#include "shared_types/value.hpp"
#include "sparse_emitter/column_index.hpp"

namespace zelmar::sparse_emitter {

// One side of a column's bounds: None (open), an int or a float, kept in 16 bytes (a Value takes
// 40, and models have millions of columns); any other value, which no variable type gives but a
// caller may store, is held behind a pointer. It reads and compares as the Value it stands for.
class BoundSide {
 public:
  BoundSide() noexcept = default;
  BoundSide(const Value& v) { assign(v); }  // NOLINT(google-explicit-constructor)
  BoundSide(const BoundSide& o) { copy_from(o); }
  BoundSide(BoundSide&& o) noexcept : kind_(o.kind_), bits_(o.bits_) { o.kind_ = Kind::None; }
  BoundSide& operator=(const BoundSide& o) {
    if (this != &o) {
      release();
      copy_from(o);
    }
    return *this;
  }
  BoundSide& operator=(BoundSide&& o) noexcept {
    if (this != &o) {
      release();
      kind_ = o.kind_;
      bits_ = o.bits_;
      o.kind_ = Kind::None;
    }
    return *this;
  }
  BoundSide& operator=(const Value& v) {
    release();
    assign(v);
    return *this;
  }
  ~BoundSide() { release(); }

  Value value() const {
    switch (kind_) {
      case Kind::None:
        return Value();
      case Kind::Bool:
        return Value(bits_.b);
      case Kind::Int:
        return Value(bits_.i);
      case Kind::Float:
        return Value(bits_.d);
      default:
        return *bits_.other;
    }
  }
  operator Value() const { return value(); }  // NOLINT(google-explicit-constructor)

  Kind kind() const noexcept { return kind_; }
  bool is_none() const noexcept { return kind_ == Kind::None; }
  bool is_int() const noexcept { return kind_ == Kind::Int; }
  bool is_float() const noexcept { return kind_ == Kind::Float; }
  bool is_bool() const noexcept { return kind_ == Kind::Bool; }
  bool is_number() const noexcept {
    return kind_ == Kind::Bool || kind_ == Kind::Int || kind_ == Kind::Float;
  }
  std::int64_t as_int() const {
    if (kind_ == Kind::Int) return bits_.i;
    if (kind_ == Kind::Bool) return bits_.b ? 1 : 0;
    return value().as_int();
  }
  double as_float() const {
    if (kind_ == Kind::Float) return bits_.d;
    if (kind_ == Kind::Int) return static_cast<double>(bits_.i);
    if (kind_ == Kind::Bool) return bits_.b ? 1.0 : 0.0;
    return value().as_float();
  }

  friend bool operator==(const BoundSide& a, const BoundSide& b) {
    if (a.kind_ == b.kind_) {
      switch (a.kind_) {
        case Kind::None:
          return true;
        case Kind::Bool:
          return a.bits_.b == b.bits_.b;
        case Kind::Int:
          return a.bits_.i == b.bits_.i;
        case Kind::Float:
          return a.bits_.d == b.bits_.d;
        default:
          break;
      }
    }
    return a.value() == b.value();
  }
  friend bool operator==(const BoundSide& a, const Value& b) { return a.value() == b; }

 private:
  union Bits {
    bool b;
    std::int64_t i;
    double d;
    Value* other;
  };
  void assign(const Value& v) {
    kind_ = v.kind();
    switch (kind_) {
      case Kind::None:
        break;
      case Kind::Bool:
        bits_.b = v.as_bool();
        break;
      case Kind::Int:
        bits_.i = v.as_int();
        break;
      case Kind::Float:
        bits_.d = v.as_float();
        break;
      default:
        bits_.other = new Value(v);
    }
  }
  void copy_from(const BoundSide& o) {
    kind_ = o.kind_;
    bits_ = o.bits_;
    if (holds_other()) bits_.other = new Value(*o.bits_.other);
  }
  bool holds_other() const noexcept {
    return kind_ != Kind::None && kind_ != Kind::Bool && kind_ != Kind::Int && kind_ != Kind::Float;
  }
  void release() noexcept {
    if (holds_other()) delete bits_.other;
    kind_ = Kind::None;
  }

  Kind kind_ = Kind::None;
  Bits bits_{};
};

// The bounds of one column. Each side is None (open), an int or a float: the script writes 0 and
// 0.0 differently, so the kind is kept. Index 0 is the lower side, 1 the upper side.
struct BoundPair {
  BoundSide lower;
  BoundSide upper;

  BoundSide& operator[](std::size_t side) { return side == 0 ? lower : upper; }
  const BoundSide& operator[](std::size_t side) const { return side == 0 ? lower : upper; }
  friend bool operator==(const BoundPair& a, const BoundPair& b) {
    return a.lower == b.lower && a.upper == b.upper;
  }
};

// The bounds [0, 1] of a 0/1 column (the integers 0 and 1).
inline const BoundPair& zero_one_bounds() {
  static const BoundPair kZeroOne{Value(0), Value(1)};
  return kZeroOne;
}

// What name resolution answers: a column name (`is_var`), a Python text naming a data item of the
// script (`is_symbolic`), or else the resolved value itself.
struct LookupResult {
  bool is_var = false;
  Value value;
  bool is_symbolic = false;
};

// Column name to column position, in creation order (walked in that order by name resolution).
using VarIndices = ColumnIndex;

// Caches keyed by comparison keys or structural keys (tuples of values, Python equality and hash).
using KeyedColumnCache = OrderedMap<Value, std::string, PyHash, PyEq>;

// Best known bound of each variable name, collected while constraints are lowered.
using CollectedBounds = OrderedMap<std::string, double>;

// A lattice offset + step * k (k whole) that a continuous column's values lie on.
struct ImpliedLattice {
  double step = 0.0;
  double offset = 0.0;
};

// Tuple type name to its list of field mappings (the declaration's `fields` value, not copied).
using TupleTypes = OrderedMap<std::string, Value>;

// An interval (lower, upper); None on a side that has no known bound.
using Interval = std::pair<Value, Value>;

// One index combination of dependent iteration: the environment with every loop variable bound,
// and the loop values as a tuple in iterator order.
struct IndexCombination {
  Value env;
  Value idx_tuple;
};

// Evaluates one index node under an environment (the evaluator's _eval_index_expr).
using IndexEvaluator = std::function<EvalResult(const Value& dim_expr, const Value& env)>;

// The replaceable parameter and variable resolution of the generator.
using ParamResolver = std::function<LookupResult(const std::string& name, const Value& indices,
                                                 const Value& env, bool default_zero_if_missing)>;

class SciPyCSCCodeGenerator;

// The resolution the generator installs: its own _resolve_param_value_default. A named type (not
// a lambda), so that hot paths can tell it from a replacement installed by a caller.
struct DefaultParamResolver {
  SciPyCSCCodeGenerator* gen;
  LookupResult operator()(const std::string& name, const Value& indices, const Value& env,
                          bool default_zero_if_missing) const;
};

// A replacement that forwards to the resolution installed before it, asking for a zero default.
struct ZeroDefaultForward {
  const ParamResolver* previous;
  LookupResult operator()(const std::string& name, const Value& indices, const Value& env,
                          bool) const {
    return (*previous)(name, indices, env, true);
  }
};

// Whether `resolver` is `gen`'s default resolution, directly or through zero-default forwarders
// (the default resolution treats a missing value as an error either way).
bool resolves_by_default(const ParamResolver& resolver, const SciPyCSCCodeGenerator& gen);

}  // namespace zelmar::sparse_emitter
