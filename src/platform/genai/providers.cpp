/*
 * Turns a chat turn or a model listing into HTTP calls to OpenAI, Gemini or Ollama and reduces the
 * JSON replies to text or names. provider_setup reads address and key from the environment; chat
 * and list_models take the resulting setup and branch on its provider. Requests start in
 * base_request, go through send_request and parse_json_reply, and have their shape checked before
 * members are read, with throw_malformed as the way out. Nothing is remembered between calls
 * except the constant provider tables at the end.
 */
#include "platform/genai/providers.hpp"

#include <cctype>
#include <cstdlib>
#include <set>

#include "shared_types/pytext.hpp"

namespace zelmar::platform::genai {

namespace {

using nlohmann::json;

// getenv gives null for an unset variable, which must not reach the std::string constructor; unset
// and empty therefore look the same to callers.
std::string env_text(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// For text made only of blanks, b runs to the end and the second loop stops at once, so the result
// is empty rather than an underflowing length.
std::string trimmed(const std::string& text) {
  std::size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return text.substr(b, e - b);
}

// Trimming comes before both checks: a key of blanks counts as not set, and a trailing newline is
// dropped, so "abc\n" is accepted as "abc" while "ab\nc" is refused.
std::string read_key(const char* variable, const std::string& provider) {
  std::string key = trimmed(env_text(variable));
  if (key.empty()) {
    throw ProviderError(std::string(variable) + " is not set: the " + provider +
                        " provider needs an API key");
  }
  for (char c : key) {
    // Without the unsigned conversion, bytes from 0x80 up could be negative where char is signed
    // and would wrongly count as control characters.
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      // A line break in a header value would let the key's text write further headers.
      throw ProviderError(std::string(variable) +
                          " holds a line break or another control character");
    }
  }
  return key;
}

// Fills in what all calls share. The key goes into both the header and request.secret; the latter
// is what lets the HTTP layer blank it out of error texts and parsed replies. Ollama gets no
// credential header.
HttpRequest base_request(const ProviderSetup& setup, const std::string& method,
                         const std::string& path, double read_timeout) {
  HttpRequest request;
  request.provider = llm_provider_value(setup.provider);
  request.base = setup.base;
  request.method = method;
  request.path = path;
  request.read_timeout = read_timeout;
  request.secret = setup.key;
  request.secret_variable = setup.key_variable;
  switch (setup.provider) {
    case LLMProvider::OPENAI:
      request.headers.emplace_back("Authorization", "Bearer " + setup.key);
      break;
    case LLMProvider::GOOGLE:
      // In a header rather than the "key" query parameter, so that it is in no URL.
      request.headers.emplace_back("x-goog-api-key", setup.key);
      break;
    case LLMProvider::OLLAMA:
      break;
  }
  return request;
}

// The member `key` of `object` when it is a string; else the reply is malformed.
std::string string_member(const HttpRequest& request, const json& object, const char* key,
                          const char* where) {
  // The tests run in this order because contains must succeed before operator[] is used: on a
  // const json object, reading a missing key is undefined behaviour.
  if (!object.is_object() || !object.contains(key) || !object[key].is_string()) {
    throw_malformed(request, std::string("no text in ") + where);
  }
  return object[key].get<std::string>();
}

// Returns a reference into `object`, so the parsed reply must outlive its use; callers keep it in
// a named local for that reason.
const json& array_member(const HttpRequest& request, const json& object, const char* key) {
  if (!object.is_object() || !object.contains(key) || !object[key].is_array()) {
    throw_malformed(request, std::string("no list \"") + key + "\"");
  }
  return object[key];
}

// Both "models/x" and "x" become "/models/x:generateContent". The prefix has to go before
// encoding, since url_component would turn its slash into %2F, and the method suffix is added
// afterwards so that its colon stays literal.
std::string gemini_model_path(const std::string& model) {
  std::string name = model.rfind("models/", 0) == 0 ? model.substr(7) : model;
  return "/models/" + url_component(name) + ":generateContent";
}

ChatReply openai_chat(const ProviderSetup& setup, const std::string& model,
                      const std::string& system, const std::vector<ChatMessage>& conversation,
                      const HttpTimeouts& timeouts) {
  HttpRequest request = base_request(setup, "POST", "/chat/completions", timeouts.generate_read);
  // json::array keeps the outer level a list holding one role/content object; the system text is
  // thus the first message, ahead of the conversation.
  json messages = json::array({{{"role", "system"}, {"content", system}}});
  for (const ChatMessage& m : conversation) {
    messages.push_back({{"role", m.role}, {"content", m.content}});
  }
  request.body = json{{"model", model}, {"messages", messages}}.dump();
  json reply = parse_json_reply(request, send_request(request, timeouts));
  const json& choices = array_member(request, reply, "choices");
  if (choices.empty() || !choices[0].is_object()) throw_malformed(request, "no choices");
  const json& choice = choices[0];
  // finish_reason may be absent or null; both become an empty string, which the checks below treat
  // as no reason given.
  std::string finish = choice.value("finish_reason", json()).is_string()
                           ? choice["finish_reason"].get<std::string>()
                           : "";
  if (!choice.contains("message") || !choice["message"].is_object()) {
    throw_malformed(request, "no message in choices[0]");
  }
  const json& message = choice["message"];
  // Text is looked for first, so a string content is returned even when it is empty or the answer
  // was cut short. Only without it are a refusal, then an unusual finish reason, then a malformed
  // reply reported.
  if (message.contains("content") && message["content"].is_string()) {
    return {message["content"].get<std::string>(), finish == "length"};
  }
  if (message.contains("refusal") && message["refusal"].is_string()) {
    throw ProviderError("openai: model '" + model + "' refused to answer: " +
                        blank_out(message["refusal"].get<std::string>(), setup.key));
  }
  if (!finish.empty() && finish != "stop") {
    throw ProviderError("openai: model '" + model + "' gave no text (finish reason '" + finish +
                        "')");
  }
  throw_malformed(request, "no text in choices[0].message.content");
}

// Gemini takes the system text in a field of its own instead of as a message, and answers with a
// list of parts that have to be joined.
ChatReply gemini_chat(const ProviderSetup& setup, const std::string& model,
                      const std::string& system, const std::vector<ChatMessage>& conversation,
                      const HttpTimeouts& timeouts) {
  HttpRequest request =
      base_request(setup, "POST", gemini_model_path(model), timeouts.generate_read);
  json contents = json::array();
  for (const ChatMessage& m : conversation) {
    // Gemini calls the answering side "model", so "assistant" is renamed; any other role is sent
    // as "user".
    contents.push_back({{"role", m.role == "assistant" ? "model" : "user"},
                        {"parts", json::array({{{"text", m.content}}})}});
  }
  request.body = json{
      {"systemInstruction", {{"parts", json::array({{{"text", system}}})}}},
      {"contents",
       contents}}.dump();
  json reply = parse_json_reply(request, send_request(request, timeouts));
  // Must precede the reads below, because json::value throws its own type error on anything but an
  // object.
  if (!reply.is_object()) throw_malformed(request, "not a JSON object");
  if (!reply.contains("candidates") || !reply["candidates"].is_array() ||
      reply["candidates"].empty()) {
    // A blocked prompt yields no candidates, so the block reason is checked before the reply is
    // called malformed. The empty-object default makes a missing promptFeedback fall through to
    // that error.
    const json feedback = reply.value("promptFeedback", json::object());
    if (feedback.is_object() && feedback.contains("blockReason") &&
        feedback["blockReason"].is_string()) {
      throw ProviderError("google: the prompt was blocked (" +
                          feedback["blockReason"].get<std::string>() + ")");
    }
    throw_malformed(request, "no candidates");
  }
  const json& candidate = reply["candidates"][0];
  if (!candidate.is_object()) throw_malformed(request, "no candidates");
  std::string finish = candidate.contains("finishReason") && candidate["finishReason"].is_string()
                           ? candidate["finishReason"].get<std::string>()
                           : "";
  std::string text;
  // Tells an answer whose text is empty from one without a usable text part: the first is
  // returned, the second is an error.
  bool any_text = false;
  if (candidate.contains("content") && candidate["content"].is_object() &&
      candidate["content"].contains("parts") && candidate["content"]["parts"].is_array()) {
    for (const json& part : candidate["content"]["parts"]) {
      if (!part.is_object() || !part.contains("text") || !part["text"].is_string()) continue;
      // A thinking model's thoughts are not part of the answer.
      if (part.value("thought", false) == true) continue;
      // Parts are joined without a separator, so "Hel" and "lo" give "Hello".
      text += part["text"].get<std::string>();
      any_text = true;
    }
  }
  if (!any_text) {
    if (!finish.empty() && finish != "STOP") {
      throw ProviderError("google: model '" + model + "' gave no text (finish reason '" + finish +
                          "')");
    }
    throw_malformed(request, "no text in candidates[0].content.parts");
  }
  // Reaching the token limit is not an error once there is some text; the partial answer is
  // returned with cut_off set.
  return {text, finish == "MAX_TOKENS"};
}

ChatReply ollama_chat(const ProviderSetup& setup, const std::string& model,
                      const std::string& system, const std::vector<ChatMessage>& conversation,
                      const HttpTimeouts& timeouts) {
  HttpRequest request = base_request(setup, "POST", "/api/chat", timeouts.generate_read);
  json messages = json::array({{{"role", "system"}, {"content", system}}});
  for (const ChatMessage& m : conversation) {
    messages.push_back({{"role", m.role}, {"content", m.content}});
  }
  // Ollama streams a chat answer as a series of JSON objects by default; turning that off gives
  // one object that parse_json_reply can read whole.
  request.body = json{{"model", model}, {"messages", messages}, {"stream", false}}.dump();
  json reply = parse_json_reply(request, send_request(request, timeouts));
  if (!reply.is_object() || !reply.contains("message")) throw_malformed(request, "no message");
  // string_member also rejects a "message" that is not an object, so no separate check is needed
  // here.
  std::string text = string_member(request, reply["message"], "content", "message.content");
  bool cut_off = reply.contains("done_reason") && reply["done_reason"] == "length";
  return {text, cut_off};
}

}  // namespace

// The default goes through the same lookup as a given id, so it too must be one of the known
// values.
LLMProvider resolve_provider(const std::optional<std::string>& llm_provider) {
  if (!llm_provider || llm_provider->empty()) return llm_provider_from_value(DEFAULT_LLM_PROVIDER);
  return llm_provider_from_value(*llm_provider);
}

// A given name is returned as it is, without checking that the provider offers it.
std::string resolve_model(LLMProvider provider, const std::optional<std::string>& model_name) {
  if (model_name && !model_name->empty()) return *model_name;
  switch (provider) {
    case LLMProvider::OPENAI:
      return DEFAULT_OPENAI_MODEL;
    case LLMProvider::GOOGLE:
      return DEFAULT_GEMINI_MODEL;
    case LLMProvider::OLLAMA:
      break;
  }
  return DEFAULT_OLLAMA_MODEL;
}

// The address is parsed before the key is read, so when both are wrong the ValueError about the
// address is the one raised. For Ollama, key and key_variable stay empty.
ProviderSetup provider_setup(LLMProvider provider) {
  ProviderSetup setup{provider, {}, {}, {}};
  switch (provider) {
    case LLMProvider::OPENAI: {
      // Because of the trimming, a variable holding only blanks selects the default address just
      // like an unset one.
      std::string base = trimmed(env_text("OPENAI_BASE_URL"));
      setup.base =
          parse_base_url(base.empty() ? "https://api.openai.com/v1" : base, "OPENAI_BASE_URL");
      setup.key_variable = "OPENAI_API_KEY";
      setup.key = read_key("OPENAI_API_KEY", "openai");
      break;
    }
    case LLMProvider::GOOGLE: {
      std::string base = trimmed(env_text("GEMINI_BASE_URL"));
      setup.base =
          parse_base_url(base.empty() ? "https://generativelanguage.googleapis.com/v1beta" : base,
                         "GEMINI_BASE_URL");
      setup.key_variable = "GEMINI_API_KEY";
      setup.key = read_key("GEMINI_API_KEY", "google");
      break;
    }
    case LLMProvider::OLLAMA: {
      std::string host = trimmed(env_text("OLLAMA_HOST"));
      setup.base = parse_ollama_host(host.empty() ? "http://127.0.0.1:11434" : host);
      break;
    }
  }
  return setup;
}

// Ollama leaves the switch and is handled by the final return, which gives every path through the
// function a result.
ChatReply chat(const ProviderSetup& setup, const std::string& model, const std::string& system,
               const std::vector<ChatMessage>& conversation, const HttpTimeouts& timeouts) {
  switch (setup.provider) {
    case LLMProvider::OPENAI:
      return openai_chat(setup, model, system, conversation, timeouts);
    case LLMProvider::GOOGLE:
      return gemini_chat(setup, model, system, conversation, timeouts);
    case LLMProvider::OLLAMA:
      break;
  }
  return ollama_chat(setup, model, system, conversation, timeouts);
}

std::vector<std::string> list_models(const ProviderSetup& setup, const HttpTimeouts& timeouts) {
  std::vector<std::string> names;
  switch (setup.provider) {
    case LLMProvider::OPENAI: {
      HttpRequest request = base_request(setup, "GET", "/models", timeouts.list_read);
      json reply = parse_json_reply(request, send_request(request, timeouts));
      // One entry without a string id fails the whole listing instead of being skipped.
      for (const json& model : array_member(request, reply, "data")) {
        names.push_back(string_member(request, model, "id", "data[].id"));
      }
      break;
    }
    case LLMProvider::GOOGLE: {
      // The listing comes in pages; a token seen twice would loop for ever, so it ends the walk.
      std::string token;
      std::set<std::string> seen;
      // Bounds the walk at 100 requests even if the provider keeps sending new tokens; names
      // gathered up to then are returned.
      for (int page = 0; page < 100; ++page) {
        std::string path = "/models?pageSize=1000";
        // The token is opaque text and may contain characters such as '+' or '=' that have a
        // meaning in a query, hence the encoding.
        if (!token.empty()) path += "&pageToken=" + url_component(token);
        HttpRequest request = base_request(setup, "GET", path, timeouts.list_read);
        json reply = parse_json_reply(request, send_request(request, timeouts));
        if (!reply.is_object()) throw_malformed(request, "not a JSON object");
        // A page without "models" counts as empty and the walk goes on to its token; a "models"
        // that is not a list is still malformed.
        if (reply.contains("models")) {
          for (const json& model : array_member(request, reply, "models")) {
            std::string name = string_member(request, model, "name", "models[].name");
            if (model.contains("supportedGenerationMethods") &&
                model["supportedGenerationMethods"].is_array()) {
              // Models that state their methods are kept only if generateContent is among them,
              // since gemini_chat calls nothing else. A model that states none is kept.
              bool generates = false;
              for (const json& m : model["supportedGenerationMethods"]) {
                generates = generates || m == "generateContent";
              }
              if (!generates) continue;
            }
            // Dropping the prefix gives the short name; gemini_model_path accepts it and puts the
            // prefix back.
            names.push_back(name.rfind("models/", 0) == 0 ? name.substr(7) : name);
          }
        }
        token = reply.contains("nextPageToken") && reply["nextPageToken"].is_string()
                    ? reply["nextPageToken"].get<std::string>()
                    : "";
        // With tokens A, B, A the third page's token is already in the set, so the walk stops
        // after three requests and keeps the names of all three pages.
        if (token.empty() || !seen.insert(token).second) break;
      }
      break;
    }
    case LLMProvider::OLLAMA: {
      HttpRequest request = base_request(setup, "GET", "/api/tags", timeouts.list_read);
      json reply = parse_json_reply(request, send_request(request, timeouts));
      for (const json& model : array_member(request, reply, "models")) {
        names.push_back(string_member(request, model, "name", "models[].name"));
      }
      break;
    }
  }
  return names;
}

}  // namespace zelmar::platform::genai

namespace zelmar::platform {

// llm_provider_from_value searches this list, so a provider missing from it cannot be selected by
// its id.
const std::vector<LLMProvider>& llm_provider_members() {
  static const std::vector<LLMProvider> members = {LLMProvider::OPENAI, LLMProvider::GOOGLE,
                                                   LLMProvider::OLLAMA};
  return members;
}

const std::string& llm_provider_value(LLMProvider provider) {
  // Indexed by the enumerator's number: the strings must follow the enum's order, and a new
  // enumerator needs an entry here or the access runs past the end.
  static const std::string values[] = {"openai", "google", "ollama"};
  return values[static_cast<int>(provider)];
}

// The comparison is exact, so "openai" is found while "OpenAI" and the empty string raise
// ValueError.
LLMProvider llm_provider_from_value(const std::string& value) {
  for (LLMProvider p : llm_provider_members()) {
    if (llm_provider_value(p) == value) return p;
  }
  throw ValueError(py_str_repr(value) + " is not a valid LLMProvider");
}

}  // namespace zelmar::platform
