// The generative operations: listing, generation with the compile-and-correct loop, feedback.
#include <algorithm>
#include <chrono>
#include <filesystem>

#include "platform/compiler/opl_compiler.hpp"
#include "platform/files/text_file.hpp"
#include "platform/genai/genai.hpp"
#include "platform/genai/prompts.hpp"
#include "platform/genai/providers.hpp"
#include "platform/genai/reply_files.hpp"
#include "platform/grammars/grammar.hpp"
#include "shared_types/logger.hpp"

namespace zelmar::platform::genai {

namespace {

logging::Logger& log() { return logging::Logger::get("zelmar.genai"); }

// Called before the first request in both operations, so an exception from a supplied
// `grammar_text` ends the call before the provider is contacted and before anything is written.
std::string grammar_document(const GenaiContext& context) {
  return context.grammar_text ? context.grammar_text() : zelmar_grammar_text();
}

// The compiled result is dropped: returning normally means the pair is accepted, throwing means it
// is not. Each call builds its own compiler, so no compiler object is carried from one round to
// the next.
void compile_with_our_compiler(const std::string& model_text, const std::string& data_text) {
  OPLCompiler compiler;
  compiler.compile_model(model_text, data_text, "scipy");
}

// What the language model reads about a pair that did not compile.
std::string describe_compile_error(const PyError& error) {
  // An error of type SemanticError with the text "x" becomes "SemanticError: x"; without a text
  // the type name stands alone, with no dangling colon.
  std::string message = error.what();
  return message.empty() ? error.type_name() : error.type_name() + ": " + message;
}

// Call this only when at least one block is missing. The test for both comes first, and the last
// branch takes it for granted that the model block is there, so with both present the text would
// wrongly report a missing data block.
[[noreturn]] void throw_missing_files(LLMProvider provider, const std::string& model,
                                      const ReplyFiles& files, bool cut_off) {
  std::string missing = !files.model_text && !files.data_text
                            ? "neither a ```mod nor a ```dat block"
                        : !files.model_text ? "no ```mod block (the model file)"
                                            : "no ```dat block (the data file)";
  throw ProviderError(llm_provider_value(provider) + ": the answer of model '" + model +
                      "' holds " + missing +
                      (cut_off ? "; it was cut off at the model's length limit" : ""));
}

std::vector<std::string> filtered(std::vector<std::string> names,
                                  const std::optional<std::string>& prefix) {
  // An empty prefix means no filter, the same as none at all.
  if (!prefix || prefix->empty()) return names;
  // rfind with start 0 can match only at the beginning of the name, so the prefix "gpt" keeps
  // "gpt-5" and drops "my-gpt". remove_if keeps the remaining names in the provider's order.
  names.erase(std::remove_if(names.begin(), names.end(),
                             [&](const std::string& n) { return n.rfind(*prefix, 0) != 0; }),
              names.end());
  return names;
}

std::vector<std::string> list_for(LLMProvider provider, const std::optional<std::string>& prefix,
                                  const GenaiContext& context) {
  return filtered(list_models(provider_setup(provider), context.timeouts), prefix);
}

}  // namespace

}  // namespace zelmar::platform::genai

namespace zelmar::platform {

using namespace genai;

std::vector<std::string> list_openai_models(const std::optional<std::string>& prefix,
                                            const GenaiContext& context) {
  return list_for(LLMProvider::OPENAI, prefix, context);
}

std::vector<std::string> list_gemini_models(const std::optional<std::string>& prefix,
                                            const GenaiContext& context) {
  return list_for(LLMProvider::GOOGLE, prefix, context);
}

std::vector<std::string> list_ollama_models(const std::optional<std::string>& prefix,
                                            const GenaiContext& context) {
  return list_for(LLMProvider::OLLAMA, prefix, context);
}

Value generative_solve(const std::string& prompt, const std::string& model_file,
                       const std::string& data_file, int iterations, bool return_statistics,
                       const std::optional<std::string>& model_name,
                       const std::optional<std::string>& llm_provider,
                       const GenaiContext& context) {
  auto started = std::chrono::steady_clock::now();
  // Provider, model and setup are resolved before the loop, so a wrong provider name fails before
  // any request is made or any file is touched.
  LLMProvider provider = resolve_provider(llm_provider);
  std::string model = resolve_model(provider, model_name);
  ProviderSetup setup = provider_setup(provider);
  // The conditional yields a temporary CompileCheck in both cases, and binding it to a const
  // reference keeps it alive until the function returns.
  const CompileCheck& compile =
      context.compile_check ? context.compile_check : CompileCheck(compile_with_our_compiler);

  // Built once, since the instructions are the same in each round; only the conversation grows.
  std::string instructions = generation_instructions(grammar_document(context));
  std::vector<ChatMessage> conversation = {{"user", generation_request(prompt)}};
  // Every call yields a pair on disk, so even a limit below one makes one round.
  int limit = std::max(1, iterations);
  int rounds = 0;
  bool compiled = false;
  Value errors = Value::list();

  // Ends on the first pair that compiles or when the limit is reached. With a limit of 5 and
  // success in the third round, `rounds` is 3 and `errors` holds two entries; without success
  // `errors` has one entry per round.
  while (rounds < limit && !compiled) {
    ++rounds;
    log().debug("round " + std::to_string(rounds) + ": asking " + llm_provider_value(provider) +
                " model '" + model + "'");
    // This call stays outside the try block below, so a provider failure ends the operation and is
    // not sent back to the language model as if it were a compile error.
    ChatReply reply = chat(setup, model, instructions, conversation, context.timeouts);
    ReplyFiles files = extract_reply_files(reply.text);
    // Checked before either write, so an incomplete answer in a later round leaves the pair of the
    // round before on disk. It also guards the dereferences below.
    if (!files.model_text || !files.data_text) {
      throw_missing_files(provider, model, files, reply.cut_off);
    }
    // Written before compiling, so a pair that fails is on disk as well. The two writes are
    // separate steps: if the second one throws, the model file is already the new one.
    write_text_file(model_file, *files.model_text);
    write_text_file(data_file, *files.data_text);
    try {
      // Only a PyError counts as a failed compile; an exception of another type passes through and
      // ends the operation with this round's files written.
      compile(*files.model_text, *files.data_text);
      compiled = true;
      log().debug("round " + std::to_string(rounds) + ": the pair compiles");
    } catch (const PyError& error) {
      std::string text = describe_compile_error(error);
      log().debug("round " + std::to_string(rounds) + ": the pair does not compile: " + text);
      errors.as_list().items.push_back(Value::dict({{"round", rounds}, {"error", text}}));
      // The language model gets its own answer back before the correction request, so it can see
      // which text the error is about. After two failed rounds the conversation has five messages:
      // request, answer, correction, answer, correction.
      conversation.push_back({"assistant", reply.text});
      conversation.push_back({"user", correction_request(text)});
    }
  }

  if (!return_statistics) return Value();
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // `iterations` is reported as the caller passed it, not as `limit`: with 0 the mapping shows
  // iterations 0 and rounds 1.
  return Value::dict({{"provider", llm_provider_value(provider)},
                      {"model", model},
                      {"iterations", iterations},
                      {"rounds", rounds},
                      {"compiled", compiled},
                      {"errors", errors},
                      {"seconds", seconds},
                      {"model_file", model_file},
                      {"data_file", data_file}});
}

Value generative_feedback(const std::string& prompt, const std::string& model_file,
                          const std::string& data_file,
                          const std::optional<std::string>& model_name,
                          const std::optional<std::string>& llm_provider,
                          const GenaiContext& context) {
  LLMProvider provider = resolve_provider(llm_provider);
  std::string model = resolve_model(provider, model_name);
  ProviderSetup setup = provider_setup(provider);
  // Both files are read and checked before the provider is asked, so an unreadable or wrongly
  // encoded file costs no request.
  std::string model_text = read_source_file(model_file);
  check_source_utf8(model_text, "Model error", model_file);
  std::string data_text = read_source_file(data_file);
  check_source_utf8(data_text, "Data error", data_file);

  // Only the last part of each path goes into the question: "work/plan/a.mod" is named "a.mod"
  // there.
  std::string question =
      feedback_request(prompt, std::filesystem::path(model_file).filename().string(), model_text,
                       std::filesystem::path(data_file).filename().string(), data_text);
  log().debug("feedback: asking " + llm_provider_value(provider) + " model '" + model + "'");
  ChatReply reply = chat(setup, model, feedback_instructions(grammar_document(context)),
                         {{"user", question}}, context.timeouts);
  return Value(reply.text);
}

}  // namespace zelmar::platform
