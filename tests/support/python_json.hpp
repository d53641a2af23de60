// Test support: the value of a JSON text that Python's json.dumps wrote, such as what the
// program prints (the solve runner's reader; a test target using it links zelmar_script_runner,
// directly or through the libraries that use it).
#pragma once

#include <string>

#include "platform/solve_runner/result_files.hpp"
#include "shared_types/value.hpp"

namespace zelmar::testing {

// NaN and Infinity as floats, objects as dicts in their order, integers as int, reals as float;
// ValueError for text that is not such JSON.
inline Value python_json(const std::string& text) { return platform::detail::read_outcome(text); }

}  // namespace zelmar::testing
