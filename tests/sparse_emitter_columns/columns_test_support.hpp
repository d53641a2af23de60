// Helpers of the column and objective tests: the script lines a pass emitted; the AST builders,
// real model text through the compiler core and generated scripts solved by the test Python are
// the ones the back end's test folders share.
#pragma once

#include <gtest/gtest.h>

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

namespace zelmar::sparse_emitter::columns_test {

using namespace test_support;

// The script lines a pass emitted on a fresh generator (indentation included); an entry of the
// line buffer may hold several (the alias comments are one).
inline std::vector<std::string> lines(const SciPyCSCCodeGenerator& gen) {
  std::vector<std::string> out;
  for (const std::string& entry : gen.scipy_code_lines) {
    std::size_t from = 0;
    for (std::size_t nl; (nl = entry.find('\n', from)) != std::string::npos; from = nl + 1)
      out.push_back(entry.substr(from, nl - from));
    out.push_back(entry.substr(from));
  }
  return out;
}

}  // namespace zelmar::sparse_emitter::columns_test
