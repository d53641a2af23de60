// The Python program the solve runner starts: checks the interpreter, binds `results_container`,
// runs the script (or the solver block on a program sent as data) and writes what happened as
// JSON into a file of the private run folder. Its text is python/harness.py, embedded at build
// time as python::py_harness.
#pragma once

#include "solve_runner_python.hpp"

namespace zelmar::platform::detail {

// The harness source, run as "python -c" with two arguments: the result key ("scipy_output") and
// the requirement ("scipy" or "gurobi"), and a third, "generated", when the script is generated
// from a model (its traceback means nothing to the user then). Once it has checked the interpreter
// and loaded the modules a SciPy script starts with, it waits for the line "run FOLDER" on its
// standard input: the run folder then holds script.py, or a program as data: program.json,
// program.bin and block.py (see program_files.hpp), which the harness binds as the script's lines
// would and runs the block on. The outcome goes to outcome.json there. Any other input ends it
// without an outcome.
//
// The outcome file holds one object: {"kind": "unsuitable", "reason": ...} when the interpreter
// lacks the packages (nothing has run then), {"kind": "result", "value": ...},
// {"kind": "no_result"}, {"kind": "error", "type": ..., "message": ...} when the script raised
// (with "line", the script's line it stopped at, for a generated script, whose traceback is not
// printed; where gurobipy raised it inside a function the script defines, "helper", that
// function, and "gurobipy", its version, instead), {"kind": "model_fault", "message": ...,
// "line": ..., "column": ...} when it raised a fault of the model at that place of the model (an
// exception whose `model_fault` is that tuple),
// or {"kind": "unencodable", "message": ...} when the result has no JSON form; all but the first
// also carry "mode", how the run went ("whole": a script as written, "program": the block on a
// program sent as data). A result whose
// `solution` maps names to floats carries "solution": the number of entries, with `solution`
// itself None in the value: the names, joined by line feeds, are in the outcome file's name plus
// ".names" ("names_bytes" gives that file's size), the values as float64 in the file plus
// ".values"; "distinct" tells whether the names are known to differ (else a repeated name keeps its
// first place and its last value). A solution filled from a program's own names in their order
// carries "names": "program" instead, and only the values file is written: the host pairs the
// values with the names it put into program.bin. A file named like the outcome file plus ".started"
// marks that the script has begun. A run folder the harness cannot write in (at the start, or when
// a disk fills before the outcome is written) ends it with an exit status that names the error (90
// and on: python/harness.py, FOLDER_FAULTS). Interrupted by Ctrl-C, the harness removes the run
// folder itself, since the host may already have ended, and ends by SIGINT without a traceback.
// Imported as a module, it runs nothing.
using python::py_harness;

}  // namespace zelmar::platform::detail
