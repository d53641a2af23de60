// The compiler core's tuple-set reader, as this back end reaches it. Every part of the back end
// reads the elements of a set of tuples through this one function, so the binding to the core's
// TupleSetHelper sits in one place (tuple_set_reader.cpp).
#pragma once

#include <string>

#include "shared_types/value.hpp"

namespace zelmar::sparse_emitter {

// TupleSetHelper.get_tuple_set(set_name, ast, data_dict): the elements of the named set of tuples,
// in the set's order, as a list (each element a tuple or a plain value); None or an empty list
// when the set has none. Its errors reach the caller.
Value read_tuple_set(const std::string& set_name, const Value& ast, const Value& data_dict);

}  // namespace zelmar::sparse_emitter
