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

// The bounds of one column. Each side is None (open), an int or a float: the script writes 0 and
// 0.0 differently, so the kind is kept. Index 0 is the lower side, 1 the upper side.
struct BoundPair {
  Value lower;
  Value upper;

  Value& operator[](std::size_t side) { return side == 0 ? lower : upper; }
  const Value& operator[](std::size_t side) const { return side == 0 ? lower : upper; }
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
