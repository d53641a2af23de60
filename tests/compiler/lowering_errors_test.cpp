// Errors the back ends raise while they lower a declaration, the objective or a constraint are
// shown at that node's place in the model, as the compiler shows its own errors: the message
// exactly as the back end raised it, the line and column, the quoted line and a caret. A fault
// inside a forall block is shown at its own statement, not at the block.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "grb_emitter/grb_emitter.hpp"
#include "platform/compiler/core/model_compiler.hpp"
#include "platform/compiler/opl_compiler.hpp"
#include "shared_types/errors.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::platform {
namespace {

struct LoweringFault {
  const char* name;
  const char* solver;  // "scipy" or "gurobi"
  const char* model;
  const char* data;  // nullptr: no data file
  // Applied to the data mapping after the compiler checked it, to reach the back end's own
  // checks of the data (the compiler refuses such data before a back end sees it).
  std::function<void(Value&)> edit_data;
  const char* message;  // the back end's text, unchanged
  int line;
  int column;
  const char* shown_line;  // the model line as quoted
};

// The error of generating the script, as compile_model reports it; the data mapping is edited
// first when the case says so.
std::optional<std::string> lowering_error(const LoweringFault& c, std::string& message,
                                          std::optional<SourcePos>& pos) {
  std::optional<std::string> data;
  if (c.data) data = c.data;
  try {
    if (!c.edit_data) {
      OPLCompiler().compile_model(c.model, data, c.solver);
      return std::nullopt;
    }
    ParsedModel parsed = parse_model(
        c.model, data ? std::optional<std::string_view>(*data) : std::optional<std::string_view>());
    c.edit_data(parsed.data_dict);
    try {
      if (std::string(c.solver) == "gurobi")
        grb_emitter::GurobiCodeGenerator(parsed.ast, parsed.data_dict).generate_code();
      else
        sparse_emitter::SciPyCSCCodeGenerator(parsed.ast, parsed.data_dict).generate_code();
    } catch (PyError& e) {
      show_model_place(e, c.model);
      throw;
    }
    return std::nullopt;
  } catch (const PyError& e) {
    message = e.message();
    pos = e.source_pos();
    return std::string(e.what());
  }
}

void drop(Value& data, const char* name) { data.as_dict().erase(Value(name)); }

const char* kNonlinear =
    "dvar float+ x;\n"
    "dvar float+ y;\n"
    "minimize x;\n"
    "subject to {\n"
    "  c1: x * y <= 3;\n"
    "}\n";

const char* kWeighted =
    "range I = 1..2;\n"
    "dvar float+ x[I] in 0..5;\n"
    "dvar float+ y[I] in 0..5;\n"
    "minimize x[1];\n"
    "subject to {\n"
    "  sum(i in I) x[i] * (y[i] >= 1) <= 3;\n"
    "}\n";

const char* kStrict =
    "dvar float+ x;\n"
    "minimize x;\n"
    "subject to {\n"
    "  x > 1;\n"
    "}\n";

const char* kBlock =
    "range I = 1..2;\n"
    "dvar float+ x[I];\n"
    "minimize x[1];\n"
    "subject to {\n"
    "  forall (i in I) {\n"
    "    x[i] >= 0;\n"
    "    x[i] * x[i] <= 4;\n"
    "  }\n"
    "}\n";

const char* kObjective =
    "dvar float+ x;\n"
    "dvar float+ y;\n"
    "minimize\n"
    "  x * y;\n"
    "subject to { x >= 1; }\n";

const char* kCountStrict =
    "dvar float+ x in 0..10;\n"
    "dvar float+ y in 0..10;\n"
    "minimize x;\n"
    "subject to {\n"
    "  (x >= 1) + y < 2;\n"
    "}\n";

const char* kSqrt =
    "dvar float+ x;\n"
    "minimize x;\n"
    "subject to {\n"
    "  sqrt(x) >= 1;\n"
    "}\n";

const char* kConditionalObjective =
    "dvar float+ x in 0..10;\n"
    "maximize x +\n"
    "    (x >= 1 ? 1 : 0);\n"
    "subject to { x <= 4; }\n";

const char* kGurobiBlock =
    "range I = 1..2;\n"
    "dvar float+ x[I] in 0..10;\n"
    "minimize x[1];\n"
    "subject to {\n"
    "  forall (i in I) {\n"
    "    x[i] >= 0;\n"
    "    sqrt(x[i]) <= 4;\n"
    "  }\n"
    "}\n";

const char* kExternal =
    "int n = ...;\n"
    "   float cost = ...;\n"
    "dvar float+ x;\n"
    "minimize cost * x;\n"
    "subject to { x >= n; }\n";

const char* kShape =
    "range I = 1..3;\n"
    "float p[I] = ...;\n"
    "dvar float+ x[I];\n"
    "minimize sum(i in I) p[i] * x[i];\n"
    "subject to { forall (i in I) x[i] >= 1; }\n";

const char* kShapeData = "p = [1, 2, 3];";

// p holds two values for the three of I once the compiler has checked the data.
void shorten_p(Value& data) { data.set("p", Value::list({Value(1), Value(2)})); }

// Conditions over a parameter the data turns into a text once the compiler has checked it: their
// value is only script text, so they cannot be decided, and the message quotes them as written.
const std::string kUndecidedHead =
    "{string} S = {\"a\", \"b\"};\n"
    "int ok = ...;\n"
    "dvar float+ x[S];\n"
    "minimize sum(i in S) x[i];\n"
    "subject to {\n";
const std::string kUndecidedFilter =
    kUndecidedHead + "  forall(i in S : ok < 2 && i < \"b\")\n    x[i] >= 1;\n}\n";
const std::string kUndecidedSumFilter =
    kUndecidedHead + "  x[\"a\"] >=\n    sum(i in S : i != \"b\" && ok < 2) 1;\n}\n";
const std::string kUndecidedAntecedent = kUndecidedHead + "  ok < 2 => x[\"b\"] >= 1;\n}\n";

void ok_is_text(Value& data) { data.set("ok", Value("yes")); }

const LoweringFault kFaults[] = {
    {"scipy_product_of_variables", "scipy", kNonlinear, nullptr, nullptr,
     "Semantic Error: Unsupported nonlinear term type: variable * variable", 5, 7,
     "  c1: x * y <= 3;"},
    {"scipy_weight_that_is_a_variable", "scipy", kWeighted, nullptr, nullptr,
     "Weighted boolean sums require numeric weights", 6, 3,
     "  sum(i in I) x[i] * (y[i] >= 1) <= 3;"},
    {"scipy_strict_comparison_over_continuous_variables", "scipy", kStrict, nullptr, nullptr,
     "Semantic Error: Strict comparison '>' over continuous variables or fractional coefficients "
     "cannot be stated exactly; use '>='",
     4, 3, "  x > 1;"},
    {"scipy_fault_in_a_block_at_its_statement", "scipy", kBlock, nullptr, nullptr,
     "Semantic Error: Unsupported nonlinear term type: variable * variable", 7, 5,
     "    x[i] * x[i] <= 4;"},
    {"scipy_objective_at_its_keyword", "scipy", kObjective, nullptr, nullptr,
     "Semantic Error: Unsupported nonlinear term type: variable * variable", 3, 1, "minimize"},
    // The value is first read where the objective is lowered: the objective's place.
    {"scipy_missing_data_value", "scipy", kExternal, "n = 3; cost = 2;",
     [](Value& d) { drop(d, "cost"); },
     "Parameter or variable 'cost' with indices None not found in environment.", 4, 1,
     "minimize cost * x;"},
    {"scipy_data_section_length", "scipy", kShape, kShapeData, shorten_p,
     "Parameter 'p' has 2 items but declared range 'I' expects 3.", 2, 1, "float p[I] = ...;"},
    {"scipy_undecided_filter_as_written", "scipy", kUndecidedFilter.c_str(), "ok = 1;", ok_is_text,
     "Index condition of forall cannot be decided while the model is generated: "
     "ok < 2 && i < \"b\"",
     6, 3, "  forall(i in S : ok < 2 && i < \"b\")"},
    {"scipy_undecided_sum_filter_as_written", "scipy", kUndecidedSumFilter.c_str(), "ok = 1;",
     ok_is_text,
     "Index condition of sum cannot be decided while the model is generated: "
     "i != \"b\" && ok < 2",
     6, 3, "  x[\"a\"] >="},
    {"scipy_undecided_antecedent_as_written", "scipy", kUndecidedAntecedent.c_str(), "ok = 1;",
     ok_is_text, "Semantic Error: The condition before '=>' cannot be decided: ok < 2", 6, 3,
     "  ok < 2 => x[\"b\"] >= 1;"},
    {"gurobi_strict_comparison_with_a_count", "gurobi", kCountStrict, nullptr, nullptr,
     "Semantic Error: Strict comparison '<' over continuous variables or fractional coefficients "
     "cannot be stated exactly; use '<='",
     5, 3, "  (x >= 1) + y < 2;"},
    {"gurobi_function_of_a_variable", "gurobi", kSqrt, nullptr, nullptr,
     "Semantic Error: 'sqrt' over decision variables is not supported by the Gurobi back end yet "
     "(it stands only over data, loop variables and parameters)",
     4, 3, "  sqrt(x) >= 1;"},
    {"gurobi_objective_at_its_keyword", "gurobi", kConditionalObjective, nullptr, nullptr,
     "Semantic Error: a conditional expression (?:) whose condition is over decision variables "
     "is not supported by the Gurobi back end yet (it stands only over data, loop variables and "
     "parameters)",
     2, 1, "maximize x +"},
    {"gurobi_fault_in_a_block_at_its_statement", "gurobi", kGurobiBlock, nullptr, nullptr,
     "Semantic Error: 'sqrt' over decision variables is not supported by the Gurobi back end yet "
     "(it stands only over data, loop variables and parameters)",
     7, 5, "    sqrt(x[i]) <= 4;"},
    // The declaration's line, which the error names, at the declaration's first character.
    {"gurobi_missing_data_value", "gurobi", kExternal, "n = 3; cost = 2;",
     [](Value& d) { drop(d, "cost"); },
     "Parameter 'cost' declared with '= ...' in .mod but not found in .dat file.", 2, 4,
     "   float cost = ...;"},
    {"gurobi_data_section_length", "gurobi", kShape, kShapeData, shorten_p,
     "Parameter 'p' data length 2 does not match declared dimension 'I' of length 3 at "
     "dimension 1.",
     2, 1, "float p[I] = ...;"},
};

class LoweringFaultTest : public ::testing::TestWithParam<LoweringFault> {};

TEST_P(LoweringFaultTest, IsShownAtTheNodeBeingLowered) {
  const LoweringFault& c = GetParam();
  std::string message;
  std::optional<SourcePos> pos;
  std::optional<std::string> shown = lowering_error(c, message, pos);
  ASSERT_TRUE(shown) << "no error";
  EXPECT_EQ(message, c.message);
  ASSERT_TRUE(pos);
  EXPECT_EQ(pos->line, c.line);
  EXPECT_EQ(pos->column, c.column);
  const std::string expected = "Model error at line " + std::to_string(c.line) + ", column " +
                               std::to_string(c.column) + ": " + c.message + "\n    " +
                               c.shown_line + "\n    " +
                               std::string(static_cast<std::size_t>(c.column - 1), ' ') + "^";
  EXPECT_EQ(*shown, expected);
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, LoweringFaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// An error of a hand-written tree without places, shown against a model text, stays as raised:
// no line is made up for it.
TEST(LoweringFaultTest, AnErrorWithoutAPlaceStaysAsRaised) {
  ValueError e("Unsupported operator in expression: '**'");
  show_model_place(e, "dvar float+ x;\nminimize x;\n");
  EXPECT_EQ(std::string(e.what()), "Unsupported operator in expression: '**'");
  EXPECT_FALSE(e.source_pos());
}

}  // namespace
}  // namespace zelmar::platform
