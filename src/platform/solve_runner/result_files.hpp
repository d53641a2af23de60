// The result mapping of a finished run, from the harness's outcome file and, when the harness
// sent the solution apart (names and float64 values in two files beside the outcome), from those.
#pragma once

#include <string>

#include "shared_types/value.hpp"

namespace zelmar::platform::detail {

// The mapping of an outcome of kind "result" read from `outcome_path`. RuntimeError when the
// solution files do not hold what the outcome announces.
Value result_value(const Value& outcome, const std::string& outcome_path);

}  // namespace zelmar::platform::detail
