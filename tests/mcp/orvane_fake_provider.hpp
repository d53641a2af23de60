// Test support for the generative server: the fake providers of the generative-package tests,
// answering by what a request holds (the requests come from the server process, in an order the
// test does not fix), and the environment that points the server at them.
//
// Generation requests get the pair below; feedback requests (they carry the model file, which in
// these tests is always that model) get a short text. Words in the prompt steer the fake:
//   SLOW          the answer is held until the test lets it go (FakeProvider::release_held) or
//                 the fake ends: past any time limit of the server
//   BROKEN        HTTP 500 whose error text echoes the caller's key
//   ECHO-KEY      a feedback answer that quotes the caller's key, as sent and upper-cased
//   FEEDBACK-FAILS  the generated model carries the word, so that its feedback request fails
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "genai/fake_provider.hpp"

namespace zelmar::orvane_testing {

using genai_testing::FakeProvider;
using genai_testing::RecordedRequest;
using genai_testing::ScriptedReply;
using nlohmann::json;

inline const std::string kOpenAIKey = "sk-orvane-test-7Hq2SECRETopenai";
inline const std::string kGeminiKey = "AIzaOrvaneTest-SECRET-gem";

// max 3 x1 + 5 x2 + 4 x3 with x1 + x2 + x3 <= 2 and every x at most 1: x = (0, 1, 1), objective
// 9 (the two largest values; an LP vertex, integral here).
inline const std::string kGeneratedModel =
    "int n = ...;\n"
    "range I = 1..n;\n"
    "float v[I] = ...;\n"
    "dvar float+ x[I];\n"
    "maximize sum(i in I) v[i] * x[i];\n"
    "subject to {\n"
    "  sum(i in I) x[i] <= 2;\n"
    "  forall(i in I) x[i] <= 1;\n"
    "}\n";
inline const std::string kGeneratedData = "n = 3;\nv = [3, 5, 4];\n";
inline constexpr double kGeneratedOptimum = 9.0;
inline const std::string kFeedbackAnswer = "In plain words: the best plan earns 9.";

inline bool holds(const std::string& text, const std::string& word) {
  return text.find(word) != std::string::npos;
}

inline std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The key the request carried.
inline std::string sent_key(const RecordedRequest& r) {
  std::string bearer = r.header("authorization");
  if (bearer.rfind("Bearer ", 0) == 0) return bearer.substr(7);
  return r.header("x-goog-api-key");
}

inline json chat_answer(const std::string& route, const std::string& text) {
  if (route == genai_testing::GEMINI_GENERATE) return genai_testing::gemini_answer(text);
  if (route == genai_testing::OLLAMA_CHAT) return genai_testing::ollama_answer(text);
  return genai_testing::openai_answer(text);
}

inline ScriptedReply respond(const RecordedRequest& r) {
  ScriptedReply reply;
  if (r.route == genai_testing::OPENAI_MODELS) {
    reply.body =
        json{{"object", "list"},
             {"data", json::array({{{"id", "gpt-5"}}, {{"id", "gpt-4o"}}, {{"id", "o3"}}})}}
            .dump();
    return reply;
  }
  if (r.route == genai_testing::GEMINI_MODELS) {
    reply.body =
        json{{"models", json::array({{{"name", "models/gemini-2.5-flash"},
                                      {"supportedGenerationMethods", {"generateContent"}}},
                                     {{"name", "models/gemini-2.5-pro"},
                                      {"supportedGenerationMethods", {"generateContent"}}}})}}
            .dump();
    return reply;
  }
  if (r.route == genai_testing::OLLAMA_TAGS) {
    reply.body = json{{"models", json::array({{{"name", "llama3.1:latest"}}})}}.dump();
    return reply;
  }
  const std::string& body = r.body;
  if (holds(body, "SLOW")) reply.held = true;
  // A feedback request carries the model file, and the tests' model files are this one.
  bool feedback = holds(body, "maximize sum(i in I) v[i] * x[i]");
  if (holds(body, "BROKEN") || (feedback && holds(body, "FEEDBACK-FAILS"))) {
    reply.status = 500;
    reply.body = json{{"error", {{"message", "internal failure for key " + sent_key(r)}}}}.dump();
    return reply;
  }
  std::string text;
  if (!feedback) {
    std::string model = kGeneratedModel;
    if (holds(body, "FEEDBACK-FAILS")) model = "// FEEDBACK-FAILS\n" + model;
    text = genai_testing::pair_answer(model, kGeneratedData);
  } else if (holds(body, "ECHO-KEY")) {
    text = "Your key is " + sent_key(r) + ", or " + upper(sent_key(r)) + " in capitals.";
  } else {
    text = kFeedbackAnswer;
  }
  reply.body = chat_answer(r.route, text).dump();
  return reply;
}

// A local port that nothing listens on (bound, then released).
inline int closed_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  (void)::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// OpenAI and Gemini at the fake, Ollama at a port where nothing answers (a provider that is down),
// unless `ollama_up`.
inline std::vector<std::pair<std::string, std::string>> provider_environment(
    const FakeProvider& fake, bool ollama_up = false) {
  int ollama_port = ollama_up ? fake.port() : closed_port();
  return {{"OPENAI_BASE_URL", fake.origin() + "/v1"},
          {"OPENAI_API_KEY", kOpenAIKey},
          {"GEMINI_BASE_URL", fake.origin() + "/v1beta"},
          {"GEMINI_API_KEY", kGeminiKey},
          {"OLLAMA_HOST", "127.0.0.1:" + std::to_string(ollama_port)}};
}

}  // namespace zelmar::orvane_testing
