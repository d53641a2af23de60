// The parameter phases of the data section: nested lists, keyed mappings and positional arrays over
// labelled dimensions, row tables over a set and a range, and lists over one range or one set. Each
// writes a parameter as one dictionary keyed by its index values (a tuple of them for two or more
// dimensions, the value itself for one), which is how the expression translator reads it.
//
// Data whose length differs from its declared dimension is refused with the message the SciPy back
// end gives for the same mistake: a value is never dropped, relabelled by position or left
// unwritten for the script to misread.
#include <set>

#include "grb_emitter/data_section.hpp"
#include "grb_emitter/grb_emitter.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/source_pos.hpp"
#include "shared_types/tuple_sets.hpp"

namespace zelmar::grb_emitter::data_section {

namespace {

bool is_range_type(const Value& type) {
  return is_text(type, "named_range_dimension") || is_text(type, "range_index");
}

bool is_tuple_set_type(const Value& type) {
  return is_text(type, "set_of_tuples") || is_text(type, "set_of_tuples_external");
}

std::int64_t range_length(std::int64_t start, std::int64_t end) {
  std::int64_t diff = 0, len = 0;
  if (__builtin_sub_overflow(end, start, &diff) || __builtin_add_overflow(diff, 1, &len))
    throw OverflowError("range length beyond the 64-bit integers");
  return len;
}

// A dimension's name in messages; a range written inline has none, so it is shown as its bounds.
std::string dimension_text(const Value& dim, const DimLabels& labels) {
  Value name = dim.is_dict() ? dim.get("name") : Value();
  if (!name.is_none()) return text_form(name);
  if (labels.kind == DimLabels::Kind::Range)
    return std::to_string(labels.start) + ".." + std::to_string(labels.end);
  return "None";
}

// The log text with its "%s" and "%d" filled in.
std::string log_text(std::string format, const Value& name, std::size_t count) {
  auto fill = [&](const char* mark, const std::string& text) {
    auto at = format.find(mark);
    if (at != std::string::npos) format.replace(at, 2, text);
  };
  fill("%s", text_form(name));
  fill("%d", std::to_string(count));
  return format;
}

// Whether a mapping stands at one of the levels above the last of `ndims` dimensions.
bool keyed_below(const Value& node, std::size_t ndims) {
  if (ndims < 2) return false;
  if (node.is_dict()) return true;
  if (!node.is_sequence()) return false;
  for (const Value& child : node.items())
    if (child.is_dict() || keyed_below(child, ndims - 1)) return true;
  return false;
}

// A list or tuple as a tuple of its items; any other value itself.
Value as_tuple(const Value& v) { return v.is_sequence() ? Value::tuple(v.items()) : v; }

}  // namespace

std::size_t DimLabels::size() const {
  switch (kind) {
    case Kind::Range:
      return end < start ? 0 : static_cast<std::size_t>(end - start) + 1;
    case Kind::Elements:
      return elements.size();
    default:
      return 0;
  }
}

Value DimLabels::at(std::size_t j) const {
  if (kind == Kind::Range) return Value(start + static_cast<std::int64_t>(j));
  return elements[j];
}

// ---- Helpers reading the run's state ----

Value DataRun::resolve_set_elems(const Value& set_name) {
  Value held = working_data.get(set_name);
  if (!held.is_none()) return normalize_set_elems(held);
  Value decl = find_declaration(set_name, {"typed_set", "typed_set_external", "set_declaration",
                                           "set_of_tuples", "set_of_tuples_external"});
  if (decl.is_none()) return Value();
  Value value = decl.get("value");
  if (value.is_none()) return Value();
  // A tuple set's declared value holds records; the reader turns them into its tuples.
  if (is_tuple_set_type(decl.get("type")))
    return normalize_set_elems(tuple_set_elements(text_form(set_name), gen.ast, working_data));
  return normalize_set_elems(value);
}

DimLabels DataRun::dim_labels(const Value& dim_spec) {
  DimLabels labels;
  const Value type = dim_spec.get("type");
  if (is_text(type, "named_set_dimension")) {
    Value elements = resolve_set_elems(dim_spec.at("name"));
    if (elements.is_none()) return labels;
    labels.kind = DimLabels::Kind::Elements;
    labels.elements = elements.items();
  } else if (is_range_type(type)) {
    labels.kind = DimLabels::Kind::Range;
    labels.start = eval_range_bound(dim_spec.at("start"), working_data, BoundMessages::NamesNode);
    labels.end = eval_range_bound(dim_spec.at("end"), working_data, BoundMessages::NamesNode);
  }
  return labels;
}

std::optional<std::int64_t> DataRun::dim_start(const Value& dim_spec) {
  if (!is_range_type(dim_spec.get("type"))) return std::nullopt;
  return eval_range_bound(dim_spec.at("start"), working_data, BoundMessages::NamesNode);
}

std::pair<std::int64_t, std::int64_t> DataRun::get_range_bounds(const Value& rng_dim) {
  Value s_node = rng_dim.get("start");
  Value e_node = rng_dim.get("end");
  if (s_node.is_dict() && e_node.is_dict()) {
    std::int64_t start = eval_range_bound(s_node, working_data, BoundMessages::NamesNode);
    return {start, eval_range_bound(e_node, working_data, BoundMessages::NamesNode)};
  }
  const Value name = rng_dim.get("name");
  Value decl = find_declaration(name, {"range_declaration_inline"});
  if (decl.is_dict()) {
    std::int64_t start = eval_range_bound(decl.at("start"), working_data, BoundMessages::NamesNode);
    return {start, eval_range_bound(decl.at("end"), working_data, BoundMessages::NamesNode)};
  }
  Value rd = working_data.get(name);
  if (rd.is_dict() && is_text(rd.get("type"), "range_data")) {
    std::int64_t start = int_conversion(rd.at("start"));
    return {start, int_conversion(rd.at("end"))};
  }
  throw SemanticError("Named range '" + text_form(name) + "' has no bounds.");
}

bool DataRun::is_full_key(const Value& k) {
  if (!k.is_sequence()) return false;
  const std::size_t n = dims.is_sequence() ? dims.size() : 0;
  if (k.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const Value& dim = dims[i];
    const bool component_is_tuple = k[i].is_sequence();
    if (is_text(dim.get("type"), "named_set_dimension")) {
      Value set_decl = find_declaration(dim.get("name"));
      const bool over_tuples =
          set_decl.is_dict() && set_decl.size() > 0 && is_tuple_set_type(set_decl.get("type"));
      if (over_tuples != component_is_tuple) return false;
    } else if (component_is_tuple) {
      return false;
    }
  }
  return true;
}

void DataRun::write_mapping(const Value& name, const Value& mapping, const char* log_format) {
  gen._add_code_line(script_target(name) + " = " + table_literal(mapping));
  logging::Logger& log = module_logger();
  if (log.is_enabled_for(logging::INFO)) log.info(log_text(log_format, name, mapping.size()));
  gen.dict_params.insert(text_form(name));
  already_emitted.insert(text_form(name));
}

// ---- Nested lists ----

void DataRun::nested_list_parameters() {
  build_param_decl_map();
  already_emitted.clear();
  for (const auto& entry : working_data_pref.as_dict()) {
    const Value& name = entry.first;
    const Value& value = entry.second;
    const Value* pdecl = param_decl_map.as_dict().find(name);
    if (!pdecl || !value.is_sequence()) continue;
    Value decl_dims = dimensions_of(*pdecl);
    if (decl_dims.size() < 2) continue;
    dims = decl_dims;
    std::vector<DimLabels> keys;
    // Whether every set dimension's elements are given (by the data or the model's own value):
    // only then is a length that differs from a dimension's a fault of the data.
    bool all_given = true;
    bool labelled = true;
    try {
      for (const Value& d : decl_dims.items()) {
        const Value type = d.get("type");
        DimLabels labels;
        if (is_range_type(type)) {
          labels.kind = DimLabels::Kind::Range;
          labels.start = eval_range_bound(d.at("start"), working_data, BoundMessages::NamesNode);
          labels.end = eval_range_bound(d.at("end"), working_data, BoundMessages::NamesNode);
        } else if (is_text(type, "named_set_dimension")) {
          // A set the working data lacks may still be given in the model (a tuple set written
          // inline): its declared elements label the rows, which the script reads by element.
          Value held = resolve_set_elems(d.at("name"));
          if (held.is_none()) all_given = false;
          labels.kind = DimLabels::Kind::Elements;
          labels.elements = normalize_set_elems(held).items();
        } else {
          labelled = false;
          break;
        }
        keys.push_back(std::move(labels));
      }
    } catch (const std::exception&) {
      labelled = false;
    }
    if (!labelled || keys.empty()) continue;

    const std::size_t ndims = keys.size();
    bool depth_ok = true;
    bool in_bounds = true;
    std::size_t leaves = 0;
    flatten_positions(value, [&](const std::vector<std::size_t>& path, const Value&) {
      if (path.size() != ndims) {
        depth_ok = false;
        return false;
      }
      for (std::size_t d = 0; d < ndims; ++d)
        if (path[d] >= keys[d].size()) in_bounds = false;
      ++leaves;
      // Past a position out of bounds only the depths still matter: data of another shape (rows
      // of key/row pairs, say) is left to the later phases.
      return true;
    });
    if (!depth_ok) continue;
    if (all_given) {
      // Every level must hold one item per label of its dimension: a short or long row would
      // leave cells unset or values unread.
      std::function<void(const Value&, std::size_t)> check_level = [&](const Value& node,
                                                                       std::size_t d) {
        const std::size_t have = node.size();
        if (have != keys[d].size())
          throw SemanticError("Parameter '" + text_form(name) + "' data length " +
                              std::to_string(have) + " does not match declared dimension '" +
                              dimension_text(decl_dims[d], keys[d]) + "' of length " +
                              std::to_string(keys[d].size()) + " at dimension " +
                              std::to_string(d + 1) + ".");
        if (d + 1 < ndims)
          for (const Value& child : node.items()) check_level(child, d + 1);
      };
      check_level(value, 0);
    }
    if (!in_bounds) continue;
    write_flattened(name, value, keys, leaves);
  }
}

void DataRun::write_flattened(const Value& name, const Value& value,
                              const std::vector<DimLabels>& keys, std::size_t leaves) {
  // With distinct labels in every dimension each leaf has its own key, in the order of the walk,
  // so the dictionary's text is written straight from the data (a large table costs no key
  // objects); repeated labels go through a mapping, where a later leaf replaces an earlier one.
  std::vector<std::vector<std::string>> texts(keys.size());
  bool distinct = true;
  for (std::size_t d = 0; d < keys.size() && distinct; ++d) {
    if (keys[d].kind != DimLabels::Kind::Elements) continue;
    std::unordered_set<Value, PyHash, PyEq> seen;
    for (const Value& e : keys[d].elements) {
      bool fresh = false;
      try {
        fresh = seen.insert(e).second;
      } catch (const TypeError&) {
        // An element that cannot key a mapping fails where the mapping is built, as it would.
      }
      if (!fresh) {
        distinct = false;
        break;
      }
      texts[d].push_back(literal(e));
    }
  }
  std::vector<Value> key;
  if (distinct) {
    // A large table of numbers keyed by the product of the labels: one text.
    if (std::optional<std::string> text = compact_product_table(value, keys, true)) {
      gen._add_code_line(script_target(name) + " = " + *text);
      logging::Logger& log = module_logger();
      if (log.is_enabled_for(logging::INFO))
        log.info(log_text("Emitting flattened dict for '%s' with %d entries", name, leaves));
      gen.dict_params.insert(text_form(name));
      already_emitted.insert(text_form(name));
      return;
    }
  }
  Value flat;
  if (!distinct) flat = Value::dict();
  std::string line = script_target(name) + " = {";
  bool first = true;
  flatten_positions(value, [&](const std::vector<std::size_t>& path, const Value& leaf) {
    if (!distinct) {
      key.clear();
      for (std::size_t d = 0; d < keys.size(); ++d) key.push_back(keys[d].at(path[d]));
      flat.set(Value::tuple(key), leaf);
      return true;
    }
    if (!first) line += ", ";
    first = false;
    line += '(';
    for (std::size_t d = 0; d < keys.size(); ++d) {
      if (d) line += ", ";
      if (keys[d].kind == DimLabels::Kind::Range)
        line += std::to_string(keys[d].start + static_cast<std::int64_t>(path[d]));
      else
        line += texts[d][path[d]];
    }
    line += "): ";
    append_literal(line, leaf);
    return true;
  });
  if (!distinct) {
    write_mapping(name, flat, "Emitting flattened dict for '%s' with %d entries");
    return;
  }
  line += '}';
  gen._add_code_line(line);
  logging::Logger& log = module_logger();
  if (log.is_enabled_for(logging::INFO))
    log.info(log_text("Emitting flattened dict for '%s' with %d entries", name, leaves));
  gen.dict_params.insert(text_form(name));
  already_emitted.insert(text_form(name));
}

// ---- Keyed mappings and positional arrays ----

void DataRun::keyed_and_positional_parameters() {
  for (const auto& [name, value] : working_data_pref.as_dict()) {
    if (already_emitted.count(text_form(name))) continue;
    const Value* pdecl = param_decl_map.as_dict().find(name);
    if (!pdecl) continue;
    if (value.is_dict() && rows_over_tuple_set(value, *pdecl) &&
        positional_array_step(name, value, *pdecl))
      continue;
    if (value.is_dict()) {
      bool tuple_key = false;
      for (const auto& kv : value.as_dict())
        if (kv.first.is_sequence()) {
          tuple_key = true;
          break;
        }
      if (tuple_key && keyed_mapping_step(name, value, *pdecl)) continue;
      if (dimensions_of(*pdecl).size() > 1 && positional_array_step(name, value, *pdecl)) continue;
    }
    // Rows given by position whose inner levels are keyed (a list of mappings) are read level by
    // level as a mapping of lists is: no other phase can key them, and the shape check below
    // would take each keyed level for a lone value.
    if (value.is_sequence() && keyed_below(value, dimensions_of(*pdecl).size()) &&
        positional_array_step(name, value, *pdecl))
      continue;
    if (value.is_sequence())
      lowering_node(*pdecl, [&, &value = value, &name = name] {
        check_shape(value, dimensions_of(*pdecl), working_data, name);
      });
  }
}

bool DataRun::rows_over_tuple_set(const Value& value, const Value& pdecl) {
  // Rows keyed by the elements of a tuple set that is the first dimension: each key is one
  // element, not one component per dimension, so the rows are read level by level as any
  // mapping of rows is (a composite-key reading would write a row per key that the script
  // cannot index).
  Value d = dimensions_of(pdecl);
  if (d.size() < 2 || !is_text(d[0].get("type"), "named_set_dimension")) return false;
  Value set_decl = find_declaration(d[0].get("name"));
  if (!set_decl.is_dict() || !is_tuple_set_type(set_decl.get("type"))) return false;
  if (value.size() == 0) return false;
  for (const auto& kv : value.as_dict())
    if (!kv.first.is_sequence() || !(kv.second.is_sequence() || kv.second.is_dict())) return false;
  return true;
}

bool DataRun::keyed_mapping_step(const Value& name, const Value& value, const Value& pdecl) {
  dims = dimensions_of(pdecl);
  // A parameter of one dimension is read by its index alone (`p[i]`, a tuple-set element being
  // one index), so its keys are the one component, never a tuple holding it.
  const bool one_dimension = dims.size() == 1;
  auto one_dimension_key = [one_dimension](const Value& key) -> Value {
    return one_dimension && key.is_tuple() && key.size() == 1 ? key[0] : key;
  };
  std::set<std::size_t> key_lengths;
  for (const auto& kv : value.as_dict())
    key_lengths.insert(kv.first.is_sequence() ? kv.first.size() : 1);
  if (key_lengths.size() != 1 || *key_lengths.begin() != dims.size()) return false;
  try {
    bool has_list_vals = false;
    for (const auto& kv : value.as_dict())
      if (kv.second.is_sequence()) {
        has_list_vals = true;
        break;
      }
    bool all_full = true;
    for (const auto& kv : value.as_dict())
      if (!is_full_key(kv.first)) {
        all_full = false;
        break;
      }
    if (!has_list_vals && all_full) {
      Value norm = Value::dict();
      for (const auto& [k, v] : value.as_dict()) norm.set(one_dimension_key(as_tuple(k)), v);
      write_mapping(name, norm, "Emitting normalized scalar mapping for '%s' with %d entries");
      return true;
    }
    if (has_list_vals && !all_full && dims.size() == 2 &&
        is_text(dims[0].get("type"), "named_set_dimension") &&
        is_text(dims[1].get("type"), "named_set_dimension")) {
      Value set1_elems;
      try {
        set1_elems = tuple_set_elements(text_form(dims[1].get("name")), gen.ast, working_data);
      } catch (const std::exception&) {
        set1_elems = Value();
      }
      if (!set1_elems.is_none() && set1_elems.truthy()) {
        std::vector<Value> set1_norm;
        for (const Value& e : iteration_items(set1_elems)) set1_norm.push_back(as_tuple(e));
        Value flat = Value::dict();
        bool fits = true;
        for (const auto& [k, row] : value.as_dict()) {
          if (!row.is_sequence() || row.size() != set1_norm.size()) {
            fits = false;
            break;
          }
          const Value key_obj = as_tuple(k);
          for (std::size_t idx = 0; idx < set1_norm.size(); ++idx)
            flat.set(Value::tuple({key_obj, set1_norm[idx]}), row[idx]);
        }
        if (fits && flat.size() != 0) {
          write_mapping(name, flat, "Emitting expanded flat mapping for '%s' with %d entries");
          return true;
        }
      }
    }
    Value norm = Value::dict();
    for (const auto& [k, v] : value.as_dict())
      norm.set(one_dimension_key(k.is_sequence() ? as_tuple(k) : Value::tuple({k})), v);
    write_mapping(name, norm, "Emitting fallback normalized mapping for '%s' with %d entries");
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

Value DataRun::pos_to_label(std::size_t dim_idx, std::size_t j, std::size_t provided_len,
                            const Value& name, const Value& row_key) {
  const DimLabels& labels = labels_per_dim[dim_idx];
  if (labels.known()) {
    if (provided_len == labels.size()) return labels.at(j);
    const Value& dim = dims[dim_idx];
    const std::string dim_name = dimension_text(dim, labels);
    std::string head = "Parameter '" + text_form(name) + "' row for " + py_repr(row_key) + " has " +
                       std::to_string(provided_len) + " values but declared ";
    if (labels.kind == DimLabels::Kind::Range)
      throw SemanticError(head + "range '" + dim_name + "' expects " +
                          std::to_string(labels.size()) + ".");
    throw SemanticError(head + "set '" + dim_name + "' has " + std::to_string(labels.size()) +
                        " elements.");
  }
  if (starts_per_dim[dim_idx])
    return Value(*starts_per_dim[dim_idx] + static_cast<std::int64_t>(j));
  return Value(static_cast<std::int64_t>(j) + 1);
}

void DataRun::flatten(const Value& node, std::size_t dim_idx, std::vector<Value>& prefix,
                      const LeafSink& out, const Value& name) {
  const bool last = dim_idx + 1 == dims.size();
  auto place = [&](Value key_item, const Value& child) {
    prefix.push_back(std::move(key_item));
    if (last)
      out(prefix, child);
    else
      flatten(child, dim_idx + 1, prefix, out, name);
    prefix.pop_back();
  };
  auto row_key = [&]() { return prefix.size() == 1 ? prefix[0] : Value::tuple(prefix); };
  if (node.is_dict()) {
    for (const auto& [k, v] : node.as_dict()) place(to_key(k), v);
  } else if (node.is_sequence()) {
    const auto& items = node.items();
    for (std::size_t j = 0; j < items.size(); ++j)
      place(pos_to_label(dim_idx, j, items.size(), name, row_key()), items[j]);
  } else {
    const DimLabels& labels = labels_per_dim[dim_idx];
    if (labels.known() && labels.size() != 1)
      throw SemanticError("Parameter '" + text_form(name) + "' expected a " +
                          std::to_string(dims.size() - dim_idx) +
                          "D array, got scalar at dimension " + std::to_string(dim_idx + 1) + ".");
    place(pos_to_label(dim_idx, 0, 1, name, row_key()), node);
  }
}

bool DataRun::positional_array_step(const Value& name, const Value& value, const Value& pdecl) {
  dims = dimensions_of(pdecl);
  labels_per_dim.clear();
  starts_per_dim.clear();
  for (const Value& d : dims.items()) labels_per_dim.push_back(dim_labels(d));
  for (const Value& d : dims.items()) starts_per_dim.push_back(dim_start(d));
  // Keys within one level of the data are distinct (a mapping's keys, or positions), so with
  // distinct labels every leaf has its own key and the text is written as the walk goes; repeated
  // labels go through a mapping, where a later leaf replaces an earlier one.
  bool distinct = true;
  for (const DimLabels& labels : labels_per_dim) {
    if (labels.kind != DimLabels::Kind::Elements) continue;
    std::unordered_set<Value, PyHash, PyEq> seen;
    for (const Value& e : labels.elements) {
      bool fresh = false;
      try {
        fresh = seen.insert(e).second;
      } catch (const TypeError&) {
        // Such a label fails where the mapping is built, as it would.
      }
      if (!fresh) distinct = false;
    }
  }
  try {
    std::vector<Value> prefix;
    std::string line = script_target(name) + " = {";
    std::size_t count = 0;
    Value dict_val = Value::dict();
    std::optional<std::string> compact;
    // A large table of numbers keyed by the product of the labels: one text.
    if (distinct) compact = compact_product_table(value, labels_per_dim, false);
    if (compact) {
      line = script_target(name) + " = " + *compact;
      count = 1;
    } else if (distinct) {
      flatten(
          value, 0, prefix,
          [&](const std::vector<Value>& key, const Value& leaf) {
            if (count++) line += ", ";
            append_literal(line, Value::tuple(key));
            line += ": ";
            append_literal(line, leaf);
          },
          name);
      line += '}';
    } else {
      flatten(
          value, 0, prefix,
          [&](const std::vector<Value>& key, const Value& leaf) {
            dict_val.set(Value::tuple(key), leaf);
          },
          name);
      count = dict_val.size();
      line = script_target(name) + " = " + table_literal(dict_val);
    }
    if (count == 0) return false;
    gen._add_code_line(line);
    gen.dict_params.insert(text_form(name));
    already_emitted.insert(text_form(name));
    return true;
  } catch (const SemanticError&) {
    throw;
  } catch (const std::exception&) {
    return false;
  }
}

// ---- The last loop: row tables, lists over a range, lists over a set ----

void DataRun::last_parameter_loop() {
  build_param_decl_map();
  logging::Logger& log = module_logger();
  for (const auto& [name, value] : working_data_pref.as_dict()) {
    if (already_emitted.count(text_form(name))) continue;
    const Value* pdecl = param_decl_map.as_dict().find(name);
    if (pdecl && row_table_paths(name, value, *pdecl)) continue;
    if (pdecl && log.is_enabled_for(logging::DEBUG))
      log.debug("_generate_data_declarations: Emitting parameter " + text_form(name) + " type=" +
                text_form(pdecl->get("type")) + " dims=" + text_form(pdecl->get("dimensions")));
    if (!find_declaration(name, {"typed_set", "typed_set_external"}).is_none()) {
      write_typed_set(name, unwrap_set_record(value));
      continue;
    }
    if (!pdecl) continue;
    if (named_range_cases(name, value, *pdecl)) continue;
    named_set_case(name, value, *pdecl);
  }
}

bool DataRun::row_table_paths(const Value& name, const Value& value, const Value& pdecl) {
  Value d = dimensions_of(pdecl);
  if (d.size() != 2 || !is_text(d[0].get("type"), "named_set_dimension") ||
      !is_text(d[1].get("type"), "named_range_dimension"))
    return false;
  const Value& range_dim = d[1];
  const std::string pname = text_form(name);

  if (value.is_dict()) {
    for (const auto& kv : value.as_dict())
      if (!kv.second.is_sequence()) return false;
    auto [start, end] = get_range_bounds(range_dim);
    const std::int64_t expected = range_length(start, end);
    Value dict_val = Value::dict();
    for (const auto& [k, row] : value.as_dict()) {
      if (static_cast<std::int64_t>(row.size()) != expected)
        throw SemanticError("Parameter '" + pname + "' row for key " + text_form(k) +
                            " has length " + std::to_string(row.size()) + "; expected " +
                            std::to_string(expected) + ".");
      const Value key_obj = as_tuple(k);
      for (std::int64_t p = start; p <= end; ++p)
        dict_val.set(Value::tuple({key_obj, Value(p)}), row[static_cast<std::size_t>(p - start)]);
    }
    gen._add_code_line(script_target(name) + " = " + table_literal(dict_val));
    gen.dict_params.insert(pname);
    return true;
  }

  if (!value.is_list() || value.size() == 0) return false;
  const Value& set_name = d[0].at("name");
  Value set_elems = tuple_set_elements(text_form(set_name), gen.ast, working_data);
  // A tuple element is the tuple of its fields; a plain element stays itself, as the translator's
  // (element, position) look-up spells it.
  std::vector<Value> set_norm;
  if (!set_elems.is_none())
    for (const Value& e : iteration_items(set_elems)) set_norm.push_back(as_tuple(e));
  auto [start, end] = get_range_bounds(range_dim);
  const std::int64_t expected = range_length(start, end);
  const auto& rows = value.items();
  auto row_fits = [&](const Value& row) {
    return row.is_sequence() && static_cast<std::int64_t>(row.size()) == expected;
  };

  bool all_pairs = true;
  bool pairs_of_rows = true;
  for (const Value& item : rows) {
    if (!item.is_sequence() || item.size() != 2) {
      all_pairs = false;
      pairs_of_rows = false;
      break;
    }
    if (!item[1].is_sequence()) pairs_of_rows = false;
  }
  logging::Logger& log = module_logger();
  if (all_pairs) {
    Value dict_val = Value::dict();
    bool abandoned = false;
    for (const Value& item : rows) {
      const Value& row = item[1];
      if (!row_fits(row)) {
        // Every item is a key with its row: a row of another length is a fault of the data.
        if (pairs_of_rows)
          throw SemanticError("Parameter '" + pname + "' row for " + py_repr(item[0]) + " has " +
                              std::to_string(row.size()) + " values but declared range '" +
                              text_form(range_dim.get("name")) + "' expects " +
                              std::to_string(expected) + ".");
        abandoned = true;
        break;
      }
      const Value key_obj = as_tuple(item[0]);
      const auto& cells = row.items();
      for (std::size_t p = 0; p < cells.size(); ++p)
        dict_val.set(Value::tuple({key_obj, Value(start + static_cast<std::int64_t>(p))}),
                     cells[p]);
    }
    if (!abandoned && dict_val.size() != 0) {
      gen._add_code_line(script_target(name) + " = " + table_literal(dict_val));
      if (log.is_enabled_for(logging::INFO))
        log.info(log_text("Emitting tuple-range flattened dict for '%s' with %d entries", name,
                          dict_val.size()));
      gen.dict_params.insert(pname);
      return true;
    }
  }

  bool all_rows = true;
  for (const Value& row : rows)
    if (!row.is_sequence()) all_rows = false;
  if (!all_rows) return false;
  if (set_norm.empty()) return false;  // no elements to pair the rows with
  if (rows.size() != set_norm.size())
    throw SemanticError("Parameter '" + pname + "' has " + std::to_string(rows.size()) +
                        " rows but declared set '" + text_form(set_name) + "' has " +
                        std::to_string(set_norm.size()) + " elements.");
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (!row_fits(rows[i]))
      throw SemanticError("Parameter '" + pname + "' row for " + py_repr(set_norm[i]) + " has " +
                          std::to_string(rows[i].size()) + " values but declared range '" +
                          text_form(range_dim.get("name")) + "' expects " +
                          std::to_string(expected) + ".");
  Value dict_val = Value::dict();
  for (std::size_t i = 0; i < set_norm.size(); ++i)
    for (std::int64_t p = start; p <= end; ++p)
      dict_val.set(Value::tuple({set_norm[i], Value(p)}),
                   rows[i][static_cast<std::size_t>(p - start)]);
  gen._add_code_line(script_target(name) + " = " + table_literal(dict_val));
  if (log.is_enabled_for(logging::INFO))
    log.info(log_text("Emitting row-major flattened dict for '%s' with %d entries", name,
                      dict_val.size()));
  gen.dict_params.insert(pname);
  return true;
}

bool DataRun::named_range_cases(const Value& name, const Value& value, const Value& pdecl) {
  if (!value.is_list() || value.size() == 0) return false;
  Value d = dimensions_of(pdecl);
  if (d.size() != 1 || !is_text(d[0].get("type"), "named_range_dimension")) return false;
  const Value range_name = d[0].get("name");
  const std::string pname = text_form(name);
  const auto& items = value.items();

  Value set_decl = find_declaration(range_name, {"typed_set", "typed_set_external"});
  if (set_decl.is_dict() && set_decl.size() > 0 && data_dict.has(range_name)) {
    const std::vector<Value> elems = iteration_items(unwrap_set_record(data_dict.at(range_name)));
    if (elems.size() != items.size())
      throw SemanticError("Parameter '" + pname + "' has " + std::to_string(items.size()) +
                          " items but declared set '" + text_form(range_name) + "' has " +
                          std::to_string(elems.size()) + " elements.");
    Value dict_val = Value::dict();
    for (std::size_t i = 0; i < elems.size(); ++i) dict_val.set(to_key(elems[i]), items[i]);
    gen._add_code_line(script_target(name) + " = " + table_literal(dict_val));
    gen.dict_params.insert(pname);
    return true;
  }

  std::optional<std::pair<std::int64_t, std::int64_t>> bounds;
  Value range_decl = find_declaration(range_name, {"range_declaration_inline"});
  if (range_decl.is_dict() && range_decl.size() > 0) {
    const Value& start = range_decl.at("start");
    const Value& end = range_decl.at("end");
    std::int64_t start_idx = eval_range_bound(start, working_data, BoundMessages::NamesOperator);
    bounds = {start_idx, eval_range_bound(end, working_data, BoundMessages::NamesOperator)};
  } else {
    // A range declared otherwise (its bounds on the dimension itself, or a range given in the
    // data) keys its values the same way: by position the script would misread a range that
    // does not start at 1.
    Value s_node = d[0].get("start"), e_node = d[0].get("end");
    Value rd = working_data.get(range_name);
    if ((s_node.is_dict() && e_node.is_dict()) ||
        (rd.is_dict() && is_text(rd.get("type"), "range_data")))
      bounds = get_range_bounds(d[0]);
  }
  if (!bounds) return false;
  const std::int64_t expected = range_length(bounds->first, bounds->second);
  if (static_cast<std::int64_t>(items.size()) != expected)
    throw SemanticError("Parameter '" + pname + "' has " + std::to_string(items.size()) +
                        " items but declared range '" + text_form(range_name) + "' expects " +
                        std::to_string(expected) + ".");
  Value dict_val = Value::dict();
  for (std::size_t i = 0; i < items.size(); ++i)
    dict_val.set(Value(bounds->first + static_cast<std::int64_t>(i)), items[i]);
  gen._add_code_line(script_target(name) + " = " + table_literal(dict_val));
  gen.dict_params.insert(pname);
  return true;
}

void DataRun::named_set_case(const Value& name, const Value& value, const Value& pdecl) {
  if (!value.is_list() || value.size() == 0) return;
  Value d = dimensions_of(pdecl);
  if (d.size() != 1 || !is_text(d[0].get("type"), "named_set_dimension")) return;
  const Value set_name = d[0].get("name");
  Value set_decl =
      find_declaration(set_name, {"set_of_tuples", "set_of_tuples_external", "typed_set",
                                  "typed_set_external", "set_declaration"});
  Value elems;
  if (!set_decl.is_none()) {
    if (is_tuple_set_type(set_decl.get("type")))
      elems = tuple_set_elements(text_form(set_name), gen.ast, data_dict);
    else if (data_dict.has(set_name))
      elems = data_dict.at(set_name);
    else
      elems = set_decl.has("value") ? set_decl.at("value") : Value::list();
    elems = unwrap_set_record(elems);
  }
  if (elems.is_none() && data_dict.has(set_name)) elems = unwrap_set_record(data_dict.at(set_name));
  // A set whose elements are given nowhere gives nothing to key the values with.
  if (elems.is_none()) return;
  const std::vector<Value> keys = iteration_items(elems);
  const auto& items = value.items();
  if (keys.size() != items.size())
    throw SemanticError("Parameter '" + text_form(name) + "' has " + std::to_string(items.size()) +
                        " items but declared set '" + text_form(set_name) + "' has " +
                        std::to_string(keys.size()) + " elements.");
  Value dict_val = Value::dict();
  for (std::size_t i = 0; i < keys.size(); ++i) dict_val.set(to_key(keys[i]), items[i]);
  gen._add_code_line(script_target(name) + " = " + table_literal(dict_val));
  gen.dict_params.insert(text_form(name));
}

}  // namespace zelmar::grb_emitter::data_section
