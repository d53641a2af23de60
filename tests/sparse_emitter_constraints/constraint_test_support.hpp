// Fixtures of the constraint-build tests: generators made from OPL text, columns laid out by hand
// (so the tests do not depend on the column builder), small AST builders, and a checker that
// evaluates the built rows at a point.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shared_types/pytext.hpp"
#include "shared_types/value.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter::ctest {

// One column: its name, bounds (None: open) and whether it is integer.
struct Column {
  std::string name;
  Value lower;
  Value upper;
  bool integer = false;
};

// A generator for the model text (and data text) as the compiler core parses it. Every decision
// variable gets its columns, named as the back end names them (x, x_1, b_a_2, ...), with the
// bounds and integrality of its type, unless `columns` lists the columns to make instead.
std::unique_ptr<SciPyCSCCodeGenerator> generator_for(const std::string& mod,
                                                     const std::string& dat = "");
// A generator for a hand-built AST with exactly these columns.
std::unique_ptr<SciPyCSCCodeGenerator> generator_with(Value ast,
                                                      const std::vector<Column>& columns);
void add_columns(SciPyCSCCodeGenerator& gen, const std::vector<Column>& columns);

// The model AST around some constraints.
Value model_ast(Value declarations, Value constraints);

// AST builders.
Value num(const Value& v);
Value name(const std::string& id);
Value ref(const std::string& id);
Value lit_idx(const Value& v);
Value idx(const std::string& n, std::vector<Value> dims);
Value bin(const std::string& op, Value l, Value r);  // comparisons get sem_type "boolean"
Value paren(Value e);
Value range_spec(Value s, Value e);
Value iter(const std::string& var, Value range);
Value sum(std::vector<Value> iterators, Value body, Value filter = Value());
Value constraint(const std::string& op, Value l, Value r);
Value dvar(const std::string& n, const std::string& var_type);
Value env(std::initializer_list<std::pair<Value, Value>> kv);

// The rows of one build as read back from the generator (after _build_constraints) or from a
// build state.
struct Rows {
  std::vector<std::map<std::int64_t, double>> eq, ub;
  std::vector<double> b_eq, b_ub;
};
Rows rows_of(const SciPyCSCCodeGenerator& gen);
Rows rows_of(const ConstraintBuildState& state);
// Whether every row holds at `point` (one value per column), within 1e-9.
bool satisfies(const Rows& rows, const std::vector<double>& point);

// The values column `target` takes over the 0/1 assignments of the columns after `fixed` (the
// values of the first columns) that satisfy the rows: the values the rows leave possible for it.
std::vector<int> possible_values(const Rows& rows, const std::vector<double>& fixed,
                                 std::size_t n_columns, std::size_t target);

// Runs `f` and returns the text of the exception it raises with its Python type name
// ("NotImplementedError: ..."); "no error" when it raises none.
template <class F>
std::string error_of(F&& f) {
  try {
    f();
  } catch (const PyError& e) {
    return e.type_name() + ": " + e.what();
  }
  return "no error";
}

}  // namespace zelmar::sparse_emitter::ctest
