/*
 * Turns model text into an AST or a script through the compiler, and runs scripts in a child
 * Python process. Each run gets its own temporary folder, through which the script and globals go
 * in and a JSON result comes back. solve() and python_values() both build on run_python() and
 * differ in how they treat a failed run: one records a test failure, the other reports the exit
 * code.
 */
#include "harness.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "platform/compiler/core/model_compiler.hpp"
#include "platform/compiler/opl_compiler.hpp"
#include "support/files.hpp"
#include "support/run_program.hpp"

namespace zelmar::sparse_emitter::test_support {

namespace fs = std::filesystem;

using ::zelmar::testing::read_file;
using ::zelmar::testing::write_file;

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  // The separator goes before each line but the first, so {"a", "b"} gives "a\nb" with no newline
  // at the end, and no lines give "".
  for (std::size_t i = 0; i < lines.size(); ++i) s += (i ? "\n" : "") + lines[i];
  return s;
}

std::pair<Value, Value> parse(const std::string& mod, const std::optional<std::string>& dat) {
  std::optional<std::string_view> data;
  // The view borrows the caller's string, which outlives the parse call. Absent data stays
  // nullopt, distinct from an empty data text.
  if (dat) data = *dat;
  platform::ParsedModel parsed = platform::parse_model(mod, data);
  return {parsed.ast, parsed.data_dict};
}

std::string compile_script(const std::string& mod, const std::optional<std::string>& dat) {
  return platform::OPLCompiler().compile_model(mod, dat, "scipy").code;
}

PythonRun run_python(const std::string& script, const nlohmann::json& globals,
                     const std::vector<std::string>& shown, const std::string& python) {
  // mkdtemp writes the chosen name over the X characters, so this has to be a writable array.
  char dir_template[] = "/tmp/zelmar_se_testXXXXXX";
  if (!mkdtemp(dir_template)) throw std::runtime_error("mkdtemp failed");
  const fs::path dir(dir_template);
  const fs::path script_path = dir / "model.py";
  const fs::path out_path = dir / "out.json";
  const fs::path globals_path = dir / "globals.json";
  try {
    write_file(script_path, script);
    write_file(globals_path, globals.dump());
  } catch (...) {
    // A failed write would otherwise leave the folder behind, since nothing removes it on
    // unwinding.
    fs::remove_all(dir);
    throw;
  }

  // The order is positional: interpreter, harness, script, result file, globals file, then the
  // names to show.
  std::vector<std::string> args = {python.empty() ? ZELMAR_SE_TEST_PYTHON : python,
                                   ZELMAR_SE_TEST_HARNESS, script_path.string(), out_path.string(),
                                   globals_path.string()};
  args.insert(args.end(), shown.begin(), shown.end());
  zelmar::testing::RunOptions options;
  options.timeout_seconds = 1800;  // the large-model tests run long scripts
  zelmar::testing::ProgramRun child = zelmar::testing::run_program(args, options);
  // run_program's child exits with 127 when execve fails, so that code is taken as an interpreter
  // that never started.
  if (child.exit_code == 127) {
    fs::remove_all(dir);
    throw std::runtime_error("cannot start " + args[0]);
  }

  PythonRun run;
  run.exit_code = child.exit_code;
  run.out = std::move(child.out);
  run.err = std::move(child.err);
  // The result must be read before the folder goes; with no file it stays null.
  if (fs::exists(out_path)) run.result = nlohmann::json::parse(read_file(out_path));
  fs::remove_all(dir);
  return run;
}

nlohmann::json solve(const std::string& script) {
  PythonRun run = run_python(script);
  if (run.exit_code != 0 || run.result.is_null()) {
    // ADD_FAILURE does not end the test, so the caller carries on with a null value.
    ADD_FAILURE() << "the script failed in Python:\n" << run.err;
    return nlohmann::json();
  }
  return run.result["scipy_output"];
}

std::map<std::string, std::string> python_values(const std::string& script,
                                                 const std::vector<std::string>& names) {
  PythonRun run = run_python(script, nlohmann::json::object(), names);
  // What the script printed goes to the test's log, where a failing case shows it.
  std::cout << run.out;
  std::cerr << run.err;
  std::map<std::string, std::string> shown;
  // No Python identifier contains "!", so this key cannot collide with a requested name.
  shown["!exit"] = std::to_string(run.exit_code);
  if (!run.result.is_null()) {
    // Indexing a mutable JSON object with a missing key yields null, which becomes "" below.
    // Without a result, the map holds "!exit" alone.
    nlohmann::json& j = run.result["shown"];
    for (const auto& name : names)
      shown[name] = j[name].is_null() ? "" : j[name].get<std::string>();
  }
  return shown;
}

}  // namespace zelmar::sparse_emitter::test_support
