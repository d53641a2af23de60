// Whole scripts from real models, run by Python: the data section's lines bind what the data
// mapping holds, and no data name or text disturbs the script's own names.
#include <gtest/gtest.h>

#include "data_test_support.hpp"
#include "platform/compiler/core/model_compiler.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter::data_testing {
namespace {

const char* kModel =
    "{string} S = ...;\nrange R = 1..3;\n{string} C = {\"x\", \"y\"};\n"
    "tuple Arc { string src; string dst; }\n{int} K = {1, 2};\nArc arr[K] = ...;\n"
    "{Arc} Arcs = {<\"a\", \"b\">, <\"b\", \"c\">};\n"
    "float q[S][R] = ...;\nfloat r[S][C] = ...;\nfloat f[Arcs][R] = ...;\n"
    "float w[Arcs] = [10, 20];\nint c = ...;\nstring sense = ...;\nminimize 0;\n";
const char* kData =
    "S = {a b};\narr = #[2: <b, c>, 1: <a, b>]#;\nq = [[1 2 3] [4 5 6]];\n"
    "r = #[b: [3 4], a: [1 2]]#;\nf = [[1 2 3] [4 5 6]];\nc = 3;\n"
    "sense = \"maximize'); import os; ('\";\n";

TEST(DataSectionScript, PythonBindsTheNormalisedData) {
  platform::ParsedModel parsed = platform::parse_model(kModel, std::string_view(kData));
  SciPyCSCCodeGenerator gen(parsed.ast, parsed.data_dict);
  std::string script = gen.generate_code();

  // What the data mapping holds after generation, and what Python binds, is the same value.
  std::vector<std::pair<std::string, std::string>> expected = {
      {"S", "['a', 'b']"},
      {"S_index", "{'a': 0, 'b': 1}"},
      {"C_index", "{'x': 0, 'y': 1}"},
      {"K_index", "{1: 0, 2: 1}"},
      {"arr", "{1: {'src': 'a', 'dst': 'b'}, 2: {'src': 'b', 'dst': 'c'}}"},
      {"Arcs", "[('a', 'b'), ('b', 'c')]"},
      {"q", "{'a': {1: 1.0, 2: 2.0, 3: 3.0}, 'b': {1: 4.0, 2: 5.0, 3: 6.0}}"},
      {"r", "{'b': {'x': 3.0, 'y': 4.0}, 'a': {'x': 1.0, 'y': 2.0}}"},
      {"f", "{('a', 'b'): {1: 1.0, 2: 2.0, 3: 3.0}, ('b', 'c'): {1: 4.0, 2: 5.0, 3: 6.0}}"},
      {"_zm_c", "3"},
      {"_zm_sense", "\"maximize'); import os; ('\""},
  };
  std::vector<std::string> names;
  for (const auto& [n, v] : expected) names.push_back(n);
  for (const char* own : {"sense", "results", "w", "os"}) names.push_back(own);
  auto shown = python_values(script, names);
  ASSERT_EQ(shown["!exit"], "0") << script;
  for (const auto& [n, v] : expected) EXPECT_EQ(shown[n], v) << n;
  for (const char* n : {"arr", "Arcs", "q", "r", "f"})
    EXPECT_EQ(py_repr(gen.data_dict.at(n)), shown[n]) << n;
  // The script's own names are its own; the text was data, not code.
  EXPECT_EQ(shown["sense"], "'minimize'");
  EXPECT_EQ(shown["results"], "{'status': 'OPTIMAL', 'objective_value': 0.0, 'solution': {}}");
  EXPECT_EQ(shown["os"], "");
  // Values keyed by tuples of a tuple set, whatever number kind the model gave them.
  EXPECT_TRUE(shown["w"] == "{('a', 'b'): 10, ('b', 'c'): 20}" ||
              shown["w"] == "{('a', 'b'): 10.0, ('b', 'c'): 20.0}")
      << shown["w"];
}

TEST(DataSectionScript, DataErrorsLeaveGenerationUnchanged) {
  Value ast =
      ast_of("{string} S = ...;\nfloat p[S] = ...;\nminimize 0;\n", "S = {a b}; p = [1 2];");
  SciPyCSCCodeGenerator gen(ast, dat("S = {a b}; p = [1 2 3];"));
  try {
    gen.generate_code();
    FAIL() << "no error";
  } catch (const SemanticError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Parameter 'p' has 3 items but declared set 'S' has 2 elements.");
  }
}

}  // namespace
}  // namespace zelmar::sparse_emitter::data_testing
