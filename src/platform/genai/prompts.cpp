/*
 * Builds the prompt texts as plain string concatenation, with no state and no checks on the
 * inputs. Generation takes up to three texts: the instructions carrying the grammar, the first
 * request, and a correction request after a failed compile. Feedback has its own instructions and
 * a request that embeds both files in fenced blocks.
 */
#include "platform/genai/prompts.hpp"

namespace zelmar::platform::genai {

namespace {

// A fenced block of `text`, with a closing fence on a line of its own whatever `text` ends with.
std::string fenced(const std::string& info, const std::string& text) {
  // For info "mod", the text "a" gives "```mod\na\n```", and an empty text gives "```mod\n```"
  // without a blank line between the fences.
  std::string out = "```" + info + "\n" + text;
  if (!text.empty() && text.back() != '\n') out += "\n";
  return out + "```";
}

// The tags "mod" and "dat" are the ones extract_reply_files looks for, so the two must change
// together.
const char* const kAnswerForm =
    "Answer with exactly two fenced code blocks:\n"
    "1. a block opened by ```mod that holds the complete model file (.mod);\n"
    "2. a block opened by ```dat that holds the complete data file (.dat); leave it empty when "
    "the model declares no external data.\n"
    "Every parameter or set that the model declares with `...` must get its value in the data "
    "file. Write nothing else in a code block.";

}  // namespace

std::string generation_instructions(const std::string& grammar) {
  // The explicit std::string is needed because two character pointers cannot be joined with +.
  return std::string(
             "You are an expert in mathematical optimisation. You write optimisation models in "
             "OPL, using only the part of the language that the grammar document below "
             "describes: the models are read by a compiler that accepts exactly that language "
             "and nothing more.\n\n") +
         kAnswerForm + "\n\n# Grammar document\n\n" + grammar;
}

std::string generation_request(const std::string& prompt) {
  return "Write a model file and a data file for this problem:\n\n" + prompt;
}

// Repeats the answer form, so the corrected reply can be read the same way as the first one.
std::string correction_request(const std::string& compile_error) {
  return "The compiler rejected the pair you gave:\n\n" + compile_error +
         "\n\nCorrect the model file and the data file. " + kAnswerForm;
}

std::string feedback_instructions(const std::string& grammar) {
  return "You are an expert in mathematical optimisation who reviews optimisation models written "
         "in OPL, in the part of the language that the grammar document below describes. The "
         "user gives you a model file and a data file and asks a question about them; answer it "
         "in plain prose.\n\n# Grammar document\n\n" +
         grammar;
}

// The question comes first and is passed on unchanged; the file names appear only as labels
// outside the fences.
std::string feedback_request(const std::string& prompt, const std::string& model_name,
                             const std::string& model_text, const std::string& data_name,
                             const std::string& data_text) {
  return prompt + "\n\nModel file (" + model_name + "):\n" + fenced("mod", model_text) +
         "\n\nData file (" + data_name + "):\n" + fenced("dat", data_text);
}

}  // namespace zelmar::platform::genai
