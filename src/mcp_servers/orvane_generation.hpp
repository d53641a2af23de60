// The generative side of "Orvane MCP": provider names, the language-model options, the
// operations of the generative package that the tools call (replaceable, so that tests can watch
// what reaches them) and the two generative paths, generation and feedback. Every provider call
// runs on a worker thread with a time limit; every file the tools write or read is one of the
// workspace's, passed to the package as a private copy.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "mcp_servers/workspace.hpp"
#include "platform/genai/genai.hpp"
#include "platform/solve_runner/solve_runner.hpp"
#include "shared_types/value.hpp"

namespace zelmar::mcp_servers {

// The provider used when the caller names none.
inline constexpr const char* DEFAULT_PROVIDER = "openai";
// The language model of the asynchronous path when the caller names none and the provider is
// OpenAI; the other providers get their own default model there.
inline constexpr const char* DEFAULT_MODEL = "gpt-5";

// Generation rounds a caller may ask for: at least one, and few enough that a call ends.
inline constexpr std::int64_t MAX_ITERATIONS = 100;

// The longest time limit a call may have, in seconds (a year): far beyond any provider's work,
// and far below the point where a deadline of the steady clock would overflow.
inline constexpr double MAX_CALL_TIMEOUT = 365.0 * 24 * 3600;

// The asynchronous generator: the arguments of generative_solve with the model name and the
// provider always given; a deferred task that runs when it is waited for.
using AsyncGenerator = std::function<std::future<Value>(
    const std::string& prompt, const std::string& model_file, const std::string& data_file,
    const std::string& model_name, int iterations, bool return_statistics,
    const std::string& llm_provider, const platform::GenaiContext& context)>;

// The outside operations the server calls. Empty members mean the real ones.
struct GenerativePackage {
  std::function<Value(
      const std::string& prompt, const std::string& model_file, const std::string& data_file,
      int iterations, bool return_statistics, const std::optional<std::string>& model_name,
      const std::optional<std::string>& llm_provider, const platform::GenaiContext& context)>
      generative_solve;
  std::function<Value(const std::string& prompt, const std::string& model_file,
                      const std::string& data_file, const std::optional<std::string>& model_name,
                      const std::optional<std::string>& llm_provider,
                      const platform::GenaiContext& context)>
      generative_feedback;
  // The provider enumeration: each member's provider id, in the enumeration's order.
  std::function<std::vector<std::string>()> provider_values;
  using Lister = std::function<std::vector<std::string>(const std::optional<std::string>& prefix,
                                                        const platform::GenaiContext& context)>;
  Lister list_openai_models;
  Lister list_gemini_models;
  Lister list_ollama_models;
  // Looks the asynchronous generator up; an empty function when there is none. May raise.
  std::function<AsyncGenerator()> find_async_generator;
  std::function<Value(const std::string& model_path, const std::optional<std::string>& data_path,
                      const std::string& solver, const platform::SolveOptions& options)>
      solve;
};

// The package with every empty member replaced by the real operation.
GenerativePackage complete_package(GenerativePackage package);

// What the generative operations share for one server.
struct GenerationSettings {
  GenerativePackage package;
  // The time limit of one tool call's provider work, in seconds (at most MAX_CALL_TIMEOUT).
  double call_timeout = 600;
};

// The canonical provider id: none or "" give DEFAULT_PROVIDER; otherwise the name without
// surrounding white space, lower-cased, looked up among "openai", "google", "gemini" (for
// "google") and "ollama". ValueError "Unsupported provider 'x'. Expected one of: gemini, google,
// ollama, openai." for any other name (quoted as given).
std::string _normalize_provider(const Value& provider);

// The language-model options: "model_name" when a non-empty model name is given (unchanged),
// then "llm_provider" (normalised) when a non-empty provider is given.
Value _build_llm_kwargs(const Value& llm_model = Value(), const Value& provider = Value());

// Try to import async Brastel generation implementation.
// The asynchronous generator, or an empty function when it cannot be had (an ordinary error in
// the lookup counts as not there).
AsyncGenerator _try_import_brastel(const GenerativePackage& package);

// The `iterations` argument as a generation-round count: an integer as it is, a float only when
// it is whole (2.0); TypeError for a truth value, a fraction (1.5) or a value that is not a
// number, ValueError for NaN or a count outside 1..MAX_ITERATIONS.
int bind_iterations(const Value& iterations);

// The HTTP time limits of the provider calls: the package's own, cut to the call's limit, plus
// one second (so that the call's limit is what ends a call to a silent provider).
platform::GenaiContext provider_context(const GenerationSettings& settings, bool listing);

// Use async Brastel if available, otherwise fall back to sync generation.
// Generates into a private folder and then writes the two files at `model_target` and
// `data_target` (paths that `files` gave) through `files`. Files of rounds made before a
// failure are written too; nothing is written when the time limit passes. The statistics come
// back with their file entries naming the targets. TypeError for a result that is neither a
// mapping nor None.
Value _generate_with_best_available_backend(const GenerationSettings& settings,
                                            const Workspace& files, const std::string& prompt,
                                            const std::string& model_target,
                                            const std::string& data_target, int iterations,
                                            const Value& llm_model, const Value& provider);

// The generative package's feedback on the model and data files that `files` holds at the two
// paths (read through the workspace's checks and passed on as private copies of the same names).
// Returns the answer unchanged.
Value _ask_for_feedback(const GenerationSettings& settings, const Workspace& files,
                        const std::string& prompt, const std::string& model_file,
                        const std::string& data_file, const Value& llm_model = Value(),
                        const Value& provider = Value());

}  // namespace zelmar::mcp_servers
