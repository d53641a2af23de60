/*
 * Builds one string from a byte array on the first call, by explicit size, and returns that same
 * string afterwards.
 */
#include "platform/grammars/grammar.hpp"

#include <cstddef>

namespace zelmar::platform {

namespace detail {
extern const unsigned char grammar_bytes[];
extern const std::size_t grammar_size;
}  // namespace detail

const std::string& zelmar_grammar_text() {
  static const std::string text(reinterpret_cast<const char*>(detail::grammar_bytes),
                                detail::grammar_size);
  return text;
}

}  // namespace zelmar::platform
