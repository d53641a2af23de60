// The tools of the real zelmar_mcp program: argument binding and type checks, what the file tools
// refuse, the private folder of a solve from text, and standard output carrying protocol only.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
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

namespace fs = std::filesystem;
const char* const kProgram = ZELMAR_MCP_PROGRAM;
const std::string kExamples = ZELMAR_EXAMPLES_DIR;

// max 3x + 2y with x + y <= 4, x + 3y <= 6, x <= 3: the vertices are (0,0), (3,0), (3,1),
// (1.5,1.5), (0,2); the best is (3,1) with 11.
const char* const kSmallLp =
    "dvar float+ x;\ndvar float+ y;\nmaximize 3 * x + 2 * y;\n"
    "subject to {\n  x + y <= 4;\n  x + 3 * y <= 6;\n  x <= 3;\n}\n";

bool folder_is_empty(const std::string& path) {
  return std::filesystem::is_empty(std::filesystem::path(path));
}

struct ErrorCase {
  const char* what;
  const char* tool;
  json arguments;
  const char* message;  // the whole error text the client sees
};

TEST(McpTools, BindingAndTypeFaultsAreToolErrorsInPythonsWords) {
  const ErrorCase cases[] = {
      {"missing model", "solve_strings_tool", json::object(),
       "TypeError: solve_strings_tool() missing 1 required positional argument: 'model_text'"},
      {"unknown argument",
       "export_py_strings_tool",
       {{"model_text", "x"}, {"verbose", true}},
       "TypeError: export_py_strings_tool() got an unexpected keyword argument 'verbose' (its "
       "arguments: 'model_text', 'data_text', and 'solver')"},
      // The name a user guesses from the file tools' 'data_path' or from the word itself.
      {"a name near the one the tool takes",
       "solve_strings_tool",
       {{"model_text", "x"}, {"data", "n = 1;"}},
       "TypeError: solve_strings_tool() got an unexpected keyword argument 'data' (its "
       "arguments: 'model_text', 'data_text', and 'solver')"},
      {"a file tool given the text tools' name",
       "solve_files_tool",
       {{"model_text", "x"}},
       "TypeError: solve_files_tool() got an unexpected keyword argument 'model_text' (its "
       "arguments: 'model_path', 'data_path', and 'solver')"},
      {"grammar tool with an argument",
       "read_zelmar_grammar_tool",
       {{"x", 1}},
       "TypeError: read_zelmar_grammar_tool() got an unexpected keyword argument 'x' (it takes "
       "no arguments)"},
      {"model none",
       "solve_files_tool",
       {{"model_path", nullptr}},
       "TypeError: Argument 'model_path' has incorrect type (expected str, got NoneType)"},
      {"model a number",
       "export_py_files_tool",
       {{"model_path", 3}},
       "TypeError: Argument 'model_path' has incorrect type (expected str, got int)"},
      {"data a list",
       "solve_strings_tool",
       {{"model_text", "x"}, {"data_text", json::array()}},
       "TypeError: Argument 'data_text' has incorrect type (expected str, got list)"},
      {"solver none",
       "solve_strings_tool",
       {{"model_text", "x"}, {"solver", nullptr}},
       "TypeError: Argument 'solver' has incorrect type (expected str, got NoneType)"},
      {"model and solver wrong: the model is named",
       "export_py_strings_tool",
       {{"model_text", 1.5}, {"solver", false}},
       "TypeError: Argument 'model_text' has incorrect type (expected str, got float)"},
      {"a syntax error names its line",
       "solve_strings_tool",
       {{"model_text", "dvar float+ x;\nmaximize x\nsubject to { x <= 1; }"}},
       "SemanticError: Syntax error at line 2, column 11: expected ';' after the objective, at "
       "the end of this line (found 'subject' on line 3)\n"
       "    maximize x\n              ^"},
      // A back end's refusal, shown at the constraint it was lowering.
      {"a back end's error names the line of its constraint",
       "export_py_strings_tool",
       {{"model_text", "dvar float+ x;\nmaximize x;\nsubject to {\n  x * x <= 1;\n}"}},
       "SemanticError: Model error at line 4, column 3: Semantic Error: Unsupported nonlinear term "
       "type: variable * variable\n"
       "      x * x <= 1;\n      ^"},
      {"a Gurobi back end's error names the line of its constraint",
       "solve_strings_tool",
       {{"model_text", "dvar float+ x;\nmaximize x;\nsubject to {\n  sqrt(x) <= 1;\n}"},
        {"solver", "gurobi"}},
       "SemanticError: Model error at line 4, column 3: Semantic Error: 'sqrt' over decision "
       "variables is not supported by the Gurobi back end yet (it stands only over data, loop "
       "variables and parameters)\n"
       "      sqrt(x) <= 1;\n      ^"},
      {"a solver no back end provides",
       "export_py_strings_tool",
       {{"model_text", "dvar float+ x; maximize x; subject to { x <= 1; }"},
        {"solver", " CPL\xc3\x89X\t"}},
       "ValueError: unknown solver back end 'cpl\xc3\xa9x' (expected 'scipy' or 'gurobi')"},
  };
  McpSession server(kProgram);
  server.initialize();
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    json result = server.call_tool(c.tool, c.arguments);
    EXPECT_EQ(result.value("isError", false), true) << result.dump();
    EXPECT_EQ(first_text(result), c.message);
  }
}

// The file tools name the file at fault as the client gave its path, the model's or the data's;
// the text tools, which have no files, give the line and column.
TEST(McpTools, ModelAndDataErrorsNameTheirFile) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.file("models"));
  write_file(dir, "models/bad.mod", "dvar float+ x;\nminimise x;\n");
  write_file(dir, "models/plan.mod", "float c[1..3] = ...;\ndvar float+ x;\nminimize x;\n");
  write_file(dir, "models/plan.dat", "c = [1, 2, x];\n");
  // Saved in Latin-1 by an editor on Windows.
  write_file(dir, "models/latin.mod", "dvar float+ x;\r\n// entrep\xf4t\r\nminimize x;\r\n");
  write_file(dir, "models/latin.dat", "c = [1, 2, 3];\r\n// caf\xe9\r\n");
  McpSession server(kProgram, {{}, {}, dir.path()});
  server.initialize();
  const std::string model_error =
      "Syntax error at models/bad.mod:2:1: unknown word 'minimise'; did you mean 'minimize'?\n"
      "    minimise x;\n    ^";
  const std::string data_error =
      "Data error at models/plan.dat:1:12: wrong value for 'c[3]': \"x\" is not a number\n"
      "    c = [1, 2, x];\n               ^";
  for (const char* tool : {"solve_files_tool", "export_py_files_tool"}) {
    SCOPED_TRACE(tool);
    json bad = server.call_tool(tool, {{"model_path", "./models//bad.mod"}});
    EXPECT_EQ(bad.value("isError", false), true) << bad.dump();
    EXPECT_EQ(first_text(bad), "SemanticError: " + model_error);
    json plan = server.call_tool(
        tool, {{"model_path", "models/plan.mod"}, {"data_path", "models/plan.dat"}});
    EXPECT_EQ(first_text(plan), "SemanticError: " + data_error);
    json latin_model = server.call_tool(tool, {{"model_path", "models/latin.mod"}});
    EXPECT_EQ(first_text(latin_model),
              "SemanticError: Model error at models/latin.mod:2:10: the file is not UTF-8 (byte "
              "0xf4 here): save it as UTF-8\n    // entrep?t\n             ^");
    json latin_data = server.call_tool(
        tool, {{"model_path", "models/plan.mod"}, {"data_path", "models/latin.dat"}});
    EXPECT_EQ(first_text(latin_data),
              "SemanticError: Data error at models/latin.dat:2:7: the file is not UTF-8 (byte "
              "0xe9 here): save it as UTF-8\n    // caf?\n          ^");
  }
  json text = server.call_tool("solve_strings_tool", {{"model_text", "float c[1..3] = ...;"},
                                                      {"data_text", "c = [1, 2, x];"}});
  EXPECT_EQ(
      first_text(text),
      "SemanticError: Data error at line 1, column 12: wrong value for 'c[3]': \"x\" is not a "
      "number\n    c = [1, 2, x];\n               ^");
}

TEST(McpTools, ArgumentsNestedAMillionDeepAreRefusedWithoutRecursion) {
  McpSession server(kProgram);
  server.initialize();
  const int depth = 1000000;
  std::string line =
      R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"solve_strings_tool",)"
      R"("arguments":{"model_text":)" +
      std::string(depth, '[') + std::string(depth, ']') + "}}}\n";
  ASSERT_TRUE(server.send_raw(line));
  json reply = server.read_message();
  EXPECT_EQ(reply["result"]["isError"], true);
  EXPECT_EQ(first_text(reply["result"]),
            "TypeError: Argument 'model_text' has incorrect type (expected str, got list)");
}

TEST(McpTools, SolveAndExportFromFilesAndText) {
  McpSession server(kProgram);
  server.initialize();
  // The knapsack example: of the 64 subsets of its six items, {3, 4, 5, 6} (weight 15) is the
  // most valuable within the capacity 15, with 7 + 8 + 12 + 4 = 31.
  json solved = server.call_tool("solve_files_tool", {{"model_path", kExamples + "/knapsack.mod"},
                                                      {"data_path", kExamples + "/knapsack.dat"}});
  ASSERT_FALSE(solved.value("isError", false)) << solved.dump();
  EXPECT_EQ(solved["structuredContent"]["status"], "OPTIMAL");
  EXPECT_NEAR(solved["structuredContent"]["objective_value"].get<double>(), 31.0, 1e-6);
  for (const char* name : {"take_3", "take_4", "take_5", "take_6"})
    EXPECT_NEAR(solved["structuredContent"]["solution"][name].get<double>(), 1.0, 1e-6) << name;
  // The text block holds the same mapping as JSON.
  EXPECT_EQ(json::parse(first_text(solved)), solved["structuredContent"]);

  // An empty data path is no data; a model that needs none solves.
  json lp =
      server.call_tool("solve_strings_tool",
                       {{"model_text", kSmallLp}, {"data_text", nullptr}, {"solver", "  HiGHS "}});
  EXPECT_NEAR(lp["structuredContent"]["objective_value"].get<double>(), 11.0, 1e-6);
  EXPECT_NEAR(lp["structuredContent"]["solution"]["x"].get<double>(), 3.0, 1e-6);
  EXPECT_NEAR(lp["structuredContent"]["solution"]["y"].get<double>(), 1.0, 1e-6);

  json script =
      server.call_tool("export_py_files_tool", {{"model_path", kExamples + "/knapsack.mod"},
                                                {"data_path", kExamples + "/knapsack.dat"},
                                                {"solver", "scipy"}});
  ASSERT_FALSE(script.value("isError", false)) << script.dump();
  EXPECT_FALSE(script.contains("structuredContent"));
  EXPECT_NE(first_text(script).find("linprog("), std::string::npos);
  json from_text =
      server.call_tool("export_py_strings_tool", {{"model_text", kSmallLp}, {"solver", ""}});
  EXPECT_NE(first_text(from_text).find("linprog("), std::string::npos);

  json grammar = server.call_tool("read_zelmar_grammar_tool", json::object());
  std::ifstream doc(std::string(ZELMAR_GRAMMAR_DOC), std::ios::binary);
  std::string expected((std::istreambuf_iterator<char>(doc)), std::istreambuf_iterator<char>());
  EXPECT_EQ(first_text(grammar), expected);
}

TEST(McpTools, TheSolverArgumentReachesTheGurobiBackEnd) {
  McpSession server(kProgram);
  server.initialize();
  // As for HiGHS above: x = 3, y = 1 gives 11. gurobipy's banner and log must not reach the
  // protocol stream (the session would fail to read its reply).
  json solved =
      server.call_tool("solve_strings_tool", {{"model_text", kSmallLp}, {"solver", "Gurobi"}});
  if (solved.value("isError", false) &&
      first_text(solved).find("no Python 3 interpreter with gurobipy") != std::string::npos)
    GTEST_SKIP() << "gurobipy is not installed: " << first_text(solved);
  ASSERT_FALSE(solved.value("isError", false)) << solved.dump();
  EXPECT_EQ(solved["structuredContent"]["status"], "OPTIMAL");
  EXPECT_NEAR(solved["structuredContent"]["objective_value"].get<double>(), 11.0, 1e-6);
  EXPECT_NEAR(solved["structuredContent"]["solution"]["x"].get<double>(), 3.0, 1e-6);
  json script =
      server.call_tool("export_py_strings_tool", {{"model_text", kSmallLp}, {"solver", " GUROBI"}});
  ASSERT_FALSE(script.value("isError", false)) << script.dump();
  EXPECT_EQ(first_text(script).rfind("import gurobipy as gp\n", 0), 0u) << first_text(script);
}

TEST(McpTools, FileToolsRefuseWhatIsNotARegularFileWithoutHanging) {
  ScratchDir folder;
  std::string fifo = folder.file("model.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string model = write_file(folder, "m.mod", kSmallLp);
  struct Case {
    const char* what;
    json arguments;
    std::string message;
  };
  const Case cases[] = {
      {"a missing model",
       {{"model_path", folder.file("none.mod")}},
       "FileNotFoundError: [Errno 2] No such file or directory: '" + folder.file("none.mod") + "'"},
      {"a missing data file",
       {{"model_path", model}, {"data_path", folder.file("none.dat")}},
       "FileNotFoundError: [Errno 2] No such file or directory: '" + folder.file("none.dat") + "'"},
      {"a folder",
       {{"model_path", folder.path()}},
       "OSError: [Errno 21] Is a directory: '" + folder.path() + "'"},
      {"an empty model path: the working folder",
       {{"model_path", ""}},
       "OSError: [Errno 21] Is a directory: '.'"},
      {"a FIFO", {{"model_path", fifo}}, "OSError: Not a regular file: '" + fifo + "' is a FIFO"},
      {"a FIFO as data",
       {{"model_path", model}, {"data_path", fifo}},
       "OSError: Not a regular file: '" + fifo + "' is a FIFO"},
      {"a device",
       {{"model_path", "/dev/null"}},
       "OSError: Not a regular file: '/dev/null' is a character device"},
      {"bytes that are not UTF-8",
       {{"model_path", write_file(folder, "latin1.mod", "// co\xfbt\n")}},
       "SemanticError: Model error at " + folder.file("latin1.mod") +
           ":1:6: the file is not UTF-8 (byte 0xfb here): save it as UTF-8\n    // co?t\n         "
           "^"},
      {"a name with a NUL byte",
       {{"model_path", model + std::string(1, '\0') + "x"}},
       "ValueError: embedded null byte"},
  };
  McpSession server(kProgram);
  server.initialize();
  for (const char* tool : {"solve_files_tool", "export_py_files_tool"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(tool) + ": " + c.what);
      json result = server.call_tool(tool, c.arguments, 20);
      EXPECT_EQ(result.value("isError", false), true) << result.dump();
      EXPECT_EQ(first_text(result), c.message);
    }
  }
  // An empty data path means no data.
  json ok = server.call_tool("solve_files_tool", {{"model_path", model}, {"data_path", ""}});
  EXPECT_NEAR(ok["structuredContent"]["objective_value"].get<double>(), 11.0, 1e-6);
}

TEST(McpTools, RootFolderConfinesTheFileTools) {
  ScratchDir root;
  ScratchDir outside;
  std::filesystem::create_directory(root.file("models"));
  std::string inside = write_file(root, "models/m.mod", kSmallLp);
  std::string other = write_file(outside, "m.mod", kSmallLp);
  std::filesystem::create_symlink(other, root.file("link.mod"));
  auto check = [&](McpSession& server) {
    server.initialize();
    json ok = server.call_tool("export_py_files_tool", {{"model_path", inside}});
    EXPECT_FALSE(ok.value("isError", false)) << ok.dump();
    // Relative paths are taken from the working folder, then checked like any other.
    json relative =
        server.call_tool("export_py_files_tool", {{"model_path", "models/../models/m.mod"}});
    EXPECT_FALSE(relative.value("isError", false)) << relative.dump();
    for (const std::string& path :
         {other, root.file("link.mod"),
          root.path() + "/../" + std::filesystem::path(outside.path()).filename().string() +
              "/m.mod"}) {
      SCOPED_TRACE(path);
      json refused = server.call_tool("solve_files_tool", {{"model_path", path}});
      EXPECT_EQ(refused.value("isError", false), true);
      EXPECT_EQ(first_text(refused).rfind(
                    "OSError: Access denied: '" + path + "' lies outside the root folder '", 0),
                0u)
          << first_text(refused);
    }
    json data_outside =
        server.call_tool("solve_files_tool", {{"model_path", inside}, {"data_path", other}});
    EXPECT_NE(first_text(data_outside).find("lies outside the root folder"), std::string::npos);
  };
  {
    McpSession by_option(kProgram, {{"--root", root.path()}, {}, root.path()});
    check(by_option);
  }
  {
    McpSession by_environment(kProgram, {{}, {{"ZELMAR_MCP_ROOT", root.path()}}, root.path()});
    check(by_environment);
  }
  // A root that is no folder stops the start with a message.
  McpSession bad(kProgram, {{"--root", inside}, {}, std::nullopt});
  EXPECT_EQ(bad.wait_exit(), 1);
  EXPECT_NE(bad.stderr_text().find("Not a directory"), std::string::npos) << bad.stderr_text();
}

TEST(McpTools, SolveFromTextLeavesNoFilesBehindAndStdoutCarriesOnlyMessages) {
  ScratchDir tmp;
  McpSession server(kProgram, {{}, {{"TMPDIR", tmp.path()}}, std::nullopt});
  server.initialize();
  json solved =
      server.call_tool("solve_strings_tool", {{"model_text", kSmallLp}, {"data_text", ""}});
  EXPECT_NEAR(solved["structuredContent"]["objective_value"].get<double>(), 11.0, 1e-6)
      << solved.dump();
  EXPECT_TRUE(folder_is_empty(tmp.path()));
  // Text beyond ASCII reaches the model file as its UTF-8 bytes.
  json accented =
      server.call_tool("solve_strings_tool",
                       {{"model_text", std::string("// co\xc3\xbbt \xe2\x82\xac\n") + kSmallLp}});
  EXPECT_NEAR(accented["structuredContent"]["objective_value"].get<double>(), 11.0, 1e-6)
      << accented.dump();
  json failed =
      server.call_tool("solve_strings_tool", {{"model_text", "dvar float+ x;\nmaximize y;\n"}});
  EXPECT_EQ(failed.value("isError", false), true);
  EXPECT_TRUE(folder_is_empty(tmp.path()));
  json bad_data =
      server.call_tool("solve_strings_tool", {{"model_text",
                                               "int n = ...;\ndvar float+ x;\nmaximize x;\n"
                                               "subject to { x <= n; }\n"},
                                              {"data_text", "n = ;"}});
  EXPECT_EQ(bad_data.value("isError", false), true);
  EXPECT_TRUE(folder_is_empty(tmp.path()));
  server.close_input();
  // Every line that reached standard output is a protocol message; the script's own prints went
  // to standard error.
  while (std::optional<std::string> line = server.read_line(30))
    EXPECT_TRUE(json::accept(*line)) << *line;
  EXPECT_EQ(server.wait_exit(), 0);
  EXPECT_NE(server.stderr_text().find("Objective value"), std::string::npos)
      << server.stderr_text();
}

TEST(McpTools, AStopSignalDuringASolveEndsItsPythonChildAndLeavesNoFiles) {
  // The server is stopped the way a client ends it (SIGTERM to the server alone, or any other stop
  // signal, SIGKILL included) while HiGHS is busy with a long solve: the child must not outlive
  // it, nor its run folder or the model files.
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGKILL}) {
    SCOPED_TRACE(::strsignal(sig));
    ScratchDir tmp;
    McpSession server(kProgram, {{}, {{"TMPDIR", tmp.path()}}, std::nullopt});
    server.initialize();
    ASSERT_TRUE(server.send(
        {{"jsonrpc", "2.0"},
         {"id", 7},
         {"method", "tools/call"},
         {"params",
          {{"name", "solve_strings_tool"}, {"arguments", {{"model_text", long_solve_model()}}}}}}));
    // Wait until the Python child runs (it has the test's TMPDIR in its environment).
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (processes_mentioning(tmp.path(), true).empty() &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_FALSE(processes_mentioning(tmp.path(), true).empty()) << "the solve never started";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(server.pid(), sig);
    EXPECT_EQ(server.wait_exit(60), -1);
    EXPECT_EQ(server.exit_signal(), sig) << server.stderr_text();
    // A killed server's child and helpers may take a moment to go (the bound is on a hang).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(processes_mentioning(tmp.path()).empty() && folder_is_empty(tmp.path())) &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(processes_mentioning(tmp.path()).empty());
    EXPECT_TRUE(folder_is_empty(tmp.path()));
  }
}

// The request to solve the long model as text.
json long_solve_call(int id) {
  return {{"jsonrpc", "2.0"},
          {"id", id},
          {"method", "tools/call"},
          {"params",
           {{"name", "solve_strings_tool"}, {"arguments", {{"model_text", long_solve_model()}}}}}};
}

// Waits (at most `seconds`) until a Python child of the test's TMPDIR runs that is none of
// `before` (a child of an earlier solve may still be on its way out); whether it came to that.
bool python_running(const std::string& tmp, double seconds, const std::vector<int>& before = {}) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    for (int pid : processes_mentioning(tmp, true))
      if (std::find(before.begin(), before.end(), pid) == before.end()) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Waits (at most `seconds`) until no Python child of the test's TMPDIR runs and the folder is
// empty; whether it came to that.
bool python_gone_and_folder_empty(const std::string& tmp, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!processes_mentioning(tmp, true).empty() || !folder_is_empty(tmp)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// While HiGHS works on a long solve the server keeps reading: a ping is answered at once (while
// the solve, which runs for minutes, still runs: the time limits only bound a hang), the
// client's cancellation stops the solve (child and folders gone) and gets no answer, as the
// protocol asks, and the server then serves the next request. Closing the input during another
// long solve stops it too, and the server exits.
TEST(McpTools, ALongSolveCanBePingedCancelledAndEndedByClosingTheInput) {
  ScratchDir tmp;
  McpSession server(kProgram, {{}, {{"TMPDIR", tmp.path()}}, std::nullopt});
  server.initialize();
  ASSERT_TRUE(server.send(long_solve_call(7)));
  ASSERT_TRUE(python_running(tmp.path(), 60)) << "the solve never started";
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));

  json pong = server.request({{"jsonrpc", "2.0"}, {"id", "p1"}, {"method", "ping"}}, 60);
  EXPECT_EQ(pong, json({{"jsonrpc", "2.0"}, {"id", "p1"}, {"result", json::object()}}));
  EXPECT_FALSE(processes_mentioning(tmp.path(), true).empty()) << "the solve ended by itself";

  ASSERT_TRUE(server.send({{"jsonrpc", "2.0"},
                           {"method", "notifications/cancelled"},
                           {"params", {{"requestId", 7}, {"reason", "the user gave up"}}}}));
  EXPECT_TRUE(python_gone_and_folder_empty(tmp.path(), 60));
  // The next answer is the one to the next request: none came for the cancelled one.
  json listed = server.request({{"jsonrpc", "2.0"}, {"id", 8}, {"method", "tools/list"}}, 30);
  EXPECT_EQ(listed["id"], 8) << listed.dump();
  EXPECT_TRUE(listed.contains("result")) << listed.dump();

  ASSERT_TRUE(server.send(long_solve_call(9)));
  ASSERT_TRUE(python_running(tmp.path(), 60)) << "the second solve never started";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  server.close_input();
  EXPECT_EQ(server.wait_exit(60), 0) << server.stderr_text();
  EXPECT_EQ(server.read_line(1), std::nullopt);
  EXPECT_TRUE(python_gone_and_folder_empty(tmp.path(), 60));
}

// The server's cleanup helpers now running (forks of the server, unlike its Python children, that
// hold their standard input open and nothing else), each stopped with SIGSTOP; all it stopped.
std::vector<int> stop_the_helpers(int server) {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/" + std::to_string(server) + "/exe", ec);
  std::vector<int> stopped;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat_file(e.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(stat_file)), {});
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    int parent = 0;
    rest >> state >> parent;
    std::error_code exe_error;
    if (parent != server || fs::read_symlink(e.path() / "exe", exe_error) != program) continue;
    std::vector<std::string> fds;
    for (const auto& fd : fs::directory_iterator(e.path() / "fd", ec))
      fds.push_back(fd.path().filename().string());
    if (fds != std::vector<std::string>{"0"}) continue;
    ::kill(std::stoi(name), SIGSTOP);
    stopped.push_back(std::stoi(name));
  }
  return stopped;
}

// With its cleanup helpers stopped (SIGSTOP) during a long solve, the server still answers (the
// call's time limit ends it), a cancellation still frees the call, and the end of the input still
// ends the server: no helper is on the path of an answer or a stop.
TEST(McpTools, StoppedHelpersHoldUpNeitherAnAnswerNorACancelNorTheEnd) {
  ScratchDir tmp;
  McpSession server(kProgram, {{"--timeout", "3"}, {{"TMPDIR", tmp.path()}}, std::nullopt});
  server.initialize();
  std::vector<int> stopped;
  auto solve_with_stopped_helpers = [&](int id) {
    const std::vector<int> before = processes_mentioning(tmp.path(), true);
    ASSERT_TRUE(server.send(long_solve_call(id)));
    ASSERT_TRUE(python_running(tmp.path(), 60, before)) << "the solve never started";
    const std::vector<int> now = stop_the_helpers(server.pid());
    EXPECT_FALSE(now.empty()) << "no cleanup helper showed";
    stopped.insert(stopped.end(), now.begin(), now.end());
  };

  solve_with_stopped_helpers(7);
  json reply = server.read_message(120);
  EXPECT_EQ(reply["id"], 7) << reply.dump();
  EXPECT_NE(first_text(reply["result"]).find("TimeoutError"), std::string::npos) << reply.dump();

  solve_with_stopped_helpers(8);
  ASSERT_TRUE(server.send(
      {{"jsonrpc", "2.0"}, {"method", "notifications/cancelled"}, {"params", {{"requestId", 8}}}}));
  json listed = server.request({{"jsonrpc", "2.0"}, {"id", 9}, {"method", "tools/list"}}, 60);
  EXPECT_EQ(listed["id"], 9) << listed.dump();

  solve_with_stopped_helpers(10);
  server.close_input();
  EXPECT_EQ(server.wait_exit(60), 0) << server.stderr_text();
  for (int pid : stopped) ::kill(pid, SIGCONT);
  EXPECT_TRUE(python_gone_and_folder_empty(tmp.path(), 60));
}

// --timeout (or ZELMAR_MCP_TIMEOUT) limits how long a solve's script runs, as the IDE's Solve is
// limited; values that are no number of seconds, or too large to be a deadline, are refused.
TEST(McpTools, TheSolveTimeLimitEndsALongSolve) {
  struct Limit {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
  };
  const Limit limits[] = {{{"--timeout", "2"}, {}}, {{}, {{"ZELMAR_MCP_TIMEOUT", "2"}}}};
  for (const Limit& limit : limits) {
    ScratchDir tmp;
    auto env = limit.env;
    env.emplace_back("TMPDIR", tmp.path());
    McpSession server(kProgram, {limit.args, env, std::nullopt});
    server.initialize();
    const auto start = std::chrono::steady_clock::now();
    // The limit ends the solve after 2 s; the solve itself runs for minutes.
    json reply = server.request(long_solve_call(3), 120);
    EXPECT_EQ(reply["result"].value("isError", false), true) << reply.dump();
    EXPECT_NE(first_text(reply["result"]).find("TimeoutError"), std::string::npos) << reply.dump();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_TRUE(python_gone_and_folder_empty(tmp.path(), 60));
    server.close_input();
    EXPECT_EQ(server.wait_exit(60), 0);
  }
  for (const char* bad : {"0", "-1", "nan", "inf", "1e10", "ten", "2s", ""}) {
    SCOPED_TRACE(bad);
    McpSession server(kProgram, {{"--timeout", bad}, {}, std::nullopt});
    server.close_input();
    EXPECT_EQ(server.wait_exit(20), 2);
    EXPECT_NE(server.stderr_text().find("--timeout must be a number of seconds"), std::string::npos)
        << server.stderr_text();
  }
}

}  // namespace
}  // namespace zelmar::testing
