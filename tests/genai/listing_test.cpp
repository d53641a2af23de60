// Model listing of the three providers against the fake, with and without a prefix, and the
// provider enumeration.
#include <gtest/gtest.h>

#include "genai_fixture.hpp"

namespace zelmar::genai_testing {
namespace {

using platform::GenaiContext;
using platform::LLMProvider;
using Names = std::vector<std::string>;

class ListingTest : public GenaiTest {
 protected:
  void script_listings() {
    fake.script_json(OPENAI_MODELS, {{"object", "list"},
                                     {"data", json::array({{{"id", "gpt-4o"}, {"object", "model"}},
                                                           {{"id", "o3-mini"}, {"object", "model"}},
                                                           {{"id", "gpt-5"}, {"object", "model"}},
                                                           {{"id", "text-embedding-3-small"}}})}});
    // Two pages; an embedding model (no generateContent) is left out.
    fake.script_json(
        GEMINI_MODELS,
        {{"models",
          json::array({{{"name", "models/gemini-2.5-flash"},
                        {"supportedGenerationMethods", {"generateContent", "countTokens"}}},
                       {{"name", "models/text-embedding-004"},
                        {"supportedGenerationMethods", {"embedContent"}}}})},
         {"nextPageToken", "page two/+"}});
    fake.script_json(
        GEMINI_MODELS,
        {{"models", json::array({{{"name", "models/gemini-2.5-pro"},
                                  {"supportedGenerationMethods", {"generateContent"}}},
                                 {{"name", "models/gemma-3-27b-it"},
                                  {"supportedGenerationMethods", {"generateContent"}}}})}});
    fake.script_json(OLLAMA_TAGS, {{"models", json::array({{{"name", "llama3.1:latest"}},
                                                           {{"name", "qwen2.5-coder:7b"}},
                                                           {{"name", "llama3.2:1b"}}})}});
  }

  Names list(const std::string& provider, const std::optional<std::string>& prefix) {
    GenaiContext c = context();
    if (provider == "openai") return platform::list_openai_models(prefix, c);
    if (provider == "google") return platform::list_gemini_models(prefix, c);
    return platform::list_ollama_models(prefix, c);
  }
};

TEST_F(ListingTest, EachProviderWithAndWithoutPrefix) {
  struct Case {
    std::string provider;
    std::optional<std::string> prefix;
    Names expected;
  };
  const std::vector<Case> cases = {
      {"openai", std::nullopt, {"gpt-4o", "o3-mini", "gpt-5", "text-embedding-3-small"}},
      {"openai", "", {"gpt-4o", "o3-mini", "gpt-5", "text-embedding-3-small"}},
      {"openai", "gpt-", {"gpt-4o", "gpt-5"}},
      {"openai", "GPT", {}},  // matching is case-sensitive
      {"google", std::nullopt, {"gemini-2.5-flash", "gemini-2.5-pro", "gemma-3-27b-it"}},
      {"google", "gemini-2.5-p", {"gemini-2.5-pro"}},
      {"ollama", std::nullopt, {"llama3.1:latest", "qwen2.5-coder:7b", "llama3.2:1b"}},
      {"ollama", "llama", {"llama3.1:latest", "llama3.2:1b"}},
      {"ollama", "mistral", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.provider + " prefix " + c.prefix.value_or("<none>"));
    script_listings();
    EXPECT_EQ(list(c.provider, c.prefix), c.expected);
  }
}

TEST_F(ListingTest, RequestsCarryEachProvidersCredentials) {
  script_listings();
  list("openai", std::nullopt);
  list("google", std::nullopt);
  list("ollama", std::nullopt);

  auto openai = fake.requests(OPENAI_MODELS);
  ASSERT_EQ(openai.size(), 1u);
  EXPECT_EQ(openai[0].header("authorization"), "Bearer " + kOpenAIKey);

  auto gemini = fake.requests(GEMINI_MODELS);
  ASSERT_EQ(gemini.size(), 2u);
  EXPECT_EQ(gemini[0].header("x-goog-api-key"), kGeminiKey);
  // The key never goes into the address.
  EXPECT_EQ(gemini[0].params.count("key"), 0u);
  EXPECT_EQ(gemini[0].params.count("pageToken"), 0u);
  EXPECT_EQ(gemini[1].params.at("pageToken"), "page two/+");

  auto ollama = fake.requests(OLLAMA_TAGS);
  ASSERT_EQ(ollama.size(), 1u);
  EXPECT_EQ(ollama[0].header("authorization"), "");
}

TEST_F(ListingTest, GeminiPageTokenSeenTwiceEndsTheWalk) {
  json page = {{"models", json::array({{{"name", "models/gemini-x"}}})}, {"nextPageToken", "t"}};
  fake.script_json(GEMINI_MODELS, page);
  fake.script_json(GEMINI_MODELS, page);
  fake.script_json(GEMINI_MODELS, page);
  EXPECT_EQ(list("google", std::nullopt), (Names{"gemini-x", "gemini-x"}));
  EXPECT_EQ(fake.requests(GEMINI_MODELS).size(), 2u);
}

TEST_F(ListingTest, OllamaHostForms) {
  // OLLAMA_HOST as Ollama itself reads it: with or without a scheme, a trailing slash.
  const std::vector<std::string> forms = {
      "127.0.0.1:" + std::to_string(fake.port()),
      "http://127.0.0.1:" + std::to_string(fake.port()),
      "http://127.0.0.1:" + std::to_string(fake.port()) + "/",
  };
  for (const std::string& form : forms) {
    SCOPED_TRACE(form);
    env.set("OLLAMA_HOST", form);
    fake.script_json(OLLAMA_TAGS, {{"models", json::array({{{"name", "phi4:latest"}}})}});
    EXPECT_EQ(list("ollama", std::nullopt), Names{"phi4:latest"});
  }
}

TEST(LLMProviderTest, MembersValuesAndLookup) {
  std::vector<std::string> values;
  for (LLMProvider p : platform::llm_provider_members()) {
    values.push_back(platform::llm_provider_value(p));
  }
  EXPECT_EQ(values, (Names{"openai", "google", "ollama"}));
  EXPECT_EQ(platform::llm_provider_from_value("google"), LLMProvider::GOOGLE);
  for (const std::string bad : {"gemini", "OpenAI", " ollama", ""}) {
    try {
      platform::llm_provider_from_value(bad);
      ADD_FAILURE() << bad;
    } catch (const ValueError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + bad + "' is not a valid LLMProvider");
    }
  }
}

}  // namespace
}  // namespace zelmar::genai_testing
