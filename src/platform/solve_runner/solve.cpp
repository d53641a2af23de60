// solve(): the files through the compiler core, then the script through run_script. Kept apart
// from run_script so that programs that only run scripts do not link the compiler.
#include <optional>
#include <string>

#include "platform/compiler/opl_compiler.hpp"
#include "platform/files/text_file.hpp"
#include "platform/solve_runner/prepared_run.hpp"
#include "platform/solve_runner/solve_runner.hpp"

namespace zelmar::platform {

Value solve(const std::string& model_path, const std::optional<std::string>& data_path,
            const std::string& solver, const SolveOptions& options) {
  std::string model_text = read_source_file(model_path);
  std::optional<std::string> data_text;
  if (data_path) data_text = read_source_file(*data_path);
  // The interpreter starts (and loads NumPy and SciPy) while the model compiles.
  detail::PreparedRun run(solver, options);
  std::string code;
  {
    OPLCompiler compiler;
    compiler.max_size = options.max_size;
    code = compiler.compile_model(model_text, data_text, solver).code;
  }
  return run.run(code);
}

}  // namespace zelmar::platform
