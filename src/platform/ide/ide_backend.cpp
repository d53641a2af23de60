/*
 * Supplies the default solve and export operations: solving passes file paths to the solve runner,
 * while exporting compiles the texts in memory and returns just the code.
 */
#include <csignal>

#include "oplide.hpp"
#include "platform/compiler/opl_compiler.hpp"
#include "platform/solve_runner/solve_runner.hpp"
#include "shared_types/errors.hpp"

namespace zelmar::platform {

IDEBackend default_ide_backend() {
  IDEBackend backend;
  backend.solve = [](const std::string& model_path, const std::optional<std::string>& data_path,
                     const std::string& solver, const SolveControl& control) -> Value {
    SolveOptions options;
    options.timeout_seconds = control.timeout_seconds;
    // Maps the caller's cancel test to a signal number, SIGTERM once cancelled and 0 before; it
    // refers to control, so it must not outlive this call.
    options.stop_requested = [&control] { return control.cancelled() ? SIGTERM : 0; };
    // The files hold the editors' texts: the page marks the editor, and messages cite the line.
    options.names = SourceNames{};
    return platform::solve(model_path, data_path, solver, options);
  };
  backend.export_script = [](const std::string& model_text,
                             const std::optional<std::string>& data_text,
                             const std::string& solver) {
    // Made anew per call, so exports on different worker threads share no compiler.
    OPLCompiler compiler;
    return compiler.compile_model(model_text, data_text, solver).code;
  };
  return backend;
}

}  // namespace zelmar::platform
