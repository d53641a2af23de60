// Raising the compiler core's errors for the model text: a SemanticError whose message names the
// place, says what is wrong and quotes the source line with a caret under the column.
#pragma once

#include <string>
#include <string_view>

#include "platform/compiler/core/mod_syntax.hpp"

namespace zelmar::platform::mod {

// "Syntax error" for text the grammar does not accept, "Model error" for a model that reads but
// does not make sense (undeclared names, wrong types, ...), "Data error" for data faults.
[[noreturn]] void fail_at(std::string_view what, std::string_view source, Pos pos,
                          const std::string& message);

// The same text, for warnings that do not stop the compilation.
std::string describe_at(std::string_view what, std::string_view source, Pos pos,
                        const std::string& message);

// `name` in single quotes, as messages cite identifiers and symbols.
inline std::string quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

}  // namespace zelmar::platform::mod
