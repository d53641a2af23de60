// The real orvane_mcp program through the official MCP clients, the TypeScript SDK (npm) and the
// Python SDK, run as child processes while this process serves the fake providers. The Python
// client is skipped, with the reason, where the configured interpreter cannot import the SDK.
#include <gtest/gtest.h>

#include <string>

#include "mcp/orvane_support.hpp"

namespace zelmar::testing {
namespace {

class OrvaneSdkClients : public OrvaneProgramTest {
 protected:
  // The fakes' addresses and keys, and a temporary folder of the test's own, for the client and
  // through it the server.
  RunOptions options(double timeout) {
    RunOptions o;
    o.timeout_seconds = timeout;
    o.env = orvane_testing::provider_environment(fake);
    o.env.push_back({"TMPDIR", tmp.path()});
    return o;
  }

  static std::string tail(const std::string& text) {
    return text.substr(text.size() > 3000 ? text.size() - 3000 : 0);
  }
};

TEST_F(OrvaneSdkClients, TypeScriptClient) {
  const std::string node = ZELMAR_NODE;
  if (node.empty()) GTEST_SKIP() << "node is not installed";
  ProgramRun run = run_program({node, ORVANE_MCP_TS_CLIENT, "--server", kOrvaneProgram, "--root",
                                root.path(), "--outside", outside.path()},
                               options(180));
  EXPECT_EQ(run.exit_code, 0) << run.out << "\n" << tail(run.err);
  EXPECT_NE(run.out.find("all checks passed"), std::string::npos) << run.out;
  // The client may end before the server it stopped has removed its folders.
  EXPECT_TRUE(tmp_emptied()) << tmp_entries().size();
}

TEST_F(OrvaneSdkClients, PythonClientInBothEras) {
  std::string interpreter = ZELMAR_PYTHON;
  if (interpreter.empty()) interpreter = "/usr/bin/python3";
  RunOptions quick;
  quick.timeout_seconds = 60;
  ProgramRun probe = run_program({interpreter, "-c", "import mcp"}, quick);
  if (probe.exit_code != 0) {
    std::string err = probe.err;
    while (!err.empty() && err.back() == '\n') err.pop_back();
    GTEST_SKIP() << "the Python MCP SDK is not importable by " << interpreter
                 << " (scripts/setup installs it into .venv): "
                 << err.substr(err.rfind('\n') == std::string::npos ? 0 : err.rfind('\n') + 1);
  }
  ProgramRun run = run_program(
      {interpreter, "-B", ORVANE_MCP_PYTHON_CLIENT, kOrvaneProgram, root.path(), outside.path()},
      options(240));
  EXPECT_EQ(run.exit_code, 0) << run.out << "\n" << tail(run.err);
  EXPECT_NE(run.out.find("ok: 0 failed"), std::string::npos) << run.out;
  // The client may end before the server it stopped has removed its folders.
  EXPECT_TRUE(tmp_emptied()) << tmp_entries().size();
}

}  // namespace
}  // namespace zelmar::testing
