// JSON at the edges: Python's json.dumps text, and conversion to and from nlohmann::json.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "shared_types/value.hpp"

namespace zelmar {

// json.dumps(v, indent=2, sort_keys=True, default=str): ASCII escapes, bare NaN/Infinity,
// TypeError for keys that cannot be sorted or are not str/int/float/bool/None.
std::string py_json_dumps(const Value& v);

// What json.dumps writes (ensure_ascii) for a str and a float, appended to `out`.
void py_json_append_text(std::string& out, std::string_view text);
void py_json_append_float(std::string& out, double d);

// The positions of `keys` in the order of their bytes (which is sorted()'s of distinct Python
// strings), found a few bytes at a time: millions of keys that share long heads sort in a fraction
// of the time of comparisons of whole strings. Keys that are equal keep no particular order.
std::vector<std::uint32_t> byte_order(const std::vector<std::string_view>& keys);

// Options for other json.dumps call shapes.
struct JsonDumpOptions {
  int indent = -1;  // < 0: None (single line, ", " and ": " separators)
  bool sort_keys = false;
  bool ensure_ascii = true;
};
std::string py_json_dumps(const Value& v, const JsonDumpOptions& options);

// How to_json writes what JSON has no form for.
struct ToJsonOptions {
  // Non-str dict keys: false, their JSON key text as json.dumps writes it (TypeError for a tuple
  // or another container); true, their Python str() text, whatever the key.
  bool keys_as_str = false;
  // inf, -inf and nan: false, JSON numbers (which nlohmann writes as null); true, the Python texts
  // "inf", "-inf" and "nan", so that a browser's JSON.parse still sees an unbounded objective.
  bool non_finite_as_text = false;
};

// Edge conversions, for trees of any height (an explicit stack, no recursion). to_json: tuples
// become arrays, dict keys and non-finite floats as `options` says; ValueError for a container
// that holds itself.
nlohmann::json to_json(const Value& v, const ToJsonOptions& options = {});
Value from_json(const nlohmann::json& j);

}  // namespace zelmar
