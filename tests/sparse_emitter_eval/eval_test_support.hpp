// Generators and assertions of the evaluator and name-resolution tests: a generator over
// hand-built declarations, and checks of evaluation pairs; the AST builders are the ones the back
// end's test folders share.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ast_builders.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/value.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter::test {

using namespace test_support;

// A generator over `decls` and `data` with the given columns.
inline std::unique_ptr<SciPyCSCCodeGenerator> make_gen(
    std::vector<Value> decls, const Value& data = Value::dict(),
    const std::vector<std::string>& columns = {}) {
  auto gen = std::make_unique<SciPyCSCCodeGenerator>(model(list(std::move(decls))), data);
  for (const auto& c : columns) {
    gen->var_indices.set(c, static_cast<std::int64_t>(gen->var_names.size()));
    gen->var_names.push_back(c);
  }
  return gen;
}

using Coefs = std::vector<std::pair<std::string, double>>;

// The pair equals (coefs in this order, value of the same kind and value). Floats compare exactly,
// the sign of zero included.
inline void expect_pair(const EvalResult& r, const Coefs& coefs, const Value& value,
                        const std::string& label = "") {
  SCOPED_TRACE(label);
  ASSERT_EQ(r.coef_dict.size(), coefs.size());
  std::size_t i = 0;
  for (const auto& [k, v] : r.coef_dict) {
    EXPECT_EQ(k, coefs[i].first);
    EXPECT_EQ(v, coefs[i].second) << k;
    EXPECT_EQ(std::signbit(v), std::signbit(coefs[i].second)) << k;
    ++i;
  }
  EXPECT_EQ(std::string(r.value.type_name()), std::string(value.type_name()));
  EXPECT_EQ(py_repr(r.value), py_repr(value));
}

}  // namespace zelmar::sparse_emitter::test
