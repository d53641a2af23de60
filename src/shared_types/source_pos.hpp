// Marking the errors a back end raises while it lowers a node of the model with the place of that
// node in the model text, so that the compiler core can show the line.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "shared_types/errors.hpp"
#include "shared_types/value.hpp"

namespace zelmar {

// The place a node of the model carries: its "lineno" and "column" entries (column 0 when it
// gives only the line); none when it has no line.
inline std::optional<SourcePos> source_pos_of(const Value& node) {
  if (!node.is_dict()) return std::nullopt;
  const Value line = node.get("lineno");
  if (!line.is_int() || line.as_int() < 1 || line.as_int() > INT32_MAX) return std::nullopt;
  SourcePos pos;
  pos.line = static_cast<int>(line.as_int());
  const Value column = node.get("column");
  if (column.is_int() && column.as_int() >= 1 && column.as_int() <= INT32_MAX)
    pos.column = static_cast<int>(column.as_int());
  return pos;
}

// Runs `work` (the lowering of `node`); an error it raises leaves marked with the node's place,
// unless a node inside it was marked first. Nothing is done on the way that raises nothing.
template <class Work>
decltype(auto) lowering_node(const Value& node, Work&& work) {
  try {
    return std::forward<Work>(work)();
  } catch (PyError& e) {
    if (!e.source_pos())
      if (std::optional<SourcePos> pos = source_pos_of(node)) e.mark_source_pos(*pos);
    throw;
  }
}

// The places in the model of the stretches of a generated script: (the stretch's first line,
// 1-based; the place of the statement it states, line 0 where it states none), in script order.
using ScriptPlaces = std::vector<std::pair<int, SourcePos>>;

// The place of the statement that script line `line` belongs to: that of the last stretch
// starting at or before it; none where that stretch states no statement, or before the first.
inline std::optional<SourcePos> place_of_line(const ScriptPlaces& places, int line) {
  auto after =
      std::upper_bound(places.begin(), places.end(), line,
                       [](int l, const std::pair<int, SourcePos>& p) { return l < p.first; });
  if (after == places.begin()) return std::nullopt;
  const SourcePos& pos = std::prev(after)->second;
  if (pos.line < 1) return std::nullopt;
  return pos;
}

}  // namespace zelmar
