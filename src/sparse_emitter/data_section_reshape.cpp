// Reshaping of parameter data by the declared index sets: the elements of a named set, data that
// mixes keyed and positional arrays, and data over a named set and a named range, over two named
// sets, over a (tuple) set and a range, and over one set of tuples.
// Each pass builds the new mapping whole and only then replaces the entry, so a conversion that
// fails leaves the entry as it was. Rows that do not fit the declared sets and ranges are refused
// with the parameter's name and the lengths: a row is never dropped and never cut short.
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "shared_types/pytext.hpp"
#include "sparse_emitter/data_section.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/lookup_caches.hpp"
#include "sparse_emitter/sparse_emitter.hpp"
#include "sparse_emitter/tuple_set_reader.hpp"

namespace zelmar::sparse_emitter::data_section {

namespace {

Value dimensions_of(const Value& decl) {
  Value dims = decl.get("dimensions");
  return dims.is_none() ? Value::list() : dims;
}

// The dimensions of a parameter declaration whose dimension nodes are of exactly these types, in
// order; None for every other declaration.
Value parameter_dims(const Value& decl, std::initializer_list<std::string_view> types) {
  if (!is_parameter_decl_type(decl.get("type"))) return Value();
  Value dims = dimensions_of(decl);
  if (!dims.is_sequence() || dims.size() != types.size()) return Value();
  std::size_t d = 0;
  for (std::string_view type : types)
    if (!is_text(dims[d++].get("type"), type)) return Value();
  return dims;
}

bool is_row_mapping(const Value& val) {
  if (!val.is_dict()) return false;
  for (const auto& kv : val.as_dict())
    if (!kv.second.is_sequence() && !kv.second.is_dict()) return false;
  return true;
}

bool all_rows_are_sequences(const Value& val) {
  for (const Value& row : val.items())
    if (!row.is_sequence()) return false;
  return true;
}

// An element made a tuple key: a tuple stays, a list becomes the tuple of its items, any other
// value the one-item tuple holding it.
// A list or tuple as a tuple of its items; any other value unchanged (not yet checked as a key).
Value tuple_shape(const Value& v) { return v.is_list() ? Value::tuple(v.items()) : v; }

Value tuple_key(const Value& e) {
  if (e.is_tuple()) return e;
  if (e.is_list()) return Value::tuple(e.items());
  return Value::tuple({e});
}

// A tuple of the items of a tuple-set declaration's entry ({"elements": [...]} or a sequence).
Value declared_tuple(const Value& entry) {
  if (entry.is_dict() && entry.has("elements"))
    return Value::tuple(Items(entry.at("elements")).get());
  return Value::tuple(Items(entry).get());
}

std::string rows_message(const Value& param, std::size_t rows, const char* what,
                         const Value& set_name, std::size_t elements) {
  return "Parameter '" + text_form(param) + "' has " + std::to_string(rows) + " rows but " + what +
         " '" + text_form(set_name) + "' has " + std::to_string(elements) + " elements.";
}

[[noreturn]] void row_against_range(const Value& param, const Value& key, std::size_t len,
                                    const Value& range_name, std::int64_t expected) {
  throw SemanticError("Parameter '" + text_form(param) + "' row for " + py_repr(key) + " has " +
                      std::to_string(len) + " values but declared range '" + text_form(range_name) +
                      "' expects " + std::to_string(expected) + ".");
}

[[noreturn]] void row_against_set(const Value& param, const Value& key, std::size_t len,
                                  const Value& set_name, std::size_t expected) {
  throw SemanticError("Parameter '" + text_form(param) + "' row for " + py_repr(key) + " has " +
                      std::to_string(len) + " values but declared set '" + text_form(set_name) +
                      "' has " + std::to_string(expected) + " elements.");
}

// {start: row[0], start+1: row[1], ...} as reals.
Value range_row(const Value& row, std::int64_t start) {
  Value inner = Value::dict();
  const auto& items = row.items();
  inner.as_dict().reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i)
    inner.set(Value(start + static_cast<std::int64_t>(i)), Value(float_conversion(items[i])));
  return inner;
}

// Whether `v`, down to `levels` levels, holds a positional array (list) and a keyed array
// (mapping) at some of them.
void shape_kinds(const Value& v, std::size_t levels, bool& lists, bool& mappings) {
  if (levels == 0 || (lists && mappings)) return;
  if (v.is_list()) {
    lists = true;
    for (const Value& item : v.items()) shape_kinds(item, levels - 1, lists, mappings);
  } else if (v.is_dict()) {
    mappings = true;
    for (const auto& kv : v.as_dict()) shape_kinds(kv.second, levels - 1, lists, mappings);
  }
}

// `v` from dimension `level` on as nested mappings: a positional array's items are keyed by the
// values of their dimension in order, a keyed array keeps its keys; numbers become reals, as the
// other passes make them. None when a level cannot be keyed (a dimension whose values are not
// known here, or an array of another length): the data then stays as it is.
Value keyed_levels(const Value& v, const std::vector<std::optional<std::vector<Value>>>& keys,
                   std::size_t level) {
  if (level == keys.size()) return v.is_number() ? Value(float_conversion(v)) : v;
  Value out = Value::dict();
  if (v.is_list()) {
    const auto& items = v.items();
    if (!keys[level] || keys[level]->size() != items.size()) return Value();
    out.as_dict().reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      Value inner = keyed_levels(items[i], keys, level + 1);
      if (inner.is_none()) return Value();
      out.set(normalized_key((*keys[level])[i]), inner);
    }
    return out;
  }
  if (!v.is_dict()) return Value();
  out.as_dict().reserve(v.size());
  for (const auto& [k, item] : v.as_dict()) {
    Value inner = keyed_levels(item, keys, level + 1);
    if (inner.is_none()) return Value();
    out.set(normalized_key(k), inner);
  }
  return out;
}

}  // namespace

void DataSectionRun::key_mixed_shapes() {
  // A positional array is read by position and a keyed array by key; where one is nested in the
  // other, the lookups would read an element of an int set as a position (or a position as a
  // key) and pick another item. Keying every level by the dimension's values reads both alike.
  for (const Value& decl : declarations()) {
    if (!is_parameter_decl_type(decl.get("type"))) continue;
    Value dims = dimensions_of(decl);
    if (!dims.is_sequence() || dims.size() < 2) continue;
    const Value& name = decl.at("name");
    Value val = data.get(name);
    if (!val.is_list() && !val.is_dict()) continue;
    bool lists = false, mappings = false;
    shape_kinds(val, dims.size(), lists, mappings);
    if (!lists || !mappings) continue;

    std::vector<std::optional<std::vector<Value>>> keys(dims.size());
    for (std::size_t d = 0; d < dims.size(); ++d) {
      const Value& dim = dims[d];
      const Value type = dim.get("type");
      try {
        if (is_text(type, "named_set_dimension")) {
          Value elems = resolve_set_elems(dim.at("name"));
          if (elems.is_list()) keys[d] = elems.items();
        } else if (is_text(type, "named_range_dimension") || is_text(type, "range_index")) {
          auto [start, end] = get_range_bounds(dim);
          std::vector<Value> values;
          if (end >= start) values.reserve(static_cast<std::size_t>(end - start + 1));
          for (std::int64_t i = start; i <= end; ++i) values.emplace_back(i);
          keys[d] = std::move(values);
        }
      } catch (const PyError&) {
        // Values that cannot be known here leave positional data at this level unkeyed.
      }
    }
    Value keyed = keyed_levels(val, keys, 0);
    if (!keyed.is_none()) data.set(name, keyed);
  }
}

Value DataSectionRun::resolve_set_elems(const Value& set_name) {
  if (data.has(set_name)) {
    Items elements(unwrap_set_record(data.at(set_name)));
    std::vector<Value> out;
    out.reserve(elements.size());
    for (const Value& e : elements.get())
      out.push_back(e.is_sequence() ? Value::tuple(e.items()) : e);
    return Value::list(std::move(out));
  }
  for (const Value& decl : declarations()) {
    if (decl.get("name") != set_name) continue;
    Value type = decl.get("type");
    Value value = unwrap_set_record(decl.get("value"));
    if (is_text(type, "typed_set") || is_text(type, "set_declaration"))
      return value.truthy() ? value : Value::list();
    if (is_text(type, "set_of_tuples") && value.truthy()) {
      Items entries(value);
      std::vector<Value> out;
      out.reserve(entries.size());
      for (const Value& entry : entries.get()) out.push_back(declared_tuple(entry));
      return Value::list(std::move(out));
    }
  }
  return Value();
}

void DataSectionRun::reshape_set_and_range() {
  for (const Value& decl : declarations()) {
    Value dims = parameter_dims(decl, {"named_set_dimension", "named_range_dimension"});
    if (dims.is_none()) continue;
    const Value& name = decl.at("name");
    Value val = data.get(name);
    if (val.is_none()) continue;
    const Value& set_name = dims[0].at("name");
    std::int64_t start = 0, end = 0;
    try {
      start = eval_range_bound(BoundEvaluator::DriverLocal, dims[1].at("start"), data);
      end = eval_range_bound(BoundEvaluator::DriverLocal, dims[1].at("end"), data);
    } catch (const std::exception&) {
      // Bounds that cannot be read here are left to the later passes; the data stays as it is.
      continue;
    }
    const std::int64_t expected_len = end - start + 1;
    const Value range_name = dims[1].get("name");
    Value elems = resolve_set_elems(set_name);

    if (is_row_mapping(val)) {
      Value result = Value::dict();
      for (const auto& [k, row] : val.as_dict()) {
        Value outer = normalized_key(k);
        Value inner = Value::dict();
        if (row.is_dict()) {
          for (const auto& [rk, rv] : row.as_dict()) {
            Value key(int_conversion(rk));
            inner.set(key, Value(float_conversion(rv)));
          }
        } else {
          if (static_cast<std::int64_t>(row.size()) != expected_len)
            row_against_range(name, k, row.size(), range_name, expected_len);
          inner = range_row(row, start);
        }
        result.set(outer, inner);
      }
      if (result.size() != 0) data.set(name, result);
      continue;
    }

    if (val.is_list() && !elems.is_none() && all_rows_are_sequences(val)) {
      const auto& keys = elems.items();
      const auto& rows = val.items();
      if (keys.size() != rows.size()) {
        // A set without elements gives nothing to compare the rows with.
        if (keys.empty()) continue;
        throw SemanticError(rows_message(name, rows.size(), "declared set", set_name, keys.size()));
      }
      for (std::size_t p = 0; p < rows.size(); ++p)
        if (static_cast<std::int64_t>(rows[p].size()) != expected_len)
          row_against_range(name, keys[p], rows[p].size(), range_name, expected_len);
      Value result = Value::dict();
      result.as_dict().reserve(keys.size());
      for (std::size_t p = 0; p < keys.size(); ++p) {
        Value outer = tuple_shape(keys[p]);
        Value inner = range_row(rows[p], start);
        result.set(hashable_key(outer), inner);
      }
      data.set(name, result);
    }
  }
}

void DataSectionRun::reshape_two_sets() {
  for (const Value& decl : declarations()) {
    Value dims = parameter_dims(decl, {"named_set_dimension", "named_set_dimension"});
    if (dims.is_none()) continue;
    const Value& name = decl.at("name");
    Value val = data.get(name);
    if (val.is_none()) continue;
    const Value& set1 = dims[0].at("name");
    const Value& set2 = dims[1].at("name");
    Value keys1 = resolve_set_elems(set1);
    Value keys2 = resolve_set_elems(set2);
    if (keys1.is_none() || keys2.is_none() || py_len(keys1) == 0 || py_len(keys2) == 0) continue;
    const Items k1(keys1), k2(keys2);
    std::vector<Value> inner_keys;
    inner_keys.reserve(k2.size());
    for (const Value& k : k2.get()) inner_keys.push_back(normalized_key(k));

    auto row_of = [&](const Value& row) {
      Value inner = Value::dict();
      inner.as_dict().reserve(inner_keys.size());
      const auto& items = row.items();
      for (std::size_t j = 0; j < inner_keys.size(); ++j)
        inner.set(inner_keys[j], Value(float_conversion(items[j])));
      return inner;
    };

    if (val.is_list() && all_rows_are_sequences(val)) {
      const auto& rows = val.items();
      if (rows.size() != k1.size())
        throw SemanticError(rows_message(name, rows.size(), "declared set", set1, k1.size()));
      for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].size() != inner_keys.size())
          row_against_set(name, k1.get()[i], rows[i].size(), set2, inner_keys.size());
      Value result = Value::dict();
      result.as_dict().reserve(rows.size());
      for (std::size_t i = 0; i < rows.size(); ++i) {
        Value outer = tuple_shape(k1.get()[i]);
        Value inner = row_of(rows[i]);
        result.set(hashable_key(outer), inner);
      }
      data.set(name, result);
      continue;
    }

    if (is_row_mapping(val)) {
      Value result = Value::dict();
      for (const auto& [k, row] : val.as_dict()) {
        Value outer = normalized_key(k);
        if (row.is_dict()) {
          Value inner = Value::dict();
          for (const auto& [rk, rv] : row.as_dict()) {
            Value key = normalized_key(rk);
            inner.set(key, Value(float_conversion(rv)));
          }
          result.set(outer, inner);
        } else {
          if (row.size() != inner_keys.size())
            row_against_set(name, k, row.size(), set2, inner_keys.size());
          result.set(outer, row_of(row));
        }
      }
      if (result.size() != 0) data.set(name, result);
    }
  }
}

void DataSectionRun::reshape_tuple_set_and_range() {
  for (const Value& decl : declarations()) {
    Value dims = parameter_dims(decl, {"named_set_dimension", "named_range_dimension"});
    if (dims.is_none()) continue;
    const Value& name = decl.at("name");
    if (!data.get(name).is_list()) continue;
    const Value& set_name = dims[0].at("name");
    const Value& range_dim = dims[1];
    Value rows = data.get(name);

    Value set_decl = find_decl_fast(gen, set_name, "set_of_tuples");
    if (!set_decl.is_dict() || set_decl.size() == 0)
      set_decl = find_decl_fast(gen, set_name, "set_of_tuples_external");

    Value elements;
    if (data.has(set_name)) {
      elements = unwrap_set_record(data.at(set_name));
    } else {
      Value declared = set_decl.is_dict() ? unwrap_set_record(set_decl.get("value")) : Value();
      if (!declared.truthy()) continue;
      std::vector<Value> tuples;
      const Items entries(declared);
      for (const Value& entry : entries.get()) tuples.push_back(declared_tuple(entry));
      elements = Value::list(std::move(tuples));
    }
    if (elements.is_none()) continue;

    std::vector<Value> keys;
    {
      Items items(elements);
      keys.reserve(items.size());
      for (const Value& e : items.get()) keys.push_back(tuple_key(e));
    }
    auto [start, end] = get_range_bounds(range_dim);
    const std::int64_t expected_len = end - start + 1;

    const auto& row_items = rows.items();
    if (!all_rows_are_sequences(rows)) continue;
    if (keys.size() != row_items.size()) {
      if (keys.empty()) continue;
      throw SemanticError(
          rows_message(name, row_items.size(), "declared set", set_name, keys.size()));
    }
    for (std::size_t p = 0; p < row_items.size(); ++p)
      if (static_cast<std::int64_t>(row_items[p].size()) != expected_len)
        row_against_range(name, keys[p], row_items[p].size(), range_dim.get("name"), expected_len);

    Value result = Value::dict();
    result.as_dict().reserve(keys.size());
    for (std::size_t p = 0; p < keys.size(); ++p) {
      Value inner = range_row(row_items[p], start);
      result.set(hashable_key(keys[p]), inner);
    }
    data.set(name, result);
  }
}

void DataSectionRun::reshape_tuple_set_list() {
  // A parameter over one set of tuples given as a plain list holds its values in the set's order.
  // Every reader of such a parameter looks it up by the tuple itself, so the list becomes the
  // mapping from each element's tuple key to its value, as the model's own arrays over tuple sets
  // are written. A list of another length than the set is refused: a value is never dropped and
  // never left without its element.
  for (const Value& decl : declarations()) {
    Value dims = parameter_dims(decl, {"named_set_dimension"});
    if (dims.is_none()) continue;
    const Value& name = decl.at("name");
    Value rows = data.get(name);
    if (!rows.is_list()) continue;
    const Value& set_name = dims[0].at("name");
    if (find_decl_fast(gen, set_name, "set_of_tuples").is_none() &&
        find_decl_fast(gen, set_name, "set_of_tuples_external").is_none())
      continue;
    Value elements = read_tuple_set(text_form(set_name), gen.ast, data);
    // A set whose elements are known nowhere gives nothing to pair the values with.
    if (!elements.truthy()) continue;
    const Items element_items(elements);
    const auto& values = rows.items();
    if (values.size() != element_items.size())
      throw SemanticError("Parameter '" + text_form(name) + "' has " +
                          std::to_string(values.size()) + " items but declared set '" +
                          text_form(set_name) + "' has " + std::to_string(element_items.size()) +
                          " elements.");
    Value result = Value::dict();
    result.as_dict().reserve(values.size());
    for (std::size_t p = 0; p < values.size(); ++p) {
      const Value key = tuple_key(element_items.get()[p]);
      if (values[p].is_sequence() || values[p].is_dict())
        throw SemanticError("Parameter '" + text_form(name) + "' declared as 1-D over '" +
                            text_form(set_name) +
                            "' expects scalar values per key, but data provides an array for key " +
                            py_repr(key) + ". Use scalar values (e.g., 2.0), not [2.0].");
      result.set(hashable_key(key), values[p]);
    }
    data.set(name, result);
  }
}

}  // namespace zelmar::sparse_emitter::data_section
