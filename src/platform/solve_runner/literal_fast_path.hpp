// The harness's fast path for large literal lists.
//
// CPython compiles a big list display far more slowly than it can rebuild the same values from
// typed binary arrays, and generated scripts carry their matrices as such displays. This pass
// finds top-level lines `name = [ ... ]` (or `{ ... }` with quoted keys) whose right side holds
// only plain numbers, None, True, False and simple quoted names, and turns the script into a
// plan: code segments, executed as written, and literal bindings. A rectangular list (every list
// at one depth has the same length, values only at the deepest level) travels as its shape and
// typed arrays (int64, float64, flags, names); any other literal as JSON text. The harness binds
// them in script order and falls back to running the script as it stands whenever it cannot vouch
// that the plan behaves the same (see the harness).
//
// A script that ends in the generated SciPy solver block (solver_block.hpp) is marked as such:
// the harness then hands SciPy the arrays behind the program's lists and fills the solution in
// one pass, with the same printed lines and result values.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zelmar::platform::detail {

struct LiteralPlan {
  enum class Kind { Code, Literal, SolverBlock };
  struct Segment {
    Kind kind = Kind::Code;
    // Code and solver block: the byte range [begin, end) of the script and the line number of
    // `begin`.
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t first_line = 1;
    // Literal: the bound name and how the harness rebuilds the value (a JSON array: ["j", index
    // into the JSON values] or ["a", shape, kinds, buffers], see literal_encoding.hpp).
    std::string name;
    std::string spec;
    // Literal of the solver block's program (c, the matrix triplets, right-hand sides, bounds,
    // integrality): bound as a list that also carries its NumPy array.
    bool program_array = false;
    // Solver block: the line of the solution loop, counted from `first_line`.
    std::size_t loop_line = 0;
  };
  std::vector<Segment> segments;
  // A JSON array of the literal values that travel as JSON, in segment order.
  std::string literals_json;
  // The typed arrays of the other literals, each starting at a multiple of 8.
  std::string binary;
  std::size_t literal_count = 0;

  // Nothing recognised, or the script must run as written.
  bool empty() const { return literal_count == 0; }
  bool has_solver_block() const {
    return !segments.empty() && segments.back().kind == Kind::SolverBlock;
  }
};

// The plan for `script`; an empty plan when no line qualifies or when the script holds something
// that segment-wise compilation could change (carriage returns, a coding declaration or
// byte-order mark, `global`, unbalanced brackets or unterminated strings). Code segments made of
// comments and blank lines only are left out: they do nothing.
LiteralPlan plan_literal_bindings(std::string_view script);

// The plan's segments as the harness reads them: [["c", begin, end, line] | ["l", name, spec,
// program_array] | ["t", begin, end, line, loop_line], ...].
std::string plan_segments_json(const LiteralPlan& plan);

}  // namespace zelmar::platform::detail
