// An expression node of the model AST written back in the model's own notation (`t > 1 && d[t-1]
// > 0`, `i < j`), for messages that quote a condition: the modeller recognises what was written,
// not the values of one loop instance or the tree's inner form.
#pragma once

#include <string>

#include "shared_types/value.hpp"

namespace zelmar::sparse_emitter {

// The node in the model's notation; a very long expression is cut with "..." after about
// kModelNotationLength characters.
std::string model_notation(const Value& node);

inline constexpr std::size_t kModelNotationLength = 160;

}  // namespace zelmar::sparse_emitter
