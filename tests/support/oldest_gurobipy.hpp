// Test support: the folder of the oldest gurobipy that requirements.txt allows (scripts/setup makes
// it beside the project's .venv), which a test puts first on the interpreter's module path to run
// the Gurobi scripts under that release too, checked once by support/oldest_gurobipy.py.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/run_program.hpp"

namespace zelmar::testing {

struct OldestGurobipy {
  std::string version;  // the release the folder holds, "" where it cannot serve
  std::string skip;     // why the tests under it are skipped, "" where it can serve
  // PYTHONPATH for a child that is to import that release (empty where it cannot serve).
  std::vector<std::pair<std::string, std::string>> env;
};

// Whether `folder` ("" where setup made none) serves `python` as the oldest gurobipy that
// `requirements` (the path of requirements.txt) allows, by the probe script `probe`.
inline OldestGurobipy probe_oldest_gurobipy(const std::string& python, const std::string& folder,
                                            const std::string& probe,
                                            const std::string& requirements) {
  OldestGurobipy result;
  RunOptions options;
  options.timeout_seconds = 120;
  if (!folder.empty()) options.env = {{"PYTHONPATH", folder}};
  ProgramRun run = run_program({python, probe, folder, requirements}, options);
  std::string said = run.out;
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
  if (run.exit_code == 0 && !said.empty()) {
    result.version = said;
    result.env = options.env;
  } else {
    result.skip = said.empty() ? "the probe of the oldest gurobipy failed: " + run.err : said;
  }
  return result;
}

}  // namespace zelmar::testing
