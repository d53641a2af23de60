// The solve runner: compiles a model, runs the generated script in a Python interpreter that has
// NumPy and SciPy (or gurobipy) and returns the result mapping the script leaves behind.
#pragma once

#include <optional>
#include <string>

#include "shared_types/value.hpp"

namespace zelmar::platform {

struct SolveOptions {
  // Interpreter to use; unset: the build-time setting, then python3 on PATH, then /usr/bin/python3.
  std::optional<std::string> python;
  // Seconds before the child is killed; unset: no limit.
  std::optional<double> timeout_seconds;
};

// Reads the files, compiles through OPLCompiler and runs the script; returns the result mapping
// (`status`, `objective_value`, `solution`, `stats`, and `message` on failure).
Value solve(const std::string& model_path, const std::optional<std::string>& data_path,
            const std::string& solver = "scipy", const SolveOptions& options = {});

// Runs an already generated script and returns its result mapping.
Value run_script(const std::string& script, const std::string& solver = "scipy",
                 const SolveOptions& options = {});

}  // namespace zelmar::platform
