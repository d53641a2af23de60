// The data section of the Gurobi script: the driver with its fixed order of phases, the shape
// check of list data, the declaration literals (tuple types, tuple sets, typed sets, tuple arrays),
// the working data and the check of one-dimensional keyed data.
#include "grb_emitter/data_section.hpp"

#include "grb_emitter/grb_emitter.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/source_pos.hpp"
#include "shared_types/tuple_sets.hpp"

namespace zelmar::grb_emitter {

// Hands the data over to a DataRun, which holds the state of this one generation. Its constructor
// indexes the declarations, and run() then emits the lines through the generator.
void GurobiCodeGenerator::_generate_data_declarations(Value data_dict_in) {
  data_section::DataRun run(*this, std::move(data_dict_in));
  run.run();
}

namespace data_section {

namespace {

// The flat label/number form of a parameter's data: "a", 1, "b", 2.5, ...
bool is_flat_label_value_list(const Value& v) {
  // An empty list is not flat data, so it stays a list and still gets its length measured. The
  // even size checked here is also what makes items[i + 1] safe to read in the loop.
  if (!v.is_list()) return false;
  const auto& items = v.items();
  if (items.empty() || items.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < items.size(); i += 2)
    if (!items[i].is_str() || !items[i + 1].is_number()) return false;
  return true;
}

// end - start + 1, refused rather than wrapped beyond 64 bits.
std::int64_t range_length(std::int64_t start, std::int64_t end) {
  // Both ends count: 1..4 gives 3 + 1 = 4, and 1..0 gives 0. A range reversed further, such as
  // 5..1, gives -3, which no list length can equal. The || stops at a failed subtraction, so the
  // addition only ever sees a valid difference.
  std::int64_t diff = 0, len = 0;
  if (__builtin_sub_overflow(end, start, &diff) || __builtin_add_overflow(diff, 1, &len))
    throw OverflowError("range length beyond the 64-bit integers");
  return len;
}

}  // namespace

// Anything but a dict is replaced by an empty one, because later phases call as_dict() and set()
// on data_dict without testing it. The index keeps declarations that share a name in their order
// in the model, and find_declaration relies on that to return the first match.
DataRun::DataRun(GurobiCodeGenerator& g, Value data) : gen(g), data_dict(std::move(data)) {
  if (!data_dict.is_dict()) data_dict = Value::dict();
  for (const Value& decl : declarations()) {
    if (!decl.is_dict()) continue;
    const Value name = decl.get("name");
    if (const std::string* text = name.if_str()) decls_by_name_[*text].push_back(decl);
  }
}

// Returns a reference, so the fallback has to be a member: a local empty vector would be gone by
// the time the caller loops over it. With a missing or non-sequence "declarations" entry, the
// callers' loops simply run zero times.
const std::vector<Value>& DataRun::declarations() const {
  if (gen.ast.is_dict()) {
    if (const Value* decls = gen.ast.as_dict().find(Value("declarations")))
      if (decls->is_sequence()) return decls->items();
  }
  return no_declarations_;
}

// Finds the first declaration with this name whose type is among those listed; an empty list
// accepts every type. Text names go through the index built in the constructor, while other names
// need the linear scan, since they were never indexed. A None value means nothing was found.
Value DataRun::find_declaration(const Value& name, std::initializer_list<const char*> types) {
  auto type_matches = [&](const Value& decl) {
    if (types.size() == 0) return true;
    const Value type = decl.get("type");
    for (const char* t : types)
      if (is_text(type, t)) return true;
    return false;
  };
  if (const std::string* text = name.if_str()) {
    auto it = decls_by_name_.find(*text);
    if (it == decls_by_name_.end()) return Value();
    for (const Value& decl : it->second)
      if (type_matches(decl)) return decl;
    return Value();
  }
  for (const Value& decl : declarations())
    if (decl.get("name") == name && type_matches(decl)) return decl;
  return Value();
}

// The order matters. The first two passes rewrite entries of data_dict, so they must precede
// build_working_data, which copies them. That in turn must precede check_keyed_one_dimensional,
// which reads the copy. declaration_literals runs twice, so whatever it does must tolerate being
// repeated.
void DataRun::run() {
  logging::Logger& log = module_logger();
  log.debug("Entering _generate_data_declarations");
  const bool has_declarations = gen.ast.is_dict() && gen.ast.has("declarations");
  if (has_declarations) {
    normalize_tuple_set_lists();
    shape_check_pass();
  }
  gen.dict_params.clear();
  declaration_literals();
  build_working_data();
  check_keyed_one_dimensional();
  nested_list_parameters();
  keyed_and_positional_parameters();
  declaration_literals();
  last_parameter_loop();
}

// Gives tuple sets one record form: a bare list [t1, t2] becomes {"elements": [t1, t2]}. Entries
// that are not lists, such as existing records, are left as they are, so a second pass would
// change nothing.
void DataRun::normalize_tuple_set_lists() {
  for (const Value& decl : declarations()) {
    Value type = decl.get("type");
    if (!is_text(type, "set_of_tuples") && !is_text(type, "set_of_tuples_external")) continue;
    Value name = decl.get("name");
    if (name.is_none() || !data_dict.has(name)) continue;
    Value entry = data_dict.at(name);
    if (entry.is_list()) data_dict.set(name, Value::dict({{"elements", entry}}));
  }
}

// Prepares and measures the data of parameters that have dimensions. Only positional data is
// measured here; data that is a dict at its top level passes through, and
// check_keyed_one_dimensional looks at the one-dimensional case later.
void DataRun::shape_check_pass() {
  for (const Value& decl : declarations()) {
    if (!is_parameter_type(decl.get("type"))) continue;
    Value dims = decl.get("dimensions");
    // Absent or empty dimensions mean there is no length to compare with.
    if (dims.is_none() || !dims.truthy()) continue;
    const Value& name = decl.at("name");
    Value param_data = data_dict.get(name);
    // Labels paired with numbers turn into keyed data: "a", 1, "b", 2.5 becomes {"a": 1, "b":
    // 2.5}, and a repeated label keeps its last number. This has to come before the length check,
    // which would count four entries instead of two.
    if (is_flat_label_value_list(param_data)) {
      Value mapping = Value::dict();
      const auto& items = param_data.items();
      for (std::size_t i = 0; i < items.size(); i += 2) mapping.set(items[i], items[i + 1]);
      data_dict.set(name, mapping);
      continue;
    }
    if (param_data.is_sequence())
      lowering_node(decl, [&] { check_shape(param_data, dims, data_dict, name); });
  }
}

// Measures one nesting level and recurses into its entries with dim + 1. With dimensions of
// lengths 2 and 3, [[1, 2, 3], [4, 5]] passes at dim 0, the first row passes at dim 1, and the
// second row throws with length 2 against 3 at dimension 2. dim counts from 0, while the messages
// count from 1. names supplies the data used for range bounds and set sizes.
void DataRun::check_shape(const Value& param_data, const Value& dims_in, const Value& names,
                          const Value& param_name, std::size_t dim) {
  logging::Logger& log = module_logger();
  const bool debug = log.is_enabled_for(logging::DEBUG);
  const std::string pname = text_form(param_name);
  const std::size_t ndims = dims_in.is_sequence() ? dims_in.size() : 0;
  if (dim >= ndims) {
    if (debug) log.debug("shape " + pname + ": reached scalar at dim " + std::to_string(dim));
    return;
  }
  const Value& node = dims_in[dim];
  const Value type = node.get("type");
  // Stays empty when the length cannot be determined here: another kind of dimension, a range
  // without an inline declaration, or a set with no entry in the data.
  std::optional<std::int64_t> expected;
  if (is_text(type, "named_range_dimension")) {
    Value decl = find_declaration(node.get("name"), {"range_declaration_inline"});
    if (!decl.is_none()) {
      std::int64_t start = eval_range_bound(decl.at("start"), names, BoundMessages::NamesOperator);
      std::int64_t end = eval_range_bound(decl.at("end"), names, BoundMessages::NamesOperator);
      expected = range_length(start, end);
    }
  } else if (is_text(type, "named_set_dimension")) {
    Value elements = names.get(node.at("name"));
    if (!elements.is_none())
      expected = static_cast<std::int64_t>(py_len(unwrap_set_record(elements)));
  }
  // Counts this level too, so it is 1 at the innermost dimension, where the entries are values and
  // recursion ends.
  const std::size_t remaining = ndims - dim;
  if (debug)
    log.debug("shape " + pname + ": dim " + std::to_string(dim + 1) + " expected_len=" +
              (expected ? std::to_string(*expected) : std::string("None")) + " actual=" +
              (param_data.is_sequence() ? std::to_string(param_data.size()) : "scalar") +
              " dim_type=" + text_form(type) + " dim_name=" + text_form(node.get("name")));
  // An unknown length ends the descent, so the levels below it are not measured either.
  if (!expected) return;
  if (param_data.is_dict()) {
    // A keyed level inside positional data (`[#[y: 2, x: 1]#, ...]`) is an array over its
    // dimension, read by key: the compiler core has held its keys to the dimension's values, so
    // only the levels below it are measured here.
    if (remaining > 1)
      for (const auto& kv : param_data.as_dict())
        check_shape(kv.second, dims_in, names, param_name, dim + 1);
    return;
  }
  if (!param_data.is_sequence()) {
    if (debug)
      log.debug("shape error " + pname + ": expected " + std::to_string(remaining) +
                "D array, got scalar at dim " + std::to_string(dim + 1));
    throw SemanticError("Parameter '" + pname + "' expected a " + std::to_string(remaining) +
                        "D array, got scalar at dimension " + std::to_string(dim + 1) + ".");
  }
  const auto& entries = param_data.items();
  // The size is cast to signed because the expected length of a reversed range can be negative;
  // compared as unsigned, that would turn into a huge number.
  if (static_cast<std::int64_t>(entries.size()) != *expected) {
    const std::string dim_name = text_form(node.get("name"));
    if (debug)
      log.debug("shape error " + pname + ": data length " + std::to_string(entries.size()) +
                " does not match declared dimension '" + dim_name + "' length " +
                std::to_string(*expected) + " at dim " + std::to_string(dim + 1));
    throw SemanticError("Parameter '" + pname + "' data length " + std::to_string(entries.size()) +
                        " does not match declared dimension '" + dim_name + "' of length " +
                        std::to_string(*expected) + " at dimension " + std::to_string(dim + 1) +
                        ".");
  }
  if (remaining > 1)
    for (const Value& entry : entries) check_shape(entry, dims_in, names, param_name, dim + 1);
}

// ---- Declaration literals ----

void DataRun::write_typed_set(const Value& name, const Value& elements) {
  const std::string target = script_target(name);
  std::string line = target + " = [";
  bool first = true;
  auto add = [&](const Value& e) {
    if (!first) line += ", ";
    first = false;
    append_literal(line, e);
  };
  if (elements.is_sequence()) {
    for (const Value& e : elements.items()) add(e);
  } else if (!elements.is_none()) {
    for (const Value& e : iteration_items(elements)) add(e);
  }
  line += "]";
  gen._add_code_line(line);
  gen._add_code_line(derived_target(name, "_index") + " = {v:i for i,v in enumerate(" + target +
                     ")}");
}

// Walks the declarations in model order, which is also the order of the emitted lines. Tuple types
// emit nothing but are stored in gen.tuple_types, where write_tuple_array looks them up; within
// one pass, a type is therefore available only to the arrays declared after it.
void DataRun::declaration_literals() {
  if (!gen.ast.is_dict() || !gen.ast.has("declarations")) return;
  for (const Value& decl : declarations()) {
    const Value type = decl.get("type");
    if (is_text(type, "tuple_type")) {
      const Value& fields = decl.at("fields");
      gen.tuple_types.set(decl.at("name"), fields);
    } else if (is_text(type, "set_of_tuples") || is_text(type, "set_of_tuples_external")) {
      const Value& name = decl.at("name");
      // An empty set has its line too: the loops and sums over it read it by name.
      Value tuples = tuple_set_elements(text_form(name), gen.ast, data_dict);
      // None means there are no elements to write, unlike an empty set, which gets its line.
      if (tuples.is_none()) continue;
      gen._add_code_line(script_target(name) + " = " + literal(tuples));
    } else if (is_text(type, "typed_set") || is_text(type, "typed_set_external")) {
      // One precedence for a set given both in the model and in the data, the same as the
      // working data's and the SciPy back end's: the data's elements, else the model's.
      const Value& name = decl.at("name");
      Value elements = data_dict.has(name) ? data_dict.at(name) : decl.get("value");
      write_typed_set(name, unwrap_set_record(elements));
    } else if (is_text(type, "tuple_array") || is_text(type, "tuple_array_external")) {
      lowering_node(decl, [&] { write_tuple_array(decl); });
    }
  }
}

// Turns each tuple into a record keyed by field name, then emits the list of records and a dict
// pairing it with the index set. With fields a and b, the tuple (1, 2) becomes {a: 1, b: 2}.
// Without data or a known tuple type, nothing is emitted.
void DataRun::write_tuple_array(const Value& decl) {
  const Value& name = decl.at("name");
  const Value& tuple_type = decl.at("tuple_type");
  const Value& index_set = decl.at("index_set");
  Value data_list = data_dict.get(name);
  if (data_list.is_none()) return;
  const Value* fields = gen.tuple_types.find(tuple_type);
  if (!fields) return;
  std::vector<Value> field_names;
  for (const Value& f : iteration_items(*fields)) field_names.push_back(f.at("name"));
  const std::string aname = text_form(name);

  // The index set's elements where they are known: they pair with the records by position.
  Value index_elems;
  // Elements from the data take precedence over those in the model. If neither gives any,
  // index_elems stays None: keyed records then keep the data's order and the count check is
  // skipped.
  if (data_dict.has(index_set)) {
    index_elems = normalize_set_elems(data_dict.at(index_set));
  } else if (Value set_decl =
                 find_declaration(index_set, {"typed_set", "typed_set_external", "set_declaration",
                                              "set_of_tuples", "set_of_tuples_external"});
             !set_decl.is_none()) {
    const Value set_type = set_decl.get("type");
    if (is_text(set_type, "set_of_tuples") || is_text(set_type, "set_of_tuples_external"))
      index_elems = tuple_set_elements(text_form(index_set), gen.ast, data_dict);
    else if (!set_decl.get("value").is_none())
      index_elems = normalize_set_elems(set_decl.get("value"));
  }

  std::vector<Value> tuples;
  if (data_list.is_dict()) {
    // Records keyed by index go in the index set's order, which the script's zip follows.
    if (index_elems.is_list()) {
      for (const Value& idx : index_elems.items()) {
        const Value* t = data_list.as_dict().find(to_key(idx));
        if (!t)
          throw SemanticError("Tuple array '" + aname + "' has no tuple for " + py_repr(idx) +
                              " of index set '" + text_form(index_set) + "'.");
        tuples.push_back(*t);
      }
    } else {
      for (const auto& kv : data_list.as_dict()) tuples.push_back(kv.second);
    }
  } else {
    tuples = iteration_items(data_list);
  }
  // Python's zip stops at the shorter input, so without this check three records over two index
  // elements would lose one without a word. It matters for positional data, since the keyed lookup
  // above already yields one tuple per element.
  if (index_elems.is_list() && tuples.size() != index_elems.size())
    throw SemanticError("Tuple array '" + aname + "' has " + std::to_string(tuples.size()) +
                        " tuples but index set '" + text_form(index_set) + "' has " +
                        std::to_string(index_elems.size()) + " elements.");

  std::vector<Value> records;
  records.reserve(tuples.size());
  for (const Value& t : tuples) {
    const std::size_t len = t.is_sequence() ? t.size() : py_len(t);
    // Equal lengths are what keep items[i] in bounds in the loop below, which runs over the field
    // names.
    if (len != field_names.size())
      throw SemanticError("Tuple array '" + aname + "' has a tuple of " + std::to_string(len) +
                          " values but tuple type '" + text_form(tuple_type) + "' has " +
                          std::to_string(field_names.size()) + " fields: " + py_repr(t) + ".");
    Value record = Value::dict();
    const std::vector<Value> items = iteration_items(t);
    for (std::size_t i = 0; i < field_names.size(); ++i) record.set(field_names[i], items[i]);
    records.push_back(record);
  }
  const std::string data_name = derived_target(name, "_data");
  gen._add_code_line(data_name + " = " + literal(Value::list(std::move(records))));
  // The script evaluates the index set's name on this line, so that name must already be assigned
  // higher up in the script.
  gen._add_code_line(script_target(name) + " = {idx: rec for idx, rec in zip(" +
                     script_target(index_set) + ", " + data_name + ")}");
}

// ---- Working data ----

void DataRun::build_working_data() {
  working_data = Value::dict();
  Dict& work = working_data.as_dict();
  for (const auto& kv : data_dict.as_dict()) work.set(kv.first, kv.second);
  if (gen.ast.is_dict() && gen.ast.has("declarations")) {
    for (const Value& decl : declarations()) {
      const Value type = decl.get("type");
      const bool typed_set = is_text(type, "typed_set") || is_text(type, "typed_set_external");
      const bool inline_param =
          is_text(type, "parameter_inline") || is_text(type, "parameter_inline_indexed");
      if (!typed_set && !inline_param) continue;
      const Value& name = decl.at("name");
      // Data beats the model's value, and among declarations sharing a name, the first one with a
      // value wins, because its entry is found here afterwards.
      if (work.contains(name)) continue;
      Value value = decl.get("value");
      if (!value.is_none()) work.set(name, value);
    }
  }
  working_data_pref = Value::dict();
  Dict& pref = working_data_pref.as_dict();
  for (const auto& kv : work) pref.set(kv.first, kv.second);
  static const std::string kSuffix = "__map";
  // Loops over work and writes to pref, so the dict being iterated never changes. An entry
  // "cost__map" replaces pref's "cost" and also remains under its own key.
  for (const auto& kv : work) {
    const std::string* key = kv.first.if_str();
    // The size test must come first: for a key shorter than the suffix, the unsigned subtraction
    // would wrap around.
    if (!key || key->size() < kSuffix.size() ||
        key->compare(key->size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
      continue;
    pref.set(Value(key->substr(0, key->size() - kSuffix.size())), kv.second);
  }
  gen._add_code_line("# Data from .dat file");
}

void DataRun::build_param_decl_map() {
  param_decl_map = Value::dict();
  Dict& map = param_decl_map.as_dict();
  for (const Value& decl : declarations()) {
    if (!is_parameter_type(decl.get("type"))) continue;
    const Value& name = decl.at("name");
    // A later declaration of a name wins and takes the first one's place.
    map.set(name, decl);
  }
}

// Refuses nested values in keyed data over a single named set or range: {"a": 2.0} passes, {"a":
// [2.0]} throws. Positional lists are skipped here. It reads working_data_pref, so a "__map" entry
// is the one checked when there is one.
void DataRun::check_keyed_one_dimensional() {
  build_param_decl_map();
  for (const auto& [name, decl] : param_decl_map.as_dict()) {
    Value decl_dims = dimensions_of(decl);
    if (decl_dims.size() != 1) continue;
    const Value& dim = decl_dims[0];
    const Value type = dim.get("type");
    if (!is_text(type, "named_set_dimension") && !is_text(type, "named_range_dimension")) continue;
    Value val = working_data_pref.get(name);
    if (!val.is_dict()) continue;
    for (const auto& [key, item] : val.as_dict()) {
      if (!item.is_sequence() && !item.is_dict()) continue;
      throw SemanticError("Parameter '" + text_form(name) + "' declared as 1-D over '" +
                          text_form(dim.get("name", "")) +
                          "' expects scalar values per key, but data provides an array for key " +
                          py_repr(key) + ". Use scalar values (e.g., 2.0), not [2.0].");
    }
  }
}

}  // namespace data_section
}  // namespace zelmar::grb_emitter
