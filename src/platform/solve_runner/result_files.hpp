// The result mapping of a finished run, from the harness's outcome file and, when the harness
// sent the solution apart (names and float64 values in two files beside the outcome), from those.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shared_types/value.hpp"

namespace zelmar::platform::detail {

// The value of the outcome file's text, which Python's json.dumps wrote (ASCII, NaN, Infinity and
// -Infinity for the floats JSON has no number for, lone surrogates as their escapes): objects as
// dicts in their order (a repeated key keeps its first place and its last value), integers as
// int, reals as float, strings as their UTF-8 (a lone surrogate as its three bytes).
// OverflowError for an integer beyond 64 bits, ValueError for text that is not such JSON.
Value read_outcome(const std::string& text);

// The mapping of an outcome of kind "result" read from `outcome_path`; a solution sent as its
// values alone ("names": "program") is paired with the names `program_names` gives (the names
// the host sent with the program, in the columns' order). RuntimeError when the solution files do
// not hold what the outcome announces.
Value result_value(
    const Value& outcome, const std::string& outcome_path,
    const std::function<std::vector<std::string_view>(std::string&)>& program_names = {});

}  // namespace zelmar::platform::detail
