// Fixtures of the bound-inference tests: generators whose columns the column builder made from
// OPL text and readers of column bounds; the AST builders, compile_script and solve are the ones
// the back end's test folders share.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ast_builders.hpp"
#include "harness.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/value.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter::bounds_test {

using namespace test_support;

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
