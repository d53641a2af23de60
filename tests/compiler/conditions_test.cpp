// Conditions as the modeller wrote them: a message that quotes a condition writes it back in the
// model's notation from the model's tree (its brackets, operators and literals as written), and a
// text compared with a number is refused alike whichever back end the model goes to.
#include <gtest/gtest.h>

#include <string>

#include "platform/compiler/core/model_compiler.hpp"
#include "platform/compiler/opl_compiler.hpp"
#include "shared_types/errors.hpp"
#include "sparse_emitter/model_notation.hpp"

namespace zelmar::platform {
namespace {

const char* kDeclarations =
    "{string} S = {\"a\", \"b\"};\n"
    "tuple P { string name; float weight; }\n"
    "{P} Ps = {<\"a\", 2>, <\"b\", 3.5>};\n"
    "range T = 1..4;\n"
    "float d[T] = [3, 1, 4, 9];\n"
    "dvar float+ x[S];\n"
    "minimize sum(i in S) x[i];\n";

struct Written {
  const char* loops;      // the forall's iterators
  const char* condition;  // its filter as written in the model
  const char* notation;   // the filter written back from the tree
};

// Spaces go around every binary operator; everything else is as written.
const Written kWritten[] = {
    {"i in S, j in S", "i < j", "i < j"},
    {"t in T", "t > 1 && d[t-1] > 0", "t > 1 && d[t - 1] > 0"},
    {"t in T", "t == 1 || !(d[t] < 2)", "t == 1 || !(d[t] < 2)"},
    {"i in S", "i <= \"b\" && i != \"a\"", "i <= \"b\" && i != \"a\""},
    {"p in Ps", "p.weight * 2 >= -3.5 && p.name != \"b\"",
     "p.weight * 2 >= -3.5 && p.name != \"b\""},
    {"t in T", "(t >= 2 => d[t] != 3) && minl(d[t], 4) == (t > 2 ? 4 : 0)",
     "(t >= 2 => d[t] != 3) && minl(d[t], 4) == (t > 2 ? 4 : 0)"},
    {"t in T", "sum(k in 1..t : k != 2) d[k] <= 10", "sum(k in 1..t : k != 2) d[k] <= 10"},
};

TEST(ConditionNotation, ReadsAsWritten) {
  for (const Written& w : kWritten) {
    const std::string model = std::string(kDeclarations) + "subject to {\n  forall(" + w.loops +
                              " : " + w.condition + ") x[\"a\"] >= 1;\n}\n";
    ParsedModel parsed = parse_model(model, std::nullopt);
    const Value forall = parsed.ast.at("constraints")[0];
    EXPECT_EQ(sparse_emitter::model_notation(forall.at("index_constraint")), w.notation)
        << w.condition;
  }
}

TEST(ConditionNotation, ALongConditionIsCut) {
  std::string condition = "t == 1";
  for (int k = 2; k < 40; ++k) condition += " || t == " + std::to_string(k);
  const std::string model = std::string(kDeclarations) +
                            "subject to {\n  forall(t in T : " + condition +
                            ") x[\"a\"] >= 1;\n}\n";
  ParsedModel parsed = parse_model(model, std::nullopt);
  const std::string text =
      sparse_emitter::model_notation(parsed.ast.at("constraints")[0].at("index_constraint"));
  EXPECT_EQ(text, condition.substr(0, sparse_emitter::kModelNotationLength - 3) + "...");
}

// OPL refuses to compare a text with a number, and Python raises TypeError at `'a' < 3`: both
// back ends refuse such a comparison, wherever it stands, with the same located message.
struct Mixed {
  const char* statement;
  int column;  // of the comparison's operator
  const char* message;
};

const char* kTextWithNumber = "cannot compare a text with a number";

const Mixed kMixed[] = {
    {"  forall(i in S : i < 3) x[i] >= 1;", 21, kTextWithNumber},
    {"  forall(i in S : i == 1) x[i] >= 1;", 21, kTextWithNumber},
    {"  forall(i in S) x[i] >= sum(j in S : 2 >= j) 1;", 41, "cannot compare a number with a text"},
    {"  forall(p in Ps) x[p.name] >= (p.name != 0 ? 1 : 0);", 40, kTextWithNumber},
};

TEST(TextComparisons, WithANumberAreRefusedAlikeByBothBackEnds) {
  for (const Mixed& m : kMixed) {
    const std::string model = std::string(kDeclarations) + "subject to {\n" + m.statement + "\n}\n";
    const std::string expected = "Model error at line 9, column " + std::to_string(m.column) +
                                 ": " + m.message + "\n    " + m.statement + "\n    " +
                                 std::string(static_cast<std::size_t>(m.column - 1), ' ') + "^";
    for (const char* solver : {"scipy", "gurobi"}) {
      try {
        OPLCompiler().compile_model(model, std::nullopt, solver);
        ADD_FAILURE() << solver << ": no error for " << m.statement;
      } catch (const PyError& e) {
        EXPECT_EQ(std::string(e.what()), expected) << solver;
      }
    }
  }
}

}  // namespace
}  // namespace zelmar::platform
