// Solve and Export through the real compiler core and solve runner, over HTTP. Solving needs the
// OPL parser, the back ends and the solve runner in the build (and /usr/bin/python3 with SciPy).
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <future>

#include "ide_test_support.hpp"
#include "solve_runner/long_solve.hpp"
#include "support/scratch_dir.hpp"

namespace zelmar::platform::ide::testing {
namespace {

using nlohmann::json;

class IdeRealBackend : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<RunningServer>(dir_.path(), default_ide_backend());
  }
  httplib::Result post(const std::string& path, const json& body) {
    return server_->client().Post(path, server_->auth(), body.dump(), "application/json");
  }
  static std::string fixture(const std::string& name) {
    return read_file(fs::path(ZELMAR_IDE_FIXTURES) / name);
  }
  ScratchDir dir_;
  std::unique_ptr<RunningServer> server_;
};

// Items 1 and 2 fill the capacity 5 exactly, for the value 3 + 4 = 7; every other subset that fits
// is worth at most 5.
TEST_F(IdeRealBackend, SolvesTheKnapsackWithHighs) {
  auto r = post("/api/solve", json{{"model", fixture("knapsack.mod")},
                                   {"data", fixture("knapsack.dat")},
                                   {"solver", "highs"}});
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  const json result = body_json(r)["result"];
  ASSERT_TRUE(result["objective_value"].is_number()) << result.dump();
  EXPECT_NEAR(result["objective_value"].get<double>(), 7.0, 1e-6);
  EXPECT_FALSE(result.contains("message") && !result["message"].is_null()) << result.dump();
}

TEST_F(IdeRealBackend, ExportsAScriptForEachSolver) {
  for (const auto& [solver, marker] :
       {std::pair{"highs", "linprog("}, std::pair{"gurobi", "gurobipy"}}) {
    auto r = post("/api/export", json{{"model", fixture("knapsack.mod")},
                                      {"data", fixture("knapsack.dat")},
                                      {"solver", solver}});
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << solver << ": " << r->body;
    EXPECT_NE(body_json(r)["code"].get<std::string>().find(marker), std::string::npos) << solver;
  }
}

// Model and data faults come back with the line and column the page marks, and with the editor
// they belong to.
TEST_F(IdeRealBackend, FaultsAreReportedWhereTheyAre) {
  const std::string knapsack = fixture("knapsack.mod");
  struct Case {
    std::string model;
    std::optional<std::string> data;
    int line;
    int column;
    std::string source;
    std::string solver = "highs";
    std::string type = "SemanticError";
  };
  const std::vector<Case> cases = {
      // The name starts at column 19 of line 3.
      {fixture("broken.mod"), std::nullopt, 3, 19, "model"},
      // The ';' missing after the objective is asked for where it belongs: at the end of line 2,
      // column 11, not at the next line's first token.
      {"dvar float+ x;\nmaximize x\nsubject to { x <= 3; }\n", std::nullopt, 2, 11, "model"},
      // The array on line 2 is not closed: the ';' at column 18 is where the ']' should be.
      {knapsack, "n = 3;\nweight = [2, 3, 4;\nvalue = [3, 4, 5];\ncapacity = 5;\n", 2, 18, "data"},
      // Two weights for three items: the data's value on line 2, column 10, is the fault.
      {knapsack, "n = 3;\nweight = [2, 3];\nvalue = [3, 4, 5];\ncapacity = 5;\n", 2, 10, "data"},
      // Refused by the back end while it lowers the constraint: the constraint after its label,
      // line 3 column 7.
      {"dvar float+ x;\nminimize x;\nsubject to {\n  c1: x * x <= 3;\n}\n", std::nullopt, 4, 7,
       "model"},
      {"dvar float+ x;\nminimize x;\nsubject to {\n  sqrt(x) >= 1;\n}\n", std::nullopt, 4, 3,
       "model", "gurobi"},
      // Any kind of error of the back end, not only a SemanticError, is marked where it arose.
      {"dvar float+ x;\nminimize x;\nsubject to {\n  sqrt(x) >= 1;\n}\n", std::nullopt, 4, 3,
       "model", "highs", "NotImplementedError"},
  };
  for (const Case& c : cases) {
    for (const char* endpoint : {"/api/solve", "/api/export"}) {
      json body{{"model", c.model}, {"solver", c.solver}};
      if (c.data) body["data"] = *c.data;
      auto r = post(endpoint, body);
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, 422) << endpoint << ": " << r->body;
      const json error = body_json(r)["error"];
      EXPECT_EQ(error["type"], c.type) << error.dump();
      EXPECT_EQ(error["line"], c.line) << error.dump();
      EXPECT_EQ(error["column"], c.column) << error.dump();
      EXPECT_EQ(error["source"], c.source) << error.dump();
    }
  }
}

}  // namespace
}  // namespace zelmar::platform::ide::testing

namespace zelmar::platform::ide::testing {
namespace {

// A solve that HiGHS would work on for minutes, in a private temporary folder.
class IdeLongSolve : public ::testing::Test {
 protected:
  void SetUp() override {
    tmpdir_ = std::make_unique<zelmar::testing::EnvOverride>("TMPDIR", tmp_.path());
  }
  void TearDown() override { tmpdir_.reset(); }
  // Nothing of the solve is left: no process, no folder. The solve's cleanup helper is ended
  // without being waited for, so it may take a moment to go (the wait bounds a hang).
  void expect_nothing_left() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(zelmar::testing::processes_mentioning(tmp_.path()).empty() &&
             fs::is_empty(tmp_.path())) &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(zelmar::testing::processes_mentioning(tmp_.path()).empty());
    EXPECT_TRUE(fs::is_empty(tmp_.path()));
  }
  zelmar::testing::ScratchDir tmp_;
  std::unique_ptr<zelmar::testing::EnvOverride> tmpdir_;
  ScratchDir root_;
};

// The limit counts from the start of the Solve: it ends a script that runs long, and a script
// that takes long to generate (its generation, through either back end, tens of seconds).
TEST_F(IdeLongSolve, TheTimeLimitEndsASolve) {
  IDEServerSettings settings;
  settings.solve_time_limit_seconds = 2;
  RunningServer server(root_.path(), default_ide_backend(), generate_access_token(), settings);
  struct Case {
    std::string model;
    const char* solver;
    int bound_seconds;  // on a hang: the solve itself runs for minutes, the generation for tens
  };
  const Case cases[] = {{zelmar::testing::long_solve_model(), "highs", 60},
                        {zelmar::testing::long_generation_model(), "highs", 30},
                        {zelmar::testing::long_generation_model(), "gurobi", 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.solver);
    const auto start = std::chrono::steady_clock::now();
    auto r = server.client().Post("/api/solve", server.auth(),
                                  json{{"model", c.model}, {"solver", c.solver}}.dump(),
                                  "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 422) << r->body;
    EXPECT_EQ(body_json(r)["error"]["type"], "TimeoutError") << r->body;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(c.bound_seconds));
    expect_nothing_left();
  }
}

// SIGTERM, a closed terminal's SIGHUP and Ctrl-\\'s SIGQUIT all end the IDE the orderly way: the
// solve's child, its run folder and the folder of the editors' texts are gone.
TEST_F(IdeLongSolve, SigtermStopsTheIdePromptlyDuringASolve) {
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(::strsignal(sig));
    std::promise<std::string> ready;
    IDEOptions options;
    options.root = root_.path();
    options.open_browser = false;
    options.on_ready = [&](const std::string& url) { ready.set_value(url); };
    OPLIDE ide(false, options);
    ::testing::internal::CaptureStdout();
    auto done = std::async(std::launch::async, [&] { ide.mainloop(); });
    auto url_future = ready.get_future();
    ASSERT_EQ(url_future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const std::string url = url_future.get();
    const int port = std::stoi(url.substr(url.rfind(':') + 1));
    const std::string token = url.substr(url.find("token=") + 6);

    auto answer = std::async(std::launch::async, [&] {
      httplib::Client c("127.0.0.1", port);
      c.set_read_timeout(60);
      auto r =
          c.Post("/api/solve", {{TOKEN_HEADER, token}},
                 json{{"model", zelmar::testing::long_solve_model()}}.dump(), "application/json");
      return r ? r->status : 0;
    });
    // Once the Python child is at work.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (zelmar::testing::processes_mentioning(tmp_.path(), true).empty() &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_FALSE(zelmar::testing::processes_mentioning(tmp_.path(), true).empty());
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(::getpid(), sig), 0);
    // A stop that waited for the solve would take minutes; the bounds are on a hang.
    ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    done.get();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(answer.get(), 503);
    expect_nothing_left();
  }
}

}  // namespace
}  // namespace zelmar::platform::ide::testing
