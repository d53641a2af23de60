// Faulty models and data: each gives a SemanticError with the line and column of the fault and the
// whole message (place, what is wrong, the quoted line with a caret).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "error_cases.hpp"
#include "platform/compiler/core/model_compiler.hpp"
#include "shared_types/errors.hpp"

namespace zelmar::platform {
namespace {

using test_cases::ErrorCase;

// The entries give a name, the model, the data (nullptr for none), the line and column of the
// fault, and the full message. Lines and columns count from 1. For a "Data error" they refer to
// the data text, not the model: in "n = 4;" the value stands at column 5. The quoted line is
// indented by four spaces, so the caret follows column + 3 spaces; for column 10 that is 13. When
// a symbol is missing at the end of a line, the place is just behind the last character, not at
// the next token found.
const ErrorCase kCases[] = {
    {"missing semicolon", "int n = 5\ndvar float x;", nullptr, 1, 10,
     "Syntax error at line 1, column 10: expected ';' after the declaration of 'n', at the end of "
     "this line (found 'dvar' on line 2)\n"
     "    int n = 5\n             ^"},
    {"unknown character", "int n = 5 $;", nullptr, 1, 11,
     "Syntax error at line 1, column 11: unexpected '$'\n    int n = 5 $;\n              ^"},
    {"single ampersand", "dvar boolean a;\nsubject to { a & a; }", nullptr, 2, 16,
     "Syntax error at line 2, column 16: unexpected '&' (logical and is '&&', or is '||')\n"
     "    subject to { a & a; }\n                   ^"},
    {"text never closed", "string s = \"abc;\nint n = 1;", nullptr, 1, 12,
     "Syntax error at line 1, column 12: the text opened here is never closed with '\"'\n"
     "    string s = \"abc;\n               ^"},
    {"unknown escape in a text", "string s = \"a\\qb\";", nullptr, 1, 14,
     "Syntax error at line 1, column 14: unknown escape in a text: use \\n, \\t, \\r, \\\", \\' or "
     "\\\\\n"
     "    string s = \"a\\qb\";\n                 ^"},
    {"comment never closed", "int n = 1; /* x", nullptr, 1, 12,
     "Syntax error at line 1, column 12: the comment opened here is never closed with '*/'\n"
     "    int n = 1; /* x\n               ^"},
    {"execute block never closed", "dvar float x;\nexecute { if (x) {", nullptr, 2, 1,
     "Syntax error at line 2, column 1: the 'execute' block opened here is never closed with '}'\n"
     "    execute { if (x) {\n    ^"},
    {"main block", "dvar float x;\nmain { thisOplModel.generate(); }", nullptr, 2, 1,
     "Syntax error at line 2, column 1: a 'main' block (a script that drives the solve) is not "
     "supported; "
     "write the model as declarations, an objective and 'subject to { ... }'\n"
     "    main { thisOplModel.generate(); }\n    ^"},
    {"reserved word as a name", "int sum = 3;", nullptr, 1, 5,
     "Syntax error at line 1, column 5: 'sum' is a reserved word and cannot be used as the name of "
     "the "
     "declaration\n    int sum = 3;\n        ^"},
    {"integer literal too large", "int n = 99999999999999999999;", nullptr, 1, 9,
     "Syntax error at line 1, column 9: the integer 99999999999999999999 is too large (at most "
     "9223372036854775807)\n    int n = 99999999999999999999;\n            ^"},
    {"three comparisons in a chain", "dvar float x;\nsubject to { 0 <= x <= 1 <= 2; }", nullptr, 2,
     26,
     "Syntax error at line 2, column 26: at most two comparisons can be chained (lo <= e <= hi)\n"
     "    subject to { 0 <= x <= 1 <= 2; }\n                             ^"},
    {"undeclared name", "dvar float x;\nminimize x + y;", nullptr, 2, 14,
     "Model error at line 2, column 14: 'y' is not declared\n    minimize x + y;\n                 "
     "^"},
    {"duplicate declaration", "int n = 1;\nfloat n = 2;", nullptr, 2, 7,
     "Model error at line 2, column 7: duplicate declaration of 'n' (first declared at line 1)\n"
     "    float n = 2;\n          ^"},
    {"name used before its declaration", "int a = b;\nint b = 1;", nullptr, 1, 9,
     "Model error at line 1, column 9: 'b' is used before its declaration (line 2): move that "
     "declaration above this line\n    int a = b;\n            ^"},
    {"Python keyword as a name", "int lambda = 1;", nullptr, 1, 5,
     "Model error at line 1, column 5: 'lambda' cannot be used as a name: it is a keyword of "
     "Python, the "
     "language of the generated script\n    int lambda = 1;\n        ^"},
    {"no data for an external parameter", "int n = ...;", nullptr, 1, 5,
     "Model error at line 1, column 5: no data for 'n': it is declared with '= ...', so the data "
     "must give it, but there is no data: give a data file (.dat) that sets 'n', or write its "
     "value in the model\n"
     "    int n = ...;\n        ^"},
    {"no data for a parameter without a value", "float c[1..2];", "", 1, 7,
     "Model error at line 1, column 7: no data for 'c': it is declared without a value, so the "
     "data must "
     "give it (write '= ...' to say so)\n    float c[1..2];\n          ^"},
    {"no data for an external set", "{string} S = ...;", "T = {a};", 1, 10,
     "Model error at line 1, column 10: no data for 'S': it is declared with '= ...', so the data "
     "must give "
     "its elements\n    {string} S = ...;\n             ^"},
    {"data for an undeclared name", "int n = ...;", "n = 1;\nm = 2;", 2, 5,
     "Data error at line 2, column 5: 'm' is given in the data, but the model does not declare it\n"
     "    m = 2;\n        ^"},
    {"data for a name the model sets itself", "int n = 3;", "n = 4;", 1, 5,
     "Data error at line 1, column 5: 'n' is given in the data, but it gets its value in the model "
     "(line 1); "
     "write '= ...' there to take it from the data\n    n = 4;\n        ^"},
    {"data for a decision variable", "dvar float x;", "x = 4;", 1, 5,
     "Data error at line 1, column 5: 'x' is given in the data, but it is a decision variable; the "
     "data "
     "cannot give it\n    x = 4;\n        ^"},
    {"array of the wrong length", "range R = 1..3;\nfloat c[R] = ...;", "c = [1, 2];", 1, 5,
     "Data error at line 1, column 5: the data for 'c' has 2 items, but the range 'R' (1..3) has 3 "
     "values\n"
     "    c = [1, 2];\n        ^"},
    {"row of the wrong length", "float d[1..2][1..2] = ...;", "d = [[1, 2], [3]];", 1, 14,
     "Data error at line 1, column 14: the data for 'd[2]' has 1 item, but the range 1..2 has 2 "
     "values\n"
     "    d = [[1, 2], [3]];\n                 ^"},
    {"text for an integer", "int n = ...;", "n = \"a\";", 1, 5,
     "Data error at line 1, column 5: wrong value for 'n': \"a\" is not an integer (it is declared "
     "int)\n"
     "    n = \"a\";\n        ^"},
    {"real for an integer array item", "int c[1..2] = ...;", "c = [1, 2.5];", 1, 9,
     "Data error at line 1, column 9: wrong value for 'c[2]': 2.5 is not an integer\n    c = [1, "
     "2.5];\n            ^"},
    {"negative value for float+", "float+ cap = ...;", "cap = -1;", 1, 7,
     "Data error at line 1, column 7: wrong value for 'cap': -1 is negative, but the type is "
     "float+ (it is "
     "declared float+)\n    cap = -1;\n          ^"},
    {"key outside the index set", "{string} S = {\"a\", \"b\"};\nfloat c[S] = ...;",
     "c = #[a: 1, z: 2]#;", 1, 13,
     "Data error at line 1, column 13: the data for 'c' has the key \"z\", which is not in the set "
     "'S'\n"
     "    c = #[a: 1, z: 2]#;\n                ^"},
    {"keyed array missing a key", "{string} S = {\"a\", \"b\"};\nfloat c[S] = ...;",
     "c = #[a: 1]#;", 1, 5,
     "Data error at line 1, column 5: the data for 'c' gives 1 of the 2 values over the set 'S'\n"
     "    c = #[a: 1]#;\n        ^"},
    {"array for a single value", "float f = ...;", "f = [1];", 1, 5,
     "Data error at line 1, column 5: 'f' is a single float, but the data gives an array [...]\n"
     "    f = [1];\n        ^"},
    {"array for a set", "{int} S = ...;", "S = [1, 2];", 1, 5,
     "Data error at line 1, column 5: 'S' is a set: write its elements in braces, e.g. S = {...}; "
     "(the data "
     "gives an array [...])\n    S = [1, 2];\n        ^"},
    {"set for an array", "float c[1..2] = ...;", "c = {1, 2};", 1, 5,
     "Data error at line 1, column 5: 'c' is an array over the range 1..2, but the data gives a "
     "set {...}\n"
     "    c = {1, 2};\n        ^"},
    {"tuple field of the wrong type", "tuple T { int a; int b; }\n{T} S = ...;",
     "S = {<1, \"x\">};", 1, 6,
     "Data error at line 1, column 6: wrong element of the set 'S': the field 'b' of <1, \"x\">: "
     "\"x\" is not "
     "an integer\n    S = {<1, \"x\">};\n         ^"},
    {"range given as a number", "range R = ...;", "R = 3;", 1, 5,
     "Data error at line 1, column 5: 'R' is a range: give it as lo..hi with integers (e.g. R = "
     "1..10;)\n"
     "    R = 3;\n        ^"},
    {"bytes that are not UTF-8 are shown as '?'", "int n = \"\xbe\";", nullptr, 1, 9,
     "Model error at line 1, column 9: wrong value for 'n': \"?\" is not an integer (it is "
     "declared int)\n"
     "    int n = \"?\";\n            ^"},
    {"real for an inline integer", "int n = 2.5;", nullptr, 1, 9,
     "Model error at line 1, column 9: wrong value for 'n': 2.5 is not an integer (it is declared "
     "int)\n"
     "    int n = 2.5;\n            ^"},
    {"inline array of the wrong length", "float c[1..3] = [1, 2];", nullptr, 1, 17,
     "Model error at line 1, column 17: the data for 'c' has 2 items, but the range 1..3 has 3 "
     "values\n"
     "    float c[1..3] = [1, 2];\n                    ^"},
    {"wrong number of indices", "dvar float x[1..2];\nsubject to { x[1][2] >= 0; }", nullptr, 2, 14,
     "Model error at line 2, column 14: 'x' has 1 dimension but 2 indices are given\n"
     "    subject to { x[1][2] >= 0; }\n                 ^"},
    {"indexed name used without index", "dvar float x[1..2];\nminimize x;", nullptr, 2, 10,
     "Model error at line 2, column 10: 'x' is indexed: write x[...]\n    minimize x;\n            "
     " ^"},
    {"mod over a loop variable", "dvar float x;\nsubject to { forall(i in 1..3) x >= i mod 2; }",
     nullptr, 2, 39,
     "Model error at line 2, column 39: 'mod' can only be applied to values known before solving "
     "(data and "
     "constants), not to decision variables or the model's loop variables\n"
     "    subject to { forall(i in 1..3) x >= i mod 2; }\n                                         "
     " ^"},
    {"loop variable named like a declaration",
     "int i = 2;\ndvar float x[1..3];\nsubject to { forall(i in 1..3) x[i] >= 0; }", nullptr, 3, 21,
     "Model error at line 3, column 21: the loop variable 'i' has the name of a declaration (line "
     "1); choose "
     "another name\n    subject to { forall(i in 1..3) x[i] >= 0; }\n                        ^"},
    {"loop variable bound twice",
     "dvar float x[1..3];\nsubject to { forall(i in 1..3) forall(i in 1..2) x[i] >= 0; }", nullptr,
     2, 39,
     "Model error at line 2, column 39: the loop variable 'i' is already bound by an enclosing "
     "loop\n"
     "    subject to { forall(i in 1..3) forall(i in 1..2) x[i] >= 0; }\n                          "
     "                ^"},
    {"chain running both ways", "dvar float x;\nsubject to { 1 <= x >= 0; }", nullptr, 2, 16,
     "Model error at line 2, column 16: a chain of comparisons runs one way: lo <= e <= hi or hi "
     ">= e >= lo\n"
     "    subject to { 1 <= x >= 0; }\n                   ^"},
    {"a number standing as a constraint", "dvar float x;\nsubject to { x + 1; }", nullptr, 2, 14,
     "Model error at line 2, column 14: a constraint is a comparison (==, !=, <=, >=, <, >), an "
     "implication "
     "(=>) or a true/false condition\n    subject to { x + 1; }\n                 ^"},
    {"logical and of numbers", "dvar float x;\nsubject to { x && x; }", nullptr, 2, 16,
     "Model error at line 2, column 16: '&&' needs true/false conditions on both sides, not a "
     "number\n"
     "    subject to { x && x; }\n                   ^"},
    {"field that the tuple type lacks",
     "tuple T { int a; }\n{T} S = {<1>};\ndvar float x[S];\nsubject to { forall(s in S) x[s] >= "
     "s.b; }",
     nullptr, 4, 39,
     "Model error at line 4, column 39: 'b' is not a field of the tuple type 'T' (its fields: a)\n"
     "    subject to { forall(s in S) x[s] >= s.b; }\n                                          ^"},
    {"two objectives", "dvar float x;\nminimize x;\nmaximize x;", nullptr, 3, 1,
     "Model error at line 3, column 1: a model has one objective; this is the second\n    maximize "
     "x;\n    ^"},
    {"division by zero in data", "int n = 1 div 0;", nullptr, 1, 11,
     "Model error at line 1, column 11: division by zero in 'div'\n    int n = 1 div 0;\n          "
     "    ^"},
    {"integer overflow in data", "int n = 9223372036854775807 + 1;", nullptr, 1, 29,
     "Model error at line 1, column 29: integer overflow in '+'\n    int n = 9223372036854775807 + "
     "1;\n"
     "                                ^"},
    {"index outside the range in data", "int a[1..3] = [1, 2, 3];\nint b = a[4];", nullptr, 2, 9,
     "Model error at line 2, column 9: the index 4 of 'a' is outside 1..3\n    int b = a[4];\n     "
     "       ^"},
    {"unknown function", "dvar float x;\nminimize abs(x);", nullptr, 2, 10,
     "Model error at line 2, column 10: unknown function 'abs' (known: minl, maxl, sqrt)\n    "
     "minimize abs(x);\n"
     "             ^"},
    {"variable bound reading a variable", "dvar float y;\ndvar float x in 0..y;", nullptr, 2, 17,
     "Model error at line 2, column 17: the bounds of a variable are data, not decision variables\n"
     "    dvar float x in 0..y;\n                    ^"},
    {"parameter reading variables before the model", "dvar float x;\nfloat f = x;", nullptr, 2, 11,
     "Model error at line 2, column 11: the value of 'f' reads decision variables; declare it as "
     "'dexpr' to "
     "use it in the model\n    float f = x;\n              ^"},
    {"tuple array written in the model", "tuple T { int a; }\n{int} S = {1};\nT t[S] = [<1>];",
     nullptr, 3, 10,
     "Model error at line 3, column 10: give the tuples of 't' in the data: write '= ...'\n    T "
     "t[S] = [<1>];\n"
     "             ^"},
    {"filter over decision variables",
     "dvar float x[1..2];\nminimize sum(i in 1..2 : x[i] >= 1) x[i];", nullptr, 2, 26,
     "Model error at line 2, column 26: the filter after ':' cannot depend on decision variables\n"
     "    minimize sum(i in 1..2 : x[i] >= 1) x[i];\n                             ^"},
};

// Carries the case and no state of its own. The tests below that use plain TEST have the same
// suite name but do not take a parameter; the instantiated ones run under Models/ErrorTest, so the
// two kinds are kept apart.
class ErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// Runs once for each table entry, so one wrong message does not hide the result of the others.
// Place and text are both part of the entry: when the wording or the quoted source changes, line,
// column and caret have to be adjusted together.
TEST_P(ErrorTest, RaisesSemanticErrorWithPlaceAndMessage) {
  test_cases::expect_refusal(GetParam());
}

// The texts in the first field contain spaces and punctuation, which GoogleTest does not accept in
// test names; case_name supplies the name for each instance. The names must also differ from one
// another, or registration fails.
INSTANTIATE_TEST_SUITE_P(Models, ErrorTest, ::testing::ValuesIn(kCases),
                         test_cases::case_name<ErrorCase>);

// Inputs built to exhaust the stack are refused with a clear error instead.
TEST(ErrorTest, DeepNestingIsRefused) {
  // These cases do not use the table above because their sources are generated and very long. The
  // expected text therefore stops at the end of the first line, and the quoted source with its
  // caret is not compared.
  struct Deep {
    std::string mod;
    // Counted from 1 on the line that holds the fault, which is the second line for the long sum.
    // It repeats the number in first_line, so both have to change together.
    int column;
    // The message up to, but without, its first line break.
    std::string first_line;
  };
  // "int n = " takes 8 characters, so the k-th bracket or minus stands at column 8 + k. For
  // brackets the error comes at the 201st, column 209; for minus signs at the 200th, column 208.
  // With 300 of them, both inputs go well past the limit. The long sum has no brackets and is held
  // to a separate, much higher limit, since a chain of operators grows in height without nesting
  // in the source.
  const Deep cases[] = {
      {"int n = " + std::string(300, '(') + "1" + std::string(300, ')') + ";", 209,
       "Syntax error at line 1, column 209: the model is nested too deeply here (more than 200 "
       "levels of "
       "brackets, operators or forall blocks)"},
      {"int n = " + std::string(300, '-') + "1;", 208,
       "Syntax error at line 1, column 208: the model is nested too deeply here (more than 200 "
       "levels of "
       "brackets, operators or forall blocks)"},
      // The 200000th '+' makes the chain 200001 levels high; it stands at column 9 + 2 * 200000.
      {"dvar float x;\nminimize " +
           [] {
             // Starting with one operand and adding "+x" makes a valid sum. Because '+' groups to
             // the left, each addition puts the whole sum so far one level deeper.
             std::string s = "x";
             // 200500 additions are a little more than the 200000 levels allowed, so the limit is
             // met before the end of the text. If that limit is raised, this count has to grow
             // with it, or the model is accepted and the case fails.
             for (int i = 0; i < 200500; ++i) s += "+x";
             return s;
           }() +
           ";",
       400009,
       "Syntax error at line 2, column 400009: this expression is nested too deeply or is too long "
       "(more "
       "than 200000 levels); split it, for example with sum(...) or a dexpr"},
  };
  // All inputs are tried in one test. The checks inside do not end it, so a failure for one input
  // still lets the others run.
  for (const Deep& d : cases) {
    // The exception is caught by hand, not with EXPECT_THROW, because its message and column are
    // examined afterwards. An exception of another type is not caught here and fails the test.
    try {
      // Called without a limits argument, so the numbers in the expected messages are the default
      // limits.
      parse_model(d.mod, std::nullopt);
      // Reached when the model was accepted. ADD_FAILURE records this and goes on with the next
      // input, whereas FAIL would leave the test.
      ADD_FAILURE() << "no error";
    } catch (const SemanticError& e) {
      std::string what = e.what();
      // Cuts the message at the first line break. Without a line break find returns npos, and
      // substr then gives the whole text, so a one-line message would be compared in full.
      EXPECT_EQ(what.substr(0, what.find('\n')), d.first_line);
      // The column is also read from the exception itself, so the number a caller gets and the one
      // in the text are checked separately.
      EXPECT_EQ(e.column(), d.column);
    }
  }
}

// The source stays short, with one line per dexpr, while its expansion grows exponentially. The
// limit therefore has to act on the size the tree would have; building it first and counting
// afterwards would run out of memory.
TEST(ErrorTest, ExpandingDexprsBeyondTheSizeLimitIsRefused) {
  // Each dexpr doubles the one before: 2^40 nodes if expanded.
  std::string mod = "dvar float x;\ndexpr float d0 = x;\n";
  for (int i = 1; i <= 40; ++i)
    mod += "dexpr float d" + std::to_string(i) + " = d" + std::to_string(i - 1) + " + d" +
           std::to_string(i - 1) + ";\n";
  // Using the last dexpr makes the model complete. The error is expected earlier, at the
  // declaration of d15, so this line is not the one reported.
  mod += "minimize d40;";
  ModelLimits limits;
  // Other limits keep their defaults. The value appears in the expected message and decides which
  // dexpr is reported, so changing it means working out the line again. With 40 doublings
  // available, even a much larger limit would still be passed.
  limits.max_nodes = 100000;
  try {
    parse_model(mod, std::nullopt, limits);
    // Ends the test if parse_model returns. This is fine here, as there is a single input and
    // nothing left to check.
    FAIL() << "no error";
  } catch (const SemanticError& e) {
    // A copy of the text, so that find and substr can be used on it; what() itself returns a plain
    // char pointer.
    std::string what = e.what();
    EXPECT_EQ(what.substr(0, what.find('\n')),
              "Model error at line 17, column 1: the model is too large: its AST would have more "
              "than 100000 "
              "nodes (each use of a dexpr is expanded in place)");
  }
}

// Covers work done while compiling, not the size of the source or of the tree. A short set
// expression can ask for a billion elements, and without a limit the compiler would go through all
// of them.
TEST(ErrorTest, DataComputationsBeyondTheStepLimitAreRefused) {
  ModelLimits limits;
  // Small enough to make the test quick and far below the billion values in the range, so the
  // limit is certain to be reached. The number is repeated in the expected message.
  limits.max_eval_steps = 10000;
  try {
    // The set needs no data file and no constraints: its elements follow from the model text, so
    // they are worked out during parse_model.
    parse_model("{int} S = {i | i in 1..1000000000};", std::nullopt, limits);
    // Getting here means that the whole range was evaluated or the limit was ignored; either way
    // there is no exception left to inspect.
    FAIL() << "no error";
  } catch (const SemanticError& e) {
    std::string what = e.what();
    // Column 12 is the i just after the opening brace: "{int} S = " takes 10 characters and the
    // brace is the 11th. The error is thus placed at the element expression, not at the range that
    // makes the set so large.
    EXPECT_EQ(what.substr(0, what.find('\n')),
              "Model error at line 1, column 12: evaluating the model's data takes more than 10000 "
              "steps here; "
              "the model is too large to compile");
  }
}

}  // namespace
}  // namespace zelmar::platform
