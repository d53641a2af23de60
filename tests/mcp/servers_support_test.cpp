// What both MCP servers share: solver names, path texts, the scratch folder's removal on a stop
// signal, and the framework's handling of parameter kinds and results the compile/solve tools do
// not use (integers, lists, None).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "mcp_servers/file_access.hpp"
#include "mcp_servers/scratch_dir.hpp"
#include "mcp_servers/solver_names.hpp"
#include "platform/mcp/server.hpp"
#include "platform/mcp/tool.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"

namespace zelmar::mcp_servers {
namespace {

TEST(SolverNames, BothKeysForEveryKindOfName) {
  struct Case {
    Value solver;
    const char* normalized;
    const char* backend;
  };
  const Case cases[] = {
      {Value(), "scipy", "scipy"},
      {Value(""), "scipy", "scipy"},
      {Value("  HiGHS "), "scipy", "scipy"},
      {Value("scipy"), "scipy", "scipy"},
      {Value("GUROBI"), "gurobi", "gurobi"},
      {Value("gurobi\n"), "gurobi", "gurobi"},
      {Value("cplex"), "cplex", "scipy"},
      {Value("CPLEX\t"), "cplex", "scipy"},
      {Value("   "), "", "scipy"},
      // Unicode white space (no-break space, ideographic space) and Unicode lower case.
      {Value("\xc2\xa0GUROBI\xe3\x80\x80"), "gurobi", "gurobi"},
      {Value("\xc3\x89TOILE"), "\xc3\xa9toile", "scipy"},
      {Value("\xc4\xb0X"), "i\xcc\x87x", "scipy"},               // U+0130 lowers to two code points
      {Value("\xce\xa3\xce\x91"), "\xcf\x83\xce\xb1", "scipy"},  // Greek capitals
      {Value("\xe2\x84\xaa"), "k", "scipy"},                     // KELVIN SIGN lowers to ASCII k
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(py_repr(c.solver));
    EXPECT_EQ(_normalize_solver(c.solver), c.normalized);
    EXPECT_EQ(_solve_backend(c.solver), c.backend);
  }
  for (const Value& bad : {Value(3), Value::list({})}) {
    try {
      _solve_backend(bad);
      FAIL();
    } catch (const TypeError& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("Argument 'solver' has incorrect type (expected str, got ") +
                    bad.type_name() + ")");
    }
    EXPECT_THROW(_normalize_solver(bad), TypeError);
  }
}

TEST(PathText, AsPurePosixPathWritesIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "."},
      {".", "."},
      {"a/./b", "a/b"},
      {"a//b/", "a/b"},
      {"./m.mod", "m.mod"},
      {"a/../b", "a/../b"},
      {"/x/y", "/x/y"},
      {"//x", "//x"},
      {"///x//", "/x"},
      {"~/m.mod", "~/m.mod"},
      {"/", "/"},
      {"//", "//"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(path_text(in), out) << in;
}

TEST(ScratchFolder, RemovedOnEveryWayOutIncludingAStopSignal) {
  std::string path;
  {
    ScratchDir dir({"model.mod"});
    path = dir.path();
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
  }
  EXPECT_FALSE(std::filesystem::exists(path));

  int channel[2];
  ASSERT_EQ(::pipe(channel), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    remove_scratch_dirs_on_stop_signals();
    ScratchDir dir({"model.mod", "data.dat"});
    std::ofstream(dir.path() + "/model.mod") << "x";
    std::ofstream(dir.path() + "/data.dat") << "y";
    std::string p = dir.path() + "\n";
    if (::write(channel[1], p.data(), p.size()) < 0) ::_exit(3);
    ::raise(SIGTERM);
    ::_exit(4);  // not reached: SIGTERM ends the process
  }
  ::close(channel[1]);
  char buf[4096];
  ssize_t n = ::read(channel[0], buf, sizeof buf);
  ::close(channel[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_GT(n, 1);
  std::string live(buf, static_cast<std::size_t>(n - 1));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_FALSE(std::filesystem::exists(live)) << live;
}

TEST(McpFramework, IntegerParametersListResultsAndNone) {
  platform::mcp::FastMCP mcp("Test MCP");
  mcp.tool({"count_tool",
            "Counts.",
            {{"n", platform::mcp::ParamType::Integer, Value(5), "how many"},
             {"prefix", platform::mcp::ParamType::OptionalText, Value(), ""}},
            [](const std::vector<Value>& args) {
              if (args[0].as_int() == 0) return Value();
              std::vector<Value> items;
              for (std::int64_t i = 0; i < args[0].as_int(); ++i)
                items.push_back(Value::tuple({i, "x"}));
              return Value::list(std::move(items));
            }});
  EXPECT_THROW(mcp.tool({"count_tool", "", {}, nullptr}), ValueError);
  auto answer = [&](const std::string& line) {
    return nlohmann::json::parse(*mcp.handle_message(line));
  };
  answer(
      R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})");
  nlohmann::json listed = answer(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})");
  EXPECT_EQ(listed["result"]["tools"][0]["inputSchema"]["properties"]["n"],
            nlohmann::json::parse(R"({"type":"integer","default":5,"description":"how many"})"));
  EXPECT_FALSE(listed["result"]["tools"][0]["inputSchema"].contains("required"));
  nlohmann::json two = answer(
      R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"count_tool","arguments":{"n":2}}})");
  EXPECT_EQ(two["result"]["structuredContent"],
            nlohmann::json::parse(R"({"result":[[0,"x"],[1,"x"]]})"));
  EXPECT_EQ(nlohmann::json::parse(two["result"]["content"][0]["text"].get<std::string>()),
            nlohmann::json::parse(R"([[0,"x"],[1,"x"]])"));
  nlohmann::json none = answer(
      R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"count_tool","arguments":{"n":0}}})");
  EXPECT_EQ(none["result"], nlohmann::json::parse(R"({"content":[]})"));
  // A wrong kind reaches the tool, whose failure is a tool error.
  nlohmann::json wrong = answer(
      R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"count_tool","arguments":{"n":"two"}}})");
  EXPECT_EQ(wrong["result"]["isError"], true);
  EXPECT_FALSE(mcp.handle_message(R"({"jsonrpc":"2.0","method":"notifications/initialized"})"));
}

// The loop over real pipes with a tool that runs until its call is cancelled (at most 20 s): a
// ping is answered while it runs, a cancelled call that still waits never runs, the running one
// sees its flag, neither is answered, the next call is, and the end of the input cancels the call
// that runs then and ends the loop.
TEST(McpFramework, CallsRunBesideTheLoopAndCancellationsDropThem) {
  // One call at a time, so that the second call waits while the first runs.
  platform::mcp::ServerOptions one_at_a_time;
  one_at_a_time.max_concurrent_calls = 1;
  platform::mcp::FastMCP mcp("Test MCP", one_at_a_time);
  std::atomic<int> started{0};
  mcp.tool({"wait_tool",
            "Waits for its cancellation.",
            {{"tag", platform::mcp::ParamType::Text, std::nullopt, ""}},
            [&](const std::vector<Value>& args) {
              ++started;
              const std::atomic<bool>* cancelled = platform::mcp::call_cancellation();
              for (int i = 0; i < 2000 && !(cancelled && cancelled->load()); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
              return Value(cancelled && cancelled->load() ? "cancelled " + args[0].as_str()
                                                          : "timed out");
            }});
  int in[2], out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  std::thread loop([&] {
    mcp.run(in[0], out[1]);
    ::close(out[1]);
  });
  FILE* replies = ::fdopen(out[0], "r");
  auto send = [&](const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(::write(in[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  };
  auto next_reply = [&]() -> nlohmann::json {
    char buf[1 << 16];
    if (std::fgets(buf, sizeof buf, replies) == nullptr) return nullptr;
    return nlohmann::json::parse(buf);
  };
  auto call = [](int id, const char* tag) {
    return nlohmann::json{{"jsonrpc", "2.0"},
                          {"id", id},
                          {"method", "tools/call"},
                          {"params", {{"name", "wait_tool"}, {"arguments", {{"tag", tag}}}}}}
        .dump();
  };
  auto cancel = [](int id) {
    return nlohmann::json{
        {"jsonrpc", "2.0"}, {"method", "notifications/cancelled"}, {"params", {{"requestId", id}}}}
        .dump();
  };
  send(
      R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})");
  EXPECT_EQ(next_reply()["id"], 0);
  send(call(1, "one"));
  send(call(2, "two"));
  auto wait_started = [&](int n) {
    for (int i = 0; i < 1000 && started.load() < n; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  };
  wait_started(1);
  send(R"({"jsonrpc":"2.0","id":3,"method":"ping"})");
  EXPECT_EQ(next_reply(), nlohmann::json::parse(R"({"jsonrpc":"2.0","id":3,"result":{}})"));
  send(cancel(2));  // still waiting: dropped before it runs
  send(cancel(1));  // running: its flag is set
  send(call(4, "four"));
  wait_started(2);
  EXPECT_EQ(started.load(), 2);  // calls 1 and 4; 2 never ran
  send(cancel(4));
  send(R"({"jsonrpc":"2.0","id":5,"method":"tools/list"})");
  // The cancelled calls get no answer: the next one is the listing's.
  EXPECT_EQ(next_reply()["id"], 5);
  send(call(6, "six"));
  wait_started(3);
  ::close(in[1]);  // the end of the input cancels call 6 and ends the loop
  loop.join();
  EXPECT_EQ(started.load(), 3);
  EXPECT_EQ(next_reply(), nullptr);
  std::fclose(replies);
  ::close(in[0]);
}

}  // namespace
}  // namespace zelmar::mcp_servers
