// Shared helpers of the solve-runner tests: options that collect a script's output.
#pragma once

#include <string>

#include "platform/solve_runner/solve_runner.hpp"
#include "support/scratch_dir.hpp"

namespace zelmar::testing {

// The interpreter with NumPy and a SciPy the runner takes: the one the build was configured with.
inline constexpr const char* kTestPython = ZELMAR_SOLVE_TEST_PYTHON;

// Options that pin the interpreter with NumPy and SciPy and collect the script's output.
inline platform::SolveOptions options_into(std::string& output) {
  platform::SolveOptions o;
  o.python = kTestPython;
  o.output = [&output](std::string_view text) { output.append(text); };
  return o;
}

}  // namespace zelmar::testing
