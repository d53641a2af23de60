/*
 * Raises a TypeError with fixed wording for a value of the wrong kind; argument and type names in
 * it are cut to 200 bytes.
 */
#include "mcp_servers/boundary_checks.hpp"

#include <string>

#include "shared_types/errors.hpp"

namespace zelmar::mcp_servers {

namespace {

// printf's "%.200s": at most 200 bytes.
std::string cut(std::string_view text) { return std::string(text.substr(0, 200)); }

}  // namespace

void check_text_argument(std::string_view name, const Value& value, bool optional) {
  if (value.is_str() || (optional && value.is_none())) return;
  throw TypeError("Argument '" + cut(name) + "' has incorrect type (expected str, got " +
                  cut(value.type_name()) + ")");
}

void check_result(std::string_view declared, const Value& result) {
  if (result.is_none()) return;
  // Any `declared` other than "dict" is tested as text, so another kind needs its own case here.
  if (declared == "dict" ? result.is_dict() : result.is_str()) return;
  throw TypeError("Expected " + std::string(declared) + ", got " + cut(result.type_name()));
}

}  // namespace zelmar::mcp_servers
