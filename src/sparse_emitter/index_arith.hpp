// Restricted arithmetic for index texts ("i+1", "(i, j)", "n-1"), and the numeral readers that
// name resolution needs on hot paths without raising exceptions.
//
// Index texts come from the model and the data, so they are never handed to a Python interpreter:
// this is a small parser of our own that accepts exactly numbers, names, unary minus, + - * //,
// parentheses and tuples, and refuses everything else.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "shared_types/value.hpp"

namespace zelmar::sparse_emitter {

// Looks a name of the text up (the iterator environment, then the data mapping); a null pointer
// when neither holds it.
using ArithNameLookup = std::function<const Value*(std::string_view name)>;

// Evaluates `text` as one expression of the permitted subset: integer and real numerals (a real is
// truncated toward zero), True and False (1 and 0), names whose value is numeric (an integral real
// counts as an integer), unary minus, the binary operators + - * and // on numbers, parentheses and
// tuples. The result is an integer, a real or a tuple. Any other construct, a name that is missing
// or not numeric, a zero divisor or an overflow gives nullopt.
std::optional<Value> safe_eval_arith(std::string_view text, const ArithNameLookup& lookup);

// int(text) for a decimal integer numeral (surrounding white space, a sign, single underscores
// between digits); nullopt for anything else. Never throws.
std::optional<std::int64_t> int_of_numeral_text(std::string_view text);

// True when `text` is a Python identifier made of ASCII letters, digits and underscores.
bool is_plain_identifier(std::string_view text);

}  // namespace zelmar::sparse_emitter
