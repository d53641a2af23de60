// The real servers under load: a request sent during a long solve is answered at once, solves
// beyond the bound (--jobs) wait their turn while each running one has its own Python child, and
// a client that floods calls and never reads keeps the server's memory bounded, then gets every
// answer once it reads.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "mcp/mcp_session.hpp"
#include "solve_runner/long_solve.hpp"

namespace zelmar::testing {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// max 3x + 2y with x + y <= 4, x + 3y <= 6, x <= 3: the vertices are (0,0), (3,0), (3,1),
// (1.5,1.5), (0,2); the best is (3,1) with 11.
const char* const kSmallLp =
    "dvar float+ x;\ndvar float+ y;\nmaximize 3 * x + 2 * y;\n"
    "subject to {\n  x + y <= 4;\n  x + 3 * y <= 6;\n  x <= 3;\n}\n";

json tool_call(const json& id, const std::string& tool, const json& arguments) {
  return {{"jsonrpc", "2.0"},
          {"id", id},
          {"method", "tools/call"},
          {"params", {{"name", tool}, {"arguments", arguments}}}};
}

json long_solve(int id) {
  return tool_call(id, "solve_strings_tool", {{"model_text", long_solve_model()}});
}
json small_solve(int id) { return tool_call(id, "solve_strings_tool", {{"model_text", kSmallLp}}); }

void cancel(McpSession& server, int id) {
  ASSERT_TRUE(server.send({{"jsonrpc", "2.0"},
                           {"method", "notifications/cancelled"},
                           {"params", {{"requestId", id}, {"reason", "test"}}}}));
}

// The Python children of the test's TMPDIR that run now (a child that has exited, reaped or not,
// is not among them: a zombie has no command line).
std::set<int> pythons(const std::string& tmp) {
  std::vector<int> found = processes_mentioning(tmp, true);
  return {found.begin(), found.end()};
}

// Waits (at most `seconds`) for a Python child of the test's TMPDIR that is not among `known`;
// its id, or 0 when none started.
int python_started(const std::string& tmp, const std::set<int>& known, double seconds) {
  const auto until = Clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    for (int pid : pythons(tmp))
      if (known.count(pid) == 0) return pid;
    if (Clock::now() > until) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Waits (at most `seconds`) until the child `pid` no longer runs.
bool python_ended(const std::string& tmp, int pid, double seconds) {
  const auto until = Clock::now() + std::chrono::duration<double>(seconds);
  while (pythons(tmp).count(pid) != 0) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

bool gone_and_empty(const std::string& tmp, double seconds) {
  const auto until = Clock::now() + std::chrono::duration<double>(seconds);
  while (!processes_mentioning(tmp, true).empty() ||
         !std::filesystem::is_empty(std::filesystem::path(tmp))) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

void expect_small_lp_solved(const json& reply) {
  ASSERT_TRUE(reply.contains("result")) << reply.dump();
  const json& r = reply["result"]["structuredContent"];
  EXPECT_EQ(r["status"], "OPTIMAL") << reply.dump();
  EXPECT_NEAR(r["objective_value"].get<double>(), 11.0, 1e-6);
  EXPECT_NEAR(r["solution"]["x"].get<double>(), 3.0, 1e-6);
  EXPECT_NEAR(r["solution"]["y"].get<double>(), 1.0, 1e-6);
}

// While HiGHS works on a long solve (it runs for minutes), a listing, a compile and a second solve
// are all answered, and the long solve's own child still runs when they are. The time limits on
// the answers only bound a hang: a request that waited for the long solve would outlast them by
// minutes.
TEST(McpConcurrency, RequestsDuringALongSolveAreAnsweredAtOnce) {
  ScratchDir tmp;
  McpSession server(ZELMAR_MCP_PROGRAM, {{}, {{"TMPDIR", tmp.path()}}, std::nullopt});
  server.initialize();
  ASSERT_TRUE(server.send(long_solve(1)));
  const int long_child = python_started(tmp.path(), {}, 60);
  ASSERT_NE(long_child, 0) << "the long solve never started";

  json listed = server.request({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "tools/list"}}, 30);
  EXPECT_EQ(listed["id"], 2);
  EXPECT_EQ(listed["result"]["tools"].size(), 5u) << listed.dump();
  json script =
      server.request(tool_call(3, "export_py_strings_tool", {{"model_text", kSmallLp}}), 30);
  EXPECT_EQ(script["id"], 3);
  EXPECT_NE(first_text(script["result"]).find("linprog("), std::string::npos) << script.dump();
  EXPECT_EQ(pythons(tmp.path()).count(long_child), 1u) << "the long solve ended";

  json solved = server.request(small_solve(4), 60);
  EXPECT_EQ(solved["id"], 4);
  expect_small_lp_solved(solved);
  // The small solve's own child may still be on its way out (it is answered once its result is
  // written and reaped in the background); what counts is that the long solve runs on.
  EXPECT_EQ(pythons(tmp.path()).count(long_child), 1u) << "the long solve ended";

  cancel(server, 1);
  EXPECT_TRUE(gone_and_empty(tmp.path(), 60));
  server.close_input();
  EXPECT_EQ(server.wait_exit(60), 0) << server.stderr_text();
  EXPECT_EQ(server.read_line(1), std::nullopt) << "the cancelled solve was answered";
}

// With --jobs 2 two long solves run at once, each with a Python child of its own; a third solve
// waits for a free worker (ping is still answered) and runs once one of them is cancelled, while
// the other long solve runs on.
TEST(McpConcurrency, SolvesBeyondTheBoundWaitTheirTurn) {
  ScratchDir tmp;
  McpSession server(ZELMAR_MCP_PROGRAM, {{"--jobs", "2"}, {{"TMPDIR", tmp.path()}}, std::nullopt});
  server.initialize();
  // One at a time, so that each child is known by the solve it belongs to.
  ASSERT_TRUE(server.send(long_solve(1)));
  const int first = python_started(tmp.path(), {}, 60);
  ASSERT_NE(first, 0) << "the first solve never started";
  ASSERT_TRUE(server.send(long_solve(2)));
  const int second = python_started(tmp.path(), {first}, 60);
  ASSERT_NE(second, 0) << "the two solves should run at once";
  ASSERT_TRUE(server.send(small_solve(3)));
  EXPECT_EQ(server.read_line(3), std::nullopt) << "the third solve should wait";
  EXPECT_EQ(pythons(tmp.path()), (std::set<int>{first, second}));
  json pong = server.request({{"jsonrpc", "2.0"}, {"id", "p"}, {"method", "ping"}}, 30);
  EXPECT_EQ(pong["id"], "p");

  cancel(server, 1);
  json solved = server.read_message(60);
  EXPECT_EQ(solved["id"], 3);
  expect_small_lp_solved(solved);
  // The cancelled solve's child is stopped and its worker freed at once; the child itself may
  // take a moment to end on a loaded machine. The other long solve runs on.
  EXPECT_TRUE(python_ended(tmp.path(), first, 60)) << "the cancelled solve's child never ended";
  EXPECT_EQ(pythons(tmp.path()).count(second), 1u) << "the other long solve ended";
  cancel(server, 2);
  EXPECT_TRUE(gone_and_empty(tmp.path(), 60));
  server.close_input();
  EXPECT_EQ(server.wait_exit(60), 0) << server.stderr_text();
}

// SIGTERM while two solves run: both Python children are stopped and their folders removed
// before the server ends by the signal.
TEST(McpConcurrency, AStopSignalDuringTwoSolvesEndsBothChildrenAndLeavesNoFiles) {
  ScratchDir tmp;
  McpSession server(ZELMAR_MCP_PROGRAM, {{"--jobs", "2"}, {{"TMPDIR", tmp.path()}}, std::nullopt});
  server.initialize();
  ASSERT_TRUE(server.send(long_solve(1)));
  ASSERT_TRUE(server.send(long_solve(2)));
  const int first = python_started(tmp.path(), {}, 60);
  ASSERT_NE(python_started(tmp.path(), {first}, 60), 0) << "the two solves should run at once";
  ::kill(server.pid(), SIGTERM);
  EXPECT_EQ(server.wait_exit(60), -1);
  EXPECT_EQ(server.exit_signal(), SIGTERM) << server.stderr_text();
  EXPECT_TRUE(gone_and_empty(tmp.path(), 60));
}

TEST(McpConcurrency, ABadJobsValueIsRefusedAtStart) {
  for (const char* program : {ZELMAR_MCP_PROGRAM, ORVANE_MCP_PROGRAM}) {
    for (const char* bad : {"0", "65", "-1", "two", ""}) {
      SCOPED_TRACE(std::string(program) + " --jobs " + bad);
      McpSession server(program, {{"--jobs", bad}, {}, std::nullopt});
      server.close_input();
      EXPECT_EQ(server.wait_exit(20), 2);
      EXPECT_NE(
          server.stderr_text().find("--jobs must be a whole number of tool calls from 1 to 64"),
          std::string::npos)
          << server.stderr_text();
    }
  }
}

// The resident memory of a process, in bytes; 0 when it cannot be read.
std::size_t resident_bytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
  return 0;
}

// A client that writes tool calls of 64 KiB each as fast as it can and never reads. The server
// must stop taking them within a few seconds (the client's writes stall) and stay under 96 MiB
// meanwhile: it holds at most the 256 waiting calls (16 MiB) and an answer per worker. Then the
// client reads: every call is answered once (served, or refused as busy) and a ping after them.
TEST(McpConcurrency, AClientThatNeverReadsKeepsTheServerBounded) {
  struct Server {
    const char* program;
    const char* tool;
  };
  constexpr std::size_t kBound = std::size_t{96} << 20;
  for (const Server& s : {Server{ZELMAR_MCP_PROGRAM, "read_zelmar_grammar_tool"},
                          Server{ORVANE_MCP_PROGRAM, "list_methods_tool"}}) {
    SCOPED_TRACE(s.program);
    ScratchDir tmp;
    McpSession server(s.program, {{}, {{"TMPDIR", tmp.path()}}, tmp.path()});
    server.initialize();
    ASSERT_EQ(::fcntl(server.input_fd(), F_SETFL, O_NONBLOCK), 0);
    const std::string pad(std::size_t{64} << 10, 'p');
    auto request = [&](int id) {
      json message = tool_call(id, s.tool, json::object());
      message["params"]["_meta"] = {{"pad", pad}};
      return message.dump() + "\n";
    };

    int sent = 0;
    std::string pending;
    std::size_t peak = 0;
    bool stalled = false;
    const auto start = Clock::now();
    auto progress = Clock::now();
    auto sampled = Clock::now() - std::chrono::seconds(1);
    while (Clock::now() - start < std::chrono::seconds(60)) {
      if (Clock::now() - sampled > std::chrono::milliseconds(20)) {
        peak = std::max(peak, resident_bytes(server.pid()));
        sampled = Clock::now();
        if (peak > kBound) break;
      }
      if (pending.empty()) pending = request(1000 + sent++);
      ssize_t n = ::write(server.input_fd(), pending.data(), pending.size());
      if (n > 0) {
        pending.erase(0, static_cast<std::size_t>(n));
        progress = Clock::now();
        continue;
      }
      // No progress for a while: the server has stopped taking calls, unless a loaded machine
      // left it unscheduled before it held as many as may wait (it stops only to refuse one).
      if (Clock::now() - progress > std::chrono::seconds(2) && sent > 257) {
        stalled = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Still bounded a while after it stopped taking input.
    for (int i = 0; i < 20 && stalled; ++i) {
      peak = std::max(peak, resident_bytes(server.pid()));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_LE(peak, kBound) << sent << " calls sent";
    ASSERT_TRUE(stalled) << "the server kept taking calls: " << sent << " sent, " << (peak >> 20)
                         << " MiB";

    ASSERT_EQ(::fcntl(server.input_fd(), F_SETFL, 0), 0);
    std::thread finish([&] {
      server.send_raw(pending);
      server.send({{"jsonrpc", "2.0"}, {"id", "last"}, {"method", "ping"}});
    });
    std::set<int> answered;
    int served = 0;
    bool pinged = false;
    while (!pinged || answered.size() < static_cast<std::size_t>(sent)) {
      json reply = server.read_message(60);
      if (reply["id"] == "last") {
        EXPECT_EQ(reply["result"], json::object());
        pinged = true;
        continue;
      }
      EXPECT_TRUE(answered.insert(reply["id"].get<int>() - 1000).second) << reply["id"];
      if (reply.contains("error")) {
        EXPECT_EQ(reply["error"]["code"], -32000) << reply.dump();
      } else {
        EXPECT_FALSE(reply["result"].value("isError", false)) << reply.dump().substr(0, 300);
        ++served;
      }
    }
    finish.join();
    EXPECT_EQ(*answered.rbegin(), sent - 1);
    EXPECT_GT(served, 256);
    server.close_input();
    EXPECT_EQ(server.wait_exit(20), 0) << server.stderr_text();
  }
}

}  // namespace
}  // namespace zelmar::testing
