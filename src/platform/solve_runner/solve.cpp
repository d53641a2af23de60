// solve(): the files through the compiler core, then the program (or the script) through a run of
// the harness. Kept apart from run_script so that programs that only run scripts do not link the
// compiler.
#include <optional>
#include <string>

#include "platform/compiler/opl_compiler.hpp"
#include "platform/files/text_file.hpp"
#include "platform/solve_runner/prepared_run.hpp"
#include "platform/solve_runner/solve_runner.hpp"
#include "shared_types/json.hpp"

namespace zelmar::platform {

namespace {

// solve() up to the run: `json`, whether the result is wanted as its text.
Value solve_as(const std::string& model_path, const std::optional<std::string>& data_path,
               const std::string& solver, const SolveOptions& options, std::string* json) {
  std::string model_text = read_source_file(model_path);
  std::optional<std::string> data_text;
  if (data_path) data_text = read_source_file(*data_path);
  // The interpreter starts (and loads NumPy and SciPy) while the model compiles.
  detail::PreparedRun run(solver, options, /*generated=*/true);
  const SourceNames names =
      options.names ? *options.names : SourceNames{model_path, data_path.value_or("")};
  std::string code;
  std::optional<program::LoweredProgram> program;
  ScriptPlaces places;
  {
    OPLCompiler compiler;
    compiler.max_size = options.max_size;
    // A SciPy program goes to the interpreter as data: no script text to write and read back.
    compiler.program_as_data = solver == "scipy";
    compiler.names = names;
    // A stop asked for, or the time limit, ends the compilation too.
    compiler.check_stop = run.compile_stop_check();
    CompileResult compiled = compiler.compile_model(model_text, data_text, solver);
    code = std::move(compiled.code);
    program = std::move(compiled.program);
    places = std::move(compiled.script_places);
    run.name_model_variables(std::move(compiled.variable_targets));
  }
  // The data is not needed once compiled (a big model's is tens of megabytes); the model's text
  // shows a fault the script finds, at its line.
  data_text.reset();
  try {
    if (program && json) {
      *json = run.run_json(std::move(*program));
      return Value();
    }
    if (program) return run.run(std::move(*program));
    Value result = run.run(code, &places);
    if (json) *json = py_json_dumps(result);
    return result;
  } catch (PyError& e) {
    show_model_place(e, model_text, names.model);
    throw;
  }
}

}  // namespace

Value solve(const std::string& model_path, const std::optional<std::string>& data_path,
            const std::string& solver, const SolveOptions& options) {
  return solve_as(model_path, data_path, solver, options, nullptr);
}

std::string solve_json(const std::string& model_path, const std::optional<std::string>& data_path,
                       const std::string& solver, const SolveOptions& options) {
  std::string json;
  solve_as(model_path, data_path, solver, options, &json);
  return json;
}

}  // namespace zelmar::platform
