// What users of OPL write by habit where the language has another form, and the whole message
// each gets: what was probably meant and what to write, at the item itself. Also the names the
// messages cite their texts by, and the one warning for skipped `execute` blocks.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "error_cases.hpp"
#include "platform/compiler/core/model_compiler.hpp"
#include "shared_types/errors.hpp"

namespace zelmar::platform {
namespace {

using test_cases::ErrorCase;

// Each row holds a test name, a model, its data or null, and the line, column and whole message of
// the refusal. Positions count from 1, and in rows whose message begins with Data error they refer
// to the data text. A message ends with the faulty line set in by 4 columns and a caret under the
// column, so column 9 in 'subject {' puts 4 + 8 = 12 spaces before the caret. Row names must stay
// distinct after case_name has replaced their special characters, because GoogleTest refuses
// duplicates.
const ErrorCase kHabits[] = {
    // Spellings of the objective: British, or in another letter case. Read as a declaration of
    // type 'minimise', the sum behind it was "a reserved word that cannot be a name".
    {"minimise", "dvar float+ x[1..2];\nminimise sum(i in 1..2) x[i];", nullptr, 2, 1,
     "Syntax error at line 2, column 1: unknown word 'minimise'; did you mean 'minimize'?\n"
     "    minimise sum(i in 1..2) x[i];\n"
     "    ^"},
    {"maximise", "dvar float+ x;\nmaximise x;", nullptr, 2, 1,
     "Syntax error at line 2, column 1: unknown word 'maximise'; did you mean 'maximize'?\n"
     "    maximise x;\n"
     "    ^"},
    {"Minimize in capitals", "dvar float+ x;\nMinimize x;", nullptr, 2, 1,
     "Syntax error at line 2, column 1: unknown word 'Minimize'; did you mean 'minimize'?\n"
     "    Minimize x;\n"
     "    ^"},
    // The block of constraints, misspelt or without its 'to'.
    {"subject to misspelt", "dvar float x;\nsubjet to {\n  x >= 2;\n}", nullptr, 2, 1,
     "Syntax error at line 2, column 1: unknown word 'subjet'; did you mean 'subject to'?\n"
     "    subjet to {\n"
     "    ^"},
    {"subject without to", "dvar float x;\nsubject {\n  x >= 2;\n}", nullptr, 2, 9,
     "Syntax error at line 2, column 9: expected 'to' after 'subject' (subject to { ... }) but "
     "found '{'\n"
     "    subject {\n"
     "            ^"},
    {"Constraints in capitals", "dvar float x;\nConstraints {\n  x >= 2;\n}", nullptr, 2, 1,
     "Syntax error at line 2, column 1: unknown word 'Constraints'; did you mean 'constraints'?\n"
     "    Constraints {\n"
     "    ^"},
    // A slip in a keyword that starts a declaration.
    {"flaot", "flaot c = 3;", nullptr, 1, 1,
     "Syntax error at line 1, column 1: unknown word 'flaot'; did you mean 'float'?\n"
     "    flaot c = 3;\n"
     "    ^"},
    {"dvra", "dvra float x;", nullptr, 1, 1,
     "Syntax error at line 1, column 1: unknown word 'dvra'; did you mean 'dvar'?\n"
     "    dvra float x;\n"
     "    ^"},
    // '=' where '==' is meant: in a constraint, in a filter; '=<' for '<='.
    {"one = in a constraint", "dvar float x;\nsubject to {\n  x = 2;\n}", nullptr, 3, 5,
     "Syntax error at line 3, column 5: '=' does not compare: use '==' for equality ('=' gives a "
     "declaration its value)\n"
     "      x = 2;\n"
     "        ^"},
    {"one = in a filter",
     "dvar float x[1..3];\nsubject to {\n  forall(i in 1..3 : i = 2) x[i] >= 1;\n}", nullptr, 3, 24,
     "Syntax error at line 3, column 24: '=' does not compare: use '==' for equality ('=' gives a "
     "declaration its value)\n"
     "      forall(i in 1..3 : i = 2) x[i] >= 1;\n"
     "                           ^"},
    {"=< for less or equal", "dvar float x;\nsubject to {\n  x =< 2;\n}", nullptr, 3, 5,
     "Syntax error at line 3, column 5: '=<' is written '<='\n"
     "      x =< 2;\n"
     "        ^"},
    {"two = giving a value", "int n == 3;", nullptr, 1, 7,
     "Syntax error at line 1, column 7: a declaration takes its value after '=', not '==' ('==' "
     "compares)\n"
     "    int n == 3;\n"
     "          ^"},
    {"=> for at least", "dvar float x;\nsubject to {\n  x => 2;\n}", nullptr, 3, 3,
     "Model error at line 3, column 3: each side of '=>' (implies) is a comparison or a "
     "true/false condition; 'at least' is written '>='\n"
     "      x => 2;\n"
     "      ^"},
    // Lines of OPL that choose an engine or declare constraints.
    {"using CPLEX", "using CPLEX;\ndvar float+ x;\nminimize x;", nullptr, 1, 1,
     "Syntax error at line 1, column 1: a 'using' line is not read: remove it (the solver, highs "
     "or gurobi, is chosen when the model is solved)\n"
     "    using CPLEX;\n"
     "    ^"},
    {"using CP", "using CP;\ndvar int x in 0..3;", nullptr, 1, 1,
     "Syntax error at line 1, column 1: a 'using' line is not read: remove it (the solver, highs "
     "or gurobi, is chosen when the model is solved; constraint programming is not supported)\n"
     "    using CP;\n"
     "    ^"},
    {"a declared array of constraints", "range R = 1..3;\ndvar float+ x[R];\nconstraint ct[R];",
     nullptr, 3, 1,
     "Syntax error at line 3, column 1: constraints are not declared: remove this line, and name "
     "the constraint by a label in 'subject to' (ct: ...; inside a forall each instance is named "
     "after the loop values)\n"
     "    constraint ct[R];\n"
     "    ^"},
    {"constraint in front of an indexed label",
     "dvar float+ x[1..3];\nsubject to {\n  forall(i in 1..3)\n    constraint ct[i]: x[i] >= i;\n}",
     nullptr, 4, 5,
     "Syntax error at line 4, column 5: remove 'constraint' and the brackets: a constraint is "
     "named by a label, written 'ct: ...' (inside a forall each instance is named after the loop "
     "values, ct[1], ct[2], ...)\n"
     "        constraint ct[i]: x[i] >= i;\n"
     "        ^"},
    {"constraint in front of a label", "dvar float+ x;\nsubject to {\n  constraint c: x >= 1;\n}",
     nullptr, 3, 3,
     "Syntax error at line 3, column 3: remove 'constraint': a constraint is named by a label, "
     "written 'c: ...'\n"
     "      constraint c: x >= 1;\n"
     "      ^"},
    {"an indexed label",
     "dvar float+ x[1..3];\nsubject to {\n  forall(i in 1..3)\n    ct[i]: x[i] >= i;\n}", nullptr,
     4, 5,
     "Syntax error at line 4, column 5: a label is a plain name: write 'ct:' (inside a forall "
     "each instance is named after the loop values, ct[1], ct[2], ...)\n"
     "        ct[i]: x[i] >= i;\n"
     "        ^"},
    // Iterators without their parentheses.
    {"forall without parentheses", "dvar float x;\nsubject to {\n  forall i in 1..3 x >= i;\n}",
     nullptr, 3, 10,
     "Syntax error at line 3, column 10: expected '(' after 'forall' (forall(i in I) ...) but "
     "found 'i'\n"
     "      forall i in 1..3 x >= i;\n"
     "             ^"},
    {"sum without parentheses", "dvar float x[1..2];\nminimize sum i in 1..2 x[i];", nullptr, 2, 14,
     "Syntax error at line 2, column 14: expected '(' after 'sum' (sum(i in I) ...) but found "
     "'i'\n"
     "    minimize sum i in 1..2 x[i];\n"
     "                 ^"},
    // The ';' missing at the end of a line is asked for there, not at the '}' of the next line.
    {"missing ; before the closing brace", "dvar float x;\nsubject to {\n  x >= 2\n}", nullptr, 3,
     9,
     "Syntax error at line 3, column 9: expected ';' after the constraint, at the end of this "
     "line (found '}' on line 4)\n"
     "      x >= 2\n"
     "            ^"},
    {"missing ; after the objective", "dvar float x;\nminimize x\n\nsubject to { x >= 1; }",
     nullptr, 2, 11,
     "Syntax error at line 2, column 11: expected ';' after the objective, at the end of this "
     "line (found 'subject' on line 4)\n"
     "    minimize x\n"
     "              ^"},
    // Names used before they are declared, or slips of declared names.
    {"a dimension before its size is declared", "dvar float x[1..n];\nint n = 3;", nullptr, 1, 17,
     "Model error at line 1, column 17: 'n' is used before its declaration (line 2): move that "
     "declaration above this line\n"
     "    dvar float x[1..n];\n"
     "                    ^"},
    {"a slip of a declared name", "float capacity = 4;\ndvar float+ x;\nminimize x - capcity;",
     nullptr, 3, 14,
     "Model error at line 3, column 14: 'capcity' is not declared; did you mean 'capacity'?\n"
     "    minimize x - capcity;\n"
     "                 ^"},
    {"a slip of a loop variable",
     "dvar float x[1..3];\nsubject to {\n  forall(item in 1..3) x[itme] >= 0;\n}", nullptr, 3, 26,
     "Model error at line 3, column 26: 'itme' is not declared; did you mean 'item'?\n"
     "      forall(item in 1..3) x[itme] >= 0;\n"
     "                             ^"},
    {"infinity as a bound", "dvar float x in 0..infinity;", nullptr, 1, 20,
     "Model error at line 1, column 20: 'infinity' is not declared: leave out the bound it stands "
     "for (a variable without a bound on that side, such as 'dvar float+ x;', has none)\n"
     "    dvar float x in 0..infinity;\n"
     "                       ^"},
    {"texts in single quotes", "string s = 'a';", nullptr, 1, 12,
     "Syntax error at line 1, column 12: a text is written in double quotes (\"a\"), not in "
     "single quotes\n"
     "    string s = 'a';\n"
     "               ^"},
    // Data the model takes from a data file, with none given: what to do.
    {"external value without a data file", "int n = ...;\ndvar int x in 0..n;", nullptr, 1, 5,
     "Model error at line 1, column 5: no data for 'n': it is declared with '= ...', so the data "
     "must give it, but there is no data: give a data file (.dat) that sets 'n', or write its "
     "value in the model\n"
     "    int n = ...;\n"
     "        ^"},
    {"a set without a data file", "{string} S = ...;", nullptr, 1, 10,
     "Model error at line 1, column 10: no data for 'S': it is declared with '= ...', so the data "
     "must give its elements, but there is no data: give a data file (.dat) that sets 'S', or "
     "write its value in the model\n"
     "    {string} S = ...;\n"
     "             ^"},
    // A bad item of an array is marked at the item, not at the start of the array: in the data
    // (plain, nested across lines, keyed, a set whose repeated element counts once) and in the
    // model.
    {"a bad item of a data array", "float c[1..3] = ...;", "c = [1, 2, x];", 1, 12,
     "Data error at line 1, column 12: wrong value for 'c[3]': \"x\" is not a number\n"
     "    c = [1, 2, x];\n"
     "               ^"},
    {"a bad item of a nested data array", "{string} S = ...;\nfloat c[S][1..2] = ...;",
     "S = {a b};\nc = #[a: [1, 2],\n     b: [3, \"oops\"]]#;", 3, 13,
     "Data error at line 3, column 13: wrong value for 'c[\"b\"][2]': \"oops\" is not a number\n"
     "         b: [3, \"oops\"]]#;\n"
     "                ^"},
    {"a row of the wrong length", "float d[1..2][1..3] = ...;", "d = [[1, 2, 3],\n     [4, 5]];", 2,
     6,
     "Data error at line 2, column 6: the data for 'd[2]' has 2 items, but the range 1..3 has 3 "
     "values\n"
     "         [4, 5]];\n"
     "         ^"},
    {"a key outside the set", "{string} S = {\"a\", \"b\"};\nint k[S] = ...;",
     "k = #[a: 1, b: 2, c: 3]#;", 1, 19,
     "Data error at line 1, column 19: the data for 'k' has the key \"c\", which is not in the set "
     "'S'\n"
     "    k = #[a: 1, b: 2, c: 3]#;\n"
     "                      ^"},
    {"a bad value under a key", "{string} S = {\"a\", \"b\"};\nint+ k[S] = ...;",
     "k = #[a: 1, b: -2]#;", 1, 16,
     "Data error at line 1, column 16: wrong value for 'k[\"b\"]': -2 is negative, but the type "
     "is int+\n"
     "    k = #[a: 1, b: -2]#;\n"
     "                   ^"},
    {"a bad element of a set after a repeat", "tuple T { int a; string b; }\n{T} ts = ...;",
     "ts = {<1, \"x\"> <1, \"x\"> <2, 3>};", 1, 25,
     "Data error at line 1, column 25: wrong element of the set 'ts': the field 'b' of <2, 3>: 3 "
     "is not a text\n"
     "    ts = {<1, \"x\"> <1, \"x\"> <2, 3>};\n"
     "                            ^"},
    {"a bad item of an array in the model", "int c[1..2][1..2] = [[1, 2], [3, 4.5]];", nullptr, 1,
     34,
     "Model error at line 1, column 34: wrong value for 'c[2][2]': 4.5 is not an integer\n"
     "    int c[1..2][1..2] = [[1, 2], [3, 4.5]];\n"
     "                                     ^"},
};

// Takes its rows as parameters, so that each row runs as a test of its own and one wrong message
// does not hide the others. The instances belong to the suite Habits/HabitTest, which is why the
// plain TEST named HabitTest further down can exist beside this fixture.
class HabitTest : public ::testing::TestWithParam<ErrorCase> {};

// expect_refusal parses the row's model and compares the message, the line and the column. A model
// that is accepted fails the test, and so does an exception of another type, which passes through
// the handler to GoogleTest.
TEST_P(HabitTest, SaysWhatWasMeantAtTheItem) { test_cases::expect_refusal(GetParam()); }

// case_name turns each character that is not a letter or digit into an underscore: 'missing ;
// before the closing brace' becomes missing___before_the_closing_brace. The name then appears at
// the end of the test's full name, so a single row can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Habits, HabitTest, ::testing::ValuesIn(kHabits),
                         test_cases::case_name<ErrorCase>);

// A word that is a tuple type of the model stays a type, whatever it looks like: the habits
// above are refused only where the word can mean nothing else.
TEST(HabitTest, ATupleTypeOfThatNameIsAType) {
  // A line that begins with 'using' or with 'Minimise' would be refused as in the table, but here
  // both words are declared as tuple types first, so the lines declare the arrays u and m. Their
  // values come from the data, one tuple for the single element of I. A refusal would throw out of
  // this call and fail the test.
  ParsedModel m = parse_model(
      "tuple using { int a; }\ntuple Minimise { int b; }\n{int} I = {1};\nusing u[I] = ...;\n"
      "Minimise m[I] = ...;\ndvar float+ x;\nminimize x;",
      std::string_view("u = [<1>];\nm = [<2>];"));
  // The two tuple types, the set I, the arrays u and m and the variable x make 6; the objective is
  // not among them.
  EXPECT_EQ(m.ast.at("declarations").size(), 6u);
}

// With names, every message cites its text as NAME:LINE:COLUMN, the data's by the data's name.
TEST(SourceNamesTest, MessagesNameTheirFile) {
  const SourceNames names{"models/plan.mod", "models/plan.dat"};
  // A smaller row than ErrorCase: the place is checked as part of the message, so line and column
  // have no fields of their own.
  struct Case {
    const char* mod;
    const char* dat;
    const char* message;
  };
  const Case cases[] = {
      {"dvar float x;\nminimise x;", nullptr,
       "Syntax error at models/plan.mod:2:1: unknown word 'minimise'; did you mean 'minimize'?\n"
       "    minimise x;\n"
       "    ^"},
      {"dvar float x;\nminimize y;", nullptr,
       "Model error at models/plan.mod:2:10: 'y' is not declared\n"
       "    minimize y;\n"
       "             ^"},
      {"int n = ...;", "n = 1;\nm = 2;",
       "Data error at models/plan.dat:2:5: 'm' is given in the data, but the model does not "
       "declare it\n"
       "    m = 2;\n"
       "        ^"},
      {"float c[1..2] = ...;", "c = [1 \"two\"];",
       "Data error at models/plan.dat:1:8: wrong value for 'c[2]': \"two\" is not a number\n"
       "    c = [1 \"two\"];\n"
       "           ^"},
      {"int n = ...;", "n = ;",
       "Data error at models/plan.dat:1:5: expected a value, found ';'\n"
       "    n = ;\n"
       "        ^"},
  };
  for (const Case& c : cases) {
    std::optional<std::string_view> dat;
    // A string view must not be built from a null pointer, so a case without data leaves the
    // optional empty.
    if (c.dat) dat = c.dat;
    try {
      parse_model(c.mod, dat, {}, names);
      // Not FAIL, which would return from the test and skip the cases after this one.
      ADD_FAILURE() << "no error for: " << c.mod;
    } catch (const SemanticError& e) {
      // Syntax, model and data faults arrive as the same exception type; the first words of the
      // message tell them apart.
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// A name is shown as one line of valid text, whatever bytes the path holds.
TEST(SourceNamesTest, ANameOfAnyBytesStaysOneLineOfText) {
  try {
    // The path holds a line end and the byte 0xff, which cannot occur in UTF-8 text. The hex
    // escape ends at the dot, as a dot is not a hex digit; a letter from a to f in its place would
    // be read as part of the escape.
    parse_model("minimise 1;", std::nullopt, {}, SourceNames{"a\nb\xff.mod", ""});
    FAIL() << "no error";
  } catch (const SemanticError& e) {
    // The line end becomes a question mark and the byte is spelt out as a backslash, an x and two
    // hex digits. A raw line end would split the first line of the message in the middle of
    // NAME:LINE:COLUMN.
    EXPECT_EQ(std::string(e.what()),
              "Syntax error at a?b\\xff.mod:1:1: unknown word 'minimise'; did you mean "
              "'minimize'?\n"
              "    minimise 1;\n"
              "    ^");
  }
}

// Skipped `execute` blocks are named in one warning, at the first of them, and the model is read
// without them.
TEST(ExecuteWarningTest, OneWarningNamesTheSkippedBlocks) {
  // The block stands before the other statements, at 1:1, and sets an option. A source name is
  // given, so the warning has to cite it in the same form as the errors do.
  ParsedModel one = parse_model(
      "execute { cplex.tilim = 10; }\ndvar float+ x;\nminimize x;\nsubject to { x >= 2; }",
      std::nullopt, {}, SourceNames{"model.mod", ""});
  // ASSERT and not EXPECT: the next check reads the first warning, which does not exist if the
  // list is empty, so the test must stop here in that case.
  ASSERT_EQ(one.warnings.size(), 1u);
  // A single block gets the singular wording. Like an error, the warning ends with the source line
  // and a caret at the block's first character.
  EXPECT_EQ(one.warnings[0],
            "Warning at model.mod:1:1: the 'execute' block is skipped: zelmar runs no scripts, so "
            "what it does or sets (such as cplex.tilim) has no effect; the model is solved without "
            "it\n"
            "    execute { cplex.tilim = 10; }\n"
            "    ^");
  // The constraint behind the block is still there, which shows that skipping stopped at the
  // block's closing brace and did not swallow the statements after it.
  EXPECT_EQ(one.ast.at("constraints").size(), 1u);

  ParsedModel three = parse_model(
      "dvar float+ x;\n  execute PRE { writeln(1); }\nminimize x;\nexecute { a(); }\n"
      "execute { b(); }",
      std::nullopt);
  ASSERT_EQ(three.warnings.size(), 1u);
  // The place and the quoted line belong to the first block, while the text lists the lines of all
  // three. The caret has 4 + 2 = 6 spaces before it. None of these blocks mentions cplex.tilim:
  // the example in the message does not come from the model.
  EXPECT_EQ(three.warnings[0],
            "Warning at line 2, column 3: the 'execute' blocks at lines 2, 4 and 5 are skipped: "
            "zelmar runs no scripts, so what they do or set (such as cplex.tilim) has no effect; "
            "the model is solved without them\n"
            "      execute PRE { writeln(1); }\n"
            "      ^");

  // The same kind of model without a block, to show that the warning depends on the blocks and is
  // not issued for every model.
  ParsedModel none = parse_model("dvar float+ x;\nminimize x;", std::nullopt);
  EXPECT_TRUE(none.warnings.empty());
}

}  // namespace
}  // namespace zelmar::platform
