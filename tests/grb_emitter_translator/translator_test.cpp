// The expression translator's text per node kind, and its errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grb_emitter/grb_emitter.hpp"
#include "shared_types/pytext.hpp"
#include "support/error_text.hpp"

namespace zelmar::grb_emitter {
namespace {

using testing::error_of;

// Model, data and expression nodes are all written as Python literals and read through this, so a
// node in a table has the types Python gives it: 3 is an integer, 2.0 a float, (1, 2) a tuple.
Value lit(const std::string& text) { return py_literal_eval(text); }

// A model with one declaration of each kind the translator tells apart.
const char* const kModel = R"({'declarations': [
  {'type': 'range_declaration_inline', 'name': 'R0', 'start': {'type': 'number', 'value': 0},
   'end': {'type': 'number', 'value': 3}},
  {'type': 'range_declaration_external', 'name': 'RE'},
  {'type': 'typed_set', 'name': 'S', 'value': ['north', 'south']},
  {'type': 'typed_set', 'name': 'len', 'value': [1, 2]},
  {'type': 'tuple_type', 'name': 'Arc', 'fields': [{'name': 'src'}, {'name': 'dst'}, {'name': 'cap'}]},
  {'type': 'set_of_tuples', 'name': 'Arcs', 'tuple_type': 'Arc'},
  {'type': 'dvar_indexed', 'name': 'x', 'var_type': 'float+', 'dimensions': [
     {'type': 'range_index', 'start': {'type': 'number', 'value': 1}, 'end': {'type': 'number', 'value': 3}}]},
  {'type': 'dvar_indexed', 'name': 'flow', 'var_type': 'float+', 'dimensions': [
     {'type': 'named_set_dimension', 'name': 'Arcs'}]},
  {'type': 'dvar', 'name': 'z', 'var_type': 'float'},
  {'type': 'parameter_external_indexed', 'name': 'cost', 'dimensions': [
     {'type': 'named_set_dimension', 'name': 'Arcs'}]},
  {'type': 'parameter_external_indexed', 'name': 'a', 'dimensions': [
     {'type': 'named_range_dimension', 'name': 'R0'}]},
  {'type': 'parameter_external_indexed', 'name': 'ea', 'dimensions': [
     {'type': 'named_range_dimension', 'name': 'RE'}]},
  {'type': 'parameter_external_indexed', 'name': 'b', 'dimensions': [
     {'type': 'range_index', 'start': {'type': 'number', 'value': 1}, 'end': {'type': 'number', 'value': 4}}]},
  {'type': 'parameter_external_indexed', 'name': 'c', 'dimensions': [
     {'type': 'range_index', 'start': {'type': 'uminus', 'value': {'type': 'number', 'value': 2}},
      'end': {'type': 'number', 'value': 4}}]},
  {'type': 'parameter_external_indexed', 'name': 'd', 'dimensions': [
     {'type': 'range_index', 'start': {'type': 'binop', 'op': '+', 'left': {'type': 'name', 'value': 'lo'},
      'right': {'type': 'number', 'value': 1}}, 'end': {'type': 'number', 'value': 9}}]},
  {'type': 'parameter_external_indexed', 'name': 'e', 'dimensions': [
     {'type': 'range_index', 'start': {'type': 'name', 'value': 'n0'}, 'end': {'type': 'number', 'value': 9}}]},
  {'type': 'parameter_external_indexed', 'name': 'p', 'dimensions': [
     {'type': 'named_set_dimension', 'name': 'S'},
     {'type': 'range_index', 'start': {'type': 'number', 'value': 1}, 'end': {'type': 'number', 'value': 2}}]},
  {'type': 'parameter_external_indexed', 'name': 'kp', 'dimensions': [
     {'type': 'range_index', 'start': {'type': 'number', 'value': 0}, 'end': {'type': 'number', 'value': 1}},
     {'type': 'named_set_dimension', 'name': 'S'}]},
  {'type': 'parameter_external_indexed', 'name': 'k1', 'dimensions': [
     {'type': 'named_set_dimension', 'name': 'S'}]},
  {'type': 'parameter_external_indexed', 'name': 'w', 'dimensions': [
     {'type': 'named_set_dimension', 'name': 'len'}]},
  {'type': 'tuple_array', 'name': 'Rec', 'index_set': 'S'},
  {'type': 'parameter_inline', 'name': 'n', 'value': 4},
  {'type': 'parameter_external', 'name': 'ext'},
  {'type': 'parameter_external', 'name': 'given'},
  {'type': 'dexpr', 'name': 'de'}
]})";

// Values known when the text is generated, picked to separate cases the model alone cannot. RE
// starts at 0, so ea counts from 0. lo = 4 makes the start lo + 1 of d a plain 5, while n0, the
// start of e, is in neither literal. given has a value and ext has none, though both are declared
// external. k1 and kt are mappings, which gives their reads a guard, and kt is not declared at
// all. model shares its name with the script's own model object.
const char* const kData = R"({'RE': {'type': 'range_data', 'start': 0, 'end': 2}, 'lo': 4,
  'given': 7, 'k1': {'north': 1, 'south': 2}, 'kt': {(1, 2): 3}, 'model': [1, 2]})";

// googletest builds a new fixture for every TEST_F, so a test starts with its own generator and
// loop variables and can change either without touching the others.
class TranslatorTest : public ::testing::Test {
 protected:
  // The generator takes the parsed model and data, then the body fills by hand the tables that
  // expression translation reads. A name added to kModel as a decision variable needs an entry in
  // gurobi_var_map as well, or the tests will not see it treated like x, flow and z.
  TranslatorTest() : gen(lit(kModel), lit(kData)) {
    for (const char* var : {"x", "flow", "z"}) gen.gurobi_var_map.set(Value(var), Value(var));
    // kp has no value in kData, so this entry is what earns its reads the keyed guards. The
    // declared array w, with neither an entry here nor data, is read by plain position.
    gen.dict_params.insert("kp");
    // The order of the fields matters: it gives src position 0, dst 1 and cap 2, the numbers
    // expected for records held as plain tuples, such as r[2] for cap.
    gen.tuple_types.set(Value("Arc"), lit("[{'name': 'src'}, {'name': 'dst'}, {'name': 'cap'}]"));
    // Maps the model's name of a loop variable to its name in the script. These seven keep their
    // name, so the expected texts show it unchanged.
    for (const char* it : {"i", "j", "k", "r", "s", "a1", "b1"}) iters.set(Value(it), Value(it));
    // The one loop variable whose two names differ. Generated scripts call Python's sum for long
    // sums over data, and a loop variable of that name would hide the builtin.
    iters.set(Value("sum"), Value("_zm_sum"));
  }
  // Translates one node with the fixture's loop variables. With symbolic set, most undeclared
  // names pass unchecked, as range bounds and loop domains need. An exception is not caught here,
  // so it fails the calling test.
  std::string text(const std::string& node, bool symbolic = false) {
    return gen._expression_text(lit(node), iters, symbolic);
  }
  // Gives the error as one string, the Python exception name followed by its message, as in
  // "KeyError: 'type'". A node that translates without trouble yields "no error", which
  // SymbolicFlagReachesSubExpressions relies on.
  std::string error(const std::string& node, bool symbolic = false) {
    return error_of([&] { gen._expression_text(lit(node), iters, symbolic); });
  }
  GurobiCodeGenerator gen;
  // Must stay separate from gen: the loop variables in scope are an argument of each translation,
  // not state of the generator.
  IteratorMap iters;
};

// One table row: a node as a Python literal, and the script text it must become. In the Errors
// test the second member holds the error string instead.
struct Case {
  const char* node;
  const char* expected;
};

// Shorthands for the index and expression nodes of the tables.
#define NAME(v) "{'type': 'name', 'value': '" v "'}"
// These macros join adjacent string literals at compile time, so the value is passed as a string.
// It lands unquoted in the node, and the literal reader decides its type: NUM("2") gives an
// integer, NUM("2.0") and NUM("1e16") floats.
#define NUM(v) "{'type': 'number', 'value': " v "}"
// An index node keeps the variable under 'name', where an expression's NAME node keeps it under
// 'value'. The two are not interchangeable spellings, and the tables use both as indices on
// purpose.
#define IDX(v) "{'type': 'name_reference_index', 'name': '" v "'}"
#define NIDX(v) "{'type': 'number_literal_index', 'value': " v "}"
#define STR(v) "{'type': 'string_literal', 'value': '" v "'}"
// The value is unquoted here too, so a row can pass something that is no boolean, such as
// BOOL("'false'") or BOOL("[]"), to test its truth value.
#define BOOL(v) "{'type': 'boolean_literal', 'value': " v "}"
#define BIN(op, l, r) "{'type': 'binop', 'op': '" op "', 'left': " l ", 'right': " r "}"
#define PAREN(e) "{'type': 'parenthesized_expression', 'expression': " e "}"
// PAREN without its operand and closing brace, for nodes nested in a loop at run time. Whoever
// uses it appends the inner node and then the brace, which in LongSumsAreListsOfTerms is the first
// of the two in "}}".
#define PAREN_OPEN "{'type': 'parenthesized_expression', 'expression': "
// Several indices go in as one run of literals with ", " between them. A run-time string may stand
// in the middle, as in FieldAccess, provided that the argument begins and ends with a literal;
// otherwise the text around it has nothing to join with.
#define AT(name, ...) \
  "{'type': 'indexed_name', 'name': '" name "', 'dimensions': [" __VA_ARGS__ "]}"
// TUP() and TUP("") both give an empty element list, which the error rows use for an index that is
// present but holds no value.
#define TUP(elements) "{'type': 'tuple_literal', 'elements': [" elements "]}"

// Numbers print as Python's repr does, so 0.00001 becomes 1e-05 and 1e16 becomes 1e+16, and a
// whole float keeps its .0. Strings follow repr too: single quotes unless the text holds a single
// quote and no double one, escapes where both occur. The row 'a true b' pins that words inside a
// string are not rewritten as booleans.
TEST_F(TranslatorTest, LiteralsAndParentheses) {
  const Case cases[] = {
      {NUM("3"), "3"},
      {NUM("2.5"), "2.5"},
      {NUM("-2"), "-2"},
      {PAREN(NUM("3")), "(3)"},
      {PAREN(NUM("2.0")), "(2.0)"},
      {PAREN(NUM("0.00001")), "(1e-05)"},
      {PAREN(NUM("1e16")), "(1e+16)"},
      {PAREN(BOOL("True")), "(1)"},
      {PAREN(BOOL("False")), "(0)"},
      {PAREN(PAREN(NAME("i"))), "(i)"},
      // An operator has its own pair: parentheses around it add none.
      {PAREN(PAREN(BIN("+", NAME("i"), NUM("1")))), "(i + 1)"},
      {STR("abc"), "'abc'"},
      {"{'type': 'string_literal', 'value': \"it's\"}", "\"it's\""},
      {"{'type': 'string_literal', 'value': 'a\\'b\"c'}", "'a\\'b\"c'"},
      {"{'type': 'string_literal', 'value': 'a\\tb'}", "'a\\tb'"},
      {"{'type': 'string_literal', 'value': 'a true b'}", "'a true b'"},
      {"{'type': 'string_literal'}", "None"},
  };
  // The node is streamed as the failure message because the rows share one assertion, and without
  // it a failure would not tell which row broke.
  for (const Case& c : cases) EXPECT_EQ(text(c.node), c.expected) << c.node;
}

// Looks at the value the traversal returns before it is turned into text. Number nodes must come
// back as numbers of their own kind, since text alone could not show whether a string had been
// returned.
TEST_F(TranslatorTest, NumbersAndBooleansStayNumbers) {
  EXPECT_EQ(gen._traverse_expression(lit(NUM("3")), iters), Value(3));
  EXPECT_TRUE(gen._traverse_expression(lit(NUM("2.5")), iters).is_float());
  // The result follows Python's truth of the stored value, not its spelling: 'false' is a
  // non-empty string and so gives 1, while None, 0 and an empty list give 0.
  const std::pair<const char*, int> booleans[] = {
      {BOOL("True"), 1}, {BOOL("'false'"), 1}, {BOOL("None"), 0}, {BOOL("0"), 0}, {BOOL("[]"), 0}};
  for (const auto& [node, expected] : booleans) {
    // The type is asserted next to the value: the result must be an integer, not the string, None
    // or list that the node held.
    Value result = gen._traverse_expression(lit(node), iters);
    EXPECT_TRUE(result.is_int()) << node;
    EXPECT_EQ(result, Value(expected)) << node;
  }
}

// and, or, not and uminus wrap each operand in a pair of their own, so a comparison, which brings
// one already, ends up with two: (not ((n >= 3))). The condition of a conditional gets exactly one
// pair, added to a bare name or number and left alone where the comparison or not has its own. The
// conditional as a whole carries none.
TEST_F(TranslatorTest, LogicalUnaryAndConditionalOverData) {
  const Case cases[] = {
      {"{'type': 'and', 'left': " NAME("i") ", 'right': " NAME("j") "}", "((i) and (j))"},
      {"{'type': 'or', 'left': " NUM("1") ", 'right': " NUM("0") "}", "((1) or (0))"},
      {"{'type': 'not', 'value': " BIN(">=", NAME("n"), NUM("3")) "}", "(not ((n >= 3)))"},
      {"{'type': 'uminus', 'value': " NUM("3") "}", "-(3)"},
      {"{'type': 'uminus', 'value': " NUM("2.5") "}", "-(2.5)"},
      {"{'type': 'uminus', 'value': " NUM("0.00001") "}", "-(1e-05)"},
      {"{'type': 'uminus', 'value': " NAME("z") "}", "-(z)"},
      {"{'type': 'conditional', 'condition': " BIN(
           ">=", NAME("n"), NUM("3")) ", 'then': " NAME("i") ", 'else': " NAME("j") "}",
       "i if (n >= 3) else j"},
      {"{'type': 'conditional', 'condition': " NAME("given") ", 'then': " NAME(
           "z") ", 'else': " NUM("0") "}",
       "z if (given) else 0"},
      {"{'type': 'conditional', 'condition': " NUM("1") ", 'then': " NAME("i") ", 'else': " NAME(
           "j") "}",
       "i if (1) else j"},
      {"{'type': 'conditional', 'condition': {'type': 'not', 'value': " NAME(
           "given") "}, 'then': " NAME("i") ", 'else': " NAME("j") "}",
       "i if (not (given)) else j"},
      {"{'type': 'conditional', 'condition': " NAME("given") ", 'then': " BIN(
           "+", NAME("i"), NUM("1")) ", 'else': " BIN("-", NAME("j"), NUM("1")) "}",
       "(i + 1) if (given) else (j - 1)"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.node), c.expected) << c.node;
}

// The text math.sqrt needs the script to import math, while min and max are Python builtins.
// Arguments keep their order and their number type, so sqrt of 2.0 is not shortened to 2.
TEST_F(TranslatorTest, CallsAndListExtrema) {
  const Case cases[] = {
      {"{'type': 'funcall', 'name': 'sqrt', 'args': [" NUM("4") "]}", "math.sqrt(4)"},
      {"{'type': 'funcall', 'name': 'sqrt', 'args': [" NUM("2.0") "]}", "math.sqrt(2.0)"},
      {"{'type': 'funcall', 'name': 'sqrt', 'args': [" NAME("n") "]}", "math.sqrt(n)"},
      {"{'type': 'minl', 'args': [" NAME("n") ", " NUM("0") "]}", "min(n, 0)"},
      {"{'type': 'maxl', 'args': [" NAME("i") ", " NAME("n") ", " NUM("2.5") "]}",
       "max(i, n, 2.5)"},
      // One argument is the value itself: Python's min(4) is a TypeError.
      {"{'type': 'maxl', 'args': [" NAME("n") "]}", "(n)"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.node), c.expected) << c.node;
}

TEST_F(TranslatorTest, NamesByWhatTheyStandFor) {
  // A name passes when it is a loop variable, a decision variable, a declared parameter that has a
  // value, or a key of the data. lo shows the last case: no declaration mentions it, and its entry
  // in kData is enough.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {NAME("i"), "i"},              // loop variable
      {NAME("sum"), "_zm_sum"},      // loop variable under its script name
      {NAME("z"), "z"},              // decision variable
      {NAME("given"), "given"},      // external parameter with data
      {NAME("n"), "n"},              // inline parameter
      {NAME("lo"), "lo"},            // data that the model does not declare
      {NAME("model"), "_zm_model"},  // a data name that would clobber the script's own
  };
  for (const auto& [node, expected] : cases) EXPECT_EQ(text(node), expected) << node;
  // Symbolic texts name model things unchecked.
  EXPECT_EQ(text(NAME("undeclared"), true), "undeclared");
  // Outside symbolic texts this same node is an error, since ext is declared external and kData
  // gives it no value.
  EXPECT_EQ(text(NAME("ext"), true), "ext");
  EXPECT_EQ(text(NAME("z"), true), "z");
  // Symbolic mode drops the check but not the renaming: assigning to print in the script would
  // replace the Python builtin.
  EXPECT_EQ(text(NAME("print"), true), "_zm_print");
}

// Symbolic texts (range bounds, loop domains) name model things unchecked through conditionals,
// calls, list extrema, operators and indices; "and", "or", "not", "uminus", parentheses and field
// bases always check.
TEST_F(TranslatorTest, SymbolicFlagReachesSubExpressions) {
  // Each row is translated twice, once in symbolic mode for its text and once in checked mode for
  // its error, so that a construct that forgets to hand the flag on to its operands fails the
  // first half.
  struct SymbolicCase {
    const char* node;
    const char* symbolic_text;
    const char* checked_error;  // the same node outside symbolic texts
  };
  // Rows with several undeclared names expect u1 in the error, which also fixes the order of
  // translation: the condition before the branches, the left operand before the right, the first
  // argument before the second.
  const char* const u1 = "ValueError: Undeclared variable or unhandled context: u1";
  const SymbolicCase symbolic_cases[] = {
      {"{'type': 'conditional', 'condition': " NAME("u1") ", 'then': " NAME("u2") ", 'else': " NAME(
           "u3") "}",
       "u2 if (u1) else u3", u1},
      {"{'type': 'funcall', 'name': 'sqrt', 'args': [" NAME("u1") "]}", "math.sqrt(u1)", u1},
      {"{'type': 'maxl', 'args': [" NAME("u1") ", " NAME("u2") "]}", "max(u1, u2)", u1},
      {BIN("+", NAME("u1"), BIN("*", NUM("2"), NAME("u2"))), "(u1 + (2 * u2))", u1},
      {AT("x", TUP(NAME("u1"))), "x[(u1,)]", u1},
      // Data read by position is never checked: the data section defines it or nothing does.
      {AT("b", "{'type': 'indexed_name', 'name': 'u4', 'dimensions': [" IDX("i") "]}"),
       "b[((u4[((i) - 1)]) - 1)]", "no error"},
  };
  for (const SymbolicCase& c : symbolic_cases) {
    EXPECT_EQ(text(c.node, true), c.symbolic_text) << c.node;
    EXPECT_EQ(error(c.node), c.checked_error) << c.node;
  }
  // Here symbolic mode is on and the error still appears. In the and row the right side, n, is
  // declared, so u1 is the one name that can be reported.
  const char* const checked[] = {
      "{'type': 'and', 'left': " NAME("u1") ", 'right': " NAME("n") "}",
      "{'type': 'not', 'value': " NAME("u1") "}",
      "{'type': 'uminus', 'value': " NAME("u1") "}",
      PAREN(NAME("u1")),
      "{'type': 'field_access', 'base': " NAME("u1") ", 'field': 'f'}",
  };
  for (const char* node : checked)
    EXPECT_EQ(error(node, true), "ValueError: Undeclared variable or unhandled context: u1")
        << node;
}

TEST_F(TranslatorTest, BinaryOperators) {
  // Flattening may drop a pair only where the value stays the same. ((i * j) / 2) * z runs left to
  // right anyway and becomes (i * j / 2 * z), while 1 - (i + j) keeps its inner pair. Over
  // decision variables signs are carried in: z - (i - (z + j)) becomes z - i + z + j. Where a
  // comparison stays as text inside a sum, as in ((i != j) + 1), the value still holds because
  // Python counts True as 1.
  const Case cases[] = {
      {BIN("+", NAME("z"), NUM("3")), "(z + 3)"},
      {BIN("*", NAME("z"), NUM("2.5")), "(z * 2.5)"},
      {BIN("*", NAME("z"), NUM("0.00001")), "(z * 1e-05)"},
      {BIN("-", NAME("z"), NUM("-2")), "(z - -2)"},
      {BIN("/", NAME("z"), NUM("1e16")), "(z / 1e+16)"},
      // A comparison over a decision variable is its truth column.
      {BIN("<=", BIN("+", NAME("z"), NUM("1")), NAME("n")), "_zmr_truth(model, (z + 1), '<=', n)"},
      {BIN("!=", NAME("i"), NAME("j")), "(i != j)"},
      // A comparison over data used as a number is its truth value.
      {BIN("+", BIN(">=", NAME("n"), NUM("3")), NAME("z")), "((1 if (n >= 3) else 0) + z)"},
      {BIN("*", PAREN(PAREN(BIN("<", NAME("i"), NAME("j")))), NAME("z")),
       "((1 if (i < j) else 0) * z)"},
      // Not arithmetic: comparisons stay text.
      {BIN("==", BIN(">=", NAME("i"), NUM("1")), BIN("<=", NAME("j"), NUM("2"))),
       "((i >= 1) == (j <= 2))"},
      {BIN("+", BIN("!=", NAME("i"), NAME("j")), NUM("1")), "((i != j) + 1)"},
      // Chains: a run of one precedence is one flat pair, comparisons anywhere in them are
      // numbers.
      {BIN("-", BIN("*", BIN("+", NAME("z"), NUM("1")), NAME("n")), BIN(">=", NAME("n"), NUM("2"))),
       "(((z + 1) * n) - (1 if (n >= 2) else 0))"},
      {BIN("+", BIN("+", BIN("<", NAME("i"), NAME("j")), NAME("z")), NUM("1")),
       "((1 if (i < j) else 0) + z + 1)"},
      {BIN("/", BIN("-", NUM("1"), BIN("+", NAME("i"), NAME("j"))), NUM("2")),
       "((1 - (i + j)) / 2)"},
      {BIN("<=", BIN("+", BIN("+", NAME("z"), NAME("i")), NAME("j")), NAME("n")),
       "_zmr_truth(model, (z + i + j), '<=', n)"},
      {BIN("*", BIN("/", BIN("*", NAME("i"), NAME("j")), NUM("2")), NAME("z")), "(i * j / 2 * z)"},
      // A sum over decision variables is one list of terms, its parenthesized sums included
      // (signs carried in); a sum over data keeps the grouping the model writes.
      {BIN("-", NAME("z"), PAREN(BIN("-", NAME("i"), PAREN(BIN("+", NAME("z"), NAME("j")))))),
       "(z - i + z + j)"},
      {BIN("-", NAME("n"), PAREN(BIN("-", NAME("i"), NAME("j")))), "(n - (i - j))"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.node), c.expected) << c.node;
  // Symbolic texts never reify.
  EXPECT_EQ(text(BIN("+", BIN(">=", NAME("n"), NUM("3")), NUM("1")), true), "((n >= 3) + 1)");
}

// A long sum is a list of terms: Python cannot compile a chain of thousands of operators, nor
// nest more than 200 parentheses. The longest flat sum has 32 terms; one more makes the list.
TEST_F(TranslatorTest, LongSumsAreListsOfTerms) {
  // The same term serves as the first operand and as every subtracted one, so a row is fully
  // described by the term and its count. Both sides of the limit are covered: 32 terms stay an
  // operator chain, 33 become a list.
  struct Chain {
    const char* term;
    int terms;
    std::string expected;
  };
  // times counts the first item too: repeated("z", " - z", 3) is "z - z - z", with two copies of
  // rest. A count of one gives first alone.
  auto repeated = [](const std::string& first, const std::string& rest, int times) {
    std::string out = first;
    for (int k = 1; k < times; ++k) out += rest;
    return out;
  };
  // In the list form a term carries its own sign, because no operator stands between list items: z
  // - z - z has the items z, -(z), -(z). The choice between gp.quicksum and sum depends on whether
  // the terms hold a decision variable.
  const Chain chains[] = {
      {NAME("z"), 32, "(" + repeated("z", " - z", 32) + ")"},
      {NAME("z"), 33, "gp.quicksum([" + repeated("z", ", -(z)", 33) + "])"},
      // Over data Python's own sum: the value is a number, never a gurobipy expression.
      {NAME("n"), 33, "sum([" + repeated("n", ", -(n)", 33) + "])"},
  };
  for (const Chain& c : chains) {
    std::string node = c.term;
    // Wraps the node built so far as the left operand of a new subtraction, the shape
    // left-associative source text has: ((z - z) - z). Starting at 1 gives terms - 1 operators,
    // hence exactly terms operands.
    for (int k = 1; k < c.terms; ++k) {
      std::string outer = "{'type': 'binop', 'op': '-', 'left': ";
      outer.append(node).append(", 'right': ").append(c.term).append("}");
      // The new text is built apart and moved in last, since it contains the old node and must
      // have copied it before node is overwritten.
      node = std::move(outer);
    }
    EXPECT_EQ(text(node), c.expected) << c.terms << " terms of " << c.term;
  }
  // Nested sums over decision variables join the one list, whatever their depth (50 here: the
  // test's literal reader has a nesting limit of its own).
  std::string nested = NAME("z");
  // This chain leans to the right and goes through parentheses: z + (z + (... + (z))). Fifty
  // wrappings around the innermost z make 51 terms, past the limit of 32.
  for (int k = 0; k < 50; ++k) {
    std::string outer = "{'type': 'binop', 'op': '+', 'left': " NAME("z") ", 'right': " PAREN_OPEN;
    outer.append(nested).append("}}");
    nested = std::move(outer);
  }
  // The fifty outer terms are bare, and the last is written (z): its parentheses hold a lone name,
  // not a sum, so there is nothing to merge and they stay.
  EXPECT_EQ(text(nested), "gp.quicksum([" + repeated("z", ", z", 50) + ", (z)])");
}

TEST_F(TranslatorTest, DecisionVariableAccess) {
  // Decision variables are keyed by the index value itself, so no range start is subtracted,
  // unlike reads of list data. Several indices form one tuple key, and a one-element tuple keeps
  // its comma because (a1) is merely a1 in Python. The text follows the node's index list rather
  // than the declaration: x is declared over a single range, and rows with two and three indices
  // still translate.
  const Case cases[] = {
      {AT("x", IDX("i")), "x[i]"},
      {AT("x", NIDX("3")), "x[3]"},
      {AT("x", BIN("+", IDX("i"), NIDX("1"))), "x[(i + 1)]"},
      {AT("x", IDX("i") ", " IDX("j")), "x[(i, j)]"},
      {AT("x", IDX("i") ", " IDX("j") ", " IDX("k")), "x[(i, j, k)]"},
      {AT("x", TUP(NAME("a1") ", " NAME("b1"))), "x[(a1, b1)]"},
      {AT("x", TUP(NAME("a1"))), "x[(a1,)]"},
      {AT("x", IDX("sum")), "x[_zm_sum]"},
      {AT("x", BIN("-", BIN("+", IDX("i"), NIDX("1")), NIDX("2"))), "x[((i + 1) - 2)]"},
      {AT("x", "{'type': 'uminus', 'value': " PAREN(IDX("i")) "}"), "x[-((i))]"},
      {AT("x", "{'value': 5}"), "x[5]"},
      // Over a set of tuples: one tuple key.
      {AT("flow", IDX("r")), "flow[r]"},
      {AT("flow", NAME("r")), "flow[r]"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.node), c.expected) << c.node;
}

TEST_F(TranslatorTest, TupleIndexedDataAndTupleArrays) {
  // A loop variable over Arcs already holds the whole tuple, so cost[r] needs no guard. A tuple
  // literal can meet either form of data, hence the isinstance test: a mapping is read by the
  // tuple, nested lists by one position per element, counted from 1. For i = 2, j = 3 that is
  // cost[(2, 3)] or cost[1][2]. In the position form True is written 1, so it reads element 0. For
  // the tuple array Rec, a string index after the key selects a field.
  const Case cases[] = {
      {AT("cost", IDX("r")), "cost[r]"},
      {AT("cost", TUP(NAME("i") ", " NAME("j"))),
       "(cost[(i, j)] if isinstance(cost, dict) else cost[((i) - 1)][((j) - 1)])"},
      {AT("cost", TUP(NAME("i"))), "(cost[(i,)] if isinstance(cost, dict) else cost[((i) - 1)])"},
      {AT("cost", TUP(BOOL("True") ", " NUM("2"))),
       "(cost[(True, 2)] if isinstance(cost, dict) else cost[((1) - 1)][((2) - 1)])"},
      {AT("cost", TUP("'a'")), "(cost[('a',)] if isinstance(cost, dict) else cost[(('a') - 1)])"},
      {AT("cost", TUP(NAME("i") ", " NAME("j")) ", " IDX("k")),
       "(cost[(i, j)] if isinstance(cost, dict) else cost[((i) - 1)][((j) - 1)])"},
      {AT("Rec", IDX("s")), "Rec[s]"},
      {AT("Rec", IDX("s") ", " STR("f")), "Rec[s]['f']"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.node), c.expected) << c.node;
}

// Positions into list data count from the range's declared start.
TEST_F(TranslatorTest, PositionalDataAccessCountsFromTheRangeStart) {
  // The start is folded into the text when generation can work it out. For c it is -2, so i = -2
  // reads element 0 through (i) + 2. For d, lo + 1 with lo = 4 gives 5. For e the value of n0 is
  // unknown at that point, so the subtraction of n0 is left to the script. Dimensions over a set
  // go through the set's position map instead, and an index with no declared dimension, as in u or
  // the third one of p, counts from 1.
  const Case cases[] = {
      {AT("a", IDX("i")), "a[((i) - 0)]"},    // named range 0..3
      {AT("ea", IDX("i")), "ea[((i) - 0)]"},  // external range, data 0..2
      {AT("b", IDX("i")), "b[((i) - 1)]"},    // 1..4
      {AT("b", NIDX("3")), "b[((3) - 1)]"},
      {AT("c", IDX("i")), "_zm_c[((i) + 2)]"},     // -2..4
      {AT("d", IDX("i")), "d[((i) - 5)]"},         // lo+1..9 with lo = 4
      {AT("e", IDX("i")), "_zm_e[((i) - (n0))]"},  // a start known only to the script
      {AT("p", IDX("s") ", " IDX("i")), "p[S_index[s]][((i) - 1)]"},
      {AT("p", STR("north") ", " NIDX("2")), "p[S_index['north']][((2) - 1)]"},
      {AT("p", IDX("s") ", " IDX("i") ", " IDX("j")), "p[S_index[s]][((i) - 1)][((j) - 1)]"},
      {AT("w", IDX("i")), "w[_zm_len_index[i]]"},  // a set name clashing with a builtin
      {AT("u", IDX("i") ", " IDX("j")), "u[((i) - 1)][((j) - 1)]"},  // no declaration
      {AT("model", IDX("i")), "_zm_model[((i) - 1)]"},
      {AT("b", AT("a", IDX("i"))), "b[((a[((i) - 0)]) - 1)]"},
      {AT("b", TUP(NAME("i"))), "b[((i) - 1)]"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.node), c.expected) << c.node;
}

// The data's shape is known for certain when the script runs, so the text asks in a fixed order: a
// mapping keyed by tuples, a mapping of mappings, a mapping of rows, then nested lists. The
// membership tests come before the subscripts they protect: with {0: {'north': 1}} the key (0,
// 'north') is absent, and reading it straight away would raise KeyError.
TEST_F(TranslatorTest, KeyedDataGuards) {
  // kp reaches the last branch with its declared start 0 and S_index, so (i, s) = (1, 'south')
  // reads kp[1][1]. k1 has one dimension over a set and needs just two branches. In the kt rows
  // ((k)) is plain k, not a one-element tuple, so a k that holds (1, 2) finds the key in kData.
  const Case cases[] = {
      {AT("kp", IDX("i") ", " IDX("s")),
       "(kp[(i, s)] if isinstance(kp, dict) and ((i, s)) in kp else (kp[i][s] if isinstance(kp, "
       "dict) and i in kp and isinstance(kp[i], dict) else (kp[i][S_index[s]] if "
       "isinstance(kp, dict) and i in kp and isinstance(kp[i], (list,tuple)) else "
       "kp[((i) - 0)][S_index[s]])))"},
      {AT("kp", TUP(NAME("i") ", " NAME("s"))),
       "(kp[(i, s)] if isinstance(kp, dict) and ((i, s)) in kp else (kp[i][s] if isinstance(kp, "
       "dict) and i in kp and isinstance(kp[i], dict) else (kp[i][S_index[s]] if "
       "isinstance(kp, dict) and i in kp and isinstance(kp[i], (list,tuple)) else "
       "kp[((i) - 0)][S_index[s]])))"},
      {AT("k1", IDX("s")), "(k1[s] if isinstance(k1, dict) else k1[S_index[s]])"},
      {AT("kt", IDX("k")),
       "(kt[(k)] if isinstance(kt, dict) and ((k)) in kt else (kt[k][((k) - 1)] if "
       "isinstance(kt, dict) and k in kt and isinstance(kt[k], (list,tuple)) else "
       "kt[((k) - 1)]))"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.node), c.expected) << c.node;
}

TEST_F(TranslatorTest, FieldAccess) {
  // Puts the field name between single quotes, so it cannot carry a name that contains one; the
  // "it's" row is written out in full for that reason.
  auto field = [](const std::string& base, const std::string& f) {
    return "{'type': 'field_access', 'base': " + base + ", 'field': '" + f + "'}";
  };
  // sem_type names the tuple type of the record, which lets a field name be turned into a
  // position.
  const std::string r_arc = "{'type': 'name', 'value': 'r', 'sem_type': 'Arc'}";
  // A record may be a mapping or a plain tuple when the script runs, so a known field is read by
  // name or by position: cap is third in Arc, hence r[2]. Where no position can be found, because
  // Arc has no such field, the type is unknown or the base is a parameter such as given, the read
  // goes by name alone.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {field(r_arc, "cap"), "(r['cap'] if isinstance(r, dict) else r[2])"},
      {field(r_arc, "src"), "(r['src'] if isinstance(r, dict) else r[0])"},
      {field(r_arc, "zzz"), "r['zzz']"},
      // A loop variable without its type: the first set of tuples gives it.
      {field(NAME("r"), "dst"), "(r['dst'] if isinstance(r, dict) else r[1])"},
      // A type the model does not have, on an indexed base: read by name.
      {"{'type': 'field_access', 'base': {'type': 'indexed_name', 'name': 'Rec', 'dimensions': "
       "[" IDX("s") "], 'sem_type': 'Other'}, 'field': 'src'}",
       "Rec[s]['src']"},
      {field(NAME("given"), "src"), "given['src']"},
      {"{'type': 'field_access', 'base': " + r_arc + ", 'field': \"it's\"}", "r[\"it's\"]"},
      // As an index.
      {AT("x", "{'type': 'field_access_index', 'base': " + r_arc + ", 'field': 'cap'}"),
       "x[(r['cap'] if isinstance(r, dict) else r[2])]"},
  };
  for (const auto& [node, expected] : cases) {
    EXPECT_EQ(text(node), expected) << node;
    // Symbolic mode must not change the text: these bases resolve in checked mode too, so the flag
    // has nothing to let through.
    EXPECT_EQ(text(node, true), expected) << node;
  }
}

TEST_F(TranslatorTest, Errors) {
  // Rows that look alike pin different causes. ext is declared but has no value, so its message
  // points at the data file, while zz and the dexpr de get the general one. An empty index list
  // differs from an empty tuple used as an index. sqrt is matched with its exact case and exactly
  // one argument. cost[3] is refused because a number cannot stand for a tuple of Arcs.
  const Case cases[] = {
      {"{'type': 'max_agg', 'expression': " NUM("1") "}",
       "NotImplementedError: Expression type 'max_agg' is not supported by the Gurobi code "
       "generator."},
      {"{'type': 7}",
       "NotImplementedError: Expression type '7' is not supported by the Gurobi code generator."},
      {"{'value': 1}", "KeyError: 'type'"},
      {"{'type': 'funcall', 'name': 'SQRT', 'args': [" NUM("4") "]}",
       "NotImplementedError: Unsupported function call 'SQRT' in expression."},
      {"{'type': 'funcall', 'name': 'sqrt', 'args': [" NUM("4") ", " NUM("2") "]}",
       "NotImplementedError: Unsupported function call 'sqrt' in expression."},
      {"{'type': 'funcall', 'name': 'sqrt'}",
       "NotImplementedError: Unsupported function call 'sqrt' in expression."},
      {"{'type': 'funcall', 'args': []}",
       "NotImplementedError: Unsupported function call 'None' in expression."},
      {"{'type': 'minl', 'args': []}", "ValueError: 'minl' needs at least one argument."},
      {NAME("zz"), "ValueError: Undeclared variable or unhandled context: zz"},
      {NAME("de"), "ValueError: Undeclared variable or unhandled context: de"},
      {NAME("ext"),
       "ValueError: Parameter 'ext' is declared as external in the model but no value was "
       "provided in the data file."},
      {PAREN(NAME("zz")), "ValueError: Undeclared variable or unhandled context: zz"},
      {BIN("**", NAME("i"), NUM("2")), "ValueError: Unsupported operator in expression: '**'"},
      {BIN("+", NAME("i"), "{'type': 'number'}"), "KeyError: 'value'"},
      {AT("x", ""), "ValueError: Indexed name 'x' has an empty index list."},
      {AT("b", ""), "ValueError: Indexed name 'b' has an empty index list."},
      {AT("kp", TUP()), "ValueError: Indexed name 'kp' has no index to read its data by."},
      {AT("b", TUP()), "ValueError: Indexed name 'b' has no index to read its data by."},
      {AT("cost", NIDX("3")),
       "ValueError: 'cost' is indexed by the set of tuples 'Arcs': its index must be a loop "
       "variable over that set, a tuple field or a tuple literal, not an index of type "
       "number_literal_index."},
      {AT("x", "{'foo': 1}"), "ValueError: Unsupported index expr type: None"},
      {AT("x", "{'type': 'weird'}"), "ValueError: Unsupported index expr type: weird"},
      {AT("x", BIN("%", IDX("i"), NIDX("2"))),
       "ValueError: Unsupported operator in expression: '%'"},
  };
  for (const Case& c : cases) EXPECT_EQ(error(c.node), c.expected) << c.node;
  // The same undeclared name is refused with the flag set as well, so an error inside parentheses
  // does not depend on where the expression stands.
  EXPECT_EQ(error(PAREN(NAME("zz")), true),
            "ValueError: Undeclared variable or unhandled context: zz");
  EXPECT_EQ(error("{'type': 'uminus', 'value': " NAME("zz") "}", true),
            "ValueError: Undeclared variable or unhandled context: zz");
}

// Python's truth tests, min, max and sqrt on gurobipy objects would mis-model silently or fail
// when the script runs: refused at generation, by name.
TEST_F(TranslatorTest, ConstructsOverDecisionVariablesAreRefused) {
  // The shared end of the refusals. Each row supplies the words before it, which is why the
  // conditional's entry stops at "is": the sentence then runs on as "whose condition is over
  // decision variables".
  const std::string tail =
      " over decision variables is not supported by the Gurobi back end yet (it stands only over "
      "data, loop variables and parameters)";
  // One decision variable among the arguments is enough for a refusal, as the minl row with n
  // beside z + 1 shows. For a conditional it is the condition that counts: a branch may hold z,
  // and LogicalUnaryAndConditionalOverData expects "z if (given) else 0".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{'type': 'minl', 'args': [" NAME("n") ", " BIN("+", NAME("z"), NUM("1")) "]}",
       "'minl' (min)"},
      {"{'type': 'maxl', 'args': [" AT("x", IDX("i")) ", " NUM("0") "]}", "'maxl' (max)"},
      {"{'type': 'conditional', 'condition': " BIN(
           ">=", NAME("z"), NUM("1")) ", 'then': " NUM("1") ", 'else': " NUM("0") "}",
       "a conditional expression (?:) whose condition is"},
      {"{'type': 'funcall', 'name': 'sqrt', 'args': [" NAME("z") "]}", "'sqrt'"},
  };
  for (const auto& [node, construct] : cases)
    EXPECT_EQ(error(node),
              std::string("SemanticError: Semantic Error: ").append(construct).append(tail))
        << node;
  // Connectives over decision variables are the 0/1 values of the script's helpers, their
  // operands 0/1 values too (a condition over data as 1 or 0). A left side over data alone is
  // decided by Python first, and the right side read only where it leaves the answer open.
  EXPECT_EQ(
      text("{'type': 'and', 'left': " BIN(">=", NAME("z"), NUM("1")) ", 'right': " NAME("n") "}"),
      "_zmi_and(model, _zmr_truth(model, z, '>=', 1), (1 if (n) else 0))");
  // With n = 0 the script yields 0 and never evaluates the comparison over z; with n = 4 the
  // answer is whatever the truth column says.
  EXPECT_EQ(
      text("{'type': 'and', 'left': " NAME("n") ", 'right': " BIN(">=", NAME("z"), NUM("1")) "}"),
      "(_zmr_truth(model, z, '>=', 1) if (n) else 0)");
  // The mirror image of and: a true left side settles the answer as 1, and a false one leaves it
  // to the right side.
  EXPECT_EQ(
      text("{'type': 'or', 'left': " NAME("n") ", 'right': " BIN(">=", NAME("z"), NUM("1")) "}"),
      "(1 if (n) else _zmr_truth(model, z, '>=', 1))");
  // An implication with a false premise holds, so n = 0 gives 1 without evaluating the right side.
  EXPECT_EQ(text("{'type': 'implies', 'left': " NAME("n") ", 'right': " BIN(">=", NAME("z"),
                                                                            NUM("1")) "}"),
            "(_zmr_truth(model, z, '>=', 1) if (n) else 1)");
  // Here the decision variable is on the left, so Python cannot decide early and both operands go
  // to the helper. x[i] is passed as it stands, and n is first reduced to 1 or 0, since a value
  // such as 4 is true but no 0/1 operand.
  EXPECT_EQ(text("{'type': 'or', 'left': " AT("x", IDX("i")) ", 'right': " NAME("n") "}"),
            "_zmi_or(model, x[i], (1 if (n) else 0))");
  // The parentheses around z vanish because the helper call already delimits its argument.
  EXPECT_EQ(text("{'type': 'not', 'value': " PAREN(NAME("z")) "}"), "_zmi_not(z)");
  // A comparison over decision variables used as a number is its truth column.
  EXPECT_EQ(text(BIN("+", BIN(">=", NAME("z"), NUM("1")), NUM("1"))),
            "(_zmr_truth(model, z, '>=', 1) + 1)");
  // The comparison is found below the product as well, not just as a direct operand of the sum.
  EXPECT_EQ(text(BIN("+", BIN("*", BIN(">=", NAME("z"), NUM("1")), NUM("2")), NUM("1"))),
            "((_zmr_truth(model, z, '>=', 1) * 2) + 1)");
  // Parentheses around a comparison do not hide it from the product, and they add no second pair
  // around the helper call.
  EXPECT_EQ(text(BIN("*", NUM("2"), PAREN(BIN("<=", AT("x", IDX("i")), NUM("1"))))),
            "(2 * _zmr_truth(model, x[i], '<=', 1))");
}

// Tuples written in the model, compared with tuple values of the data or used as keys.
TEST_F(TranslatorTest, TupleLiterals) {
  // True stays True inside a tuple, although it is written 1 elsewhere; Python compares and hashes
  // the two alike, so a key still matches. In a comparison with a literal, the other side is
  // unpacked through values() when it is a mapping, which relies on the record's fields being
  // stored in declared order. Two literals, or two records, are compared as they are.
  const Case cases[] = {
      {TUP(""), "()"},
      {TUP(NUM("1")), "(1,)"},
      {TUP(NAME("i") ", " STR("a") ", " BOOL("True")), "(i, 'a', True)"},
      {TUP(TUP(STR("s") ", " NUM("2")) ", " NUM("1")), "(('s', 2), 1)"},
      // A tuple-array record is a mapping by field name: compared by its field values.
      {BIN("==", AT("Rec", IDX("s")), TUP(NUM("2") ", " NUM("5"))),
       "((tuple(Rec[s].values()) if isinstance(Rec[s], dict) else Rec[s]) == (2, 5))"},
      {BIN("!=", TUP(NUM("2")), NAME("r")),
       "((2,) != (tuple(r.values()) if isinstance(r, dict) else r))"},
      {BIN("==", TUP(NAME("i")), TUP(NUM("1"))), "((i,) == (1,))"},
      {BIN("==", AT("Rec", IDX("s")), AT("Rec", IDX("r"))), "(Rec[s] == Rec[r])"},
      {AT("x", TUP(TUP(NAME("i")))), "x[((i,),)]"},
      {AT("flow", "{'type': 'field_access_index', 'base': " NAME("r") ", 'field': 'arc'}"),
       "flow[r['arc']]"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.node), c.expected) << c.node;
  // One element over decision variables is enough to refuse the whole tuple, even beside a loop
  // variable.
  EXPECT_EQ(error(TUP(NAME("i") ", " AT("x", IDX("i")))),
            "SemanticError: Semantic Error: a tuple (<...>) over decision variables is not "
            "supported by the Gurobi back end yet (it stands only over data, loop variables and "
            "parameters)");
}

TEST_F(TranslatorTest, DependencyOnDecisionVariables) {
  // The answer comes from names and from the parts that contribute to the value. An index does not
  // count, so b[z] is false, nor does a sum's iterator list, while its index_constraint does.
  // Nodes that are not mappings, or have no type, give false. The arguments of maxl and sqrt are
  // not looked into here; the translator refuses decision variables there on its own, as the test
  // of refused constructs shows.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"None", false},
      {"3", false},
      {"[" NAME("z") "]", false},
      {"{'value': 'z'}", false},
      {NAME("z"), true},
      {NAME("x"), true},
      {AT("z", IDX("i")), true},
      {NAME("n"), false},
      {NAME("i"), false},
      {NAME("de"), false},
      {AT("b", NAME("z")), false},
      {BIN("+", NUM("1"), NAME("z")), true},
      {"{'type': 'constraint', 'op': '<=', 'left': " NUM("1") ", 'right': " NAME("z") "}", true},
      {"{'type': 'conditional', 'condition': " NAME("n") ", 'then': " NUM("1") ", 'else': " NAME(
           "z") "}",
       true},
      {"{'type': 'field_access', 'base': " NAME("z") ", 'field': 'f'}", true},
      {"{'type': 'sum', 'iterators': [" NAME("z") "], 'expression': " NAME("n") "}", false},
      {"{'type': 'sum', 'expression': " NAME("n") ", 'index_constraint': " NAME("z") "}", true},
      {"{'type': 'max_agg', 'expression': " PAREN(NAME("z")) "}", true},
      {TUP(NUM("1") ", " NAME("n")), false},
      {TUP(NUM("1") ", " BIN("*", NUM("2"), NAME("z"))), true},
      {"{'type': 'tuple_literal'}", false},
      {"{'type': 'maxl', 'args': [" NAME("z") "]}", false},
      {"{'type': 'funcall', 'name': 'sqrt', 'args': [" NAME("z") "]}", false},
  };
  for (const auto& [node, expected] : cases)
    EXPECT_EQ(gen._expr_depends_on_decision_var(lit(node)), expected) << node;
}

TEST_F(TranslatorTest, DeclarationLookup) {
  EXPECT_EQ(gen._find_declaration_by_name("S").get("type"), Value("typed_set"));
  EXPECT_TRUE(gen._find_declaration_by_name("nothing").is_none());
  // An empty list of types matches nothing, unlike leaving the argument out, which accepts a
  // declaration of whatever type.
  EXPECT_TRUE(gen._find_declaration_by_name("S", {}).is_none());
  // The position of a type in the filter has no effect: dvar is found though it comes second.
  EXPECT_EQ(gen._find_declaration_by_name("z", {"parameter_inline", "dvar"}).get("type"),
            Value("dvar"));
  EXPECT_TRUE(gen._find_declaration_by_name("z", {"parameter_inline"}).is_none());
  // n is a single number, so a true answer here says that the name stands for data, not that it
  // has dimensions.
  EXPECT_TRUE(gen._is_data_array("n"));
  EXPECT_FALSE(gen._is_data_array("z"));
  // A model without a 'declarations' entry is treated as having none, and the lookup returns None
  // instead of raising.
  GurobiCodeGenerator bare(lit("{}"));
  EXPECT_TRUE(bare._find_declaration_by_name("S").is_none());
  // Two declarations of one name: the first decides, a type filter finds the later one.
  GurobiCodeGenerator twice(
      lit("{'declarations': [{'type': 'parameter_inline', 'name': 'q', "
          "'value': 1}, {'type': 'dvar', 'name': 'q'}]}"));
  EXPECT_EQ(twice._find_declaration_by_name("q").get("type"), Value("parameter_inline"));
  EXPECT_EQ(twice._find_declaration_by_name("q", {"dvar"}).get("type"), Value("dvar"));
  // q also has a dvar declaration, but the parameter comes first and q was not entered in
  // gurobi_var_map, so it counts as data.
  EXPECT_FALSE(twice._expr_depends_on_decision_var(lit(NAME("q"))));
}

}  // namespace
}  // namespace zelmar::grb_emitter

namespace zelmar::grb_emitter {
namespace {

// Only a name whose single dimension is a set of tuples (by the set's first declaration) is read
// by one tuple key; everything else reads by position.
TEST(TranslatorTupleIndexTest, OneDimensionOverASetOfTuples) {
  // dup and dup2 are each declared twice with the kinds swapped, which shows that the first
  // declaration decides: q5 goes through a position map and q6 reads by tuple key. q9 names T as a
  // range, so the set of tuples is ignored and positions count from 1. q8 names a set that is
  // declared nowhere and is treated like an ordinary set with a position map.
  GurobiCodeGenerator gen(py_literal_eval(R"({'declarations': [
    {'type': 'set_of_tuples', 'name': 'T', 'tuple_type': 'Arc'},
    {'type': 'set_of_tuples_external', 'name': 'TE'},
    {'type': 'typed_set', 'name': 'P'},
    {'type': 'set_declaration', 'name': 'D'},
    {'type': 'typed_set', 'name': 'dup'},
    {'type': 'set_of_tuples', 'name': 'dup'},
    {'type': 'set_of_tuples', 'name': 'dup2'},
    {'type': 'typed_set', 'name': 'dup2'},
    {'type': 'parameter_external_indexed', 'name': 'q1', 'dimensions': [{'type': 'named_set_dimension', 'name': 'T'}]},
    {'type': 'parameter_external_indexed', 'name': 'q2', 'dimensions': [{'type': 'named_set_dimension', 'name': 'TE'}]},
    {'type': 'parameter_external_indexed', 'name': 'q3', 'dimensions': [{'type': 'named_set_dimension', 'name': 'P'}]},
    {'type': 'parameter_external_indexed', 'name': 'q4', 'dimensions': [{'type': 'named_set_dimension', 'name': 'D'}]},
    {'type': 'parameter_external_indexed', 'name': 'q5', 'dimensions': [{'type': 'named_set_dimension', 'name': 'dup'}]},
    {'type': 'parameter_external_indexed', 'name': 'q6', 'dimensions': [{'type': 'named_set_dimension', 'name': 'dup2'}]},
    {'type': 'parameter_external_indexed', 'name': 'q7', 'dimensions': [{'type': 'named_set_dimension', 'name': 'T'},
       {'type': 'range_index', 'start': {'type': 'number', 'value': 1}, 'end': {'type': 'number', 'value': 2}}]},
    {'type': 'parameter_external_indexed', 'name': 'q8', 'dimensions': [{'type': 'named_set_dimension', 'name': 'nowhere'}]},
    {'type': 'parameter_external_indexed', 'name': 'q9', 'dimensions': [{'type': 'named_range_dimension', 'name': 'T'}]},
    {'type': 'dvar_indexed', 'name': 'y', 'dimensions': [{'type': 'named_set_dimension', 'name': 'TE'}]}
  ]})"));
  // Makes y a decision variable for the translator, so that the table covers one next to the data
  // arrays.
  gen.gurobi_var_map.set(Value("y"), Value("y"));
  IteratorMap iters;
  for (const char* it : {"r", "i"}) iters.set(Value(it), Value(it));
  // q7 is left out because it takes two indices, and the loop below builds nodes with one; it has
  // its own check at the end.
  const std::pair<const char*, const char*> cases[] = {
      {"q1", "q1[r]"},
      {"q2", "q2[r]"},
      {"q3", "q3[P_index[r]]"},
      {"q4", "q4[D_index[r]]"},
      {"q5", "q5[dup_index[r]]"},
      {"q6", "q6[r]"},
      {"q8", "q8[nowhere_index[r]]"},
      {"q9", "q9[((r) - 1)]"},
      {"y", "y[r]"},
  };
  for (const auto& [name, expected] : cases) {
    Value node =
        py_literal_eval(std::string("{'type': 'indexed_name', 'name': '") + name +
                        "', 'dimensions': [{'type': 'name_reference_index', 'name': 'r'}]}");
    EXPECT_EQ(gen._expression_text(node, iters), expected) << name;
    // The way of reading depends on declarations, not on the symbolic flag, so both modes must
    // give the same text.
    EXPECT_EQ(gen._expression_text(node, iters, true), expected) << name;
  }
  // T.index(r) is the tuple's place counted from 0, so it needs no correction, while i runs over
  // 1..2 and has 1 subtracted. With r the second tuple of T and i = 2, the read is q7[1][1].
  // Python raises ValueError if r is not in T.
  Value two = py_literal_eval(
      "{'type': 'indexed_name', 'name': 'q7', 'dimensions': [{'type': 'name_reference_index', "
      "'name': 'r'}, {'type': 'name_reference_index', 'name': 'i'}]}");
  // A set of tuples has no position map in the script: its list is searched.
  EXPECT_EQ(gen._expression_text(two, iters), "q7[T.index(r)][((i) - 1)]");
}

// Without declarations, decision variables are still known by gurobi_var_map; every other name
// reads data by position.
TEST(TranslatorTupleIndexTest, ModelWithoutDeclarations) {
  GurobiCodeGenerator gen(py_literal_eval("{}"));
  // With no declarations to consult, this entry is all that sets x apart from u.
  gen.gurobi_var_map.set(Value("x"), Value("x"));
  IteratorMap iters;
  iters.set(Value("i"), Value("i"));
  // The same index gives two readings: x is keyed by i itself, while u falls back to a start of 1,
  // so i = 1 reads its first element.
  const std::pair<const char*, const char*> cases[] = {{"x", "x[i]"}, {"u", "u[((i) - 1)]"}};
  for (const auto& [name, expected] : cases) {
    Value node =
        py_literal_eval(std::string("{'type': 'indexed_name', 'name': '") + name +
                        "', 'dimensions': [{'type': 'name_reference_index', 'name': 'i'}]}");
    EXPECT_EQ(gen._expression_text(node, iters), expected) << name;
  }
}

}  // namespace
}  // namespace zelmar::grb_emitter
