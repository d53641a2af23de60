// OPLCompiler: the back end chosen by key, each with its own copy of the tree; model and data
// faults reach the caller as SemanticError; an unknown or absent back end is a clear error.
#include "platform/compiler/opl_compiler.hpp"

#include <gtest/gtest.h>

#include "platform/compiler/core/model_compiler.hpp"
#include "shared_types/errors.hpp"
#include "test_values.hpp"

namespace zelmar::platform {
namespace {

using ::zelmar::testing::lit;

const char* kModel =
    "int n = ...;\ndvar float+ x[1..n];\nmaximize sum(i in 1..n) x[i];\n"
    "subject to { forall(i in 1..n) x[i] <= i; }";
const char* kData = "n = 2;";

TEST(OPLCompilerTest, UnknownBackEndKeyIsAValueError) {
  OPLCompiler c;
  try {
    c.compile_model(kModel, std::string(kData), "cplex");
    FAIL() << "no error";
  } catch (const ValueError& e) {
    EXPECT_EQ(std::string(e.what()),
              "unknown solver back end 'cplex' (expected 'scipy' or 'gurobi')");
  }
}

TEST(OPLCompilerTest, ModelFaultsAreSemanticErrors) {
  OPLCompiler c;
  EXPECT_THROW(c.compile_model("int n = ...;", std::nullopt, "scipy"), SemanticError);
  EXPECT_THROW(c.compile_model(kModel, std::string("n = 2; m = 3;"), "scipy"), SemanticError);
}

TEST(OPLCompilerTest, TheSciPyBackEndGetsItsOwnTreeAndGivesTheScript) {
  const char* model = "dvar float+ x;\nminimize x;";
  ParsedModel parsed = parse_model(model, std::nullopt);
  OPLCompiler c;
  CompileResult r = c.compile_model(model, std::nullopt, "scipy");
  EXPECT_NE(r.code.find("sense = 'minimize'"), std::string::npos) << r.code;
  EXPECT_NE(r.code.find("linprog"), std::string::npos) << r.code;
  EXPECT_SAME_VALUE(r.ast, parsed.ast);
  EXPECT_SAME_VALUE(r.data_dict, lit("{}"));
  // A second compilation works on a tree of its own.
  CompileResult again = c.compile_model(model, std::nullopt, "scipy");
  EXPECT_FALSE(again.ast.same_object(r.ast));
  EXPECT_FALSE(again.ast.at("declarations").same_object(r.ast.at("declarations")));
}

// This build has no Gurobi back end: the key is known, and refused with a clear error.
TEST(OPLCompilerTest, TheGurobiBackEndGivesAGurobipyScript) {
  OPLCompiler c;
  CompileResult r = c.compile_model(kModel, std::string(kData), "gurobi");
  EXPECT_EQ(r.code.rfind("import gurobipy as gp\n", 0), 0u) << r.code;
  EXPECT_NE(r.code.find("model.setObjective("), std::string::npos) << r.code;
  const std::string last = "results_container['gurobi_output'] = results";
  ASSERT_GE(r.code.size(), last.size());
  EXPECT_EQ(r.code.substr(r.code.size() - last.size()), last);
  EXPECT_EQ(r.data_dict.get("n"), Value(2));
}

}  // namespace
}  // namespace zelmar::platform
