// Reading one literal line of a script and encoding its value for the harness.
//
// The accepted right sides: lists and dicts (quoted keys) of numbers, None, True, False and
// quoted names without escapes, in the spellings Python and JSON read alike. A value that is a
// rectangular list of such leaves (every list at one depth has the same length, leaves only at the
// deepest level; ints within 64 bits, finite floats) is encoded as
//
//   ["a", shape, column]         one kind of leaf (or none at all)
//   ["a", shape, ["m", kinds_offset, count, [[code, column], ...]]]   several kinds
//   ["a", shape, ["c", [leaves, ...]]]   several kinds in rows of at most 8: the leaves of each
//                                        position of a row (either form above), in row order
//
// where a column is ["n", count] (None), ["b", offset, count] (bytes 0/1), ["i", offset, count]
// (int64), ["f", offset, count] (float64) or ["s", offset, bytes, count] (names joined by line
// feeds), offsets into the binary buffer; in the mixed form a byte per leaf gives its kind code
// (0 None, 1 bool, 2 int, 3 float, 4 name), and each column holds the leaves of one kind in order.
// Every other value is written as JSON text: ["j", index].
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelmar::platform::detail {

class LiteralEncoder {
 public:
  // Reads `name = value [# comment]` and its line feed at `pos` (the start of a line). On success
  // sets `name`, `next` (the position after the line) and `spec`, and appends the value to the
  // binary buffer or the JSON values; on failure leaves everything as it was.
  bool read_line(std::string_view script, std::size_t pos, std::string& name, std::size_t& next,
                 std::string& spec);

  // The JSON values read so far, as one JSON array.
  std::string json_array() const { return "[" + json_ + "]"; }
  // The typed arrays read so far.
  std::string& binary() { return binary_; }

 private:
  std::string json_;
  std::size_t json_count_ = 0;
  std::string binary_;
};

}  // namespace zelmar::platform::detail
