/*
 * Forwards its arguments unchanged to tuple_set_elements, so the class adds no lookup rule of its
 * own.
 */
#include "platform/compiler/core/tuple_set_helper.hpp"

#include "shared_types/tuple_sets.hpp"

namespace zelmar::platform {

Value TupleSetHelper::get_tuple_set(const std::string& set_name, const Value& ast,
                                    const Value& data_dict) {
  return tuple_set_elements(set_name, ast, data_dict);
}

}  // namespace zelmar::platform
