// Fixtures of the constraint-build tests: generators made from OPL text, columns laid out by hand
// (so the tests do not depend on the column builder), and a checker that evaluates the built rows
// at a point; the AST builders are the ones the back end's test folders share.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ast_builders.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/value.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter::ctest {

using namespace test_support;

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

// The model AST around some constraints: objective "minimize 0".
inline Value model_ast(Value declarations, Value constraints) {
  return model(std::move(declarations), "minimize", num(0), std::move(constraints));
}
// The values bound to iterators, by name.
inline Value env(std::initializer_list<KV> kv) { return node(kv); }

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

}  // namespace zelmar::sparse_emitter::ctest
