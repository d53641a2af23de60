// The solve runner: compiles a model, runs the generated script in a Python interpreter that has
// NumPy and SciPy (or gurobipy) and returns the result mapping the script leaves behind.
//
// Each run gets a private folder (mode 0700, removed afterwards) holding the script, a small
// harness and the harness's outcome file. The interpreter runs as a child process started without
// a shell; it binds `results_container`, runs the script and writes the result mapping as JSON.
// What the script prints never reaches standard output: it is forwarded to standard error (or to
// SolveOptions::output).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shared_types/value.hpp"

namespace zelmar::platform {

struct SolveOptions {
  // Interpreter to try first; then the build-time setting (CMake cache variable ZELMAR_PYTHON),
  // python3 on PATH and /usr/bin/python3. The first that imports what the solver needs is used.
  std::optional<std::string> python;
  // Seconds before the child is killed; unset: no limit.
  std::optional<double> timeout_seconds;
  // Receives the script's output (its prints and Python's error output) in order; unset: written
  // to standard error.
  std::function<void(std::string_view)> output;
  // Bind large literal lists from typed arrays instead of compiling them, and run a generated
  // solver block in one pass. The result and the output are the same either way; switching it off
  // serves comparisons.
  bool literal_fast_path = true;
  // When set, receives how the script ran: "whole" (as written), "segments" (its literal lines
  // bound from arrays) or "solver block" (the generated solver block run in one pass as well).
  std::string* run_mode = nullptr;
};

// Reads the files, compiles through OPLCompiler and runs the script; returns the result mapping
// (`status`, `objective_value`, `solution`, `stats`, and `message` on failure). `solver` is the
// back-end key, "scipy" or "gurobi". File, compile and run failures raise (OSError,
// UnicodeDecodeError, SemanticError, RuntimeError, TimeoutError ...).
Value solve(const std::string& model_path, const std::optional<std::string>& data_path,
            const std::string& solver = "scipy", const SolveOptions& options = {});

// Runs an already generated script and returns its result mapping: the value the script stored
// in `results_container` under the back-end key followed by "_output". RuntimeError when no
// suitable interpreter is found, when the script raises, stores no result or its process dies;
// TimeoutError when the time limit passes.
Value run_script(const std::string& script, const std::string& solver = "scipy",
                 const SolveOptions& options = {});

}  // namespace zelmar::platform
