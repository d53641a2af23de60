// Forms neither script can state, refused by both back ends alike while the script is generated,
// with the same message at the same place: a product of decision variables inside a condition (the
// default back end states no product at all; the Gurobi script's rows of a condition need linear
// sides), a division by a decision variable, and data that gives a column no finite coefficient.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/compiler/opl_compiler.hpp"
#include "shared_types/errors.hpp"

namespace zelmar::platform {
namespace {

struct Form {
  const char* name;
  const char* model;
  std::string message;
  int line;
  int column;
};

const char* const kTwoFloats = "dvar float x in 0..10;\ndvar float y in 0..10;\n";
const std::string kProduct = "Semantic Error: Unsupported nonlinear term type: variable * variable";
const std::string kBeyond =
    " (a number beyond the floating-point range, such as data computed as 1e308 * 10)";

// The place is the statement's (the objective's keyword for the objective; a forall's keyword
// after its label).
const Form kForms[] = {
    {"product_in_an_antecedent",
     "dvar float x in 0..10;\ndvar float y in 0..10;\nmaximize x;\n"
     "subject to {\n  (x*y >= 6) => (x + y <= 5);\n}\n",
     kProduct, 5, 3},
    {"product_in_a_disjunction",
     "dvar float x in 0..10;\ndvar float y in 0..10;\nmaximize x + y;\n"
     "subject to {\n  (x*y <= 4) || (x >= 5);\n}\n",
     kProduct, 5, 3},
    {"product_in_a_condition_of_the_objective",
     "dvar int x in 0..10;\ndvar int y in 0..10;\nmaximize x + y - (x*y >= 9);\n", kProduct, 3, 1},
    {"product_in_a_not_equal",
     "dvar int x in 0..10;\ndvar int y in 0..10;\nmaximize x + y;\n"
     "subject to {\n  x*y != 4;\n}\n",
     kProduct, 5, 3},
    // Over integer columns a strict comparison is stated with its margin, read from its terms.
    {"product_in_a_strict_row",
     "dvar int x in 0..10;\ndvar int y in 0..10;\nmaximize x + y;\n"
     "subject to {\n  x*y < 5;\n}\n",
     kProduct, 5, 3},
    {"division_by_a_variable",
     "dvar float x in 0..10;\ndvar float y in 1..10;\nmaximize x;\nsubject to {\n  x / y <= "
     "1;\n}\n",
     "Semantic Error: Unsupported nonlinear term type: division by variable", 5, 3},
    // inf - inf is no number.
    {"coefficient_not_a_number",
     "float b = 1e308 * 10;\ndvar float+ x;\ndvar float+ y;\nminimize x + y;\n"
     "subject to {\n  c: forall(i in 1..2) (b - b) * y >= i;\n}\n",
     "Coefficient out of range: constraint 1 (c: forall(i in 1..2)) gives column 'y' the "
     "coefficient nan" +
         kBeyond,
     6, 6},
    {"coefficient_infinite_in_the_objective",
     "float big = 1e308 * 10;\ndvar float+ x;\ndvar float+ y;\nminimize x + big * y;\n",
     "Coefficient out of range: the objective gives column 'y' the coefficient inf" + kBeyond, 4,
     1},
};

struct Case {
  std::string name;
  std::string solver;
  const Form* form;
};

std::vector<Case> on_both_back_ends() {
  std::vector<Case> out;
  for (const Form& f : kForms)
    for (const char* solver : {"scipy", "gurobi"})
      out.push_back({std::string(solver) + "_" + f.name, solver, &f});
  return out;
}

class UnwritableForm : public ::testing::TestWithParam<Case> {};

TEST_P(UnwritableForm, IsRefusedAtItsStatement) {
  const Form& f = *GetParam().form;
  try {
    OPLCompiler().compile_model(f.model, std::nullopt, GetParam().solver);
    FAIL() << "no error";
  } catch (const PyError& e) {
    EXPECT_EQ(std::string(e.message()), f.message);
    const std::string model = f.model;
    std::size_t at = 0;
    for (int l = 1; l < f.line; ++l) at = model.find('\n', at) + 1;
    const std::string shown = model.substr(at, model.find('\n', at) - at);
    EXPECT_EQ(std::string(e.what()),
              "Model error at line " + std::to_string(f.line) + ", column " +
                  std::to_string(f.column) + ": " + f.message + "\n    " + shown + "\n    " +
                  std::string(static_cast<std::size_t>(f.column - 1), ' ') + "^");
  }
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, UnwritableForm, ::testing::ValuesIn(on_both_back_ends()),
                         [](const auto& info) { return info.param.name; });

// What the Gurobi script states as gurobipy's own forms: no refusal there (their answers are
// solved in grb_emitter/forms_test.cpp); data coefficients that are finite numbers.
TEST(UnwritableForm, QuadraticRowsAndFiniteCoefficientsAreNoFault) {
  const std::string quadratic[] = {
      std::string(kTwoFloats) + "maximize x;\nsubject to {\n  x * x <= 10;\n}\n",
      std::string(kTwoFloats) + "minimize x * x + y * y - x - y;\n",
      // Over data, a condition decides where the row stands: the row itself may be quadratic.
      std::string(kTwoFloats) +
          "int n = 2;\nmaximize x;\nsubject to {\n  (n >= 1) => x * y <= 4;\n}\n",
  };
  for (const std::string& model : quadratic)
    EXPECT_NO_THROW(OPLCompiler().compile_model(model, std::nullopt, "gurobi")) << model;
  const std::string finite =
      "float c[1..3] = [1e300, -2.5, 0];\nfloat s = 1e-300;\ndvar float+ x[1..3];\n"
      "minimize sum(i in 1..3) (c[i] * s + 2 * c[i] / 4) * x[i];\n";
  for (const char* solver : {"scipy", "gurobi"})
    EXPECT_NO_THROW(OPLCompiler().compile_model(finite, std::nullopt, solver)) << solver;
}

}  // namespace
}  // namespace zelmar::platform
