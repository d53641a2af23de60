// Test support: what an expression raises, as one text to compare.
#pragma once

#include <string>

#include "shared_types/errors.hpp"

namespace zelmar::testing {

// The message of the PyError that `f` raises, with its Python type name in front
// ("SemanticError: ..."); "no error" when it raises none.
template <class F>
std::string error_of(F&& f) {
  try {
    f();
  } catch (const PyError& e) {
    return e.type_name() + ": " + e.what();
  }
  return "no error";
}

}  // namespace zelmar::testing
