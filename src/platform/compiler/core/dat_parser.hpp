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
  DatValueKind kind = DatValueKind::Number;
};

// The parsed file: the data mapping and, in the same order, where each entry stands.
struct DatDocument {
  Value data;  // a Dict
  std::vector<DatEntry> entries;
};

// Parses a .dat text into the data mapping (a Dict from name to value, in file order).
Value parse_dat(std::string_view text);

// The same, with named tuples put in the field order `schema` declares (null: written order) and
// the position of each entry kept for the model's own checks.
DatDocument parse_dat_document(std::string_view text, const DatSchema* schema = nullptr);

// The error text used for data faults, for any source text: "<what> at line L, column C: <message>"
// followed by the source line (shortened around the column when long) and a caret under the
// column. `what` names the source ("Data error", "Syntax error", ...).
std::string format_source_error(std::string_view what, std::string_view source, int line,
                                int column, std::string_view message);

}  // namespace zelmar::platform
