// The entry pass, the last of the data section: one assignment per remaining entry of the data
// mapping, in the mapping's order, with a position map after a list of labels, and a last length
// check of list data over one named range or set.
#include <string_view>
#include <unordered_set>

#include "shared_types/source_pos.hpp"
#include "sparse_emitter/data_section.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/lookup_caches.hpp"
#include "sparse_emitter/script_text.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter::data_section {

namespace {

// Writes the data mapping out as script assignments through gen, measuring list data on the way.
// entry_pass first collects from the declarations the names that need different treatment, then
// walks the data. An entry not already emitted inline goes through check_entry_length before its
// text is built, so a wrong length throws before that entry's assignment is added. Lists made up
// of labels are then handed by script name to write_position_map.
bool is_label(const Value& v) { return v.is_int() || v.is_bool() || v.is_str(); }

using NameSet = std::unordered_set<Value, PyHash, PyEq>;

}  // namespace

void DataSectionRun::check_entry_length(const Value& name, const Value& value) {
  const Value* decl = param_decl_map.as_dict().find(name);
  if (!decl) return;
  // An empty list passes whatever size is declared, and so do keyed data and scalars.
  if (!value.is_list() || value.size() == 0) return;
  Value dims = decl->get("dimensions");
  if (dims.is_none()) dims = Value::list();
  if (py_len(dims) != 1) return;
  const Value dim = Items(dims).get()[0];
  Value dim_type = dim.get("type");
  const std::size_t have = value.size();
  if (is_text(dim_type, "named_range_dimension")) {
    const Value& range_name = dim.at("name");
    Value rdecl = find_decl_fast(gen, range_name, "range_declaration_inline");
    if (!rdecl.truthy()) return;
    std::int64_t start = eval_range_bound(BoundEvaluator::EntryCheck, rdecl.at("start"), data);
    std::int64_t end = eval_range_bound(BoundEvaluator::EntryCheck, rdecl.at("end"), data);
    // Both bounds are included: a range from 2 to 5 expects 5 - 2 + 1 = 4 items.
    std::int64_t expected = end - start + 1;
    if (static_cast<std::int64_t>(have) != expected)
      throw SemanticError("Parameter '" + text_form(name) + "' has " + std::to_string(have) +
                          " items but declared range '" + text_form(range_name) + "' expects " +
                          std::to_string(expected) + ".");
  } else if (is_text(dim_type, "named_set_dimension")) {
    const Value& set_name = dim.at("name");
    Value set_data = data.get(set_name);
    // Only a set present in the data is compared here; without an entry there, the check ends. An
    // empty set in the data still counts, as size 0, so a non-empty list over it throws.
    if (set_data.is_none()) return;
    std::size_t size = py_len(unwrap_set_record(set_data));
    if (have != size)
      throw SemanticError("Parameter '" + text_form(name) + "' has " + std::to_string(have) +
                          " items but declared set '" + text_form(set_name) + "' has " +
                          std::to_string(size) + " elements.");
  }
}

void DataSectionRun::entry_pass() {
  if (data.size() == 0) {
    gen._add_code_line("");
    return;
  }
  gen._add_code_line("# Data from .dat file");

  // Tuple arrays go into both sets, tuple sets only into the second: the first kind gets no
  // assignment from this loop, the second gets one but no position map.
  NameSet tuple_array_names, no_position_map;
  for (const Value& decl : declarations()) {
    Value type = decl.get("type");
    bool array = is_text(type, "tuple_array") || is_text(type, "tuple_array_external");
    bool tuple_set = is_text(type, "set_of_tuples") || is_text(type, "set_of_tuples_external");
    if (!array && !tuple_set) continue;
    Value name = normalized_key(decl.get("name"));
    if (array) tuple_array_names.insert(name);
    no_position_map.insert(name);
  }

  for (const auto& [name, value] : data.as_dict()) {
    if (emitted_inline_tuple_params.count(name)) continue;
    const Value* decl = param_decl_map.as_dict().find(name);
    // Runs ahead of the skips below, so a tuple array is still measured although it is not written
    // here. An entry without a parameter declaration passes a None node, and its check returns at
    // once.
    lowering_node(decl ? *decl : Value(),
                  [&, &name = name, &value = value] { check_entry_length(name, value); });
    if (tuple_array_names.count(name)) continue;
    if (value.is_dict() && is_text(value.get("type"), "range_data")) continue;

    const std::string sname = script_name_of(name);
    std::string line;
    // A rough size for large lists and mappings, so the line grows in few steps.
    line.reserve(sname.size() + 3 +
                 (value.is_sequence() || value.is_dict() ? value.size() * 8 : 16));
    line += sname;
    line += " = ";
    append_script_literal(line, value);
    gen._add_code_line(std::move(line));

    if (!value.is_list() || value.size() == 0 || no_position_map.count(name)) continue;
    // A single item that is not an int, bool or string rules the map out: [1, "a"] gets one, ["a",
    // (1, 2)] does not.
    bool labels = true;
    for (const Value& e : value.items())
      if (!is_label(e)) {
        labels = false;
        break;
      }
    if (labels) write_position_map(sname);
  }
  gen._add_code_line("");
}

}  // namespace zelmar::sparse_emitter::data_section
