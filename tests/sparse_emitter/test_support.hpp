// Helpers of the back-end tests: golden files and running a script in Python; the AST builders
// and the Python runner are the ones all of the back end's test folders share.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "ast_builders.hpp"
#include "harness.hpp"

namespace zelmar::sparse_emitter::testing {

using test_support::joined;
using test_support::model;
using test_support::num;

// The text of tests/sparse_emitter/golden/<name>.
std::string golden(const std::string& name);

// Runs `script` with the test Python through run_script.py. `globals` (a JSON object) is bound
// before the script runs. Returns the harness's JSON: scipy_output, container_keys,
// same_container, plus "stdout" and "exit_code".
nlohmann::json run_script(const std::string& script,
                          const nlohmann::json& globals = nlohmann::json::object());

}  // namespace zelmar::sparse_emitter::testing
