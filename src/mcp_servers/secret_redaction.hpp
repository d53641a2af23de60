// Keeping the providers' API keys out of everything the generative server shows: tool results,
// error texts and the lines it forwards to standard error. A provider (or a language model) may
// echo a key back in any letter case, so the keys are found regardless of case.
#pragma once

#include <string>
#include <vector>

#include "shared_types/value.hpp"

namespace zelmar::mcp_servers {

// The variables whose values are secrets.
inline constexpr const char* SECRET_ENVIRONMENT_VARIABLES[] = {"OPENAI_API_KEY", "GEMINI_API_KEY"};

class SecretRedactor {
 public:
  // The keys now set in the environment (as set and with surrounding blanks removed).
  static SecretRedactor from_environment();
  explicit SecretRedactor(std::vector<std::string> secrets);

  // `text` with every occurrence of a key, in any letter case, replaced by "[redacted]".
  std::string text(std::string text) const;

  // A copy of `value` with every text in it (mapping keys included) redacted.
  Value value(const Value& value) const;

 private:
  std::vector<std::string> secrets_;  // lower case, longest first
};

}  // namespace zelmar::mcp_servers
