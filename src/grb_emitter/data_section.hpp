// One run of the Gurobi script's data section (GurobiCodeGenerator::_generate_data_declarations).
//
// The section checks the data mapping against the model's declarations, rewrites two kinds of
// entries of it in place (tuple-set lists become {"elements": [...]} records, flat label/number
// lists of dimensioned parameters become mappings), and writes the lines that bind tuple sets,
// typed sets (with their position maps), tuple arrays and every indexed parameter whose data it can
// key. Its phases share the state of one call, so they are the methods of one DataRun, made by the
// generator's method and dropped when it returns:
//   data_section.cpp   the driver (fixed order of the phases), the shape check, the declaration
//                      literals, the working data and the check of one-dimensional keyed data
//   data_params.cpp    the parameter phases: nested lists, keyed mappings, positional arrays over
//                      labelled dimensions, row tables, dictionaries over ranges and sets
//   data_shapes.cpp    the helpers: range-bound evaluation, integer conversion, element keys, set
//                      elements, the positional walk, and the script texts of values and names
//
// Every value reaches the script as a Python literal (never JSON text: None stays None, a tuple key
// stays a tuple, inf and nan are written float('inf') and float('nan'), text is written as Python
// reads it back, characters beyond the basic plane included), and every model name as its script
// name.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "shared_types/errors.hpp"
#include "shared_types/value.hpp"

namespace zelmar::grb_emitter {

class GurobiCodeGenerator;

namespace data_section {

// Whether `v` is the text `text` (node types, dimension kinds).
inline bool is_text(const Value& v, std::string_view text) {
  const std::string* s = v.if_str();
  return s && *s == text;
}

// A declaration's dimensions: absent or None read as an empty list.
inline Value dimensions_of(const Value& decl) {
  Value dims = decl.get("dimensions");
  return dims.is_sequence() ? dims : Value::list();
}

// ---- Range bounds ----

// The generic error kind (Python's Exception) of the range-bound evaluators.
class RangeBoundError : public PyException {
 public:
  explicit RangeBoundError(const std::string& message) : PyException("Exception", message) {}
};

// The two message modes of the one range-bound evaluator. They differ only in how they refuse:
//   NamesOperator: a node that is no mapping is a TypeError, a node without "type" a KeyError, an
//     unknown operator "Unsupported binop in range bound expr: " and the operator;
//   NamesNode: all three are "Unsupported range bound expr: " and the printed value refused (the
//     whole binop node for an unknown operator).
// Any other node type is "Unsupported range bound expr: " and the printed node in both.
enum class BoundMessages { NamesOperator, NamesNode };

// The integer value of a range-bound expression ("number", "name" read in `names`, "binop" with
// + - * and floor division /). Exact: a result beyond 64 bits is an OverflowError, never a wrap.
std::int64_t eval_range_bound(const Value& expr, const Value& names, BoundMessages mode);

// Python's int() of a data value: ints stay, bools give 1 and 0, floats are truncated toward zero
// (OverflowError for infinities and beyond 64 bits, ValueError for NaN), base-10 integer texts
// are read; TypeError for any other kind.
std::int64_t int_conversion(const Value& v);

// ---- Keys and set elements ----

// Lists and tuples, at every depth, become tuples; any other value is returned unchanged.
Value to_key(const Value& x);
// The elements of a set value as a new list of element keys: a record {"elements": ...} is
// unwrapped once, None gives an empty list, any other value gives its items in iteration order (a
// mapping its keys, a text its characters). TypeError for a value that cannot be iterated.
Value normalize_set_elems(const Value& obj);
// The elements of a set given as a record {"elements": [...]}; any other value unchanged.
const Value& unwrap_set_record(const Value& v);
// The items Python's iteration of `v` yields (list/tuple items, dict keys, text characters);
// TypeError "'<type>' object is not iterable" otherwise.
std::vector<Value> iteration_items(const Value& v);

// ---- Positional walk ----

// Visits every leaf reachable from `arr` through lists and tuples with its 0-based index path,
// depth first in index order (a value that is no list or tuple is one leaf with the empty path;
// empty lists contribute nothing). The visitor returns false to stop the walk; the result tells
// whether the walk ran to its end.
using LeafVisitor = std::function<bool(const std::vector<std::size_t>& path, const Value& leaf)>;
bool flatten_positions(const Value& arr, const LeafVisitor& visit);

// ---- Script texts ----

// The Python literal of a value, as the script reads it back.
std::string literal(const Value& v);
void append_literal(std::string& out, const Value& v);
// A table of at least this many numbers is written as one text of their literals that the
// script reads back (_zm_numbers): Python compiles a literal into a node per number, some 2 KB
// each, where the text costs a byte a digit.
inline constexpr std::size_t kCompactTableNumbers = 1000;
// The script text of a value that may be a large table of numbers: nested lists of one length
// per level, or a mapping whose keys are a range or a product of ranges and labels in the
// product's order, read back from one text; any other value as its literal.
std::string table_literal(const Value& v);
// The same for a mapping given as its keys and values in order; none where it is no such table.
std::optional<std::string> compact_table(const std::vector<Value>& keys,
                                         const std::vector<const Value*>& values);
// The script name of a model name, and of a name derived from it ("_index", "_data").
std::string script_target(const Value& name);
std::string derived_target(const Value& name, const char* suffix);
// A value's text form inside messages: a text itself, anything else Python's str().
std::string text_form(const Value& v);

// Whether `type` is one of the six parameter declaration types.
bool is_parameter_type(const Value& type);

// ---- One run ----

// The labels of one dimension: the integers of a range (kept as its bounds), a set's elements, or
// none known.
struct DimLabels {
  enum class Kind { None, Range, Elements };
  Kind kind = Kind::None;
  std::int64_t start = 0;
  std::int64_t end = -1;
  std::vector<Value> elements;

  bool known() const { return kind != Kind::None; }
  std::size_t size() const;
  // The label at 0-based position j < size().
  Value at(std::size_t j) const;
};

// The compact text of a table given as nested lists of numbers, one length per level, each the
// size of that level's labels (`labels`, all known): a mapping keyed by their product, in its
// order (tuples, or the labels themselves for one level when `bare`). None for any other value,
// or for a table smaller than kCompactTableNumbers.
std::optional<std::string> compact_product_table(const Value& value,
                                                 const std::vector<DimLabels>& labels, bool bare);

class DataRun {
 public:
  DataRun(GurobiCodeGenerator& gen, Value data_dict);
  // Every phase in its fixed order.
  void run();

  // ---- Phases, public for the tests' sake ----
  void normalize_tuple_set_lists();
  void shape_check_pass();
  void declaration_literals();
  void build_working_data();
  void check_keyed_one_dimensional();
  void nested_list_parameters();
  void keyed_and_positional_parameters();
  void last_parameter_loop();

  // ---- Helpers that read the run's state ----

  // Shape of list data against the declared dimensions; `names` holds the sets' elements and the
  // names that range bounds read.
  void check_shape(const Value& param_data, const Value& dims, const Value& names,
                   const Value& param_name, std::size_t dim = 0);
  // (start, end) of a range dimension: its own bound nodes, else its inline declaration, else a
  // range record of the working data; SemanticError "Named range '...' has no bounds." otherwise.
  std::pair<std::int64_t, std::int64_t> get_range_bounds(const Value& rng_dim);
  // A set's elements by name: the working data first, then its set declaration; None when neither.
  Value resolve_set_elems(const Value& set_name);
  // The labels of a dimension (a list, or None) and the start of a range dimension (or none).
  DimLabels dim_labels(const Value& dim_spec);
  std::optional<std::int64_t> dim_start(const Value& dim_spec);
  // Whether a mapping key names exactly one cell of the dimensions in `dims`.
  bool is_full_key(const Value& k);
  // The first declaration named `name` whose type is among `types` (any type when empty).
  Value find_declaration(const Value& name, std::initializer_list<const char*> types = {});
  const std::vector<Value>& declarations() const;

  GurobiCodeGenerator& gen;
  // The mapping the section was called with (the generator's own data mapping).
  Value data_dict;
  Value working_data;
  Value working_data_pref;
  Value param_decl_map;
  std::unordered_set<std::string> already_emitted;
  // The dimensions, labels and starts of the parameter in hand.
  Value dims;
  std::vector<DimLabels> labels_per_dim;
  std::vector<std::optional<std::int64_t>> starts_per_dim;

 private:
  void build_param_decl_map();
  void write_typed_set(const Value& name, const Value& elements);
  void write_tuple_array(const Value& decl);
  void write_mapping(const Value& name, const Value& mapping, const char* log_format);
  void write_flattened(const Value& name, const Value& value, const std::vector<DimLabels>& keys,
                       std::size_t leaves);
  // Nested data of two or more dimensions handed to `out` leaf by leaf with its key (one label
  // per dimension).
  using LeafSink = std::function<void(const std::vector<Value>& key, const Value& leaf)>;
  void flatten(const Value& node, std::size_t dim_idx, std::vector<Value>& prefix,
               const LeafSink& out, const Value& name);
  Value pos_to_label(std::size_t dim_idx, std::size_t j, std::size_t provided_len,
                     const Value& name, const Value& row_key);
  bool rows_over_tuple_set(const Value& value, const Value& pdecl);
  bool keyed_mapping_step(const Value& name, const Value& value, const Value& pdecl);
  bool positional_array_step(const Value& name, const Value& value, const Value& pdecl);
  bool row_table_paths(const Value& name, const Value& value, const Value& pdecl);
  bool named_range_cases(const Value& name, const Value& value, const Value& pdecl);
  void named_set_case(const Value& name, const Value& value, const Value& pdecl);

  // Declarations by name, in declaration order, for the look-ups by name and type.
  std::unordered_map<std::string, std::vector<Value>> decls_by_name_;
  std::vector<Value> no_declarations_;
};

}  // namespace data_section
}  // namespace zelmar::grb_emitter
