// The text one script line gets in the line buffer: the indentation, then the line with the
// characters that would end a physical line of Python source (or make it unreadable: NUL)
// written as their escapes.
#pragma once

#include <string>
#include <string_view>

namespace zelmar::sparse_emitter {

// Whether `line` holds a line break or NUL, which code_line_text escapes.
bool has_line_breaking_char(std::string_view line);
// Four spaces per `indent_level` (none below 1), then `line` escaped as above.
std::string code_line_text(int indent_level, std::string line);

}  // namespace zelmar::sparse_emitter
