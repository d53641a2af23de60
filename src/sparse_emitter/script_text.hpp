// Text of the generated script: Python literals of values, the list lines of the column tables, and
// the script names under which model and data names are written.
//
// Literals. Every value that comes from the model or the data reaches the script only as a Python
// literal. Python has no literal for infinite or NaN floats (repr gives the bare words inf and nan,
// which are names), so those are written float('inf'), float('-inf') and float('nan'), also
// inside lists, tuples and mappings; every other value is written exactly as Python's repr.
//
// Script names. The script binds names of its own (np, time, linprog, c, bounds, sense, res,
// results_container, ...) and calls Python builtins, and Python keywords cannot be assigned at
// all. A model or data name is therefore never written raw as an assignment target; every section
// that writes one goes through `script_name`:
//   - a plain ASCII identifier that is not reserved is written unchanged;
//   - an identifier ending in "_index" or "_data" (the suffixes of derived names, below) is
//     written "_zmv_" followed by the name and "_";
//   - any other reserved identifier (a keyword, a builtin, a dunder name, a name the script binds,
//     or any name beginning with "_zm") is written "_zm_" followed by the name;
//   - any other text (non-ASCII, punctuation, empty) is written "_zmx" followed by the lowercase
//     hex digits of its UTF-8 bytes.
// Names the script derives from a model name (a set's position map, a tuple array's records) are
// made by `derived_script_name`: the script name followed by "_index" or "_data".
// Unchanged names never begin with "_zm"; escaped names begin with "_zm_", "_zmv_" or "_zmx" (they
// differ in their fourth character) and each form is reversible; no script name ends in a derived
// suffix, while every derived name does. So two different model names never share a script name,
// a derived name never equals a model's script name or another derived name, and no model name
// can rebind a name the script relies on. Column names are not script names: they appear only
// inside the string literals of var_names and are the keys of the solution as they are. A section
// that makes the script bind or call a further name adds it to the reserved list in
// script_text.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared_types/value.hpp"
#include "sparse_emitter/types.hpp"

namespace zelmar::sparse_emitter {

// Python literal of `v` for the script (see above). Cyclic values raise ValueError.
void append_script_literal(std::string& out, const Value& v);
std::string script_literal(const Value& v);

// Literal of one float: repr, or float('inf') / float('-inf') / float('nan').
void append_float_literal(std::string& out, double d);
std::string float_literal(double d);

// List literals of the column and row tables, printed straight into `out`.
void append_float_list(std::string& out, const std::vector<double>& xs);
void append_int_list(std::string& out, const std::vector<std::int64_t>& xs);
void append_int_list(std::string& out, const std::vector<int>& xs);
void append_str_list(std::string& out, const std::vector<std::string>& xs);
// "[[lower, upper], ...]": each side as its literal (None, 0, 0.0, ...).
void append_bounds_list(std::string& out, const std::vector<BoundPair>& bounds);

// Whether `name` may not be written raw as a script name (reserved or not a plain identifier).
bool needs_script_escape(std::string_view name);
// The script name of a model or data name (see above).
std::string script_name(std::string_view model_name);
// script_name(model_name) + suffix, for suffix "_index" (a set's position map) or "_data" (a tuple
// array's records); any other suffix is a ValueError.
std::string derived_script_name(std::string_view model_name, std::string_view suffix);

}  // namespace zelmar::sparse_emitter
