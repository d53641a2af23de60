#include "test_support.hpp"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace zelmar::sparse_emitter::testing {

std::string golden(const std::string& name) {
  const std::filesystem::path p = std::filesystem::path(ZELMAR_SE_GOLDEN_DIR) / name;
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  // Golden files end with a newline for editors; the script text has none after its last line.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

nlohmann::json run_script(const std::string& script, const nlohmann::json& globals) {
  test_support::PythonRun run = test_support::run_python(script, globals);
  // Python's own complaints go to the test's log, where a failing case shows them.
  std::cerr << run.err;
  nlohmann::json result = run.result.is_null() ? nlohmann::json::object() : run.result;
  result["stdout"] = run.out;
  result["exit_code"] = run.exit_code;
  return result;
}

}  // namespace zelmar::sparse_emitter::testing
