// Iterator domains and their expansion, shared by the static unrolling (one value list per
// iterator) and the dependent expansion (each domain under the values of the iterators before it).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shared_types/value.hpp"

namespace zelmar::sparse_emitter {

class SciPyCSCCodeGenerator;

// The values of one range node under `env`: the integers of a literal range (bounds evaluated
// under `env`), of a declared range (inline, or given in the data), or the elements of a declared
// set. "named_set_dimension" is taken as "named_set" only when `accept_set_dimension`.
std::vector<Value> iterator_domain(SciPyCSCCodeGenerator& gen, const Value& range, const Value& env,
                                   bool accept_set_dimension);

// Called once per index combination with the environment (a fresh dict: the outer environment
// plus every loop binding) and the loop values in iterator order.
using CombinationVisitor = std::function<void(const Value& env, const std::vector<Value>& values)>;

// Depth-first expansion of `iterators` under `outer_env` (None counts as empty), the first
// iterator slowest, without materialising the combinations.
void for_each_index_combination(SciPyCSCCodeGenerator& gen, const Value& iterators,
                                const Value& outer_env, const CombinationVisitor& visit);

// (start, end) of the named range `name`: its inline declaration, else its data entry
// {"type": "range_data", ...}; nullopt when no range has that name. A range declared external
// without data is a not-found error.
std::optional<std::pair<std::int64_t, std::int64_t>> named_range_bounds(SciPyCSCCodeGenerator& gen,
                                                                        const std::string& name);

}  // namespace zelmar::sparse_emitter
