// Helpers of the back-end tests: small AST builders, golden files, running a script in Python.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "shared_types/value.hpp"

namespace zelmar::sparse_emitter::testing {

// {"type": "number", "value": v}
Value number(const Value& v);
// A model with the given declarations, objective sense and expression, and constraints.
Value model(Value declarations, const std::string& sense, Value expression,
            Value constraints = Value::list());

// The text of tests/sparse_emitter/golden/<name>.
std::string golden(const std::string& name);

// Runs `script` with the test Python through run_script.py. `globals` (a JSON object) is bound
// before the script runs. Returns the harness's JSON: scipy_output, container_keys,
// same_container, plus "stdout" and "exit_code".
nlohmann::json run_script(const std::string& script,
                          const nlohmann::json& globals = nlohmann::json::object());

}  // namespace zelmar::sparse_emitter::testing
