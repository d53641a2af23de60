// Fixtures of the bound-inference tests: generators whose columns the column builder made from
// OPL text, small AST builders, readers of column bounds, and generated scripts solved by the test
// Python.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/value.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter::bounds_test {

using KV = std::pair<Value, Value>;

inline Value node(std::initializer_list<KV> kv) { return Value::dict(kv); }
inline Value list(std::vector<Value> v) { return Value::list(std::move(v)); }
inline Value num(Value v) { return node({{"type", "number"}, {"value", v}}); }
inline Value name(const std::string& id) { return node({{"type", "name"}, {"value", id}}); }
inline Value bin(const std::string& op, Value l, Value r) {
  return node({{"type", "binop"}, {"op", op}, {"left", l}, {"right", r}});
}
inline Value lit_idx(Value v) { return node({{"type", "number_literal_index"}, {"value", v}}); }
inline Value ref(const std::string& id) {
  return node({{"type", "name_reference_index"}, {"name", id}});
}
inline Value idx(const std::string& n, std::vector<Value> dims) {
  return node({{"type", "indexed_name"}, {"name", n}, {"dimensions", list(std::move(dims))}});
}
inline Value constraint(const std::string& op, Value l, Value r) {
  return node({{"type", "constraint"}, {"op", op}, {"left", l}, {"right", r}});
}

// The generator for the model text (and data text) after the data section and the column
// builder have run: its bounds hold what the variable types and the constraints give.
std::unique_ptr<SciPyCSCCodeGenerator> columns_of(const std::string& mod,
                                                  const std::string& dat = "");

// The bounds the columns of the model have from their declarations alone (the same model without
// its constraints).
std::vector<BoundPair> declared_bounds_of(const std::string& mod, const std::string& dat = "");

// Constraint node k of the generator's model.
Value constraint_node(const SciPyCSCCodeGenerator& gen, std::size_t k);

// The bounds entry of column `column` as Python prints it ("[0, 1.0]", "[None, 5.0]").
std::string bounds_of(const SciPyCSCCodeGenerator& gen, const std::string& column);
// Every bounds entry, in column order, as Python prints the list.
std::string bounds_text(const std::vector<BoundPair>& bounds);

// Sets the bounds entry of `column` (None: open side).
void set_bounds(SciPyCSCCodeGenerator& gen, const std::string& column, Value lower, Value upper);
// Records bounds under `key` as the constraint build does (None: nothing on that side).
void record_bounds(SciPyCSCCodeGenerator& gen, const std::string& key, Value lower, Value upper);

// Runs `f` and returns the text of the PyError it raises with its Python type name in front;
// "no error" when it raises none.
template <class F>
std::string error_of(F&& f) {
  try {
    f();
  } catch (const PyError& e) {
    return e.type_name() + ": " + e.what();
  }
  return "no error";
}

// Compiles the model text through OPLCompiler with the SciPy back end and returns the script.
std::string compile_script(const std::string& mod, const std::string& dat = "");

// Runs a generated script with the test Python and returns results_container['scipy_output'].
nlohmann::json solve(const std::string& script);

// Every integer point of the box [lo[k], hi[k]], k = 0..n-1, handed to `visit` in turn.
template <class F>
void for_each_point(const std::vector<long>& lo, const std::vector<long>& hi, F&& visit) {
  std::vector<long> p = lo;
  const std::size_t n = lo.size();
  for (std::size_t k = 0; k < n; ++k)
    if (hi[k] < lo[k]) return;
  while (true) {
    visit(p);
    std::size_t k = 0;
    while (k < n && p[k] == hi[k]) {
      p[k] = lo[k];
      ++k;
    }
    if (k == n) return;
    ++p[k];
  }
}

}  // namespace zelmar::sparse_emitter::bounds_test
