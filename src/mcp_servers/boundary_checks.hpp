// The type checks at the boundary of the MCP servers' operations: arguments declared as text (or
// optional text) and results declared as text or as a mapping, with the fixed message texts a
// client sees when a check fails.
#pragma once

#include <string_view>

#include "shared_types/value.hpp"

namespace zelmar::mcp_servers {

// TypeError "Argument 'model_path' has incorrect type (expected str, got NoneType)" unless `value`
// is text (or None, where `optional`).
void check_text_argument(std::string_view name, const Value& value, bool optional = false);

// TypeError "Expected dict, got list" unless `result` is of the declared kind ("dict" or "str")
// or None.
void check_result(std::string_view declared, const Value& result);

}  // namespace zelmar::mcp_servers
