// Raising the compiler core's errors for the model text: a SemanticError whose message names the
// place, says what is wrong and quotes the source line with a caret under the column.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/compiler/core/dat_parser.hpp"
#include "platform/compiler/core/mod_syntax.hpp"

namespace zelmar::platform::mod {

// "Syntax error" for text the grammar does not accept, "Model error" for a model that reads but
// does not make sense (undeclared names, wrong types, ...), "Data error" for data faults.
[[noreturn]] void fail_at(std::string_view what, const SourceText& source, Pos pos,
                          const std::string& message);

// The same text, for warnings that do not stop the compilation.
std::string describe_at(std::string_view what, const SourceText& source, Pos pos,
                        const std::string& message);

// `name` in single quotes, as messages cite identifiers and symbols.
inline std::string quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

// The word of `candidates` that `word` is most likely a slip of: the same word in another letter
// case, or one at most two slips away (a letter missing, added or wrong, or two neighbours
// swapped; one slip for words of up to four letters). Empty when none is that close; the first
// of the closest when several are.
std::string_view closest_word(std::string_view word,
                              const std::vector<std::string_view>& candidates);

// The error for a name that no declaration in scope has: "used before its declaration" when
// `syntax` declares it later, else "not declared", with the likeliest declared name or loop
// variable (`loop_vars`) it is a slip of.
[[noreturn]] void fail_undeclared(const SourceText& source, Pos pos, const std::string& name,
                                  const ModSyntax& syntax,
                                  const std::vector<std::string_view>& loop_vars);

}  // namespace zelmar::platform::mod
