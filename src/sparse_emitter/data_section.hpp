// One run of the script's data section (SciPyCSCCodeGenerator::_generate_data_declarations).
//
// The section checks the data mapping against the model's declarations, reshapes it in place into
// the forms every later lookup reads, and writes the data as literal assignments. Its passes share
// the state of one call, so they are the methods of one DataSectionRun, made by the generator's
// method and dropped when it returns:
//   data_section.cpp          the driver (fixed order of the passes), set records, value helpers
//   data_section_shapes.cpp   scalar-per-key check, flat key/value lists, check_shape
//   data_section_bounds.cpp   the section's range-bound evaluators and get_range_bounds
//   data_section_reshape.cpp  set elements; mixed keyed/positional data; data over a set and a
//                             range, over two sets, over a tuple set and a range, over one
//                             tuple set
//   data_section_decls.cpp    tuple types, tuple sets, typed sets, tuple arrays, inline
//                             parameters over tuple sets
//   data_section_entries.cpp  the entry lines of the data mapping
//
// Names reach the script only through script_name (a set's position map is script_name(S) +
// "_index", a tuple array's record list script_name(A) + "_data"); values only through
// script_literal.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "shared_types/errors.hpp"
#include "shared_types/value.hpp"

namespace zelmar::sparse_emitter {

class SciPyCSCCodeGenerator;

namespace data_section {

// The items Python's iteration of `v` yields: a list's or tuple's items, a dict's keys, a str's
// characters (code points). TypeError "'<type>' object is not iterable" for anything else.
// Lists and tuples are read in place; only dicts and texts are materialised.
class Items {
 public:
  explicit Items(const Value& v);
  const std::vector<Value>& get() const { return ref_ ? *ref_ : own_; }
  std::size_t size() const { return get().size(); }

 private:
  Value keep_;
  const std::vector<Value>* ref_ = nullptr;
  std::vector<Value> own_;
};

// A list or tuple as a tuple of the same items; any other value unchanged. The result must serve
// as a dict key: TypeError "unhashable type: ..." otherwise, as Python raises it.
Value normalized_key(const Value& v);
// `key` itself, after the same hashability check.
const Value& hashable_key(const Value& key);

// The elements of a set given as a record {"elements": [...]}; any other value unchanged.
const Value& unwrap_set_record(const Value& v);
// Whether `v` is a set record: a dict that holds "elements" and is not a named-range record.
bool is_set_record(const Value& v);

// Whether `type` names one of the six parameter declaration kinds.
bool is_parameter_decl_type(const Value& type);

// The text form of a value (a text itself, anything else its literal) and its script name.
std::string text_form(const Value& v);
std::string script_name_of(const Value& name);

// The section's range-bound evaluators. They differ in what they accept (see
// data_section_bounds.cpp); all give integers and read names from the data mapping they are given.
enum class BoundEvaluator {
  DriverLocal,  // the driver's own, used by the pass over a set and a named range
  ShapeCheck,   // the one inside check_shape
  TupleRange,   // the one behind get_range_bounds
  EntryCheck,   // the one of the entry pass's length check
};
std::int64_t eval_range_bound(BoundEvaluator which, const Value& expr, const Value& data);

// The generic error kind (Python's Exception) of the range-bound evaluators.
class RangeBoundError : public PyException {
 public:
  explicit RangeBoundError(const std::string& message) : PyException("Exception", message) {}
};

class DataSectionRun {
 public:
  DataSectionRun(SciPyCSCCodeGenerator& gen, const Value& data);
  // Runs every pass in its fixed order.
  void run();

  // ---- Passes and helpers (public for the tests' sake: each is specified on its own) ----

  // Replaces every set given as a record {"elements": [...]} by the list of its elements, in
  // place (the entry keeps its position). Parameters and tuple arrays are left alone.
  void normalize_set_records();
  // A parameter over one named set or range given as a mapping must have one scalar per key.
  void check_scalar_per_key();
  // Flat key/value lists of dimensioned parameters become mappings; other list data is checked
  // against the declared dimensions.
  void convert_flat_lists_and_check_shapes();
  // List data against the declared dimensions (one named range or set, or two dimensions).
  void check_shape(const Value& param_data, const Value& dims, const Value& data_dict,
                   const Value& param_name);
  // The elements of a named set in the set's order (data first, then its declaration), or None.
  Value resolve_set_elems(const Value& set_name);
  // Data of two or more dimensions that mixes keyed arrays and positional arrays across its
  // levels becomes nested mappings keyed by the dimensions' values.
  void key_mixed_shapes();
  // Data over a named set and a named range, over two named sets, over a (tuple) set and a range.
  void reshape_set_and_range();
  void reshape_two_sets();
  void reshape_tuple_set_and_range();
  // List data over one set of tuples, in the set's order, becomes a mapping keyed by its tuples.
  void reshape_tuple_set_list();
  // (start, end) of a range dimension: its own bounds, else its declaration, else range data.
  std::pair<std::int64_t, std::int64_t> get_range_bounds(const Value& rng_dim);
  // Tuple types, tuple sets, typed sets, tuple arrays and inline indexed parameters, with their
  // lines, in declaration order.
  void declaration_pass();
  // "# Data from .dat file" and one assignment per remaining entry (nothing but "" when empty).
  void entry_pass();

  // The declarations list (empty when absent).
  const std::vector<Value>& declarations() const;

  SciPyCSCCodeGenerator& gen;
  // The mapping the section was called with (the generator's own data mapping).
  Value data;
  Value param_decl_map;
  std::unordered_set<Value, PyHash, PyEq> emitted_inline_tuple_params;

 private:
  void handle_tuple_type(const Value& decl);
  void handle_tuple_set(const Value& decl);
  void handle_typed_set(const Value& decl);
  void handle_tuple_array(const Value& decl);
  void handle_inline_indexed(const Value& decl);
  void check_entry_length(const Value& name, const Value& value);
  void write_position_map(const std::string& script_name);
};

}  // namespace data_section
}  // namespace zelmar::sparse_emitter
