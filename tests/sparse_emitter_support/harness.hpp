// Model text through the compiler core and OPLCompiler, and generated scripts run by the test
// Python through run_script.py, for the SciPy back end's tests.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shared_types/value.hpp"

namespace zelmar::sparse_emitter::test_support {

// The lines joined with "\n", as the script text joins them.
std::string joined(const std::vector<std::string>& lines);

// Parses model text (and data text, when given) with the compiler core: (ast, data mapping).
std::pair<Value, Value> parse(const std::string& mod, const std::optional<std::string>& dat = {});

// Compiles model text through OPLCompiler with the SciPy back end and returns the script.
std::string compile_script(const std::string& mod, const std::optional<std::string>& dat = {});

// What one run of a script in the test Python left behind.
struct PythonRun {
  int exit_code = -1;  // -1: the interpreter did not exit normally
  std::string out;     // its standard output
  std::string err;     // its standard error
  // What run_script.py wrote (same_container, container_keys, scipy_output, and "shown" when
  // names were asked for); null when it wrote nothing.
  nlohmann::json result;
};

// Runs `script` with the test Python (or `python`, when given) as a host does. The names of
// `globals` (a JSON object) are bound before it runs; the repr() of each of `shown` it bound is
// reported under "shown".
PythonRun run_python(const std::string& script,
                     const nlohmann::json& globals = nlohmann::json::object(),
                     const std::vector<std::string>& shown = {}, const std::string& python = "");

// Runs `script` in Python and returns repr() of each of `names` as the script bound it ("" for a
// name it did not bind), plus "!exit" with the interpreter's exit code.
std::map<std::string, std::string> python_values(const std::string& script,
                                                 const std::vector<std::string>& names);

// Runs a generated script with the test Python and returns results_container['scipy_output'].
// A script that fails in Python fails the test with Python's standard error.
nlohmann::json solve(const std::string& script);

}  // namespace zelmar::sparse_emitter::test_support
