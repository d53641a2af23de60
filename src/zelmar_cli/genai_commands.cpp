// The `genai` sub-commands list-models, list-methods, generate and ask, and the helpers that the
// insight command shares with them.
#include <climits>
#include <exception>
#include <utility>
#include <vector>

#include "platform/genai/genai.hpp"
#include "platform/genai/method_table.hpp"
#include "shared_types/json.hpp"
#include "zelmar_cli/commands.hpp"
#include "zelmar_cli/genai_common.hpp"
#include "zelmar_cli/output.hpp"

namespace zelmar::cli {

namespace {

// The package starts its provider failures with the provider id ("openai: the API key was
// refused ..."); after "Error listing models for openai: " that id would stand twice, so the
// echo is dropped. Other messages (a missing key, a malformed address) pass unchanged.
std::string without_provider_echo(const std::string& message, const std::string& provider) {
  // The colon and space belong to the match, so a message that merely begins with the provider's
  // name stays whole.
  const std::string echo = provider + ": ";
  // compare() looks at no more than the message holds, so one shorter than the echo is simply
  // unequal, and substr() starts within range.
  if (message.compare(0, echo.size(), echo) == 0) return message.substr(echo.size());
  return message;
}

}  // namespace

std::optional<std::string> given_text(const Value& args, const char* field) {
  Value v = args.get(Value(field));
  if (v.is_str() && !v.as_str().empty()) return v.as_str();
  return std::nullopt;
}

LlmOptions llm_options(const Value& args) {
  // Filled by position: model name first, provider second. Both have the same type, so swapping
  // them would still compile.
  return {given_text(args, "llm_model"), given_text(args, "provider")};
}

int iterations_of(const Value& args) {
  Value v = args.get(Value("iterations"));
  // Read as 64 bits and clamped before the cast: 3000000000 becomes 2147483647 instead of
  // wrapping. Zero and negative values within the range of int pass unchanged.
  std::int64_t n = v.is_int() ? v.as_int() : 5;
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return static_cast<int>(n);
}

// generate and ask call this inside their try blocks, so a failed write ends with their exit code
// 4; insight calls it unguarded.
void deliver_text(const Value& args, const std::string& text) {
  if (std::optional<std::string> out_file = given_text(args, "out_file")) {
    _write_text(*out_file, text);
  } else {
    write_stdout(text + "\n");
  }
}

int run_genai_list_models(const Value& args) {
  Value provider_value = args.get(Value("provider"));
  std::string provider = provider_value.is_str() ? provider_value.as_str() : "openai";
  std::optional<std::string> prefix = given_text(args, "prefix");
  try {
    // Whatever is neither "openai" nor "google" goes to Ollama, so a provider added to the choices
    // in the command table needs its own branch here.
    std::vector<std::string> names = provider == "openai"   ? platform::list_openai_models(prefix)
                                     : provider == "google" ? platform::list_gemini_models(prefix)
                                                            : platform::list_ollama_models(prefix);
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i) {
      // The separator goes before each name but the first, and the final line end is added when
      // printing; an empty list therefore prints one blank line.
      if (i > 0) joined += '\n';
      joined += names[i];
    }
    write_stdout(joined + "\n");
    return 0;
  } catch (const std::exception& e) {
    // Printing is inside the try as well, so a standard exception from writing the list is
    // reported here and returns 3, like a provider failure.
    write_stderr("Error listing models for " + provider + ": " +
                 without_provider_echo(e.what(), provider) + "\n");
    return 3;
  }
}

int run_genai_list_methods(const Value&) {
  // No guard: a failure to print ends the program as an unhandled one.
  std::string text;
  // Each entry ends its own line, so nothing extra is added when printing, and an empty table
  // gives empty text.
  for (const auto& [name, id] : platform::generative_methods()) text += name + ": " + id + "\n";
  write_stdout(text);
  return 0;
}

int run_genai_generate(const Value& args) {
  // Read as texts without a test because the command table makes the prompt and both file options
  // required; another caller must supply all three.
  std::string prompt = args.get(Value("prompt")).as_str();
  std::string model_file = args.get(Value("model_file")).as_str();
  std::string data_file = args.get(Value("data_file")).as_str();
  try {
    LlmOptions options = llm_options(args);
    Value statistics =
        platform::generative_solve(prompt, model_file, data_file, iterations_of(args), true,
                                   options.model_name, options.llm_provider);
    // Runs once generation has returned, so a failure to deliver the statistics is also reported
    // under generative_solve, with code 4.
    deliver_text(args, py_json_dumps(statistics));
    return 0;
  } catch (const std::exception& e) {
    write_stderr(std::string("Error during generative_solve: ") + e.what() + "\n");
    return 4;
  }
}

// Follows the same pattern as generate, but the model and data files are inputs here and there is
// no iteration limit to pass.
int run_genai_ask(const Value& args) {
  std::string prompt = args.get(Value("prompt")).as_str();
  std::string model_file = args.get(Value("model_file")).as_str();
  std::string data_file = args.get(Value("data_file")).as_str();
  try {
    LlmOptions options = llm_options(args);
    Value feedback = platform::generative_feedback(prompt, model_file, data_file,
                                                   options.model_name, options.llm_provider);
    deliver_text(args, py_json_dumps(feedback));
    return 0;
  } catch (const std::exception& e) {
    // Covers the package call, forming the JSON and delivering it; an exception not derived from
    // std::exception passes through.
    write_stderr(std::string("Error during generative_feedback: ") + e.what() + "\n");
    return 4;
  }
}

}  // namespace zelmar::cli
