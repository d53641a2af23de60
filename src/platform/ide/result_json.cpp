/*
 * Walks a result value recursively and rebuilds it as a JSON tree, one switch case per kind, so
 * nesting of lists and dicts carries over.
 */
#include "result_json.hpp"

#include <cmath>

#include "shared_types/pytext.hpp"

namespace zelmar::platform::ide {

nlohmann::json value_to_page_json(const Value& v) {
  switch (v.kind()) {
    case Kind::None:
      return nullptr;
    case Kind::Bool:
      return v.as_bool();
    case Kind::Int:
      return v.as_int();
    case Kind::Float: {
      const double d = v.as_float();
      if (std::isfinite(d)) return d;
      return py_float_repr(d);
    }
    case Kind::Str:
      return v.as_str();
    case Kind::List:
    case Kind::Tuple: {
      nlohmann::json arr = nlohmann::json::array();
      for (const Value& item : v.items()) arr.push_back(value_to_page_json(item));
      return arr;
    }
    case Kind::Dict: {
      nlohmann::json obj = nlohmann::json::object();
      // Keys 1 and "1" share the text "1", so the later entry replaces the earlier one, and the
      // object sorts its members by key text.
      for (const auto& [key, item] : v.as_dict())
        obj[key.is_str() ? key.as_str() : py_str(key)] = value_to_page_json(item);
      return obj;
    }
  }
  return nullptr;
}

}  // namespace zelmar::platform::ide
