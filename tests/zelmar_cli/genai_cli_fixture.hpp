// The fixture of the generative-command tests: the zelmar program run as a child process in a
// scratch folder, with all three providers pointed at a fake provider on 127.0.0.1 that this test
// process serves.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "genai/genai_fixture.hpp"
#include "shared_types/json.hpp"
#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"

namespace zelmar::genai_cli_testing {

using genai_testing::FakeProvider;
using genai_testing::json;
using genai_testing::kGeminiKey;
using genai_testing::kOpenAIKey;

// No decision variables: the objective is the constant 3 + 1 = 4, found by the back end's short
// cut without columns.
inline const std::string kConstantModel = "int a = 3;\n\nmaximize a + 1;\n\nsubject to {\n}\n";
inline const std::string kConstantSolution =
    "{\n  \"objective_value\": 4.0,\n  \"solution\": {},\n  \"status\": \"OPTIMAL\"\n}";

// One scripted answer of the fake.
inline genai_testing::ScriptedReply reply(
    int status, std::string body, std::string content_type = "application/json",
    std::vector<std::pair<std::string, std::string>> headers = {}) {
  return {status, std::move(body), std::move(content_type), std::move(headers), 0};
}

class GenaiCommand : public ::testing::Test {
 protected:
  // Runs zelmar with `args` in the scratch folder; `env` is set after the provider variables and
  // so overrides them.
  testing::ProgramRun run(const std::vector<std::string>& args,
                          const std::vector<std::pair<std::string, std::string>>& env = {}) {
    std::vector<std::string> argv = {ZELMAR_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    testing::RunOptions options;
    options.cwd = dir_.path();
    options.env = {{"OPENAI_BASE_URL", fake.origin() + "/v1"},
                   {"OPENAI_API_KEY", kOpenAIKey},
                   {"GEMINI_BASE_URL", fake.origin() + "/v1beta"},
                   {"GEMINI_API_KEY", kGeminiKey},
                   {"OLLAMA_HOST", "127.0.0.1:" + std::to_string(fake.port())}};
    options.env.insert(options.env.end(), env.begin(), env.end());
    return testing::run_program(argv, options);
  }
  // "GET http://127.0.0.1:<port><path>": where the package says a failed request went.
  std::string place(const std::string& method, const std::string& path) const {
    return method + " " + fake.origin() + path;
  }
  void write(const std::string& name, const std::string& text) {
    genai_testing::write_file(dir_.file(name), text);
  }
  std::string read(const std::string& name) const {
    return genai_testing::read_file(dir_.file(name));
  }
  bool exists(const std::string& name) const {
    std::error_code ec;
    return std::filesystem::symlink_status(dir_.file(name), ec).type() !=
           std::filesystem::file_type::not_found;
  }
  // Every file under the scratch folder, as paths relative to it, sorted.
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.path())) {
      if (e.is_regular_file()) {
        out.push_back(std::filesystem::relative(e.path(), dir_.path()).string());
      }
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  FakeProvider fake;
  testing::ScratchDir dir_;
};

}  // namespace zelmar::genai_cli_testing
