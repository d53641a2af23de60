// Helpers of the column and objective tests: compact AST builders, a generator over a hand-built
// model, the script lines a pass emitted, real model text through the compiler core, and a
// generated script solved by the test Python.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/value.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter::columns_test {

using KV = std::pair<Value, Value>;

inline Value node(std::initializer_list<KV> kv) { return Value::dict(kv); }
inline Value list(std::vector<Value> v) { return Value::list(std::move(v)); }
inline Value tup(std::vector<Value> v) { return Value::tuple(std::move(v)); }

// Expressions.
inline Value num(Value v) { return node({{"type", "number"}, {"value", v}}); }
inline Value name(const std::string& id) { return node({{"type", "name"}, {"value", id}}); }
inline Value bin(const std::string& op, Value l, Value r) {
  return node({{"type", "binop"}, {"op", op}, {"left", l}, {"right", r}});
}
inline Value ref(const std::string& id) {
  return node({{"type", "name_reference_index"}, {"name", id}});
}
inline Value lit_idx(Value v) { return node({{"type", "number_literal_index"}, {"value", v}}); }
inline Value idx(const std::string& n, std::vector<Value> dims) {
  return node({{"type", "indexed_name"}, {"name", n}, {"dimensions", list(std::move(dims))}});
}
inline Value range_spec(Value s, Value e) {
  return node({{"type", "range_specifier"}, {"start", s}, {"end", e}});
}
inline Value named_set(const std::string& n) { return node({{"type", "named_set"}, {"name", n}}); }
inline Value iter(const std::string& var, Value range) {
  return node({{"iterator", var}, {"range", range}});
}
inline Value sum(std::vector<Value> iterators, Value body, Value filter = Value()) {
  Value n =
      node({{"type", "sum"}, {"iterators", list(std::move(iterators))}, {"expression", body}});
  if (!filter.is_none()) n.set("index_constraint", filter);
  return n;
}

// Declarations.
inline Value range_index(Value s, Value e) {
  return node({{"type", "range_index"}, {"start", s}, {"end", e}});
}
inline Value range_dim(const std::string& n) {
  return node({{"type", "named_range_dimension"}, {"name", n}});
}
inline Value set_dim(const std::string& n) {
  return node({{"type", "named_set_dimension"}, {"name", n}});
}
// A scalar variable; `var_type` None leaves the key out.
inline Value dvar(const std::string& n, const Value& var_type = Value("float")) {
  Value d = node({{"type", "dvar"}, {"name", n}});
  if (!var_type.is_none()) d.set("var_type", var_type);
  return d;
}
inline Value dvar_indexed(const std::string& n, std::vector<Value> dims,
                          const Value& var_type = Value("float")) {
  Value d = node({{"type", "dvar_indexed"}, {"name", n}, {"dimensions", list(std::move(dims))}});
  if (!var_type.is_none()) d.set("var_type", var_type);
  return d;
}
inline Value typed_set(const std::string& n, const Value& value = Value()) {
  Value d = node({{"type", "typed_set"}, {"name", n}});
  if (!value.is_none()) d.set("value", value);
  return d;
}
inline Value tuple_set(const std::string& n) {
  return node({{"type", "set_of_tuples_external"}, {"name", n}});
}
inline Value inline_range(const std::string& n, Value start, Value end) {
  return node({{"type", "range_declaration_inline"}, {"name", n}, {"start", start}, {"end", end}});
}

// A model AST: declarations, objective (sense, expression) and constraints.
Value model(Value declarations, const std::string& sense = "minimize", Value expression = num(0),
            Value constraints = list({}));

// The lines a pass emitted on a fresh generator (indentation included).
inline const std::vector<std::string>& lines(const SciPyCSCCodeGenerator& gen) {
  return gen.scipy_code_lines;
}

// The message of the PyError that `f` raises, with its Python type name in front
// ("SemanticError: ..."); "no error" when it raises none.
template <class F>
std::string error_of(F&& f) {
  try {
    f();
  } catch (const PyError& e) {
    return e.type_name() + ": " + e.what();
  }
  return "no error";
}

// Parses real model text (and data text) with the compiler core: (ast, data mapping).
std::pair<Value, Value> parse(const std::string& mod, const std::optional<std::string>& dat = {});

// Compiles model text through OPLCompiler with the SciPy back end and returns the script.
std::string compile_script(const std::string& mod, const std::optional<std::string>& dat = {});

// Runs a generated script with the test Python and returns results_container['scipy_output'].
// A script that fails in Python fails the test with Python's standard error.
nlohmann::json solve(const std::string& script);

}  // namespace zelmar::sparse_emitter::columns_test
