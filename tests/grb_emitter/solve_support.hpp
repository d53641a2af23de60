// Models through OPLCompiler and the solve runner, on the real gurobipy: tests that need it skip,
// saying why, where no interpreter has it.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/compiler/opl_compiler.hpp"
#include "platform/solve_runner/solve_runner.hpp"
#include "shared_types/errors.hpp"

namespace zelmar::grb_emitter::test_support {

inline std::string generate(const std::string& mod, const std::optional<std::string>& dat = {},
                            const std::string& solver = "gurobi") {
  platform::OPLCompiler compiler;
  return compiler.compile_model(mod, dat, solver).code;
}

// What one run left: the result mapping and everything the script printed (solver log included).
struct ScriptRun {
  Value result;
  std::string log;
};

inline platform::SolveOptions options_into(std::string& log) {
  platform::SolveOptions options;
  const std::string python = ZELMAR_GRB_TEST_PYTHON;
  if (!python.empty()) options.python = python;
  options.output = [&log](std::string_view text) { log.append(text); };
  options.timeout_seconds = 120;
  return options;
}

// Whether a runner error says that no interpreter has gurobipy.
inline bool gurobipy_missing(const std::exception& e) {
  return std::string(e.what()).rfind("no Python 3 interpreter with gurobipy", 0) == 0;
}

}  // namespace zelmar::grb_emitter::test_support

// Runs `script` with `solver` into `run` (a test_support::Run), skipping the test when the
// interpreter lacks gurobipy.
#define ZELMAR_GRB_RUN(run, script, solver)                                                  \
  do {                                                                                       \
    try {                                                                                    \
      (run).result = ::zelmar::platform::run_script(                                         \
          (script), (solver), ::zelmar::grb_emitter::test_support::options_into((run).log)); \
    } catch (const ::zelmar::RuntimeError& e_) {                                             \
      if (::zelmar::grb_emitter::test_support::gurobipy_missing(e_))                         \
        GTEST_SKIP() << "gurobipy is not installed: " << e_.what();                          \
      throw;                                                                                 \
    }                                                                                        \
  } while (false)
