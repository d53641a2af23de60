// The implication forms' lines and the helpers behind them: which sides are composite, the
// wrapping of literals, the names of auxiliary binaries, the one-line indicator forms, and the
// errors of sides that are no condition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grb_emitter/grb_emitter.hpp"
#include "grb_emitter_constraints/constraint_test_support.hpp"
#include "platform/compiler/core/model_compiler.hpp"
#include "platform/compiler/opl_compiler.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"

namespace zelmar::grb_emitter::test {
namespace {

// Nodes are written as Python literal text, so constants inside the strings need Python spelling:
// True, False and None, with single-quoted keys.
Value lit(const std::string& text) { return py_literal_eval(text); }

// Compares the whole line, leading spaces included, so an expected line from inside a loop must
// carry its four-space indent.
bool has_line(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

// Counts lines that hold the text, not occurrences: a line holding it twice adds one. The tests
// use it with an expected count of 0 to show that a form was not written.
int count_containing(const std::vector<std::string>& lines, const std::string& part) {
  int n = 0;
  for (const std::string& l : lines)
    if (l.find(part) != std::string::npos) ++n;
  return n;
}

// Kept as text rather than a parsed Value so that it can be spliced into larger nodes. It is a
// plain char pointer, so joining it to a string literal needs the std::string(AND) conversion
// first.
const char* const AND =
    "{'type': 'and', 'left': {'type': 'name', 'value': 'p'}, 'right': {'type': 'name', 'value': "
    "'q'}}";

// Pins the shape test that the generator applies to one side of an implication. Nodes of type and,
// or and not count as composite even without operands, and outer parentheses are looked through at
// any depth shown here. None, a number and an empty dict give false instead of an error.
TEST(ImplicationHelpers, CompositeSides) {
  const std::string t = "{'type': 'boolean_literal', 'value': True}";
  const std::string f = "{'type': 'boolean_literal', 'value': False}";
  const std::string x = "{'type': 'name', 'value': 'x'}";
  // A comparison typed as boolean is still not composite: being boolean-valued is not enough, the
  // node has to combine conditions.
  const std::string cmp = "{'type': 'binop', 'op': '>=', 'left': " + x +
                          ", 'right': {'type': 'number', 'value': 3}, "
                          "'sem_type': 'boolean'}";
  // The constraint rows mark how narrow the wrapped case is. An and on the left of == counts when
  // the right side is the literal False or is absent. A right side of number 1, the operator !=, a
  // parenthesized left side, or the or placed on the right each give false.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"None", false},
      {"3", false},
      {"{}", false},
      {AND, true},
      {"{'type': 'or'}", true},
      {"{'type': 'not'}", true},
      {"{'type': 'parenthesized_expression', 'expression': {'type': "
       "'parenthesized_expression', 'expression': {'type': 'or'}}}",
       true},
      {"{'type': 'parenthesized_expression', 'expression': " + x + "}", false},
      {"{'type': 'parenthesized_expression'}", false},
      {"{'type': 'constraint', 'op': '==', 'left': " + std::string(AND) + ", 'right': " + f + "}",
       true},
      {"{'type': 'constraint', 'op': '==', 'left': " + std::string(AND) + "}", true},
      {"{'type': 'constraint', 'op': '==', 'left': {'type': 'not'}, 'right': {'type': "
       "'number', 'value': 1}}",
       false},
      {"{'type': 'constraint', 'op': '!=', 'left': " + std::string(AND) + ", 'right': " + t + "}",
       false},
      {"{'type': 'constraint', 'op': '==', 'left': {'type': 'parenthesized_expression', "
       "'expression': " +
           std::string(AND) + "}, 'right': " + t + "}",
       false},
      {"{'type': 'constraint', 'op': '==', 'left': " + t + ", 'right': {'type': 'or'}}", false},
      {t, false},
      {cmp, false},
  };
  // The node text is printed on failure, since all rows share this one assertion.
  for (const auto& [node, composite] : cases)
    EXPECT_EQ(GurobiCodeGenerator::is_composite_boolean(lit(node)), composite) << node;
}

// Wrapping turns a bare literal L into the constraint L == True, so False becomes False == True, a
// condition that cannot hold. The type name is matched exactly: Boolean_literal with a capital
// comes back unchanged.
TEST(ImplicationHelpers, LiteralWrapping) {
  const Value f = lit("{'type': 'boolean_literal', 'value': False, 'sem_type': 'boolean'}");
  // The static call needs no generator state. The result is compared through py_repr, which also
  // fixes the order of the keys.
  const Value wrapped = GurobiCodeGenerator::wrap_boolean_literal_as_constraint(f);
  EXPECT_EQ(py_repr(wrapped),
            "{'type': 'constraint', 'op': '==', 'left': {'type': 'boolean_literal', 'value': "
            "False, 'sem_type': 'boolean'}, 'right': {'type': 'boolean_literal', 'value': True, "
            "'sem_type': 'boolean'}}");
  // Wrapping a wrapped literal, or any other node, changes nothing.
  for (const Value& node : {wrapped, lit("{'type': 'name', 'value': 'x'}"),
                            lit("{'type': 'Boolean_literal', 'value': True}"), lit("{}")})
    EXPECT_EQ(GurobiCodeGenerator::wrap_boolean_literal_as_constraint(node), node);
}

TEST(ImplicationHelpers, AuxiliaryBinariesAreNumberedAcrossPrefixesAndConstraints) {
  GurobiCodeGenerator gen(lit("{'declarations': [], 'constraints': []}"));
  // Each call does two things: it returns the new name and appends the addVar line that declares
  // it. The number comes from one counter, so changing the prefix to and, or the constraint to
  // c4_i, continues with b2 and b3 instead of starting again at b1.
  EXPECT_EQ(gen._new_bool_aux("cmp", "c3"), "cmp_b1_c3");
  EXPECT_EQ(gen._new_bool_aux("and", "c3"), "and_b2_c3");
  // One indent level puts four spaces before the declaration line; the returned name is
  // unaffected.
  gen.indent_level = 1;
  EXPECT_EQ(gen._new_bool_aux("lit", "c4_i"), "lit_b3_c4_i");
  EXPECT_EQ(gen.gurobi_code_lines,
            (std::vector<std::string>{
                "cmp_b1_c3 = model.addVar(vtype=GRB.BINARY, name='cmp_b1_c3')",
                "and_b2_c3 = model.addVar(vtype=GRB.BINARY, name='and_b2_c3')",
                "    lit_b3_c4_i = model.addVar(vtype=GRB.BINARY, name='lit_b3_c4_i')"}));
}

// The answer depends on the declaration: it must be a decision variable, scalar or indexed, and of
// boolean type. The parameter k is boolean but no variable, n is a variable but an integer, and zz
// is not declared; all three give false.
TEST(ImplicationHelpers, BinaryVariables) {
  GurobiCodeGenerator gen(
      lit("{'declarations': [{'type': 'dvar', 'name': 'b', 'var_type': 'boolean'}, {'type': "
          "'dvar_indexed', 'name': 'u', 'var_type': 'boolean'}, {'type': 'dvar', 'name': 'n', "
          "'var_type': 'int'}, {'type': 'parameter_inline', 'name': 'k', 'var_type': 'boolean'}], "
          "'constraints': []}"));
  EXPECT_TRUE(gen.is_binary_var(lit("{'type': 'name', 'value': 'b'}")));
  EXPECT_TRUE(gen.is_binary_var(lit("{'type': 'indexed_name', 'name': 'u', 'indices': []}")));
  EXPECT_FALSE(gen.is_binary_var(lit("{'type': 'name', 'value': 'n'}")));
  EXPECT_FALSE(gen.is_binary_var(lit("{'type': 'name', 'value': 'k'}")));
  EXPECT_FALSE(gen.is_binary_var(lit("{'type': 'name', 'value': 'zz'}")));
  EXPECT_FALSE(gen.is_binary_var(lit("{'type': 'number', 'value': 1}")));
  // An undeclared name is merely not binary, but a name node without its value key is malformed
  // and raises.
  EXPECT_THROW(gen.is_binary_var(lit("{'type': 'name'}")), KeyError);
}

TEST(ImplicationHelpers, SidesThatAreNoCondition) {
  GurobiCodeGenerator gen(lit(
      "{'declarations': [{'type': 'dvar', 'name': 'x', 'var_type': 'int'}], 'constraints': []}"));
  const std::string x = "{'type': 'name', 'value': 'x'}";
  const std::string ge = "{'type': 'constraint', 'op': '>=', 'left': " + x +
                         ", 'right': {'type': 'number', 'value': 1}}";
  // Returns the error text, or "no error" when the call succeeds, so a missing error shows up as a
  // readable mismatch. The empty IteratorMap stands for a constraint outside any loop.
  auto message = [&](const std::string& node) {
    try {
      gen._constraint_implication_constraint(lit(node), "c0", IteratorMap());
    } catch (const PyError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message("{'type': 'implication_constraint', 'antecedent': " + x +
                    ", 'consequent': " + ge + "}"),
            "Implication constraints must be between constraints or binops.");
  EXPECT_EQ(message("{'type': 'implication_constraint', 'antecedent': " + ge +
                    ", 'consequent': {'type': 'number', 'value': 2}}"),
            "Implication constraints must be between constraints or binops.");
  // A composite side whose operand is an integer variable used as a condition.
  EXPECT_EQ(message("{'type': 'implication_constraint', 'antecedent': {'type': 'and', 'left': " +
                    x + ", 'right': " + ge + "}, 'consequent': " + ge + "}"),
            "Unsupported boolean expression type for auxiliary binary: name");
  // A missing side is a lookup failure, reported by a different error type from a side that is
  // present but is no condition.
  EXPECT_THROW(
      gen._constraint_implication_constraint(
          lit("{'type': 'implication_constraint', 'consequent': " + ge + "}"), "c0", IteratorMap()),
      KeyError);
  EXPECT_THROW(gen._bind_comparison_to_binary("B", lit("{'type': 'number', 'value': 1}"),
                                              IteratorMap(), "c0"),
               ValueError);
  // Written as try and catch because the text is checked as well as the type. The binop passes as
  // a node type here, and it is the operator + that is refused.
  try {
    gen._bind_comparison_to_binary(
        "B", lit("{'type': 'binop', 'op': '+', 'left': " + x + ", 'right': " + x + "}"),
        IteratorMap(), "c0");
    FAIL() << "no error";
  } catch (const ValueError& e) {
    EXPECT_STREQ(e.what(), "Unsupported comparison operator in boolean linearization: +");
  }
}

// An indicator ties one binary's value to one linear row. With b on the left, the row holds at 1,
// or at 0 for !b. With b on the right the contrapositive is used: x > 2 => b becomes "b = 0 forces
// x <= 2", so x = 3 rules out b = 0.
TEST(ImplicationForms, OneLineIndicatorsWhereTheShapeAllows) {
  const std::string decls =
      "dvar boolean b;\ndvar int x;\ndvar int y;\nminimize 0;\nsubject to {\n";
  struct Case {
    std::string constraint;
    std::string line;  // a line the script must hold
  };
  const Case cases[] = {
      {"b => y <= 2;", "model.addGenConstrIndicator(b, 1, y <= 2, name='c0_indicator')"},
      {"!b => y >= 3;", "model.addGenConstrIndicator(b, 0, y >= 3, name='c0_indicator')"},
      {"b => y == x;", "model.addGenConstrIndicator(b, 1, y == x, name='c0_indicator')"},
      {"x > 2 => b;", "model.addGenConstrIndicator(b, 0, x <= 2, name='c0_indicator_contra')"},
      {"ct1: x > 2 => b;",
       "model.addGenConstrIndicator(b, 0, x <= 2, name=_zm_solver_name(model, 'ct1' + "
       "'_indicator_contra'))"},
  };
  // Finding the expected line is not enough: the general form's flag must be absent too, or the
  // implication would be stated twice.
  for (const Case& c : cases) {
    const std::vector<std::string> lines = script_lines(decls + c.constraint + "\n}");
    EXPECT_TRUE(has_line(lines, c.line)) << c.constraint;
    EXPECT_EQ(count_containing(lines, "implication_flag_"), 0) << c.constraint;
  }
}

// The last case is strict only after turning it round: the contrapositive of x >= 2 => b is b = 0
// forcing x < 2, whereas x > 2 => b gives the non-strict x <= 2.
TEST(ImplicationForms, StrictAndLiteralConsequentsNeverReachAnIndicator) {
  const std::string decls =
      "dvar boolean b;\ndvar int x;\ndvar int y;\nminimize 0;\nsubject to {\n";
  for (const char* c :
       {"b => y > 2;", "b => y < 2;", "b => true;", "b => false;", "x >= 2 => b;"}) {
    const std::vector<std::string> lines = script_lines(decls + std::string(c) + "\n}");
    // The search text stops right after b, so it matches an indicator on b for either value, 0 or
    // 1.
    EXPECT_EQ(count_containing(lines, "addGenConstrIndicator(b"), 0) << c;
    EXPECT_EQ(count_containing(lines, "1 == 1"), 0) << c;
  }
}

// The binaries are numbered in order of creation: b1 for x >= 2, b2 for y >= 2, b3 for their and,
// b4 for z >= 3. With b1 = b2 = 1 the and row gives b3 >= 1 + 1 - 1 = 1, and the final row then
// forces b4 = 1. With one of them 0 it gives only b3 >= 0.
TEST(ImplicationForms, CompositeSidesEndInOneRowBetweenTheirBinaries) {
  const std::vector<std::string> lines = script_lines(
      "dvar int x;\ndvar int y;\ndvar int z;\nminimize 0;\n"
      "subject to {\nx >= 2 && y >= 2 => z >= 3;\n}");
  EXPECT_TRUE(has_line(lines, "model.addConstr(and_b3_c0 <= cmp_b4_c0, name='c0_impl_bin')"));
  // The comparison's binary equals the truth column, so it is fixed in both directions: 1 when x
  // >= 2 holds and 0 when it does not.
  EXPECT_TRUE(has_line(
      lines,
      "model.addConstr(cmp_b1_c0 == _zmr_truth(model, x, '>=', 2), name='c0_aux_ge_cmp_b1_c0')"));
  EXPECT_TRUE(has_line(lines,
                       "model.addConstr(and_b3_c0 >= cmp_b1_c0 + cmp_b2_c0 - 1, "
                       "name='c0_and3_and_b3_c0' )"));
}

// The general form: the flag (named at top level, named by the solver inside a loop, where the
// script variable is bound afresh in each pass), equal to the antecedent's truth column and at
// most the consequent's, with names from the label when there is one.
TEST(ImplicationForms, TheFlagInsideAndOutsideLoops) {
  // The forall is constraint c0 and the labelled one c1. A true antecedent sets the flag to 1, and
  // flag <= truth then requires the consequent; a false one sets it to 0, which leaves the
  // consequent free.
  const std::vector<std::string> lines = script_lines(
      "dvar int x[1..2];\ndvar int y[1..2];\nminimize 0;\nsubject to {\n"
      "forall(i in 1..2) x[i] >= 1 => y[i] <= 0;\nlim: x[1] == 2 => y[2] >= 1;\n}");
  for (const char* line : {
           "    implication_flag_c0_i = model.addVar(vtype=GRB.BINARY)  # 1 if antecedent true "
           "(auto-named inside loop)",
           "    model.addConstr(implication_flag_c0_i == _zmr_truth(model, x[_zm_i], '>=', 1), "
           "name='c0_i_ant')",
           "    model.addConstr(implication_flag_c0_i <= _zmr_truth(model, y[_zm_i], '<=', 0), "
           "name='c0_i_cons')",
           "implication_flag_c1 = model.addVar(vtype=GRB.BINARY, name='implication_flag_c1')  # 1 "
           "if antecedent true",
           "model.addConstr(implication_flag_c1 == _zmr_truth(model, x[1], '==', 2), "
           "name=_zm_solver_name(model, 'lim' + "
           "'_ant'))",
           "model.addConstr(implication_flag_c1 <= _zmr_truth(model, y[2], '>=', 1), "
           "name=_zm_solver_name(model, 'lim' + "
           "'_cons'))",
       })
    EXPECT_TRUE(has_line(lines, line)) << line;
}

}  // namespace
}  // namespace zelmar::grb_emitter::test
