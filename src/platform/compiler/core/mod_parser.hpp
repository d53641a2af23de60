// The recursive-descent parser of .mod files: model text to syntax tree (no name resolution).
#pragma once

#include <string_view>

#include "platform/compiler/core/mod_syntax.hpp"

namespace zelmar::platform::mod {

// Parses `source`. Raises SemanticError ("Syntax error at line L, column C: ...") for text the
// grammar does not accept, for nesting beyond `limits.max_nesting` and for expression trees higher
// than `limits.max_depth`; `main` blocks are refused, `execute` blocks skipped.
// `name`: the one messages cite the text by (SourceText).
ModSyntax parse_model_syntax(std::string_view source, const ModelLimits& limits = {},
                             std::string_view name = {});

// Words that are never names (declarations, loop variables, fields).
bool is_reserved_word(std::string_view word);

}  // namespace zelmar::platform::mod
