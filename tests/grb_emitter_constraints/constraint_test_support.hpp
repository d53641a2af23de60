// Shared helpers of the Gurobi constraint tests: models parsed into generators, whole scripts,
// and scripts solved on the real gurobipy.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "grb_emitter/grb_emitter.hpp"
#include "platform/compiler/core/model_compiler.hpp"
#include "platform/compiler/opl_compiler.hpp"
#include "platform/solve_runner/solve_runner.hpp"
#include "support/run_program.hpp"

namespace zelmar::grb_emitter::test {

// A generator over a parsed model, with nothing generated yet.
struct ParsedGenerator {
  platform::ParsedModel parsed;
  std::unique_ptr<GurobiCodeGenerator> gen;
  const Value& constraint(std::size_t k) const { return parsed.ast.at("constraints")[k]; }
};

inline ParsedGenerator parsed_generator(const std::string& mod) {
  ParsedGenerator p;
  p.parsed = platform::parse_model(mod, std::nullopt);
  p.gen = std::make_unique<GurobiCodeGenerator>(p.parsed.ast, p.parsed.data_dict);
  return p;
}

// The Gurobi script of a model, split into its lines.
inline std::vector<std::string> script_lines(const std::string& mod) {
  platform::OPLCompiler compiler;
  const std::string code = compiler.compile_model(mod, std::nullopt, "gurobi").code;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= code.size()) {
    std::size_t end = code.find('\n', start);
    if (end == std::string::npos) end = code.size();
    lines.push_back(code.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Position of the first line equal to `line`, or npos.
inline std::size_t find_line(const std::vector<std::string>& lines, const std::string& line,
                             std::size_t from = 0) {
  for (std::size_t k = from; k < lines.size(); ++k)
    if (lines[k] == line) return k;
  return std::string::npos;
}

inline bool starts_with(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }
inline bool ends_with(const std::string& s, const std::string& p) {
  return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

// Why the real gurobipy cannot run scripts here, or "" when it can.
inline std::string gurobipy_missing() {
  static const std::string reason = [] {
    const std::string python = ZELMAR_GRB_TEST_PYTHON;
    if (python.empty()) return std::string("no Python configured (ZELMAR_PYTHON)");
    testing::ProgramRun run = testing::run_program({python, "-c", "import gurobipy"});
    if (run.exit_code != 0)
      return "gurobipy is not installed in " + python + " (pip install gurobipy)";
    return std::string();
  }();
  return reason;
}

#define ZELMAR_REQUIRE_GUROBIPY()                                      \
  do {                                                                 \
    if (!::zelmar::grb_emitter::test::gurobipy_missing().empty())      \
      GTEST_SKIP() << ::zelmar::grb_emitter::test::gurobipy_missing(); \
  } while (0)

// The result mapping of a model's Gurobi script, run on gurobipy.
inline Value solve_with_gurobi(const std::string& mod) {
  platform::OPLCompiler compiler;
  const std::string code = compiler.compile_model(mod, std::nullopt, "gurobi").code;
  platform::SolveOptions options;
  options.python = ZELMAR_GRB_TEST_PYTHON;
  options.timeout_seconds = 120;
  std::string output;
  options.output = [&](std::string_view text) { output += text; };
  return platform::run_script(code, "gurobi", options);
}

}  // namespace zelmar::grb_emitter::test
