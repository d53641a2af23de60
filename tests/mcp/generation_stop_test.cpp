// Stops that reach a call while its script is being generated, through both back ends: the
// client's cancellation frees the call and the processor it works on, the end of the input ends
// the server, and the time limit bounds the whole call. The model's generation runs for tens of
// seconds (long_generation_model): every bound below is far shorter, and far longer than a stop
// takes, so a stop that waits for the generation to end fails the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mcp/mcp_session.hpp"
#include "solve_runner/long_solve.hpp"

namespace zelmar::testing {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

const char* const kProgram = ZELMAR_MCP_PROGRAM;

// Seconds of processor time the process has used so far, all its threads together (its
// children, the Python interpreter among them, not counted).
double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), {});
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(stat.substr(close + 2));
  std::string field;
  // utime and stime are the 12th and 13th fields after the name.
  for (int k = 0; k < 11; ++k) rest >> field;
  long long user = 0, system = 0;
  rest >> user >> system;
  return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Waits (at most `limit` s) until the process has used `work` s of processor time more than it had
// used at `from`: the generation is under way. Whether it came to that.
bool works_for(pid_t pid, double from, double work, double limit) {
  const auto until = Clock::now() + std::chrono::duration<double>(limit);
  while (cpu_seconds(pid) - from < work) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Waits (at most `limit` s) for a second in which the process uses less than a fifth of a
// processor: the generation has stopped. Whether it came to that.
bool goes_idle(pid_t pid, double limit) {
  const auto until = Clock::now() + std::chrono::duration<double>(limit);
  while (Clock::now() < until) {
    const double before = cpu_seconds(pid);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    if (cpu_seconds(pid) - before < 0.2) return true;
  }
  return false;
}

// Waits (at most `limit` s) until no Python child of the test's TMPDIR runs and the folder is
// empty; whether it came to that.
bool nothing_left(const std::string& tmp, double limit) {
  const auto until = Clock::now() + std::chrono::duration<double>(limit);
  while (!processes_mentioning(tmp, true).empty() || !std::filesystem::is_empty(tmp)) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

json call(int id, const char* tool, const char* solver) {
  return {{"jsonrpc", "2.0"},
          {"id", id},
          {"method", "tools/call"},
          {"params",
           {{"name", tool},
            {"arguments", {{"model_text", long_generation_model()}, {"solver", solver}}}}}};
}

json cancel(int id) {
  return {
      {"jsonrpc", "2.0"}, {"method", "notifications/cancelled"}, {"params", {{"requestId", id}}}};
}

class GenerationStop : public ::testing::TestWithParam<const char*> {};

// A cancellation during the generation of a solve's script, and of an exported one, frees the
// processor within a second or so (bounded here at 20 s); the call gets no answer and the server
// answers the next request. The end of the input during a third ends the server as soon.
TEST_P(GenerationStop, ACancelAndTheEndOfTheInputStopIt) {
  const char* solver = GetParam();
  ScratchDir tmp;
  McpSession server(kProgram, {{}, {{"TMPDIR", tmp.path()}}, std::nullopt});
  server.initialize();
  int id = 0;
  for (const char* tool : {"solve_strings_tool", "export_py_strings_tool"}) {
    SCOPED_TRACE(tool);
    ++id;
    const double before = cpu_seconds(server.pid());
    ASSERT_TRUE(server.send(call(id, tool, solver)));
    ASSERT_TRUE(works_for(server.pid(), before, 0.5, 120)) << "the generation never started";
    ASSERT_TRUE(server.send(cancel(id)));
    EXPECT_TRUE(goes_idle(server.pid(), 20)) << "the generation went on after the cancel";
    json pong = server.request(
        {{"jsonrpc", "2.0"}, {"id", "p" + std::to_string(id)}, {"method", "ping"}}, 60);
    EXPECT_EQ(
        pong,
        json({{"jsonrpc", "2.0"}, {"id", "p" + std::to_string(id)}, {"result", json::object()}}));
    EXPECT_TRUE(nothing_left(tmp.path(), 60));
  }
  const double before = cpu_seconds(server.pid());
  ASSERT_TRUE(server.send(call(++id, "solve_strings_tool", solver)));
  ASSERT_TRUE(works_for(server.pid(), before, 0.5, 120)) << "the generation never started";
  const auto closed = Clock::now();
  server.close_input();
  EXPECT_EQ(server.wait_exit(60), 0) << server.stderr_text();
  EXPECT_LT(Clock::now() - closed, std::chrono::seconds(20));
  // The cancelled calls and the last one got no answer.
  EXPECT_EQ(server.read_line(1), std::nullopt);
  EXPECT_TRUE(nothing_left(tmp.path(), 60));
}

// The time limit (--timeout) counts from the call's start, so a generation that outlasts it ends
// the call with the TimeoutError, soon after the limit.
TEST_P(GenerationStop, TheTimeLimitBoundsTheWholeCall) {
  const char* solver = GetParam();
  ScratchDir tmp;
  McpSession server(kProgram, {{"--timeout", "3"}, {{"TMPDIR", tmp.path()}}, std::nullopt});
  server.initialize();
  const auto start = Clock::now();
  json reply = server.request(call(1, "solve_strings_tool", solver), 120);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(23));
  EXPECT_EQ(reply["result"].value("isError", false), true) << reply.dump();
  EXPECT_EQ(first_text(reply["result"]),
            "TimeoutError: the solver script was still being generated after 3.0 seconds and was "
            "stopped");
  EXPECT_TRUE(nothing_left(tmp.path(), 60));
  server.close_input();
  EXPECT_EQ(server.wait_exit(60), 0);
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, GenerationStop, ::testing::Values("highs", "gurobi"));

}  // namespace
}  // namespace zelmar::testing
