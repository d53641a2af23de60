// Finding the model file and the data file in a language model's answer: the last fenced code
// block whose info word is "mod", and the last one whose info word is "dat".
#pragma once

#include <optional>
#include <string>

namespace zelmar::platform::genai {

struct ReplyFiles {
  // Unset when the answer holds no closed block of that kind.
  std::optional<std::string> model_text;
  std::optional<std::string> data_text;
};

// Fences are lines of three or more backticks or tildes (up to three spaces of indentation), as in
// CommonMark; the info word is compared without regard to case; a block ends at a fence of the
// same character at least as long. A block's text keeps its lines and ends with a line break
// (an empty block gives an empty text). A block left open (a cut-off answer) does not count; the
// last block of a kind wins, so a corrected answer that first repeats the old pair is read right.
ReplyFiles extract_reply_files(const std::string& reply);

}  // namespace zelmar::platform::genai
