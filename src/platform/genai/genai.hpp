// The generative package: language-model providers (OpenAI, Google Gemini, Ollama) reached over
// their public HTTP APIs, and the operations built on them: listing a provider's models, writing a
// model file and a data file from a prose prompt (checked by our compiler, refined on errors), and
// asking for feedback on an existing pair.
//
// Credentials and endpoints come from the variables the providers' own tools read:
//   OPENAI_API_KEY, OPENAI_BASE_URL  (default https://api.openai.com/v1)
//   GEMINI_API_KEY, GEMINI_BASE_URL  (default https://generativelanguage.googleapis.com/v1beta)
//   OLLAMA_HOST                      (default http://127.0.0.1:11434; "host:port" is accepted)
// A base address with a key may use plain http:// only to this machine (localhost, 127.0.0.0/8,
// [::1]); elsewhere it must be https://. A key travels only in a request header and is not
// logged. Every text taken from a provider's reply (answers, model names, reasons, error texts)
// has the provider's key blanked out, in any letter case, before it is shown, written or put in
// an error. Replies are capped in size (MAX_REPLY_BYTES on the wire, MAX_UNPACKED_REPLY_BYTES
// unpacked, http_client.hpp), and every call ends within its time limit even when the provider
// keeps sending a little at a time.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shared_types/errors.hpp"
#include "shared_types/value.hpp"

namespace zelmar::platform {

// The providers, in the order they are listed. Each member's value is its provider id.
enum class LLMProvider { OPENAI, GOOGLE, OLLAMA };

// Every member, in order.
const std::vector<LLMProvider>& llm_provider_members();
// "openai", "google", "ollama".
const std::string& llm_provider_value(LLMProvider provider);
// The member whose value is `value` (exact match); ValueError "'x' is not a valid LLMProvider".
LLMProvider llm_provider_from_value(const std::string& value);

// A provider's failure: the credentials are missing or refused, the provider cannot be reached or
// answers with an error status, or its reply cannot be used. `status` is the HTTP status, 0 when
// there was none.
class ProviderError : public RuntimeError {
 public:
  ProviderError(const std::string& message, int status = 0)
      : RuntimeError("ProviderError", message), status_(status) {}
  int status() const noexcept { return status_; }

 private:
  int status_;
};

// Time limits of every provider call, in seconds.
struct HttpTimeouts {
  double connect = 10;
  // Waiting for a listing reply.
  double list_read = 30;
  // Waiting for a generated answer (large models may think for minutes).
  double generate_read = 600;
  double write = 30;
};

// Compiles one generated pair (model text, data text); raises a PyError (SemanticError and its
// kin) when the pair does not compile. The message is sent back to the language model.
using CompileCheck =
    std::function<void(const std::string& model_text, const std::string& data_text)>;

// What the operations take from around them. Empty members mean the real thing: the compile check
// is OPLCompiler::compile_model with the back-end key "scipy", the grammar is the grammar document
// of the language our parser accepts.
struct GenaiContext {
  CompileCheck compile_check;
  std::function<std::string()> grammar_text;
  HttpTimeouts timeouts;
};

// The language model used when the caller names none.
constexpr const char* DEFAULT_OPENAI_MODEL = "gpt-5";
constexpr const char* DEFAULT_GEMINI_MODEL = "gemini-2.5-flash";
constexpr const char* DEFAULT_OLLAMA_MODEL = "llama3.1";
// The provider used when the caller names none.
constexpr const char* DEFAULT_LLM_PROVIDER = "openai";

// The names of the provider's models, in the provider's order; with a non-empty `prefix` only the
// names that start with it (case-sensitive). Gemini names are given without "models/" and only for
// models that can generate content. ProviderError on every provider failure.
std::vector<std::string> list_openai_models(const std::optional<std::string>& prefix = std::nullopt,
                                            const GenaiContext& context = {});
std::vector<std::string> list_gemini_models(const std::optional<std::string>& prefix = std::nullopt,
                                            const GenaiContext& context = {});
std::vector<std::string> list_ollama_models(const std::optional<std::string>& prefix = std::nullopt,
                                            const GenaiContext& context = {});

// Asks the language model for a model file and a data file for `prompt`, giving it the grammar
// document. Each pair is compiled; on an error the error goes back to the model with a request for
// a corrected pair, up to `iterations` rounds (at least one). The latest pair is written to
// `model_file` and `data_file` after every round (UTF-8, replacing; no folder is created).
//
// Returns, when `return_statistics`, the mapping
//   provider, model, iterations (the limit), rounds (used), compiled (whether the last pair
//   compiled), errors (a list of {"round", "error"}), seconds, model_file, data_file;
// else None. A pair that still fails after the last round is not an error: `compiled` is false.
// Raises ProviderError for provider failures (a reply without the two files included), ValueError
// for an unknown `llm_provider`, OSError when a file cannot be written.
Value generative_solve(const std::string& prompt, const std::string& model_file,
                       const std::string& data_file, int iterations = 5,
                       bool return_statistics = true,
                       const std::optional<std::string>& model_name = std::nullopt,
                       const std::optional<std::string>& llm_provider = std::nullopt,
                       const GenaiContext& context = {});

// Reads both files (UTF-8) and asks the language model `prompt` about them, with the grammar
// document at hand. Returns the answer as text. Raises FileNotFoundError / OSError /
// UnicodeDecodeError for the files, ProviderError for provider failures, ValueError for an
// unknown `llm_provider`.
Value generative_feedback(const std::string& prompt, const std::string& model_file,
                          const std::string& data_file,
                          const std::optional<std::string>& model_name = std::nullopt,
                          const std::optional<std::string>& llm_provider = std::nullopt,
                          const GenaiContext& context = {});

}  // namespace zelmar::platform
