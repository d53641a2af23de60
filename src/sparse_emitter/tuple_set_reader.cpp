/*
 * Forwards each read to the core's tuple_set_elements unchanged, adding no check or cache.
 */
#include "sparse_emitter/tuple_set_reader.hpp"

#include "shared_types/tuple_sets.hpp"

namespace zelmar::sparse_emitter {

Value read_tuple_set(const std::string& set_name, const Value& ast, const Value& data_dict) {
  return tuple_set_elements(set_name, ast, data_dict);
}

}  // namespace zelmar::sparse_emitter
