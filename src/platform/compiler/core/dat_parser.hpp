// The .dat parser: reads an OPL data file into the data mapping the back ends take.
//
// The result is a Dict from data name to value, in file order, made only of plain shapes:
//   scalars          3 -> int, 2.5 -> float, "a" and a -> str
//   arrays           [1 2 3], [1, 2, 3], nested [[1 2] [3 4]] -> lists, one level per dimension
//   sets             {1, 2}, {a b} -> list in the written order
//   tuples           <1, "a">, #<x: 1, y: "a">#  -> tuple
//   tuple sets       {<1,2> <2,3>} -> list of tuples (and so are arrays of tuples)
//   keyed arrays     #[a: 1, b: 2]#, #[<1,2>: 5]#, nested -> dict keyed by labels or tuples
//   ranges           1..3 -> {"type": "range_data", "start": 1, "end": 3}
// Ints stay ints and reals stay floats, as written (a column named x_1 differs from x_1.0).
//
// What the file alone cannot say is left to the model: a set and an array of tuples both come out
// as a list of tuples, and which it is (a tuple set or a tuple array) is the declaration's call.
// The one thing that must be settled while the text is read is the field order of named tuples
// (#<y: 2, x: 1># for a tuple type declared {x, y}); a DatSchema built from the model's
// declarations gives it, and with it every tuple of a known type is also checked for its number
// of fields. Without a schema a named tuple keeps the order in which its fields are written.
//
// Every fault is a SemanticError with the line and column (1-based, columns in code points) of
// the offending text; its message names the place, says what was expected and found, and quotes
// the source line with a caret under the column.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "shared_types/value.hpp"

namespace zelmar::platform {

// Deepest nesting of brackets the parser follows; deeper data is refused (never a stack overflow).
inline constexpr int DAT_MAX_NESTING = 100;

// One field of a tuple type: its name and, when the field is itself a tuple, that tuple type's name
// (empty otherwise).
struct DatTupleField {
  std::string name;
  std::string tuple_type;
};

// What the model declares about the data, for the tuples the file holds.
struct DatSchema {
  // Tuple type name -> its fields in declaration order.
  std::unordered_map<std::string, std::vector<DatTupleField>> tuple_types;
  // Data name -> tuple type of the tuples among its values (the elements of a tuple set, the
  // items of a tuple array, a single tuple-valued parameter, the values of a keyed tuple array).
  std::unordered_map<std::string, std::string> value_tuple_type;
  // Data name -> tuple type of the keys of its keyed arrays, one per dimension (0 the outermost;
  // each [...] or #[...]# level is one dimension); an empty name where a dimension's keys are
  // not tuples.
  std::unordered_map<std::string, std::vector<std::string>> key_tuple_types;
};

// The written form of an entry's top-level value, for the model's shape checks (a set given where
// the model declares an array, a keyed array for a range, ...).
enum class DatValueKind { Number, String, Tuple, Array, Set, KeyedArray, Range };

// Where one entry of the file stands: its name and value positions (1-based line and column).
struct DatEntry {
  std::string name;
  int line = 0;
  int column = 0;
  int value_line = 0;
  int value_column = 0;
  // Where the value starts in the text: its byte offset and that of its line's start.
  std::size_t value_offset = 0;
  std::size_t value_line_start = 0;
  DatValueKind kind = DatValueKind::Number;
};

// The parsed file: the data mapping and, in the same order, where each entry stands.
struct DatDocument {
  Value data;  // a Dict
  std::vector<DatEntry> entries;
};

// A text the compiler reads and the name its messages cite it by: a file's path as the user gave
// it, or empty for a text without a file (SourceNames).
struct SourceText {
  std::string_view text;
  std::string_view name;
};

// Parses a .dat text into the data mapping (a Dict from name to value, in file order).
Value parse_dat(std::string_view text);

// The same, with named tuples put in the field order `schema` declares (null: written order) and
// the position of each entry kept for the model's own checks; `name` is the one messages cite the
// data by.
DatDocument parse_dat_document(std::string_view text, const DatSchema* schema = nullptr,
                               std::string_view name = {});

// The place of an item inside an entry's value: one step per level, each the position of the
// item in its array, set or tuple, or of the pair in its keyed array (0 the first, in the written
// order; a set's repeated elements, which it holds once, not counted). `key` marks the key of a
// keyed array's pair rather than its value.
struct DatItemStep {
  std::size_t position = 0;
  bool key = false;
};

// Where the item at `path` inside the value of `entry` stands in `text` (the text the entry was
// read from): its line and column; the deepest level the text has when the path goes deeper
// (a path of no steps: the value itself). Reads the value again, so it is meant for a message.
// `schema` is the one the text was read with.
std::pair<int, int> dat_item_place(std::string_view text, const DatSchema* schema,
                                   const DatEntry& entry, const std::vector<DatItemStep>& path);

// The error text for a fault of any source text: "<what> at NAME:L:C: <message>" for a text
// with a name, "<what> at line L, column C: <message>" for one without, followed by the source
// line (shortened around the column when long) and a caret under the column. `what` says what
// kind of fault it is ("Data error", "Syntax error", ...).
std::string format_source_error(std::string_view what, const SourceText& source, int line,
                                int column, std::string_view message);

}  // namespace zelmar::platform
