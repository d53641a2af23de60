// The real zelmar_mcp program through the official Python MCP SDK client (both protocol eras),
// run by the interpreter the build was configured with. Skipped, with the reason, where that
// interpreter cannot import the SDK.
#include <gtest/gtest.h>

#include <string>

#include "support/run_program.hpp"

namespace zelmar::testing {
namespace {

// The configured interpreter (CMake's ZELMAR_PYTHON), else python3 on PATH.
std::string python() {
  std::string configured = ZELMAR_PYTHON;
  if (!configured.empty()) return configured;
  ProgramRun which = run_program({"/usr/bin/env", "sh", "-c", "command -v python3"}, {});
  std::string found = which.out.substr(0, which.out.find('\n'));
  return found.empty() ? "/usr/bin/python3" : found;
}

// The last non-empty line of a text (the error of a Python traceback).
std::string last_line(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
}

TEST(McpPythonClient, ListsSolvesExportsAndReportsFaultsInBothEras) {
  const std::string interpreter = python();
  RunOptions quick;
  quick.timeout_seconds = 60;
  ProgramRun probe = run_program({interpreter, "-c", "import mcp"}, quick);
  if (probe.exit_code != 0)
    GTEST_SKIP() << "the Python MCP SDK is not importable by " << interpreter
                 << " (scripts/setup installs it into .venv; configure with "
                    "-DZELMAR_PYTHON=.venv/bin/python3): "
                 << last_line(probe.err);
  RunOptions slow;
  slow.timeout_seconds = 240;
  ProgramRun run = run_program({interpreter, "-B", ZELMAR_MCP_PYTHON_CLIENT, ZELMAR_MCP_PROGRAM,
                                ZELMAR_EXAMPLES_DIR, ZELMAR_GRAMMAR_DOC},
                               slow);
  EXPECT_EQ(run.exit_code, 0) << run.out << "\n"
                              << run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);
  EXPECT_NE(run.out.find("ok: 0 failed"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace zelmar::testing
