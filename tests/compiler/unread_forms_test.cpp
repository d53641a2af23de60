// OPL that zelmar does not read, refused by name at its place: what the form is, that it is not
// read and, where there is one, what to write instead, rather than a message that takes valid OPL
// for a mistake of the user's.
#include <gtest/gtest.h>

#include "error_cases.hpp"

namespace zelmar::platform {
namespace {

using test_cases::ErrorCase;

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
};

class UnreadFormTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(UnreadFormTest, IsRefusedByNameAtItsPlace) { test_cases::expect_refusal(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Forms, UnreadFormTest, ::testing::ValuesIn(kUnread),
                         test_cases::case_name<ErrorCase>);

}  // namespace
}  // namespace zelmar::platform
