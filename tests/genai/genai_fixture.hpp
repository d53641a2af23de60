// The fixture of the generative-package tests: a fake provider on 127.0.0.1 and the environment
// that points all three providers at it, with keys that the tests look for in every output.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "fake_provider.hpp"
#include "platform/genai/genai.hpp"

namespace zelmar::genai_testing {

inline const std::string kOpenAIKey = "sk-test-9f3Kq7TOPSECRET0penAI";
inline const std::string kGeminiKey = "AIzaTest-TOPSECRET-g3m1n1";

// The three providers by id, with the fake's routes and reply shape of each.
struct ProviderCase {
  std::string id;
  platform::LLMProvider provider;
  std::string chat_route;
  std::string list_route;
  std::string default_model;
  json (*answer)(const std::string&, const std::string&);
  std::string cut_off_reason;
};

inline json openai_answer_fn(const std::string& t, const std::string& f) {
  return openai_answer(t, f.empty() ? "stop" : f);
}
inline json gemini_answer_fn(const std::string& t, const std::string& f) {
  return gemini_answer(t, f.empty() ? "STOP" : f);
}
inline json ollama_answer_fn(const std::string& t, const std::string& f) {
  return ollama_answer(t, f.empty() ? "stop" : f);
}

inline const std::vector<ProviderCase>& provider_cases() {
  static const std::vector<ProviderCase> cases = {
      {"openai", platform::LLMProvider::OPENAI, OPENAI_CHAT, OPENAI_MODELS, "gpt-5",
       openai_answer_fn, "length"},
      {"google", platform::LLMProvider::GOOGLE, GEMINI_GENERATE, GEMINI_MODELS, "gemini-2.5-flash",
       gemini_answer_fn, "MAX_TOKENS"},
      {"ollama", platform::LLMProvider::OLLAMA, OLLAMA_CHAT, OLLAMA_TAGS, "llama3.1",
       ollama_answer_fn, "length"},
  };
  return cases;
}

// The text of the conversation a chat request carried, one message per entry (system first).
inline std::vector<std::string> sent_messages(const RecordedRequest& request) {
  json body = request.json_body();
  std::vector<std::string> out;
  if (body.contains("messages")) {
    for (const json& m : body["messages"]) {
      out.push_back(m["role"].get<std::string>() + ": " + m["content"].get<std::string>());
    }
  } else {
    out.push_back("system: " + body["systemInstruction"]["parts"][0]["text"].get<std::string>());
    for (const json& c : body["contents"]) {
      std::string role = c["role"] == "model" ? "assistant" : "user";
      out.push_back(role + ": " + c["parts"][0]["text"].get<std::string>());
    }
  }
  return out;
}

class GenaiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env.set("OPENAI_BASE_URL", fake.origin() + "/v1");
    env.set("OPENAI_API_KEY", kOpenAIKey);
    env.set("GEMINI_BASE_URL", fake.origin() + "/v1beta");
    env.set("GEMINI_API_KEY", kGeminiKey);
    env.set("OLLAMA_HOST", "127.0.0.1:" + std::to_string(fake.port()));
  }

  // A context with short time limits, the given compile check and a recognisable grammar.
  platform::GenaiContext context(platform::CompileCheck check = nullptr) const {
    platform::GenaiContext c;
    c.compile_check = std::move(check);
    c.grammar_text = [] { return std::string("GRAMMAR DOCUMENT: model ::= declaration* ;"); };
    c.timeouts.connect = 2;
    c.timeouts.list_read = 2;
    c.timeouts.generate_read = 2;
    c.timeouts.write = 2;
    return c;
  }

  FakeProvider fake;
  EnvGuard env;
  ScratchDir dir;
};

}  // namespace zelmar::genai_testing
