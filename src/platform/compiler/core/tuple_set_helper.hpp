// The tuple-set reader of the compiler core: the elements of a set of tuples, from the data mapping
// or else from the set's declaration in the model AST (tuple_set_elements, which the back ends
// call directly).
#pragma once

#include <string>

#include "shared_types/value.hpp"

namespace zelmar::platform {

class TupleSetHelper {
 public:
  // tuple_set_elements (shared_types/tuple_sets.hpp).
  static Value get_tuple_set(const std::string& set_name, const Value& ast, const Value& data_dict);
};

}  // namespace zelmar::platform
