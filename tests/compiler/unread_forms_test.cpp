// OPL that zelmar does not read, refused by name at its place: what the form is, that it is not
// read and, where there is one, what to write instead, rather than a message that takes valid OPL
// for a mistake of the user's.
#include <gtest/gtest.h>

#include <string_view>

#include "error_cases.hpp"
#include "platform/compiler/core/model_compiler.hpp"

namespace zelmar::platform {
namespace {

using test_cases::ErrorCase;

// Each row gives a name, the model text, the data text or nullptr, the line and column, and the
// full message. Columns count from 1 in the model's own line, which the message shows indented by
// four spaces, so the caret follows 4 + column - 1 spaces: 'union' at column 13 has 16 before it.
// The position inside the message must agree with the two numbers. Both single tuple parameter
// rows expect "Model error" and point at the parameter's name, not its type; the other rows expect
// "Syntax error".
const ErrorCase kUnread[] = {
    // Items and fields that start with a word zelmar has no place for: the word is named, not
    // taken for a type with the token after it at fault.
    {"key in a tuple field", "tuple T {\n  key int id;\n  float c;\n}", nullptr, 2, 3,
     "Syntax error at line 2, column 3: 'key' is not read: remove the word 'key' (keys are not "
     "checked)\n"
     "      key int id;\n"
     "      ^"},
    {"key on a field of a tuple type", "tuple A { int a; }\ntuple T { key A first; int b; }",
     nullptr, 2, 11,
     "Syntax error at line 2, column 11: 'key' is not read: remove the word 'key' (keys are not "
     "checked)\n"
     "    tuple T { key A first; int b; }\n"
     "              ^"},
    {"assert over a forall",
     "int n = 3;\nint a[1..n] = [1, 2, 3];\nassert forall(i in 1..n) a[i] >= 1;", nullptr, 3, 1,
     "Syntax error at line 3, column 1: 'assert' is not read: remove the line\n"
     "    assert forall(i in 1..n) a[i] >= 1;\n"
     "    ^"},
    {"assert of a call", "{int} S = {1, 2};\nassert card(S) == 2;", nullptr, 2, 1,
     "Syntax error at line 2, column 1: 'assert' is not read: remove the line\n"
     "    assert card(S) == 2;\n"
     "    ^"},
    {"include", "include \"common.mod\";\ndvar float+ x;", nullptr, 1, 1,
     "Syntax error at line 1, column 1: 'include' is not read: put the included text in the model\n"
     "    include \"common.mod\";\n"
     "    ^"},
    {"pwlFunction", "pwlFunction f = piecewise{1->2; 3}(0,0);", nullptr, 1, 1,
     "Syntax error at line 1, column 1: piecewise functions are not read\n"
     "    pwlFunction f = piecewise{1->2; 3}(0,0);\n"
     "    ^"},
    {"unknown word before a name", "Capacity cap = 3;", nullptr, 1, 1,
     "Syntax error at line 1, column 1: unknown word 'Capacity' at the start of a declaration\n"
     "    Capacity cap = 3;\n"
     "    ^"},
    {"unknown word before a bracket", "setof(int) S = {1, 2};", nullptr, 1, 1,
     "Syntax error at line 1, column 1: unknown word 'setof' at the start of a declaration\n"
     "    setof(int) S = {1, 2};\n"
     "    ^"},
    // Declarations of kinds that zelmar does not have.
    {"float range", "float W = 2;\nrange float FR = 0.0..W;", nullptr, 2, 7,
     "Syntax error at line 2, column 7: a float range is not read: use 'float' bounds\n"
     "    range float FR = 0.0..W;\n"
     "          ^"},
    {"single tuple parameter", "tuple P { int a; float b; }\nP one = <1, 2.5>;", nullptr, 2, 3,
     "Model error at line 2, column 3: a single tuple parameter is not read: use its fields as "
     "parameters\n"
     "    P one = <1, 2.5>;\n"
     "      ^"},
    {"single tuple parameter from the data", "tuple P { int a; float b; }\nP one = ...;",
     "one = <1, 2.5>;", 2, 3,
     "Model error at line 2, column 3: a single tuple parameter is not read: use its fields as "
     "parameters\n"
     "    P one = ...;\n"
     "      ^"},
    {"variable domain given by a range", "range States = 0..3;\ndvar int x[1..2] in States;",
     nullptr, 2, 21,
     "Syntax error at line 2, column 21: a domain given by a range name is not read: write its "
     "bounds, 'in lo..hi'\n"
     "    dvar int x[1..2] in States;\n"
     "                        ^"},
    {"variable domain given by a set", "{int} Levels = {1, 3, 5};\ndvar int y in Levels;", nullptr,
     2, 15,
     "Syntax error at line 2, column 15: a domain given by a set is not read: write bounds, 'in "
     "lo..hi', and constraints for any values between them that the set leaves out\n"
     "    dvar int y in Levels;\n"
     "                  ^"},
    // Operators and functions.
    {"union of sets", "{int} A = {1};\n{int} B = {2};\n{int} U = A union B;", nullptr, 3, 13,
     "Syntax error at line 3, column 13: 'union' is not read\n"
     "    {int} U = A union B;\n"
     "                ^"},
    {"inter in a domain",
     "{int} A = {1, 2};\n{int} B = {2, 3};\ndvar float x[1..3];\nminimize sum(i in A inter B) "
     "x[i];",
     nullptr, 4, 21,
     "Syntax error at line 4, column 21: 'inter' is not read\n"
     "    minimize sum(i in A inter B) x[i];\n"
     "                        ^"},
    {"diff in a set comprehension",
     "{int} A = {1, 2};\n{int} B = {2};\n{int} D = {i | i in A diff B};", nullptr, 3, 23,
     "Syntax error at line 3, column 23: 'diff' is not read\n"
     "    {int} D = {i | i in A diff B};\n"
     "                          ^"},
    {"symdiff in a forall",
     "{int} A = {1, 2};\n{int} B = {2, 3};\ndvar float x[1..3];\nsubject to { forall(i in A "
     "symdiff B) x[i] >= 1; }",
     nullptr, 4, 28,
     "Syntax error at line 4, column 28: 'symdiff' is not read\n"
     "    subject to { forall(i in A symdiff B) x[i] >= 1; }\n"
     "                               ^"},
    {"power", "dvar float x;\nminimize x^2;", nullptr, 2, 11,
     "Syntax error at line 2, column 11: powers are not read: write 'x * x' (Gurobi) or a linear "
     "form\n"
     "    minimize x^2;\n"
     "              ^"},
    {"piecewise in an expression", "dvar float x;\nmaximize piecewise{1 -> 2; 0} x;", nullptr, 2,
     10,
     "Syntax error at line 2, column 10: piecewise functions are not read\n"
     "    maximize piecewise{1 -> 2; 0} x;\n"
     "             ^"},
    // Iterators: in the order of their set, with a filter before the last one, taking a tuple
    // apart.
    {"ordered over a range",
     "range R = 1..3;\ndvar float x[R];\nsubject to {\n  forall(ordered i, j in R) x[i] <= "
     "x[j];\n}",
     nullptr, 4, 10,
     "Syntax error at line 4, column 10: 'ordered' is not read: add a filter 'i < j'\n"
     "      forall(ordered i, j in R) x[i] <= x[j];\n"
     "             ^"},
    {"ordered over a set",
     "{string} S = {\"b\", \"a\", \"c\"};\ndvar float x[S];\nsubject to {\n  forall(ordered s, t, "
     "u in S) x[s] <= x[u];\n}",
     nullptr, 4, 10,
     "Syntax error at line 4, column 10: 'ordered' is not read: add a filter 's < t && t < u' "
     "(over a set it compares the values, where 'ordered' follows the order of the set)\n"
     "      forall(ordered s, t, u in S) x[s] <= x[u];\n"
     "             ^"},
    {"ordered with one loop variable",
     "range R = 1..3;\ndvar float x[R];\nsubject to {\n  forall(ordered i in R) x[i] >= 0;\n}",
     nullptr, 4, 10,
     "Syntax error at line 4, column 10: 'ordered' is not read: remove the word 'ordered'\n"
     "      forall(ordered i in R) x[i] >= 0;\n"
     "             ^"},
    {"filter between iterators of a sum",
     "range W = 1..3;\nrange T = 1..2;\ndvar float x[W][T];\nminimize sum(w in W : w <= 2, t in T) "
     "x[w][t];",
     nullptr, 4, 21,
     "Syntax error at line 4, column 21: a filter between iterators is not read: put it after the "
     "last iterator (sum(i in I, j in J : condition) ...)\n"
     "    minimize sum(w in W : w <= 2, t in T) x[w][t];\n"
     "                        ^"},
    {"filter between iterators of a forall",
     "range R = 1..3;\ndvar float x[R][R];\nsubject to {\n  forall(i in R : i > 1, j in R) x[i][j] "
     ">= 0;\n}",
     nullptr, 4, 17,
     "Syntax error at line 4, column 17: a filter between iterators is not read: put it after the "
     "last iterator (forall(i in I, j in J : condition) ...)\n"
     "      forall(i in R : i > 1, j in R) x[i][j] >= 0;\n"
     "                    ^"},
    {"tuple pattern",
     "tuple U { int p; int r; int a; }\n{U} Uses = {<1, 2, 3>};\ndvar float y[Uses];\nsubject to "
     "{\n  forall(<p, r, a> in Uses) y[<p, r, a>] >= 0;\n}",
     nullptr, 5, 10,
     "Syntax error at line 5, column 10: a tuple pattern is not read: write 'u in Uses' and its "
     "fields as 'u.p', 'u.r', 'u.a'\n"
     "      forall(<p, r, a> in Uses) y[<p, r, a>] >= 0;\n"
     "             ^"},
    {"tuple pattern in a set comprehension",
     "tuple Pair { int a; int b; }\n{Pair} Pairs = {<1, 2>};\n{int} Firsts = {p | <p, q> in "
     "Pairs};",
     nullptr, 3, 21,
     "Syntax error at line 3, column 21: a tuple pattern is not read: write 't in Pairs' and its "
     "fields as 't.a', 't.b'\n"
     "    {int} Firsts = {p | <p, q> in Pairs};\n"
     "                        ^"},
    {"tuple pattern over an undeclared set",
     "dvar float+ y;\nsubject to { forall(<i, j> in Arcs) y >= 0; }", nullptr, 2, 21,
     "Syntax error at line 2, column 21: a tuple pattern is not read: write 'a in Arcs' and read "
     "the tuple's fields with '.'\n"
     "    subject to { forall(<i, j> in Arcs) y >= 0; }\n"
     "                        ^"},
    {"filter between iterators of a set comprehension",
     "{int} S = {i | i in 1..3 : i > 1, j in 1..2};", nullptr, 1, 26,
     "Syntax error at line 1, column 26: a filter between iterators is not read: put it after the "
     "last iterator ({e | i in I, j in J : condition})\n"
     "    {int} S = {i | i in 1..3 : i > 1, j in 1..2};\n"
     "                             ^"},
};

// Adds nothing to the gtest base; it exists so that GetParam yields an ErrorCase. The plain TEST
// at the end shares the suite name but does not derive from this class, so it has no parameter to
// read.
class UnreadFormTest : public ::testing::TestWithParam<ErrorCase> {};

// Several expected hints are built from the model's own names, so renaming something in a row's
// model can mean changing its message too. The loop variables s, t, u give 's < t && t < u', while
// a single variable gives advice to remove the word. For <p, q> in Pairs the hint lists a and b,
// the fields of the tuple type, not the names in the pattern; over the undeclared Arcs there are
// no fields to list, so the advice stays general.
TEST_P(UnreadFormTest, IsRefusedByNameAtItsPlace) { test_cases::expect_refusal(GetParam()); }

// Each row becomes a test of its own, so one changed message fails its row and the others still
// run. gtest puts the prefix in front of the suite name, giving Forms/UnreadFormTest, which keeps
// these apart from the plain UnreadFormTest below and matters when filtering by name.
INSTANTIATE_TEST_SUITE_P(Forms, UnreadFormTest, ::testing::ValuesIn(kUnread),
                         test_cases::case_name<ErrorCase>);

// The same words keep their meaning where the model gives them one: tuple types named `key`,
// `include`, `union` and `pwlFunction` (a field `key k;` of type `key`, declarations of those
// types), names `piecewise`, `diff`, `inter`, a loop variable `ordered`, and a filter after
// the last iterator.
TEST(UnreadFormTest, TheWordsReadAsNamesAndTypesOfTheModel) {
  ParsedModel m = parse_model(
      "tuple key { int k; }\n"
      "tuple include { key k; int b; }\n"
      "tuple union { int key; float ordered; }\n"
      "tuple pwlFunction { int p; }\n"
      "{int} I = {1};\n"
      "key ks[I] = ...;\n"
      "include marks[I] = ...;\n"
      "union us[I] = ...;\n"
      "pwlFunction pw[I] = ...;\n"
      "int piecewise = 2;\n"
      "float diff = 1.5;\n"
      "{int} inter = {1, 2};\n"
      "dvar float+ x[inter] in 0..piecewise;\n"
      "minimize sum(i in inter) x[i] * diff + piecewise;\n"
      "subject to {\n"
      "  forall(ordered in inter : ordered > 1) x[ordered] >= piecewise - diff;\n"
      "  forall(i in inter : i > 1) sum(j in inter, k in inter : j < i) x[j] >= 0;\n"
      "}",
      std::string_view("ks = [<1>];\nmarks = [<<1>, 2>];\nus = [<1, 2.5>];\npw = [<3>];"));
  // Four tuple types, the set I, four arrays from the data, the three names piecewise, diff and
  // inter, and the variable x make 4 + 1 + 4 + 3 + 1 = 13; the objective is not among them. A
  // declaration added to the model has to be added here as well. The constraints below are counted
  // as foralls, not once per index value: inter has two members, yet the bounds of x add a single
  // entry. These checks cover counts alone, not the values read from the data or the contents of
  // the constraints.
  EXPECT_EQ(m.ast.at("declarations").size(), 13u);
  // The two foralls and the forall of x's bounds.
  EXPECT_EQ(m.ast.at("constraints").size(), 3u);
}

}  // namespace
}  // namespace zelmar::platform
