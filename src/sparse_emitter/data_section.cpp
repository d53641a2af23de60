// The script's data section: the driver, which runs the passes in their fixed order, the
// normalisation of set records, and the value helpers the passes share.
#include "sparse_emitter/data_section.hpp"

#include <array>
#include <string_view>

#include "shared_types/pytext.hpp"
#include "shared_types/utf8.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/script_text.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace data_section {

namespace {

// Helpers turn runtime values into iterable items, hashable keys and script names, and a run
// object carries the data mapping through a fixed chain of passes that reshape it and write it
// out. Construction settles that the data is a mapping; run() then loads the parameter
// declarations and unwraps set records ahead of the shape passes. The passes return nothing, so
// each hands on its results through the mapping, the generator and the run's own fields.
constexpr std::array<std::string_view, 6> kParameterDeclTypes = {
    "parameter_external",
    "parameter_external_indexed",
    "parameter_external_explicit",
    "parameter_external_explicit_indexed",
    "parameter_inline",
    "parameter_inline_indexed"};

std::vector<Value> characters(const std::string& s) {
  std::vector<Value> out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    std::string one;
    // The decoder moves i past the code point it reads, which is what ends the loop; a two-byte
    // "é" becomes one item.
    utf8_append(one, utf8_decode_one(s, i));
    out.emplace_back(std::move(one));
  }
  return out;
}

}  // namespace

// ref_ is set only for lists and tuples. For a dict or text it stays null and get() falls back to
// own_, so an empty dict yields no items instead of an error.
Items::Items(const Value& v) : keep_(v) {
  if (v.is_sequence()) {
    ref_ = &v.items();
  } else if (v.is_dict()) {
    own_.reserve(v.size());
    for (const auto& kv : v.as_dict()) own_.push_back(kv.first);
  } else if (v.is_str()) {
    own_ = characters(v.as_str());
  } else {
    throw TypeError(std::string("'") + v.type_name() + "' object is not iterable");
  }
}

const Value& hashable_key(const Value& key) {
  (void)py_hash(key);  // raises TypeError for lists and dicts, also inside tuples
  return key;
}

// Only the outer level is converted: [1, 2] becomes (1, 2), but [[1], 2] becomes ([1], 2), whose
// inner list still raises TypeError.
Value normalized_key(const Value& v) {
  if (v.is_sequence()) {
    Value t = v.is_tuple() ? v : Value::tuple(v.items());
    hashable_key(t);
    return t;
  }
  hashable_key(v);
  return v;
}

bool is_set_record(const Value& v) {
  return v.is_dict() && v.has("elements") && !is_text(v.get("type"), "range_data");
}

// The result refers to v or into it, so it must not outlive v.
const Value& unwrap_set_record(const Value& v) {
  if (is_set_record(v)) return v.at("elements");
  return v;
}

bool is_parameter_decl_type(const Value& type) {
  if (!type.is_str()) return false;
  for (auto t : kParameterDeclTypes)
    if (type.as_str() == t) return true;
  return false;
}

// The text "3" and the number 3 give the same form.
std::string text_form(const Value& v) { return v.is_str() ? v.as_str() : py_repr(v); }

std::string script_name_of(const Value& name) { return script_name(text_form(name)); }

DataSectionRun::DataSectionRun(SciPyCSCCodeGenerator& g, const Value& d) : gen(g), data(d) {
  // No data reads as an empty mapping.
  if (data.is_none()) data = Value::dict();
  if (!data.is_dict())
    throw TypeError(std::string("data_dict must be a dict, not ") + data.type_name());
}

const std::vector<Value>& DataSectionRun::declarations() const {
  // Static, because the early exits return a reference that must stay valid after the call.
  static const std::vector<Value> kNone;
  if (!gen.ast.is_dict()) return kNone;
  const Value* decls = gen.ast.as_dict().find(Value("declarations"));
  if (!decls || decls->is_none()) return kNone;
  if (!decls->is_sequence())
    throw TypeError(std::string("'declarations' must be a list, not ") + decls->type_name());
  return decls->items();
}

void DataSectionRun::normalize_set_records() {
  // A set may arrive as {"elements": [...]}. Every reader wants its elements, and iterating the
  // record itself would give its keys (['elements']), so the record is replaced once, here.
  std::unordered_set<Value, PyHash, PyEq> skip;
  for (const auto& kv : param_decl_map.as_dict()) skip.insert(kv.first);
  for (const Value& decl : declarations()) {
    Value type = decl.get("type");
    if (is_text(type, "tuple_array") || is_text(type, "tuple_array_external")) {
      Value name = decl.get("name");
      if (!name.is_none()) skip.insert(normalized_key(name));
    }
  }
  // Only values are replaced and no key is added, so the iteration stays valid.
  for (auto& kv : data.as_dict()) {
    if (!is_set_record(kv.second)) continue;
    const Value& elements = kv.second.at("elements");
    if (!elements.is_sequence()) continue;
    if (skip.count(kv.first)) continue;
    // The new list is built before the assignment drops the record that elements points into.
    kv.second = Value::list(elements.items());
  }
}

void DataSectionRun::run() {
  // Must come first: normalize_set_records reads this map to know which names to skip.
  param_decl_map = gen._get_param_decl_map();
  normalize_set_records();
  key_mixed_shapes();
  check_scalar_per_key();
  convert_flat_lists_and_check_shapes();
  reshape_set_and_range();
  reshape_two_sets();
  reshape_tuple_set_and_range();
  reshape_tuple_set_list();
  declaration_pass();
  entry_pass();
}

}  // namespace data_section

void SciPyCSCCodeGenerator::_generate_data_declarations(const Value& data) {
  data_section::DataSectionRun(*this, data).run();
}

}  // namespace zelmar::sparse_emitter
