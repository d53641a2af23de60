// Validation of list data before anything is reshaped or written: one scalar per key for
// parameters over one named set or range, flat key/value lists, and the shape check of list data
// against the declared dimensions.
#include <string_view>

#include "shared_types/pytext.hpp"
#include "shared_types/source_pos.hpp"
#include "sparse_emitter/data_section.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/lookup_caches.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter::data_section {

namespace {

// Refuses parameter data whose form contradicts the declared dimensions, by throwing
// SemanticError. check_scalar_per_key judges keyed data over one dimension and changes nothing.
// convert_flat_lists_and_check_shapes tries each dimensioned parameter as a flat key/value list
// first, storing the resulting mapping back into data, and passes a sequence that did not convert
// to check_shape.
bool is_container(const Value& v) { return v.is_sequence() || v.is_dict(); }

// The dimensions of a declaration; absent (or None) reads as an empty list.
Value dimensions_of(const Value& decl) {
  Value dims = decl.get("dimensions");
  return dims.is_none() ? Value::list() : dims;
}

}  // namespace

void DataSectionRun::check_scalar_per_key() {
  for (const auto& [name, decl] : param_decl_map.as_dict()) {
    Value dims = dimensions_of(decl);
    if (!dims.is_sequence() || dims.size() != 1) continue;
    const Value& dim = dims[0];
    Value dim_type = dim.get("type");
    if (!is_text(dim_type, "named_set_dimension") && !is_text(dim_type, "named_range_dimension"))
      continue;
    Value value = data.get(name);
    // Lists are left to check_shape; a parameter with no entry in the data is skipped here too.
    if (!value.is_dict()) continue;
    // The first container found ends the check: {"a": 2.0, "b": [3.0]} throws and names key "b".
    for (const auto& [key, item] : value.as_dict()) {
      if (!is_container(item)) continue;
      // Also a None key: an array in place of a scalar is refused whatever its key.
      throw SemanticError("Parameter '" + text_form(name) + "' declared as 1-D over '" +
                          text_form(dim.get("name", "")) +
                          "' expects scalar values per key, but data provides an array for key " +
                          py_repr(key) + ". Use scalar values (e.g., 2.0), not [2.0].");
    }
  }
}

void DataSectionRun::convert_flat_lists_and_check_shapes() {
  for (const Value& decl : declarations()) {
    if (!is_parameter_decl_type(decl.get("type"))) continue;
    Value dims = decl.get("dimensions");
    if (dims.is_none() || !dims.truthy()) continue;
    const Value& name = decl.at("name");
    Value value = data.get(name);
    Value converted = gen._convert_flat_kv_to_dict(value);
    // Converted data is keyed, so its length is no longer compared with the dimensions. Replacing
    // the entry is fine inside this loop, which walks the declarations and not data.
    if (converted.is_dict()) {
      data.set(name, converted);
      continue;
    }
    // A tuple gets this far as well, but both branches of check_shape ask for a list, so it passes
    // unmeasured.
    if (value.is_sequence()) lowering_node(decl, [&] { check_shape(value, dims, data, name); });
  }
}

// Measures a list against one dimension, or checks that the rows of a two-dimensional list agree
// with each other. It returns quietly when there is nothing to compare with, and data over three
// or more dimensions is not examined. Nothing is modified; a mismatch is reported only by the
// exception.
void DataSectionRun::check_shape(const Value& param_data, const Value& dims, const Value& data_dict,
                                 const Value& param_name) {
  if (!dims.is_list() || param_data.is_dict()) return;
  const std::string pname = text_form(param_name);

  if (dims.size() == 1 && param_data.is_list()) {
    const Value& dim = dims[0];
    Value dim_type = dim.get("type");
    if (is_text(dim_type, "named_range_dimension")) {
      const Value& range_name = dim.at("name");
      if (declarations().empty() || range_name.is_none()) return;
      Value decl = find_decl_fast(gen, range_name, "range_declaration_inline");
      if (decl.is_none()) return;
      std::int64_t start =
          eval_range_bound(BoundEvaluator::ShapeCheck, decl.at("start"), data_dict);
      std::int64_t end = eval_range_bound(BoundEvaluator::ShapeCheck, decl.at("end"), data_dict);
      // The end bound belongs to the range: 0 to 3 expects 4 items, so a list of 3 throws.
      std::int64_t expected = end - start + 1;
      std::int64_t have = static_cast<std::int64_t>(param_data.size());
      if (have != expected)
        throw SemanticError("Parameter '" + pname + "' has " + std::to_string(have) +
                            " items but declared range '" + text_form(range_name) + "' expects " +
                            std::to_string(expected) + ".");
    } else if (is_text(dim_type, "named_set_dimension")) {
      const Value& set_name = dim.at("name");
      Value elements = data_dict.get(set_name);
      bool given = !elements.is_none();
      // The data wins over the declaration: a set's declared value is read only when the data has
      // no entry for it.
      if (!given) {
        Value decl;
        if (!declarations().empty() && !set_name.is_none()) decl = find_decl_fast(gen, set_name);
        // Declarations of other types, such as sets of tuples, leave given false, so the size
        // below stays 0 and the list is not compared.
        if (!decl.is_none() && (is_text(decl.get("type"), "typed_set") ||
                                is_text(decl.get("type"), "set_declaration"))) {
          Value v = decl.get("value");
          elements = (v.is_none() || !v.truthy()) ? Value::list() : v;
          given = true;
        }
      }
      std::size_t size = given ? py_len(unwrap_set_record(elements)) : 0;
      // A set whose elements are given nowhere (or that is empty) gives nothing to compare with.
      if (size != 0 && param_data.size() != size)
        throw SemanticError("Parameter '" + pname + "' has " + std::to_string(param_data.size()) +
                            " items but declared set '" + text_form(set_name) + "' has " +
                            std::to_string(size) + " elements.");
    }
    return;
  }

  if (dims.size() == 2 && param_data.is_list()) {
    const auto& rows = param_data.items();
    // Guards rows[0] below, which needs at least one row.
    if (rows.empty()) return;
    // One row that is not a sequence ends the check without an error, and it must come before the
    // widths are read with size().
    for (const Value& row : rows)
      if (!row.is_sequence()) return;
    // The first row sets the width, so [[1, 2], [3, 4, 5]] throws at the second row. Neither the
    // row count nor the width is compared with the declared sets or ranges here.
    std::size_t width = rows[0].size();
    for (const Value& row : rows)
      if (row.size() != width)
        throw SemanticError("Parameter '" + pname +
                            "' 2-D data must be rectangular (all rows same length).");
  }
}

}  // namespace zelmar::sparse_emitter::data_section
