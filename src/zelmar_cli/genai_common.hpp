// What the generative commands share: reading optional texts from the parsed arguments, the
// language-model options they hand to the generative package, and delivering a result.
#pragma once

#include <optional>
#include <string>

#include "shared_types/value.hpp"

namespace zelmar::cli {

// The field's text when it is a text and not empty; none otherwise (an empty option counts as
// not given).
std::optional<std::string> given_text(const Value& args, const char* field);

// The named options for the generative package: the model name from --llm-model and the provider
// id from --provider, each only when given with a non-empty value, passed on unchanged.
struct LlmOptions {
  std::optional<std::string> model_name;
  std::optional<std::string> llm_provider;
};
LlmOptions llm_options(const Value& args);

// The --iterations value as the package takes it; a value beyond the range of int is held at the
// nearest end, which means the same as a limit that large.
int iterations_of(const Value& args);

// Writes `text` into the --out-file path when one is given (exactly the text), else prints it
// followed by one line end.
void deliver_text(const Value& args, const std::string& text);

}  // namespace zelmar::cli
