// The three providers' HTTP APIs as far as we use them: listing the models and one chat turn
// (system instructions plus a conversation) answered with text.
#pragma once

#include <string>
#include <vector>

#include "platform/genai/genai.hpp"
#include "platform/genai/http_client.hpp"

namespace zelmar::platform::genai {

// Where a provider is and how we prove who we are, read from the environment.
struct ProviderSetup {
  LLMProvider provider;
  BaseUrl base;
  // Empty for Ollama.
  std::string key;
  std::string key_variable;
};

// Reads the provider's variables. ProviderError when a needed key is missing or unusable,
// ValueError when a base address is malformed.
ProviderSetup provider_setup(LLMProvider provider);

// The provider for an optional id: none or empty means DEFAULT_LLM_PROVIDER; ValueError for an
// unknown id.
LLMProvider resolve_provider(const std::optional<std::string>& llm_provider);

// The model for an optional name: none or empty means the provider's default.
std::string resolve_model(LLMProvider provider, const std::optional<std::string>& model_name);

struct ChatMessage {
  // "user" or "assistant".
  std::string role;
  std::string content;
};

struct ChatReply {
  std::string text;
  // The provider stopped because the answer reached its length limit.
  bool cut_off = false;
};

// One answer of `model` to the conversation under `system` instructions.
ChatReply chat(const ProviderSetup& setup, const std::string& model, const std::string& system,
               const std::vector<ChatMessage>& conversation, const HttpTimeouts& timeouts);

// Every model name the provider lists, in its order.
std::vector<std::string> list_models(const ProviderSetup& setup, const HttpTimeouts& timeouts);

}  // namespace zelmar::platform::genai
