// The declarations section of the script: the declaration pass and the handlers of decision
// variables, sets, ranges and parameters.
//
// Every model name reaches the script as a Python name only through script_name (a model name
// such as model, GRB or results would otherwise rebind a name the script relies on), and as the
// solver-side name of a variable only as a string literal, so that the solution is keyed by the
// declared names.
#include <optional>
#include <set>
#include <vector>

#include "grb_emitter/data_section.hpp"
#include "grb_emitter/grb_emitter.hpp"
#include "grb_emitter/model_size.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/script_text.hpp"
#include "shared_types/source_pos.hpp"

namespace zelmar::grb_emitter {

namespace {

const std::string& text_of(const Value& v) { return v.as_str(); }

// The keyword arguments of addVar for the declared kinds, "vtype=..." and the lower bound; an
// unknown kind gets neither a variable type nor a bound.
struct VariableOptions {
  std::string vtype;
  std::string bound;
};

VariableOptions variable_options(const Value& var_type) {
  struct Kind {
    const char* var_type;
    const char* vtype;
    const char* bound;
  };
  static constexpr Kind kKinds[] = {
      {"boolean", "vtype=GRB.BINARY", ""},
      {"int+", "vtype=GRB.INTEGER", "lb=0"},
      {"int", "vtype=GRB.INTEGER", "lb=-GRB.INFINITY"},
      {"float+", "vtype=GRB.CONTINUOUS", "lb=0"},
      {"float", "vtype=GRB.CONTINUOUS", "lb=-GRB.INFINITY"},
  };
  for (const Kind& kind : kKinds)
    if (var_type == Value(kind.var_type)) return {kind.vtype, kind.bound};
  return {};
}

// Whether gurobipy can take `name` as it is: ASCII, within Gurobi's limit of 255 characters.
bool plain_solver_name(const std::string& name) {
  if (name.size() > 255) return false;
  for (unsigned char c : name)
    if (c < 0x20 || c > 0x7e) return false;
  return true;
}

// ", vtype=..., name=<name>, <bound>)" of addVar. The name is the model's own where gurobipy can
// take it, else the script's shortened ASCII name for it (the solution keeps the model's name).
std::string variable_tail(const std::string& name, const Value& var_type) {
  const std::string literal = script_literal(Value(name));
  const std::string solver_name =
      plain_solver_name(name) ? literal : "_zm_solver_name(model, " + literal + ")";
  const VariableOptions options = variable_options(var_type);
  std::string tail = options.vtype.empty() ? "" : options.vtype + ", ";
  tail += "name=" + solver_name;
  if (!options.bound.empty()) tail += ", " + options.bound;
  return tail + ")";
}

// "<var> = _zm_add_vars(model, '<name>', <index>, vtype=..., <bound>)": the columns of an
// indexed variable, named from their keys by the script (its naming helpers).
// Over one named set the kind is read by its first letters (an unknown one is continuous and
// free).
std::string indexed_variables_line(const std::string& var, const std::string& name,
                                   const std::string& index, const Value& var_type,
                                   bool over_named_set = false) {
  VariableOptions options = variable_options(var_type);
  if (over_named_set) {
    const std::string vt = var_type.is_str() ? var_type.as_str() : "";
    options.vtype = vt == "boolean"           ? "vtype=GRB.BINARY"
                    : vt.rfind("int", 0) == 0 ? "vtype=GRB.INTEGER"
                                              : "vtype=GRB.CONTINUOUS";
    options.bound = vt == "boolean"                    ? ""
                    : (vt == "int+" || vt == "float+") ? "lb=0"
                                                       : "lb=-GRB.INFINITY";
  }
  std::string line = var + " = _zm_add_vars(model, " + script_literal(Value(name)) + ", " + index;
  if (!options.vtype.empty()) line += ", " + options.vtype;
  if (!options.bound.empty()) line += ", " + options.bound;
  return line + ")";
}

// Whether the model declares `set_name` as a set whose line the declarations section writes
// itself (a typed set or a set from the data file).
bool has_own_set_line(const Value& ast, const std::string& set_name) {
  if (!ast.is_dict()) return false;
  const Value declarations = ast.get("declarations", Value::list());
  for (const Value& decl : declarations.items()) {
    if (!decl.is_dict() || decl.get("name") != Value(set_name)) continue;
    const Value type = decl.get("type");
    if (type == Value("typed_set") || type == Value("typed_set_external") ||
        type == Value("set_declaration"))
      return true;
  }
  return false;
}

// The elements of a set that the model or its data gives while the script is generated (a typed
// set, a set from the data, a set of tuples), or nullopt.
std::optional<std::vector<Value>> known_set_elements(const Value& ast, const Value& data_dict,
                                                     const std::string& set_name) {
  Value elements;
  const Value declarations = ast.is_dict() ? ast.get("declarations", Value::list()) : Value();
  for (const Value& decl : declarations.items()) {
    if (!decl.is_dict() || decl.get("name") != Value(set_name)) continue;
    const Value type = decl.get("type");
    if (data_dict.is_dict() && data_dict.has(Value(set_name)))
      elements = data_dict.at(Value(set_name));
    else if (type == Value("typed_set") || type == Value("typed_set_external"))
      elements = decl.get("value");
    else if (type == Value("set_of_tuples") || type == Value("set_of_tuples_external"))
      elements = TupleSetHelper::get_tuple_set(set_name, ast, data_dict);
    break;
  }
  if (elements.is_dict() && elements.has("elements")) elements = elements.at("elements");
  if (elements.is_dict()) {
    std::vector<Value> keys;
    for (const auto& kv : elements.as_dict()) keys.push_back(kv.first);
    return keys;
  }
  if (!elements.is_sequence()) return std::nullopt;
  return elements.items();
}

// Refuses, as the SciPy back end does, an indexed variable over sets known here two of whose
// keys print alike in the script's column names ("z[a,b,a]" for z["a,b"]["a"] and
// z["a"]["b,a"]): one of the two columns would be lost from the solution. The script checks
// again while it runs, for the keys only it knows. Names can clash only where a part holds a
// comma, so other keys are not enumerated.
void refuse_keys_that_print_alike(const Value& decl, const std::vector<std::vector<Value>>& sets) {
  bool comma = false;
  for (const auto& elements : sets)
    for (const Value& element : elements)
      if (py_str(element).find(',') != std::string::npos) comma = true;
  if (!comma) return;
  const std::string& base = decl.at("name").as_str();
  std::vector<std::size_t> at(sets.size(), 0);
  for (const auto& elements : sets)
    if (elements.empty()) return;
  std::set<std::string> seen;
  while (true) {
    std::vector<Value> parts;
    for (std::size_t d = 0; d < sets.size(); ++d) parts.push_back(sets[d][at[d]]);
    const Value key = parts.size() == 1 ? parts[0] : Value::tuple(parts);
    const Value printed = sets.size() == 1 && key.is_tuple() ? key : Value::tuple(parts);
    std::string name = base + "[";
    bool first = true;
    for (const Value& part : printed.items()) {
      if (!first) name += ',';
      name += py_str(part);
      first = false;
    }
    name += ']';
    if (!seen.insert(name).second) {
      std::string message = "Duplicate column name '";
      message.append(name).append("': decision variable '").append(base);
      message.append("' at index ").append(py_repr(key));
      message.append(
          " is named like an earlier column, so the two could not be told apart in the "
          "solution; rename a variable or use index values that print differently");
      const Value line = decl.get("lineno");
      if (line.is_int()) throw SemanticError(message, static_cast<int>(line.as_int()));
      throw SemanticError(message);
    }
    std::size_t d = sets.size();
    while (d > 0 && ++at[d - 1] == sets[d - 1].size()) at[--d] = 0;
    if (d == 0) return;
  }
}

// The known elements of each dimension of an indexed variable when every dimension is a named
// set that the model or its data gives here.
std::optional<std::vector<std::vector<Value>>> known_index_sets(const Value& ast,
                                                                const Value& data_dict,
                                                                const Value& dims) {
  std::vector<std::vector<Value>> sets;
  for (const Value& dim : dims.items()) {
    if (!dim.is_dict() || dim.get("type") != Value("named_set_dimension")) return std::nullopt;
    auto elements = known_set_elements(ast, data_dict, dim.at("name").as_str());
    if (!elements) return std::nullopt;
    sets.push_back(std::move(*elements));
  }
  return sets;
}

using DeclHandler = void (GurobiCodeGenerator::*)(const Value&);

const std::map<std::string, DeclHandler>& decl_handlers() {
  static const std::map<std::string, DeclHandler> table = {
      {"dvar", &GurobiCodeGenerator::_decl_dvar},
      {"dvar_indexed", &GurobiCodeGenerator::_decl_dvar_indexed},
      {"tuple_type", &GurobiCodeGenerator::_decl_tuple_type},
      {"range_declaration_inline", &GurobiCodeGenerator::_decl_range_declaration_inline},
      {"range_declaration_external", &GurobiCodeGenerator::_decl_range_declaration_external},
      {"set_declaration", &GurobiCodeGenerator::_decl_set_declaration},
      {"parameter_inline", &GurobiCodeGenerator::_decl_parameter_inline},
      {"parameter_inline_indexed", &GurobiCodeGenerator::_decl_parameter_inline_indexed},
      {"parameter_external", &GurobiCodeGenerator::_decl_parameter_external},
      {"parameter_external_indexed", &GurobiCodeGenerator::_decl_parameter_external_indexed},
      {"parameter_external_explicit", &GurobiCodeGenerator::_decl_parameter_external_explicit},
      {"parameter_external_explicit_indexed",
       &GurobiCodeGenerator::_decl_parameter_external_explicit_indexed},
  };
  return table;
}

std::string logged(const Value& v) { return v.is_str() ? v.as_str() : py_repr(v); }

// `range(start, end + 1)`: the values of an inclusive OPL range.
std::string range_call(const std::string& start, const std::string& end) {
  std::string call = "range(";
  call += start;
  call += ", ";
  call += end;
  call += " + 1)";
  return call;
}

}  // namespace

void GurobiCodeGenerator::_generate_declarations(const Value& declarations) {
  _add_code_line("# Decision Variables and Parameters");
  tuple_types = Dict();
  module_logger().debug("Entering _generate_declarations");
  for (const Value& decl : declarations.items()) {
    StatementLines lines(*this, decl);
    lowering_node(decl, [&] {
      const Value type = decl.get("type");
      const std::string type_text = type.is_str() ? type.as_str() : "";
      if (type_text == "dexpr" || type_text == "dexpr_indexed") return;
      const bool parameter = type_text.rfind("parameter_", 0) == 0;
      if (parameter) {
        module_logger().debug("_generate_declarations: Emitting parameter '" +
                              logged(decl.get("name")) + "' type=" + logged(type) +
                              " inline=" + logged(decl.get("inline")) +
                              " external=" + logged(decl.get("external")));
      }
      if (type_text == "set_of_tuples" || type_text == "set_of_tuples_external") {
        _decl_set_of_tuples(decl);
        return;
      }
      if (type_text == "tuple_array" || type_text == "tuple_array_external") return;
      if (type_text == "typed_set" || type_text == "typed_set_external") {
        _decl_typed_set(decl);
        return;
      }
      // A decision variable's columns are counted before its keys are read.
      if (_model_size && (type_text == "dvar" || type_text == "dvar_indexed"))
        _model_size->declaration(decl);
      if (type_text == "dvar_indexed") {
        const Value dims = decl.get("dimensions", Value::list());
        if (dims.is_list() && dims.size() == 1 && dims[0].is_dict() &&
            dims[0].get("type") == Value("named_set_dimension")) {
          // One named set: the set itself is the index of the variables.
          const std::string& name = text_of(decl.at("name"));
          const std::string& set_name = text_of(dims[0].at("name"));
          const std::string var = script_name(name);
          _add_code_line(indexed_variables_line(var, name, script_name(set_name),
                                                decl.get("var_type"),
                                                /*over_named_set=*/true));
          gurobi_var_map.set(Value(name), Value(var));
          return;
        }
      }
      if (parameter && dict_params.count(logged(decl.get("name")))) return;
      auto handler = decl_handlers().find(type_text);
      if (handler == decl_handlers().end() || !type.is_str()) {
        throw NotImplementedError("Declaration type '" + (type.is_none() ? "None" : logged(type)) +
                                  "' is not supported by the Gurobi code generator.");
      }
      (this->*handler->second)(decl);
    });
  }
  _add_code_line("");
  _add_code_line("model.update()");
  _declarations_end = gurobi_code_lines.size();
  _add_code_line("");
}

void GurobiCodeGenerator::_decl_tuple_type(const Value& decl) {
  const Value& fields = decl.at("fields");
  tuple_types.set(decl.at("name"), fields);
}

// Tuple sets reach the script through the data section.
void GurobiCodeGenerator::_decl_set_of_tuples(const Value&) {}

void GurobiCodeGenerator::_decl_dvar(const Value& decl) {
  const std::string& name = text_of(decl.at("name"));
  const Value& var_type = decl.at("var_type");
  const std::string var = script_name(name);
  _add_code_line(var + " = model.addVar(" + variable_tail(name, var_type));
  gurobi_var_map.set(Value(name), Value(var));
}

void GurobiCodeGenerator::_decl_dvar_indexed(const Value& decl) {
  const std::string& name = text_of(decl.at("name"));
  const Value& var_type = decl.at("var_type");
  const Value& dims = decl.at("dimensions");
  // An index list of nothing would make a call that does not parse.
  if (dims.size() == 0)
    throw ValueError("Decision variable '" + name + "' is declared indexed without dimensions.");
  std::vector<std::string> range_args;
  for (const Value& dim : dims.items()) {
    const std::string& type = text_of(dim.at("type"));
    if (type == "range_index") {
      const std::string start = _expression_text(dim.at("start"), IteratorMap(), true);
      const std::string end = _expression_text(dim.at("end"), IteratorMap(), true);
      range_args.push_back(range_call(start, end));
    } else if (type == "named_range_dimension") {
      const std::string start =
          dim.has("start") ? _expression_text(dim.at("start"), IteratorMap(), true) : "1";
      range_args.push_back(range_call(start, script_name(text_of(dim.at("name")))));
    } else if (type == "named_set_dimension") {
      const std::string& set_name = text_of(dim.at("name"));
      Value elements = TupleSetHelper::get_tuple_set(set_name, ast, data_dict);
      range_args.push_back(script_name(set_name));
      // A typed set or a set from the data has its line already, with the elements the model
      // or the data gives; the reader knows only sets of tuples.
      if (_emitted_tuple_sets.count(set_name) || has_own_set_line(ast, set_name)) continue;
      std::string line = script_name(set_name);
      line += " = ";
      line += script_literal(elements);
      _add_code_line(line);
      _emitted_tuple_sets.insert(set_name);
    } else {
      std::string message = "Unsupported dimension type in declaration for ";
      message.append(name).append(": ").append(type);
      throw ValueError(message);
    }
  }
  if (auto sets = known_index_sets(ast, data_dict, dims)) refuse_keys_that_print_alike(decl, *sets);
  std::string index = range_args.front();
  if (range_args.size() > 1) {
    index = "itertools.product(";
    for (std::size_t i = 0; i < range_args.size(); ++i) index += (i ? ", " : "") + range_args[i];
    index += ")";
  }
  const std::string var = script_name(name);
  _add_code_line(indexed_variables_line(var, name, index, var_type));
  gurobi_var_map.set(Value(name), Value(var));
}

void GurobiCodeGenerator::_decl_range_declaration_inline(const Value& decl) {
  const std::string& name = text_of(decl.at("name"));
  const std::string end = _expression_text(decl.at("end"), IteratorMap(), true);
  _add_code_line(script_name(name) + " = " + end);
}

void GurobiCodeGenerator::_decl_range_declaration_external(const Value& decl) {
  const std::string& name = text_of(decl.at("name"));
  throw SemanticError("Range '" + name +
                      "' declared as external. Ranges must be defined in the model with explicit "
                      "bounds (e.g., range Items = 1..N;)");
}

namespace {

std::optional<int> line_of(const Value& decl) {
  const Value lineno = decl.get("lineno");
  if (lineno.is_int()) return static_cast<int>(lineno.as_int());
  return std::nullopt;
}

}  // namespace

void GurobiCodeGenerator::_decl_set_declaration(const Value& decl) {
  const std::string& name = text_of(decl.at("name"));
  if (!data_dict.has(Value(name))) {
    throw SemanticError("Set '" + name + "' declared in .mod but not found in .dat file.",
                        line_of(decl));
  }
  _add_code_line(script_name(name) + " = " + script_literal(data_dict.at(Value(name))));
}

void GurobiCodeGenerator::_decl_typed_set(const Value& decl) {
  const std::string& name = text_of(decl.at("name"));
  // One precedence for a set given both in the model and in the data, the data section's and
  // the SciPy back end's: the data's elements, else the model's.
  Value elements = data_dict.has(Value(name)) ? data_dict.at(Value(name)) : decl.get("value");
  if (elements.is_dict() && elements.has("elements")) elements = elements.at("elements");
  std::string line = script_name(name) + " = [";
  if (!elements.is_none()) {
    std::size_t i = 0;
    auto add = [&](const Value& element) { line += (i++ ? ", " : "") + script_literal(element); };
    if (elements.is_dict()) {
      for (const auto& kv : elements.as_dict()) add(kv.first);
    } else if (elements.is_sequence()) {
      for (const Value& element : elements.items()) add(element);
    } else {
      throw TypeError("'" + std::string(elements.type_name()) + "' object is not iterable");
    }
  }
  _add_code_line(line + "]");
}

void GurobiCodeGenerator::_decl_parameter_inline(const Value& decl) {
  const std::string& name = text_of(decl.at("name"));
  const Value& value = decl.at("value");
  // The working data holds the data's value when the data gives one (the constructor keeps it),
  // as the data section and every expression over the parameter read it.
  const Value* working = data_dict.as_dict().find(Value(name));
  _add_code_line(script_name(name) + " = " +
                 data_section::table_literal(working ? *working : value));
}

void GurobiCodeGenerator::_decl_parameter_inline_indexed(const Value& decl) {
  const std::string& name = text_of(decl.at("name"));
  const Value dims = decl.get("dimensions", Value::list());
  if (dims.is_list() && dims.size() == 1 && dims[0].at("type") == Value("named_set_dimension")) {
    const std::string& set_name = text_of(dims[0].at("name"));
    const Value keys = TupleSetHelper::get_tuple_set(set_name, ast, data_dict);
    if (keys.truthy()) {
      std::vector<Value> tuple_keys;
      for (const Value& key : keys.items())
        tuple_keys.push_back(key.is_tuple() ? key : Value::tuple({key}));
      const Value given = decl.get("value");
      const Value vals = given.truthy() ? given : Value::list();
      if (vals.size() != tuple_keys.size()) {
        throw SemanticError("Parameter '" + name + "' length " + std::to_string(vals.size()) +
                            " does not match index set '" + set_name + "' length " +
                            std::to_string(tuple_keys.size()) + ".");
      }
      Value param = Value::dict();
      for (std::size_t i = 0; i < vals.size(); ++i) param.set(tuple_keys[i], vals[i]);
      _add_code_line(script_name(name) + " = " + data_section::table_literal(param));
      return;
    }
  }
  _add_code_line(script_name(name) + " = " + data_section::table_literal(decl.at("value")));
}

namespace {

void external_parameter(GurobiCodeGenerator& gen, const Value& decl, const char* closing) {
  const std::string& name = text_of(decl.at("name"));
  if (!gen.data_dict.has(Value(name)))
    throw SemanticError("Parameter '" + name + closing, line_of(decl));
  gen._add_code_line(script_name(name) + " = " +
                     data_section::table_literal(gen.data_dict.at(Value(name))));
}

}  // namespace

void GurobiCodeGenerator::_decl_parameter_external(const Value& decl) {
  external_parameter(*this, decl,
                     "' declared in .mod but not found in .dat file. Add '= ...;' to explicitly "
                     "declare it as external if intended.");
}

void GurobiCodeGenerator::_decl_parameter_external_indexed(const Value& decl) {
  _decl_parameter_external(decl);
}

void GurobiCodeGenerator::_decl_parameter_external_explicit(const Value& decl) {
  external_parameter(*this, decl, "' declared with '= ...' in .mod but not found in .dat file.");
}

void GurobiCodeGenerator::_decl_parameter_external_explicit_indexed(const Value& decl) {
  _decl_parameter_external_explicit(decl);
}

}  // namespace zelmar::grb_emitter
