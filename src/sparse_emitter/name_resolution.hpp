// Steps of name resolution that the evaluator's plans (lookup_caches.hpp) call directly, with the
// index values in hand instead of a list value, each exactly as the default resolution takes it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shared_types/value.hpp"
#include "sparse_emitter/types.hpp"

namespace zelmar::sparse_emitter {

class SciPyCSCCodeGenerator;

// _resolve_variable(name, indices) for an index list (DomainError included).
std::optional<LookupResult> resolve_indexed_variable(SciPyCSCCodeGenerator& gen,
                                                     const std::string& name,
                                                     const std::vector<Value>& indices);

// For a name whose first declaration is a parameter: the value the default resolution gives
// name[indices] when no column name begins with the name and its data are nested lists addressed
// by integer positions (the common table parameter); nullopt whenever anything else could happen
// (the caller then takes the general path, which also reports every error).
std::optional<double> positional_parameter_value(SciPyCSCCodeGenerator& gen,
                                                 const std::string& name,
                                                 const std::vector<Value>& indices);

// The data that positional_parameter_value reads for `name`: the "<name>__map" entry, else the
// name's own, when it is a list that does not spell a mapping; None otherwise.
Value positional_data(SciPyCSCCodeGenerator& gen, const std::string& name);
// The first position of dimension `dimension` of the name's positional data (kept for the rest
// of a build).
std::int64_t positional_start(SciPyCSCCodeGenerator& gen, const std::string& name,
                              std::size_t dimension);

}  // namespace zelmar::sparse_emitter
