// The texts we send to a language model: instructions that carry the grammar document, the first
// request for a model file and a data file, the request for a corrected pair, and a feedback
// question with the files it is about.
#pragma once

#include <string>

namespace zelmar::platform::genai {

// Instructions for writing a pair in the language of `grammar`, answered as a ```mod and a ```dat
// block.
std::string generation_instructions(const std::string& grammar);

// The first request: the user's problem description.
std::string generation_request(const std::string& prompt);

// The request after a pair that did not compile: the compiler's message and what to answer.
std::string correction_request(const std::string& compile_error);

// Instructions for answering questions about a model in the language of `grammar`.
std::string feedback_instructions(const std::string& grammar);

// The user's question followed by the two files, each named and fenced.
std::string feedback_request(const std::string& prompt, const std::string& model_name,
                             const std::string& model_text, const std::string& data_name,
                             const std::string& data_text);

}  // namespace zelmar::platform::genai
