// Text that both back ends paste into their generated scripts: Python literals of values, and the
// script names under which model and data names are written.
//
// Literals. Every value that comes from the model or the data reaches a script only as a Python
// literal. Python has no literal for infinite or NaN floats (repr gives the bare words inf and nan,
// which are names), so those are written float('inf'), float('-inf') and float('nan'), also
// inside lists, tuples and mappings; every other value is written exactly as Python's repr. The
// booleans are True and False: no script text is ever rewritten afterwards, so a quoted text
// holding the words true or false reaches the script as it is.
//
// Script names. The scripts bind names of their own (np, linprog, c, bounds, sense, res, model,
// gp, GRB, itertools, math, _safe_get, results, results_container, ...) and call Python builtins,
// and Python keywords cannot be assigned at all. A model or data name is therefore never written
// raw into a script as a Python name; every section that writes one goes through `script_name`:
//   - a plain ASCII identifier that is not reserved is written unchanged;
//   - an identifier ending in "_index" or "_data" (the suffixes of derived names, below) is
//     written "_zmv_" followed by the name and "_";
//   - any other reserved identifier (a keyword, a builtin, a dunder name, a name either script
//     binds, or any name beginning with "_zm" or with a prefix of generated names) is written
//     "_zm_" followed by the name;
//   - any other text (non-ASCII, punctuation, empty) is written "_zmx" followed by the lowercase
//     hex digits of its UTF-8 bytes.
// Names the scripts derive from a model name (a set's position map, a tuple array's records) are
// made by `derived_script_name`: the script name followed by "_index" or "_data".
// No helper module binds a name that a model name could be written as (ScriptHelpers checks it).
// Unchanged names never begin with "_zm"; escaped names begin with "_zm_", "_zmv_" or "_zmx" (they
// differ in their fourth character) and each form is reversible; no script name ends in a derived
// suffix, while every derived name does. So two different model names never share a script name,
// a derived name never equals a model's script name or another derived name, and no model name
// can rebind a name a script relies on. One reserved list serves both back ends. Solver-side names
// (column names, Gurobi's name= arguments) are not script names: they stand inside string
// literals and are the keys of the solution as they are. A section that makes a script bind or
// call a further name adds it to the reserved list in script_text.cpp.
#pragma once

#include <string>
#include <string_view>

#include "shared_types/value.hpp"

namespace zelmar {

// Python literal of `v` for a script (see above). Cyclic values raise ValueError.
void append_script_literal(std::string& out, const Value& v);
std::string script_literal(const Value& v);

// Literal of one float: repr, or float('inf') / float('-inf') / float('nan').
void append_float_literal(std::string& out, double d);
std::string float_literal(double d);

// Whether `name` is one of Python's keywords ("if", "None", "lambda", ...), which no generated
// text may use as a name.
bool is_python_keyword(std::string_view name);

// Whether `name` may not be written raw as a script name (reserved or not a plain identifier).
bool needs_script_escape(std::string_view name);
// The script name of a model or data name (see above).
std::string script_name(std::string_view model_name);
// script_name(model_name) + suffix, for suffix "_index" (a set's position map) or "_data" (a tuple
// array's records); any other suffix is a ValueError.
std::string derived_script_name(std::string_view model_name, std::string_view suffix);

}  // namespace zelmar
