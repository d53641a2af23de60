#include "sparse_emitter/tuple_set_reader.hpp"

#include "platform/compiler/core/tuple_set_helper.hpp"

namespace zelmar::sparse_emitter {

Value read_tuple_set(const std::string& set_name, const Value& ast, const Value& data_dict) {
  return platform::TupleSetHelper::get_tuple_set(set_name, ast, data_dict);
}

}  // namespace zelmar::sparse_emitter
