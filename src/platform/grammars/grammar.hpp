// The grammar document "Zelmar grammar.md": the modelling language exactly as the compiler core
// accepts it, with an example of each construct. Compiled into the programs.
#pragma once

#include <string>

namespace zelmar::platform {

// The document's text (UTF-8), as in the source tree when the program was built.
const std::string& zelmar_grammar_text();

// The document's file name, "Zelmar grammar.md".
inline constexpr const char* ZELMAR_GRAMMAR_FILE_NAME = "Zelmar grammar.md";

}  // namespace zelmar::platform
