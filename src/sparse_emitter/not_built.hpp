// Placeholder bodies: an operation whose subsystem has not been built yet raises
// NotImplementedError naming the operation, so a model that needs it fails loudly.
#pragma once

#include <string>

#include "shared_types/errors.hpp"

namespace zelmar::sparse_emitter {

[[noreturn]] inline void not_built(const std::string& operation) {
  throw NotImplementedError(operation + " is not built yet");
}

}  // namespace zelmar::sparse_emitter
