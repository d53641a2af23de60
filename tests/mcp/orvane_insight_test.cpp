// The insight tool of the real orvane_mcp program end to end (a fake provider writes the model,
// the real solve runner solves it, the fake explains it), its recorded failures, and the
// providers' keys kept out of every result, error and log line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "mcp/orvane_support.hpp"

namespace zelmar::testing {
namespace {

using nlohmann::json;
using orvane_testing::kGeminiKey;
using orvane_testing::kOpenAIKey;
namespace gt = genai_testing;
namespace fs = std::filesystem;

const std::string kRequest =
    "Translate the following optimization solution into clear, non-technical language for a lay "
    "user. Include key findings and suggested next steps.\n\nSolution:\n";

std::string report(const std::string& prompt, const std::string& summary) {
  return "# GenAI Insight\n\n## Problem Description\n\n" + prompt + "\n\n## Insight\n\n" + summary +
         "\n";
}

using OrvaneInsight = OrvaneProgramTest;

TEST_F(OrvaneInsight, GeneratesSolvesAndExplainsIntoAFolderThatStays) {
  McpSession& s = start({"--timeout", "30"});
  const std::string prompt = "Pick the two most valuable of three items.\nValues: 3, 5 and 4.";
  json r = s.call_tool("insight_tool", {{"prompt", prompt}}, 180);
  ASSERT_FALSE(r.value("isError", false)) << first_text(r) << s.stderr_text();
  json out = r["structuredContent"];

  fs::path model_path = out["model_path"].get<std::string>();
  fs::path data_path = out["data_path"].get<std::string>();
  fs::path folder = model_path.parent_path();
  EXPECT_EQ(folder, data_path.parent_path());
  EXPECT_EQ(folder.parent_path(), fs::path(tmp.path()));
  EXPECT_EQ(folder.filename().string().rfind("zelmar_mcp_", 0), 0u) << folder;
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const std::regex stamp(R"(gen_zelmar_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d)");
  EXPECT_TRUE(std::regex_match(model_path.stem().string(), stamp)) << model_path;
  EXPECT_EQ(model_path.extension(), ".mod");
  EXPECT_EQ(data_path.stem(), model_path.stem());
  EXPECT_EQ(data_path.extension(), ".dat");
  EXPECT_EQ(read_file(model_path), orvane_testing::kGeneratedModel);
  EXPECT_EQ(read_file(data_path), orvane_testing::kGeneratedData);

  EXPECT_EQ(out["stats"]["compiled"], true);
  EXPECT_EQ(out["stats"]["model_file"], model_path.string());
  EXPECT_EQ(out["results"]["status"], "OPTIMAL") << out["results"].dump();
  EXPECT_NEAR(out["results"]["objective_value"].get<double>(), orvane_testing::kGeneratedOptimum,
              1e-6);
  EXPECT_EQ(out["feedback"], orvane_testing::kFeedbackAnswer);
  EXPECT_EQ(out["markdown"], report(prompt, orvane_testing::kFeedbackAnswer));

  // Two provider calls: the generation from the prompt, then the explanation of the solution.
  auto sent = fake.requests(gt::OPENAI_CHAT);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent[0].json_body()["messages"][1]["content"].get<std::string>().find(prompt),
            std::string::npos);
  std::string asked = sent[1].json_body()["messages"][1]["content"];
  EXPECT_EQ(asked.rfind(kRequest + "{\n", 0), 0u) << asked.substr(0, 300);
  EXPECT_NE(asked.find("\n  \"objective_value\": 9.0,\n"), std::string::npos) << asked;
  EXPECT_NE(asked.find("(" + model_path.filename().string() + ")"), std::string::npos);

  // A second call gets a folder of its own; both stay until the client removes them.
  json again = s.call_tool("insight_tool", {{"prompt", prompt}, {"iterations", 1}}, 180);
  ASSERT_FALSE(again.value("isError", false)) << first_text(again);
  EXPECT_NE(again["structuredContent"]["model_path"], out["model_path"]);
  EXPECT_TRUE(fs::exists(model_path));
  EXPECT_EQ(tmp_entries().size(), 2u);
}

TEST_F(OrvaneInsight, SolveAndFeedbackFailuresAreRecordedInTheResult) {
  // The Gurobi solve fails: the licence file it is pointed at does not exist (the server and the
  // solve inherit the setting).
  ::setenv("GRB_LICENSE_FILE", "/nonexistent/zelmar-test.lic", 1);
  McpSession& s = start({"--timeout", "30"});
  ::unsetenv("GRB_LICENSE_FILE");
  json r = s.call_tool("insight_tool", {{"prompt", "FEEDBACK-FAILS"}, {"solver", " GUROBI "}}, 180);
  ASSERT_FALSE(r.value("isError", false)) << first_text(r);
  json out = r["structuredContent"];
  std::string solve_error = out["results"]["error"];
  EXPECT_EQ(out["results"].size(), 1u);
  EXPECT_EQ(solve_error.rfind("Error solving generated model: ", 0), 0u) << solve_error;
  EXPECT_NE(solve_error.find("GurobiError"), std::string::npos) << solve_error;
  EXPECT_NE(solve_error.find("/nonexistent/zelmar-test.lic"), std::string::npos) << solve_error;

  std::string feedback_error = out["feedback"]["error"];
  EXPECT_EQ(
      feedback_error.rfind("Error generating feedback: openai: the provider failed (HTTP 500", 0),
      0u)
      << feedback_error;
  // The provider's text echoed the key; it is blanked out.
  EXPECT_EQ(feedback_error.find(kOpenAIKey), std::string::npos);
  EXPECT_NE(feedback_error.find("[redacted]"), std::string::npos);
  EXPECT_EQ(out["markdown"],
            report("FEEDBACK-FAILS", "{\n  \"error\": " + json(feedback_error).dump() + "\n}"));

  // The explanation was asked for the solve error mapping.
  auto sent = fake.requests(gt::OPENAI_CHAT);
  ASSERT_EQ(sent.size(), 2u);
  std::string asked = sent[1].json_body()["messages"][1]["content"];
  EXPECT_EQ(asked.rfind(kRequest + "{\n  \"error\": \"Error solving generated model: ", 0), 0u)
      << asked.substr(0, 300);
}

TEST_F(OrvaneInsight, AFailedGenerationIsAToolErrorAndLeavesAnEmptyFolder) {
  McpSession& s = start();
  json r = s.call_tool("insight_tool", {{"prompt", "BROKEN"}});
  EXPECT_TRUE(r.value("isError", false));
  EXPECT_EQ(first_text(r).rfind("ProviderError: openai: the provider failed (HTTP 500", 0), 0u)
      << first_text(r);
  std::vector<std::string> entries = tmp_entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].rfind("zelmar_mcp_", 0), 0u);
  EXPECT_TRUE(fs::is_empty(fs::path(tmp.path()) / entries[0]));
}

TEST_F(OrvaneInsight, AGenerationPastTheTimeLimitLeavesNoFolder) {
  McpSession& s = start({"--timeout", "1"});
  json r = s.call_tool("insight_tool", {{"prompt", "SLOW please"}, {"provider", "google"}}, 60);
  EXPECT_TRUE(r.value("isError", false));
  EXPECT_EQ(first_text(r).rfind("TimeoutError: the generation did not finish within 1 s", 0), 0u)
      << first_text(r);
  // The client was told of no folder, so none may stay: not at once, and not after the late
  // answer reached the abandoned worker (whose own scratch folder lives while it waits).
  auto artifact_folders = [&] {
    std::vector<std::string> found;
    for (const std::string& name : tmp_entries())
      if (name.rfind("zelmar_mcp_", 0) == 0) found.push_back(name);
    return found;
  };
  EXPECT_TRUE(artifact_folders().empty());
  // The late answer reaches the abandoned worker, which then ends and takes its scratch with it.
  ASSERT_TRUE(provider_asked_for("SLOW"));
  fake.release_held();
  EXPECT_TRUE(tmp_emptied()) << tmp_entries().size();
  EXPECT_TRUE(artifact_folders().empty());
  s.close_input();
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_TRUE(tmp_entries().empty());
}

TEST_F(OrvaneInsight, KeysNeverAppearInResultsErrorsOrTheLog) {
  McpSession& s = start();
  write_file(root, "k.mod", orvane_testing::kGeneratedModel);
  write_file(root, "k.dat", orvane_testing::kGeneratedData);
  struct Case {
    const char* provider;
    std::string key;
  };
  for (const Case& c : {Case{"openai", kOpenAIKey}, Case{"google", kGeminiKey}}) {
    SCOPED_TRACE(c.provider);
    json r = s.call_tool("ask_tool", {{"prompt", "QUESTION ECHO-KEY"},
                                      {"model_file", "k.mod"},
                                      {"data_file", "k.dat"},
                                      {"provider", c.provider}});
    ASSERT_FALSE(r.value("isError", false)) << first_text(r);
    EXPECT_EQ(first_text(r), "Your key is [redacted], or [redacted] in capitals.");

    json e = s.call_tool("generate_tool", {{"prompt", "BROKEN"},
                                           {"model_file", "b.mod"},
                                           {"data_file", "b.dat"},
                                           {"provider", c.provider}});
    EXPECT_TRUE(e.value("isError", false));
    EXPECT_NE(first_text(e).find("internal failure for key [redacted]"), std::string::npos)
        << first_text(e);
  }
  s.close_input();
  EXPECT_EQ(s.wait_exit(), 0);
  for (const std::string& key : {kOpenAIKey, kGeminiKey}) {
    EXPECT_EQ(s.stderr_text().find(key), std::string::npos);
    EXPECT_EQ(s.stderr_text().find(orvane_testing::upper(key)), std::string::npos);
  }
}

// A call stopped while its model is being generated (the fake holds its answer) leaves no
// artifact folder, however it is stopped: cancelled, the input closed, SIGTERM, or SIGKILL (then
// the server's cleanup helper removes it).
TEST_F(OrvaneInsight, AStoppedCallLeavesNoFolder) {
  enum class Stop { Cancel, CloseInput, Term, Kill };
  const std::pair<const char*, Stop> stops[] = {{"cancelled", Stop::Cancel},
                                                {"input closed", Stop::CloseInput},
                                                {"SIGTERM", Stop::Term},
                                                {"SIGKILL", Stop::Kill}};
  auto artifact_folders = [&] {
    std::vector<std::string> found;
    for (const std::string& name : tmp_entries())
      if (name.rfind("zelmar_mcp_", 0) == 0) found.push_back(name);
    return found;
  };
  auto within = [](double seconds, const std::function<bool()>& holds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!holds()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  };
  std::size_t asked = 0;  // the held generations so far, one for each stop
  for (const auto& [name, stop] : stops) {
    SCOPED_TRACE(name);
    McpSession& s = start({"--timeout", "30"});
    s.send({{"jsonrpc", "2.0"},
            {"id", 7},
            {"method", "tools/call"},
            {"params", {{"name", "insight_tool"}, {"arguments", {{"prompt", "SLOW please"}}}}}});
    ASSERT_TRUE(within(60, [&] { return !artifact_folders().empty(); })) << s.stderr_text();
    // This call's own request (the fake keeps those of the earlier stops): only once it is
    // recorded does letting the held answers go reach it.
    ASSERT_TRUE(provider_asked_for("SLOW", ++asked)) << s.stderr_text();
    switch (stop) {
      case Stop::Cancel:
        s.send({{"jsonrpc", "2.0"},
                {"method", "notifications/cancelled"},
                {"params", {{"requestId", 7}}}});
        break;
      case Stop::CloseInput:
        s.close_input();
        break;
      case Stop::Term:
        ::kill(s.pid(), SIGTERM);
        break;
      case Stop::Kill:
        ::kill(s.pid(), SIGKILL);
        break;
    }
    // The held answer comes now; the call ends then at the latest.
    fake.release_held();
    EXPECT_TRUE(within(60, [&] { return artifact_folders().empty(); }))
        << artifact_folders().size();
    if (stop == Stop::Cancel) {
      // The server goes on and answers the next request.
      EXPECT_TRUE(
          s.request({{"jsonrpc", "2.0"}, {"id", 8}, {"method", "ping"}}).contains("result"));
    }
    session.reset();
    for (const std::string& left : tmp_entries()) std::filesystem::remove_all(tmp.file(left));
  }
}

}  // namespace
}  // namespace zelmar::testing
