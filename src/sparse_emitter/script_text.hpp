// Text of the generated SciPy script: the list lines of the column tables. The Python literals of
// values and the script names of model and data names are shared with the Gurobi back end
// (shared_types/script_text.hpp) and reachable here under their usual names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared_types/script_text.hpp"
#include "shared_types/value.hpp"
#include "sparse_emitter/types.hpp"

namespace zelmar::sparse_emitter {

using zelmar::append_float_literal;
using zelmar::append_script_literal;
using zelmar::derived_script_name;
using zelmar::float_literal;
using zelmar::needs_script_escape;
using zelmar::script_literal;
using zelmar::script_name;

// List literals of the column and row tables, printed straight into `out`.
void append_float_list(std::string& out, const std::vector<double>& xs);
void append_int_list(std::string& out, const std::vector<std::int64_t>& xs);
void append_int_list(std::string& out, const std::vector<int>& xs);
void append_str_list(std::string& out, const std::vector<std::string>& xs);
// "[[lower, upper], ...]": each side as its literal (None, 0, 0.0, ...).
void append_bounds_list(std::string& out, const std::vector<BoundPair>& bounds);

}  // namespace zelmar::sparse_emitter
