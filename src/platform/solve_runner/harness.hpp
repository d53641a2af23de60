// The Python program the solve runner starts: checks the interpreter, binds `results_container`,
// runs the script (through the literal fast path when it has a plan) and writes what happened as
// JSON into a file of the private run folder.
#pragma once

#include <string_view>

namespace zelmar::platform::detail {

// The harness source. Arguments: script path, outcome path, result key ("scipy_output"),
// requirement ("scipy" or "gurobi"), then the plan, the JSON literals and the binary literals
// paths ("" without a plan; see literal_fast_path.hpp). Once it has checked the interpreter and
// loaded the modules a SciPy script starts with, it waits for the line "run" on its standard
// input (the files are in place then); any other input ends it without an outcome.
//
// The outcome file holds one object: {"kind": "unsuitable", "reason": ...} when the interpreter
// lacks the packages (nothing has run then), {"kind": "result", "value": ...},
// {"kind": "no_result"}, {"kind": "error", "type": ..., "message": ...} when the script raised,
// or {"kind": "unencodable", "message": ...} when the result has no JSON form; all but the first
// also carry "mode", how the script ran ("whole", "segments" or "solver block"). A result whose
// `solution` maps names to floats carries "solution": the number of entries, with `solution`
// itself None in the value: the names, joined by line feeds, are in the outcome file's name plus
// ".names", the values as float64 in the file plus ".values"; "distinct" tells whether the names
// are known to differ (else a repeated name keeps its first place and its last value). A file named
// like the outcome file plus ".started" marks that the script has begun. Interrupted by Ctrl-C, the
// harness removes the run folder itself, since the host may already have ended. Imported as a
// module, it runs nothing.
extern const std::string_view kHarnessSource;

}  // namespace zelmar::platform::detail
