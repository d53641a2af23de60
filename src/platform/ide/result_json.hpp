// Result mappings as the page reads them.
#pragma once

#include <nlohmann/json.hpp>

#include "shared_types/value.hpp"

namespace zelmar::platform::ide {

// The value as JSON that a browser's JSON.parse accepts: tuples become arrays, non-text keys their
// Python str() text, and the non-finite floats (which JSON cannot hold) their Python texts "inf",
// "-inf" and "nan", so that an unbounded objective still reads as such.
nlohmann::json value_to_page_json(const Value& v);

}  // namespace zelmar::platform::ide
