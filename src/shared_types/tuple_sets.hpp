// The elements of a set of tuples, from the data mapping or else from the set's declaration in
// the model AST: what the compiler core's tuple-set reader gives the back ends, in the layer
// below both so that a back end needs nothing of the platform.
#pragma once

#include <string>

#include "shared_types/value.hpp"

namespace zelmar {

// The elements of the tuple set `set_name`, in order and with duplicates, each list, tuple or
// record {"elements": [...]} made a tuple at every depth (single values stay as they are):
//  - from data_dict[set_name] when the data has the name: a list, or a record holding
//    "elements"; any other entry is returned itself, unconverted;
//  - else from the "value" of the first "set_of_tuples" declaration of that name that has one;
//  - else an empty list.
// Neither argument is changed; the result is new.
Value tuple_set_elements(const std::string& set_name, const Value& ast, const Value& data_dict);

}  // namespace zelmar
