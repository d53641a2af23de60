// Test support: the real orvane_mcp program as a child process, talking to the fake providers,
// with a workspace root and a temporary folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mcp/mcp_session.hpp"
#include "mcp/orvane_fake_provider.hpp"
#include "support/files.hpp"
#include "support/run_program.hpp"

namespace zelmar::testing {

inline const char* const kOrvaneProgram = ORVANE_MCP_PROGRAM;

class OrvaneProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { fake.respond_with(orvane_testing::respond); }

  // Starts the server and shakes hands. Its time limit, unless `args` say otherwise, only bounds
  // a hang: the fake answers in milliseconds (the tests of the limit itself set it to 1 s and
  // hold the fake's answer).
  McpSession& start(std::vector<std::string> args = {"--timeout", "30"}, bool ollama_up = false) {
    SessionOptions options;
    options.args = std::move(args);
    options.env = orvane_testing::provider_environment(fake, ollama_up);
    options.env.push_back({"ORVANE_MCP_ROOT", root.path()});
    options.env.push_back({"TMPDIR", tmp.path()});
    session = std::make_unique<McpSession>(kOrvaneProgram, options);
    session->initialize();
    return *session;
  }

  // Waits (at most a minute: a bound on a hang) until the fake has been sent `times` requests
  // (since it started) whose body holds `word`; whether it came to that.
  bool provider_asked_for(const std::string& word, std::size_t times = 1) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      std::size_t seen = 0;
      for (const genai_testing::RecordedRequest& r : fake.requests())
        if (r.body.find(word) != std::string::npos) ++seen;
      if (seen >= times) return true;
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // Waits (at most a minute) until TMPDIR holds nothing; whether it came to that.
  bool tmp_emptied() const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!tmp_entries().empty()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  // The server's folders under TMPDIR (insight artifacts, leftovers).
  std::vector<std::string> tmp_entries() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(tmp.path()))
      out.push_back(e.path().filename().string());
    return out;
  }

  orvane_testing::FakeProvider fake;
  ScratchDir root;
  ScratchDir tmp;
  ScratchDir outside;
  std::unique_ptr<McpSession> session;
};

}  // namespace zelmar::testing
