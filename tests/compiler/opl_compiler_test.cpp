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

// A byte that is not UTF-8 (an editor that saved the file in Latin-1 or another code page) is
// refused where it stands: the file, its line and column (counted in characters, as the caret is
// placed), the line quoted with the byte as '?', and what to do; in the model or in the data,
// through either back end.
struct EncodingCase {
  const char* name;
  std::string mod;
  std::optional<std::string> dat;
  const char* solver;
  SourceNames names;
  int line;
  int column;
  const char* message;
};

TEST(OPLCompilerTest, BytesThatAreNotUtf8AreRefusedAtTheirPlace) {
  const std::string good_mod = "int n = ...;\ndvar float x in 0..n;\nmaximize x;\n";
  const EncodingCase cases[] = {
      {"Latin-1 letters in a comment of the model",
       "dvar float x in 0..1;\n// capacit\xe9 des entrep\xf4ts\nmaximize x;\n",
       std::nullopt,
       "scipy",
       {"models/plan.mod", ""},
       2,
       11,
       "Model error at models/plan.mod:2:11: the file is not UTF-8 (byte 0xe9 here): save it as "
       "UTF-8\n"
       "    // capacit? des entrep?ts\n"
       "              ^"},
      {"a Latin-1 letter in a text of the data, Gurobi",
       good_mod,
       std::string("n = 3;\nname = \"caf\xe9\";\n"),
       "gurobi",
       {"plan.mod", "plan.dat"},
       2,
       12,
       "Data error at plan.dat:2:12: the file is not UTF-8 (byte 0xe9 here): save it as UTF-8\n"
       "    name = \"caf?\";\n"
       "               ^"},
      // The characters before it count one each, whatever their length in bytes; a byte-order
      // mark is not shown and not counted.
      {"after a byte-order mark and a character of three bytes",
       "\xEF\xBB\xBF// \xe2\x88\x91 \xfb\nmaximize 1;\n",
       std::nullopt,
       "scipy",
       {"m.mod", ""},
       1,
       6,
       "Model error at m.mod:1:6: the file is not UTF-8 (byte 0xfb here): save it as UTF-8\n"
       "    // \xe2\x88\x91 ?\n"
       "         ^"},
      {"a character cut short at the end of the data",
       good_mod,
       std::string("n = 3;\n// \xe2\x88"),
       "scipy",
       {"m.mod", "d.dat"},
       2,
       4,
       "Data error at d.dat:2:4: the file is not UTF-8 (bytes 0xe2 0x88 here): save it as UTF-8\n"
       "    // ??\n"
       "       ^"},
      {"a text without a file, at the start of its line",
       "maximize 1;\n\xff",
       std::nullopt,
       "scipy",
       {},
       2,
       1,
       "Model error at line 2, column 1: the text is not UTF-8 (byte 0xff here): save it as "
       "UTF-8\n"
       "    ?\n"
       "    ^"},
  };
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE(c.name);
    OPLCompiler compiler;
    compiler.names = c.names;
    try {
      compiler.compile_model(c.mod, c.dat, c.solver);
      ADD_FAILURE() << "no error";
    } catch (const SemanticError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
      EXPECT_EQ(e.lineno(), c.line);
      EXPECT_EQ(e.column(), c.column);
    }
  }
}

}  // namespace
}  // namespace zelmar::platform
