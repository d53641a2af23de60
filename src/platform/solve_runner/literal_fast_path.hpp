// The harness's fast path for large literal lists.
//
// CPython compiles a big list display far more slowly than its JSON reader reads the same values,
// and generated scripts carry their matrices as such displays. This pass finds top-level lines
// `name = [ ... ]` (or `{ ... }` with quoted keys) whose right side holds only plain numbers,
// None, True, False and simple quoted names, and turns the script into a plan: code segments,
// executed as written, and literal bindings, read from one JSON text. The harness binds them in
// script order and falls back to running the script as it stands whenever it cannot vouch that the
// plan behaves the same (see the harness).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zelmar::platform::detail {

struct LiteralPlan {
  struct Segment {
    bool is_literal = false;
    // Code: the byte range [begin, end) of the script and the line number of `begin`.
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t first_line = 1;
    // Literal: the bound name and the position of its value in `literals_json`.
    std::string name;
    std::size_t index = 0;
  };
  std::vector<Segment> segments;
  // A JSON array of the literal values in segment order.
  std::string literals_json;
  std::size_t literal_count = 0;

  // Nothing recognised, or the script must run as written.
  bool empty() const { return literal_count == 0; }
};

// The plan for `script`; an empty plan when no line qualifies or when the script holds something
// that segment-wise compilation could change (carriage returns, a coding declaration or
// byte-order mark, `global`, unbalanced brackets or unterminated strings).
LiteralPlan plan_literal_bindings(std::string_view script);

// The plan's segments as the harness reads them: [["c", begin, end, line] | ["l", name, index],
// ...].
std::string plan_segments_json(const LiteralPlan& plan);

}  // namespace zelmar::platform::detail
