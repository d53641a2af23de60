// zelmar_mcp's solve tool while the files its interpreter sends back are swapped the moment they
// are in place (a link to /dev/zero, a sparse file of 1 TiB, a FIFO): the call is answered with
// the read-back error, a cancel leaves the server free for the next call, and the end of its
// input ends it. And a disk that fills while the interpreter writes its files back, and a SIGINT
// that meets the interpreter in Python code.
#include "support/run_file_swap.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "mcp/mcp_session.hpp"
#include "solve_runner/long_solve.hpp"
#include "support/harness_faults.hpp"

namespace zelmar::testing {
namespace {

using nlohmann::json;

// max 3x + 2y with x + y <= 4, x + 3y <= 6, x <= 3: the vertices are (0,0), (3,0), (3,1),
// (1.5,1.5), (0,2); the best is (3,1) with 11. Its two values take 16 bytes.
const char* const kSmallLp =
    "dvar float+ x;\ndvar float+ y;\nmaximize 3 * x + 2 * y;\n"
    "subject to {\n  x + y <= 4;\n  x + 3 * y <= 6;\n  x <= 3;\n}\n";

const RunFileSwap kValuesAsFifo{"outcome.json.values", "outcome.json.values", "fifo"};

// A call answers within 30 s: a second or so on a quiet machine.
constexpr double kAnswerSeconds = 30;

json solve_call(int id) {
  return {{"jsonrpc", "2.0"},
          {"id", id},
          {"method", "tools/call"},
          {"params", {{"name", "solve_strings_tool"}, {"arguments", {{"model_text", kSmallLp}}}}}};
}

// The next answer to request `id` (others are passed over).
json answer_to(McpSession& server, int id) {
  for (;;) {
    json message = server.read_message(kAnswerSeconds);
    if (message.value("id", json()) == id) return message;
  }
}

// A server (one call at a time) whose interpreter swaps `swap` once, its run folders in `tmp`.
SessionOptions swapping(const RunFileSwap& swap, const std::string& mark, const ScratchDir& tmp) {
  SessionOptions options{{"--jobs", "1"}, swap_environment(swap, mark), tmp.path()};
  options.env.emplace_back("TMPDIR", tmp.path());
  return options;
}

// Whether no Python child of the test's TMPDIR runs and the folder is empty within `seconds` (a
// child that has finished may take a moment to be gone).
bool nothing_left(const ScratchDir& tmp, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!processes_mentioning(tmp.path(), true).empty() ||
         !std::filesystem::is_empty(tmp.path())) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void expect_solved(const json& answer) {
  const json& result = answer["result"];
  ASSERT_FALSE(result.value("isError", false)) << answer.dump();
  ASSERT_TRUE(result.contains("structuredContent")) << answer.dump();
  EXPECT_NEAR(result["structuredContent"]["objective_value"].get<double>(), 11.0, 1e-6);
}

TEST(McpRunFiles, ASwappedFileIsAnsweredWithTheRefusal) {
  struct Case {
    RunFileSwap swap;
    const char* refusal;
  };
  const Case cases[] = {
      {{"outcome.json.values", "outcome.json.values", "zero"},
       "outcome.json.values is a symbolic link"},
      {{"outcome.json.values", "outcome.json.values", "sparse"},
       "outcome.json.values holds 1099511627776 bytes, not the 16 of its 2 values"},
      {kValuesAsFifo, "outcome.json.values is a FIFO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.swap.target) + " as " + c.swap.kind);
    ScratchDir tmp, marks;
    McpSession server(ZELMAR_MCP_PROGRAM, swapping(c.swap, marks.file("swapped"), tmp));
    server.initialize();
    ASSERT_TRUE(server.send(solve_call(1)));
    const json refused = answer_to(server, 1);
    EXPECT_EQ(refused["result"].value("isError", false), true) << refused.dump();
    EXPECT_EQ(first_text(refused["result"]),
              std::string("RuntimeError: the solver script's result could not be read back (") +
                  c.refusal + ")");
    // The next run is left alone and solves.
    ASSERT_TRUE(server.send(solve_call(2)));
    expect_solved(answer_to(server, 2));
    server.close_input();
    EXPECT_EQ(server.wait_exit(kAnswerSeconds), 0) << server.stderr_text();
    EXPECT_TRUE(nothing_left(tmp, kAnswerSeconds));
  }
}

// A cancel sent once the values are a FIFO: the one worker is free for the next call.
TEST(McpRunFiles, ACancelOnceTheValuesAreAFifoLeavesTheServerFree) {
  ScratchDir tmp, marks;
  McpSession server(ZELMAR_MCP_PROGRAM, swapping(kValuesAsFifo, marks.file("swapped"), tmp));
  server.initialize();
  ASSERT_TRUE(server.send(solve_call(1)));
  ASSERT_TRUE(appears_within(marks.file("swapped"), kAnswerSeconds));
  ASSERT_TRUE(server.send({{"jsonrpc", "2.0"},
                           {"method", "notifications/cancelled"},
                           {"params", {{"requestId", 1}, {"reason", "test"}}}}));
  ASSERT_TRUE(server.send(solve_call(2)));
  expect_solved(answer_to(server, 2));
  server.close_input();
  EXPECT_EQ(server.wait_exit(kAnswerSeconds), 0) << server.stderr_text();
  EXPECT_TRUE(nothing_left(tmp, kAnswerSeconds));
}

// The end of the input once the values are a FIFO ends the server.
TEST(McpRunFiles, TheEndOfInputOnceTheValuesAreAFifoEndsTheServer) {
  ScratchDir tmp, marks;
  McpSession server(ZELMAR_MCP_PROGRAM, swapping(kValuesAsFifo, marks.file("swapped"), tmp));
  server.initialize();
  ASSERT_TRUE(server.send(solve_call(1)));
  ASSERT_TRUE(appears_within(marks.file("swapped"), kAnswerSeconds));
  server.close_input();
  EXPECT_EQ(server.wait_exit(kAnswerSeconds), 0) << server.stderr_text();
  EXPECT_TRUE(nothing_left(tmp, kAnswerSeconds));
}

// The interpreter's writes of the files it sends back fail with ENOSPC: the call is answered with
// the run folder and the error, as when the folder cannot be written at the start, and the
// server's standard error holds no traceback.
TEST(McpRunFiles, ADiskFullDuringTheSolveIsAnsweredAsSuch) {
  ScratchDir tmp;
  SessionOptions options{{"--jobs", "1"}, disk_full_environment(), tmp.path()};
  options.env.emplace_back("TMPDIR", tmp.path());
  McpSession server(ZELMAR_MCP_PROGRAM, options);
  server.initialize();
  ASSERT_TRUE(server.send(solve_call(1)));
  const json refused = answer_to(server, 1);
  EXPECT_EQ(refused["result"].value("isError", false), true) << refused.dump();
  const std::string text = first_text(refused["result"]);
  const std::string start = "OSError: the run folder '" + tmp.path() + "/zelmar-run-";
  const std::string end = "' cannot be written: [Errno 28] No space left on device";
  EXPECT_EQ(text.rfind(start, 0), 0u) << text;
  EXPECT_EQ(text.size(), start.size() + 6 + end.size()) << text;
  EXPECT_EQ(text.substr(text.size() - std::min(text.size(), end.size())), end) << text;
  server.close_input();
  EXPECT_EQ(server.wait_exit(kAnswerSeconds), 0) << server.stderr_text();
  EXPECT_EQ(server.stderr_text().find("Traceback"), std::string::npos) << server.stderr_text();
  EXPECT_TRUE(nothing_left(tmp, kAnswerSeconds));
}

// SIGINT to the server while its interpreter runs Python code of the solve (held there until the
// signal comes): the server ends by the signal and its standard error holds no traceback of the
// interpreter's KeyboardInterrupt.
TEST(McpRunFiles, ASigintInThePythonCodeOfASolveShowsNoTraceback) {
  ScratchDir tmp;
  SessionOptions options{{"--jobs", "1"}, holding_environment(), tmp.path()};
  options.env.emplace_back("TMPDIR", tmp.path());
  McpSession server(ZELMAR_MCP_PROGRAM, options);
  server.initialize();
  ASSERT_TRUE(server.send(solve_call(1)));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (server.stderr_text().find("holding\n") == std::string::npos &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_NE(server.stderr_text().find("holding\n"), std::string::npos) << server.stderr_text();
  ::kill(server.pid(), SIGINT);
  EXPECT_EQ(server.wait_exit(60), -1);
  EXPECT_EQ(server.exit_signal(), SIGINT) << server.stderr_text();
  EXPECT_EQ(server.stderr_text().find("Traceback"), std::string::npos) << server.stderr_text();
  EXPECT_EQ(server.stderr_text().find("KeyboardInterrupt"), std::string::npos)
      << server.stderr_text();
  EXPECT_TRUE(nothing_left(tmp, 60));
}

}  // namespace
}  // namespace zelmar::testing
