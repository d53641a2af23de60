// The declaration pass of the data section: tuple types, tuple sets, typed sets (with their
// position maps), tuple arrays and inline indexed parameters, handled in declaration order so
// that their lines follow the model.
#include <string_view>

#include "shared_types/pytext.hpp"
#include "shared_types/source_pos.hpp"
#include "sparse_emitter/data_section.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/lookup_caches.hpp"
#include "sparse_emitter/script_text.hpp"
#include "sparse_emitter/sparse_emitter.hpp"
#include "sparse_emitter/tuple_set_reader.hpp"

namespace zelmar::sparse_emitter::data_section {

namespace {

bool is_label(const Value& v) { return v.is_int() || v.is_bool() || v.is_str(); }

// The item at position i of a tuple of a tuple array's data (a mapping is indexed by the position
// as its key, a text by character).
Value item_at(const Value& t, std::size_t i) {
  if (t.is_sequence()) return t.items()[i];
  if (t.is_dict()) return t.at(Value(static_cast<std::int64_t>(i)));
  return Items(t).get()[i];
}

}  // namespace

void DataSectionRun::write_position_map(const std::string& sname) {
  gen._add_code_line(sname + "_index = {v: i for i, v in enumerate(" + sname + ")}");
}

void DataSectionRun::declaration_pass() {
  param_decl_map = gen._get_param_decl_map();
  for (const Value& decl : declarations()) {
    lowering_node(decl, [&] {
      Value type = decl.get("type");
      if (is_text(type, "tuple_type")) {
        handle_tuple_type(decl);
      } else if (is_text(type, "set_of_tuples")) {
        handle_tuple_set(decl);
      } else if (is_text(type, "typed_set") || is_text(type, "typed_set_external")) {
        handle_typed_set(decl);
      } else if (is_text(type, "tuple_array") || is_text(type, "tuple_array_external")) {
        handle_tuple_array(decl);
      } else if (is_text(type, "parameter_inline_indexed")) {
        handle_inline_indexed(decl);
      }
    });
  }
}

void DataSectionRun::handle_tuple_type(const Value& decl) {
  if (!gen.tuple_types) gen.tuple_types.emplace();
  const Value& fields = decl.at("fields");
  const Value& name = decl.at("name");
  gen.tuple_types->set(text_form(name), fields);
}

void DataSectionRun::handle_tuple_set(const Value& decl) {
  const Value& name = decl.at("name");
  Value elements = read_tuple_set(text_form(name), gen.ast, data);
  if (!elements.truthy()) return;
  std::string line = script_name_of(name) + " = ";
  append_script_literal(line, elements);
  gen._add_code_line(std::move(line));
  try {
    gen.data_dict.set(hashable_key(name), elements);
  } catch (const std::exception&) {
    // A name that cannot key the mapping keeps the data as it was; the line stands.
  }
}

void DataSectionRun::handle_typed_set(const Value& decl) {
  const Value& name = decl.at("name");
  Value elements;
  bool from_data = false;
  if (data.has(name)) {
    elements = unwrap_set_record(data.at(name));
    from_data = true;
  } else {
    Value declared = unwrap_set_record(decl.get("value"));
    elements = declared.truthy() ? declared : Value::list();
  }
  const std::string sname = script_name_of(name);
  std::string line = sname + " = ";
  append_script_literal(line, elements);
  gen._add_code_line(std::move(line));
  try {
    // A list the data mapping holds already stays (a copy would be equal and cost a pass over a
    // large set); anything else becomes a new list of its items.
    const bool same_list = from_data && elements.is_list() && data.same_object(gen.data_dict) &&
                           gen.data_dict.get(name).same_object(elements);
    if (!same_list) {
      Items items(elements);
      gen.data_dict.set(hashable_key(name), Value::list(items.get()));
    }
  } catch (const std::exception&) {
    // Elements that are no collection stay as they were given.
  }
  if (!elements.is_list()) return;
  for (const Value& e : elements.items())
    if (!is_label(e)) return;
  write_position_map(sname);
}

void DataSectionRun::handle_tuple_array(const Value& decl) {
  const Value& name = decl.at("name");
  const Value& tuple_type = decl.at("tuple_type");
  const Value& index_set = decl.at("index_set");
  Value array = data.get(name);
  if (array.is_none()) return;
  const Value* fields_value =
      gen.tuple_types ? gen.tuple_types->find(text_form(tuple_type)) : nullptr;
  if (!fields_value) return;
  std::vector<Value> fields;
  const Items field_records(*fields_value);
  for (const Value& f : field_records.get()) fields.push_back(f.at("name"));

  // The index set's elements, when the data holds them as a list.
  const std::vector<Value>* index = nullptr;
  Value index_data;
  try {
    index_data = data.get(hashable_key(index_set));
  } catch (const std::exception&) {
    index_data = Value();
  }
  if (index_data.is_sequence()) index = &index_data.items();

  const std::string aname = text_form(name);
  // The tuples in index order. A keyed array (index -> tuple) is put in the index set's order, so
  // that the script's zip pairs each index with its own tuple.
  std::vector<Value> tuples;
  std::vector<Value> keyed_indices;  // a keyed array's own keys, when the index set is unknown
  if (array.is_dict()) {
    if (index) {
      if (array.size() != index->size())
        throw SemanticError("Tuple array '" + aname + "' has " + std::to_string(array.size()) +
                            " tuples but index set '" + text_form(index_set) + "' has " +
                            std::to_string(index->size()) + " elements.");
      tuples.reserve(index->size());
      for (const Value& idx : *index) {
        const Value* t = array.as_dict().find(normalized_key(idx));
        if (!t)
          throw SemanticError("Tuple array '" + aname + "' has no tuple for " + py_repr(idx) +
                              " of index set '" + text_form(index_set) + "'.");
        tuples.push_back(*t);
      }
    } else {
      for (const auto& kv : array.as_dict()) {
        keyed_indices.push_back(kv.first);
        tuples.push_back(kv.second);
      }
    }
  } else {
    tuples = Items(array).get();
  }

  std::vector<Value> records;
  records.reserve(tuples.size());
  for (const Value& t : tuples) {
    std::size_t len = py_len(t);
    if (len != fields.size())
      throw SemanticError("Tuple array '" + aname + "' has a tuple of " + std::to_string(len) +
                          " values but tuple type '" + text_form(tuple_type) + "' has " +
                          std::to_string(fields.size()) + " fields: " + py_repr(t) + ".");
    Value record = Value::dict();
    for (std::size_t i = 0; i < fields.size(); ++i)
      record.set(hashable_key(fields[i]), item_at(t, i));
    records.push_back(record);
  }
  if (index && index->size() != records.size())
    throw SemanticError("Tuple array '" + aname + "' has " + std::to_string(records.size()) +
                        " tuples but index set '" + text_form(index_set) + "' has " +
                        std::to_string(index->size()) + " elements.");

  const std::string sname = script_name_of(name);
  Value record_list = Value::list(records);
  std::string line = sname + "_data = ";
  append_script_literal(line, record_list);
  gen._add_code_line(std::move(line));
  gen._add_code_line(sname + " = {idx: rec for idx, rec in zip(" + script_name_of(index_set) +
                     ", " + sname + "_data)}");

  try {
    const std::vector<Value>* keys = index ? index : (array.is_dict() ? &keyed_indices : nullptr);
    if (!keys) return;
    Value structured = Value::dict();
    structured.as_dict().reserve(records.size());
    for (std::size_t p = 0; p < records.size(); ++p)
      structured.set(hashable_key((*keys)[p]), records[p]);
    gen.data_dict.set(hashable_key(name), structured);
  } catch (const std::exception&) {
    // Index values that cannot key a mapping leave the array as it was given.
  }
}

void DataSectionRun::handle_inline_indexed(const Value& decl) {
  Value dims = decl.get("dimensions");
  if (dims.is_none()) dims = Value::list();
  const Value& name = decl.at("name");
  bool over_tuple_set = false;
  Value set_name;
  if (dims.is_sequence() && dims.size() == 1 &&
      is_text(dims[0].at("type"), "named_set_dimension")) {
    set_name = dims[0].at("name");
    over_tuple_set = !find_decl_fast(gen, set_name, "set_of_tuples").is_none();
  }
  const std::string sname = script_name_of(name);

  if (over_tuple_set) {
    Value elements = read_tuple_set(text_form(set_name), gen.ast, data);
    std::vector<Value> keys;
    const Items element_items(elements);
    for (const Value& e : element_items.get())
      keys.push_back(e.is_tuple() ? e : Value::tuple(Items(e).get()));
    Items values(decl.at("value"));
    if (values.size() != keys.size())
      throw SemanticError("Parameter '" + text_form(name) + "' has " +
                          std::to_string(values.size()) + " values but tuple set '" +
                          text_form(set_name) + "' has " + std::to_string(keys.size()) +
                          " elements.");
    Value mapping = Value::dict();
    mapping.as_dict().reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
      mapping.set(hashable_key(keys[i]), values.get()[i]);
    std::string line = sname + " = ";
    append_script_literal(line, mapping);
    gen._add_code_line(std::move(line));
    emitted_inline_tuple_params.insert(hashable_key(name));
    return;
  }

  const Value& value = decl.at("value");
  std::string line = sname + " = ";
  append_script_literal(line, value);
  gen._add_code_line(std::move(line));
  try {
    gen.data_dict.set(hashable_key(name), value);
  } catch (const std::exception&) {
    // A name that cannot key the mapping keeps the data as it was; the line stands.
  }
}

}  // namespace zelmar::sparse_emitter::data_section
