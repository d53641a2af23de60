// Objective, constraints and the lowerings done before the back ends: labels, forall blocks,
// chained comparisons, implications, conditions standing alone, dexpr expansion, variable bounds,
// data-only operators. Expected trees are written from the AST contract by hand.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "error_cases.hpp"
#include "platform/compiler/core/model_compiler.hpp"
#include "test_values.hpp"

namespace zelmar::platform {
namespace {

using ::zelmar::testing::lit;
using ::zelmar::testing::without_keys;

// Pieces of expected trees.
std::string num(const std::string& v) { return "{'type': 'number', 'value': " + v + "}"; }
// Numeric variables, data names and loop variables are expected without a 'sem_type' key. The
// trees are compared as a whole, so using this helper where bname belongs makes a case fail.
std::string name(const std::string& n) { return "{'type': 'name', 'value': '" + n + "'}"; }
// For boolean decision variables, whose name nodes carry the extra 'sem_type' key. It stays on the
// name inside larger conditions too: in a || !b both names have it, as well as the 'or' and 'not'
// nodes around them.
std::string bname(const std::string& n) {
  return "{'type': 'name', 'value': '" + n + "', 'sem_type': 'boolean'}";
}
// A plain name used as an index has its own node type. In x[i] the i becomes this node, while the
// same i used as a value, as in j - i, is an ordinary name node.
std::string nri(const std::string& n) {
  return "{'type': 'name_reference_index', 'name': '" + n + "'}";
}
// The dims text goes between the brackets as it is, so a caller with two indices joins them with
// ", " first. x[i][1] and x[i, j] both give one flat list of dimensions. Pass true for an array of
// boolean variables such as p[1..n].
std::string idx(const std::string& var, const std::string& dims, bool boolean = false) {
  return "{'type': 'indexed_name', 'name': '" + var + "', 'dimensions': [" + dims + "]" +
         (boolean ? ", 'sem_type': 'boolean'" : "") + "}";
}
// Set cmp for a comparison used as a value, for example in a filter or in the condition of ?:,
// since it then carries the boolean mark. Arithmetic nodes go without it. A comparison that is
// itself a constraint is built with con instead.
std::string binop(const std::string& op, const std::string& l, const std::string& r,
                  bool cmp = false) {
  return "{'type': 'binop', 'op': '" + op + "', 'left': " + l + ", 'right': " + r +
         (cmp ? ", 'sem_type': 'boolean'" : "") + "}";
}
// The extra text is placed just before the closing brace, so it has to begin with a comma: ",
// 'label': 'cap'", a tmpl(...) result or BOOL. BOOL is passed for the two sides of an implication,
// where the constraints are marked as boolean; constraints directly in a block are not.
std::string con(const std::string& op, const std::string& l, const std::string& r,
                const std::string& extra = "") {
  return "{'type': 'constraint', 'op': '" + op + "', 'left': " + l + ", 'right': " + r + extra +
         "}";
}
// Right side of the equation that a condition standing alone is turned into: a || !b becomes (a ||
// !b) == true. A bare boolean variable on one side of an implication is compared with a number
// instead, b with 1 and !b with 0.
const std::string TRUE_LIT = "{'type': 'boolean_literal', 'value': True, 'sem_type': 'boolean'}";
// Starts with a comma because it is appended to a node that already has other keys, right before
// its closing brace.
const std::string BOOL = ", 'sem_type': 'boolean'";
// Both ends are trees, not numbers. With n = 3 the range 1..n is expected as num("1") and
// num("3"), because n is known data, but i+1 stays a binop because i belongs to the loop.
std::string range(const std::string& lo, const std::string& hi) {
  return "{'type': 'range_specifier', 'start': " + lo + ", 'end': " + hi + "}";
}
// One entry of an 'iterators' list. Several entries are joined with ", " by the caller in source
// order, so a later range can refer to an earlier iterator.
std::string iter(const std::string& n, const std::string& r) {
  return "{'iterator': '" + n + "', 'range': " + r + "}";
}
// Used when the loop runs over a declared range such as R = 1..2. A loop over a range written in
// place uses range(...) instead.
std::string named_range(const std::string& n) {
  return "{'type': 'named_range', 'name': '" + n + "'}";
}
// Used when the loop runs over a declared set, of strings or of tuples. It differs from
// named_range only in the type, so the helper has to match how the name was declared.
std::string named_set(const std::string& n) { return "{'type': 'named_set', 'name': '" + n + "'}"; }
// A label inside a forall stands for many constraints, so it is kept as a template with the loop
// variables around it, outermost first. The iters argument is a list of quoted names: lim inside
// forall(i) and forall(j) takes "'i', 'j'". Outside a loop the plain 'label' key is used.
std::string tmpl(const std::string& label, const std::string& iters) {
  return ", 'label_template': {'name': '" + label + "', 'iterators': [" + iters + "]}";
}

// One model and the part of its tree that is checked. The source fields are literals, but the
// expected tree is a std::string because it is put together from the helpers above when the
// program starts.
struct ModelCase {
  // Passed through case_name to label the generated test, so it should differ from the other
  // entries.
  const char* name;
  const char* mod;
  // nullptr means that no data is given, which is not the same as an empty data text.
  const char* dat;
  const char* part;  // "constraints" or "objective"
  std::string expected;
};

// The null test has to come first: building a string_view from a null pointer is undefined. When
// dat is null the optional stays empty, and parse_model is told that there is no data.
ParsedModel parse(const char* mod, const char* dat = nullptr) {
  std::optional<std::string_view> d;
  if (dat) d = dat;
  return parse_model(mod, d);
}

// What tot = sum(i in R) x[i] expands to where no enclosing loop uses i, as in the objective; the
// loop variable keeps its name there.
const std::string SUM_X_R = "{'type': 'sum', 'iterators': [" + iter("i", named_range("R")) +
                            "], 'expression': " + idx("x", nri("i")) + "}";
// The same sum used inside forall(i in R). Its own i becomes i_1 so that it cannot be confused
// with the i of the forall: twice[i] <= tot turns into 2 * x[i] <= sum(i_1 in R) x[i_1].
const std::string SUM_X_R_RENAMED = "{'type': 'sum', 'iterators': [" +
                                    iter("i_1", named_range("R")) +
                                    "], 'expression': " + idx("x", nri("i_1")) + "}";
// Left open on purpose: the caller adds the field name and the closing brace, as in FA_E + "'a'}"
// for e.a. The base name has the tuple type E as its 'sem_type', because e runs over a set of E.
const std::string FA_E =
    "{'type': 'field_access', 'base': {'type': 'name', 'value': 'e', 'sem_type': 'E'}, 'field': ";
const std::string Y = name("y");

// The entries use the strings defined above, and namespace-scope objects in one file are
// initialised in the order they are written, so this table has to stay below TRUE_LIT, BOOL,
// SUM_X_R and the rest. Expected constraints are a list in output order: a chain 1 <= x + 1 <= 5
// takes two places, and bounds of variables come before the model's own constraints. Left-to-right
// grouping is written out too, so a - b + c is a '+' whose left side is the '-'.
const ModelCase kCases[] = {
    {"a labelled comparison and a not-equal", "dvar float x;\nsubject to { cap: x <= 4; x != 2; }",
     nullptr, "constraints",
     "[" + con("<=", name("x"), num("4"), ", 'label': 'cap'") + ", " +
         con("!=", name("x"), num("2")) + "]"},
    {"forall with two iterators, a dependent bound, a filter and a label",
     "int n = 3;\ndvar boolean p[1..n];\nsubject to {\n"
     "  forall(i in 1..n, j in i+1..n : j - i <= 1) conflict: p[i] + p[j] <= 1;\n}",
     nullptr, "constraints",
     "[{'type': 'forall_constraint', 'iterators': [" + iter("i", range(num("1"), num("3"))) + ", " +
         iter("j", range(binop("+", name("i"), num("1")), num("3"))) + "], 'index_constraint': " +
         binop("<=", binop("-", name("j"), name("i")), num("1"), true) + ", 'constraint': " +
         con("<=", binop("+", idx("p", nri("i"), true), idx("p", nri("j"), true)), num("1"),
             tmpl("conflict", "'i', 'j'")) +
         "}]"},
    {"a labelled forall names the constraints in its block, nested ones too",
     "range R = 1..2;\ndvar float x[R][R];\nsubject to {\n  lim: forall(i in R) {\n    x[i][1] <= "
     "1;\n"
     "    forall(j in R) x[i, j] >= 0;\n  }\n}",
     nullptr, "constraints",
     "[{'type': 'forall_constraint', 'iterators': [" + iter("i", named_range("R")) +
         "], 'constraints': [" +
         con("<=", idx("x", nri("i") + ", {'type': 'number_literal_index', 'value': 1}"), num("1"),
             tmpl("lim", "'i'")) +
         ", {'type': 'forall_constraint', 'iterators': [" + iter("j", named_range("R")) +
         "], 'constraint': " +
         con(">=", idx("x", nri("i") + ", " + nri("j")), num("0"), tmpl("lim", "'i', 'j'")) +
         "}]}]"},
    {"a chained comparison becomes two constraints",
     "dvar float x;\nsubject to { 1 <= x + 1 <= 5; }", nullptr, "constraints",
     "[" + con("<=", num("1"), binop("+", name("x"), num("1"))) + ", " +
         con("<=", binop("+", name("x"), num("1")), num("5")) + "]"},
    {"implications: boolean variables, negations, conjunctions",
     "dvar boolean b;\ndvar float x;\ndvar boolean c;\nsubject to {\n  b => x <= 3;\n  !b => c;\n"
     "  (x >= 1) && c => x >= 2;\n}",
     nullptr, "constraints",
     "[{'type': 'implication_constraint', 'antecedent': " + con("==", bname("b"), num("1"), BOOL) +
         ", 'consequent': " + con("<=", name("x"), num("3"), BOOL) +
         "}, "
         "{'type': 'implication_constraint', 'antecedent': " +
         con("==", bname("b"), num("0"), BOOL) +
         ", 'consequent': " + con("==", bname("c"), num("1"), BOOL) +
         "}, "
         "{'type': 'implication_constraint', 'antecedent': " +
         con("==",
             "{'type': 'and', 'left': {'type': 'parenthesized_expression', 'expression': " +
                 binop(">=", name("x"), num("1"), true) + BOOL + "}, 'right': " + bname("c") +
                 BOOL + "}",
             TRUE_LIT, BOOL) +
         ", 'consequent': " + con(">=", name("x"), num("2"), BOOL) + "}]"},
    {"conditions standing alone must be true",
     "dvar boolean a;\ndvar boolean b;\nsubject to { a || !b; (a); }", nullptr, "constraints",
     "[" +
         con("==",
             "{'type': 'or', 'left': " + bname("a") +
                 ", 'right': {'type': 'not', 'value': " + bname("b") + BOOL + "}" + BOOL + "}",
             TRUE_LIT) +
         ", " +
         con("==", "{'type': 'parenthesized_expression', 'expression': " + bname("a") + BOOL + "}",
             TRUE_LIT) +
         "]"},
    {"brackets around a whole comparison or chain leave the comparison itself",
     "dvar float x;\ndvar boolean a;\nsubject to { (x <= 2); forall(i in 1..2) ((x >= i)); (0 <= x "
     "<= 5); (a); }",
     nullptr, "constraints",
     "[" + con("<=", name("x"), num("2")) + ", {'type': 'forall_constraint', 'iterators': [" +
         iter("i", range(num("1"), num("2"))) +
         "], 'constraint': " + con(">=", name("x"), name("i")) + "}, " +
         con("<=", num("0"), name("x")) + ", " + con("<=", name("x"), num("5")) + ", " +
         con("==", "{'type': 'parenthesized_expression', 'expression': " + bname("a") + BOOL + "}",
             TRUE_LIT) +
         "]"},
    {"an implication inside a condition is an implies node",
     "dvar boolean a;\ndvar boolean b;\ndvar boolean c;\nsubject to { (a => b) || c; }", nullptr,
     "constraints",
     "[" +
         con("==",
             "{'type': 'or', 'left': {'type': 'parenthesized_expression', 'expression': {'type': "
             "'implies', 'left': " +
                 bname("a") + ", 'right': " + bname("b") + BOOL + "}" + BOOL +
                 "}, 'right': " + bname("c") + BOOL + "}",
             TRUE_LIT) +
         "]"},
    {"expressions: filtered sum, field access, conditional, minl, maxl, sqrt, negation, tuple "
     "index",
     "tuple E { int a; int b; }\n{E} Es = {<1, 2>, <2, 1>};\nint n = 2;\ndvar float x[Es];\ndvar "
     "float y;\n"
     "maximize sum(e in Es : e.a < e.b) x[e] - y + (n > 1 ? 2 : 3) * x[<2, 1>] + minl(y, 4) + "
     "maxl(y)"
     " - sqrt(y) + -(y);",
     nullptr, "objective",
     "{'type': 'maximize', 'expression': " +
         binop(
             "+",
             binop(
                 "-",
                 binop(
                     "+",
                     binop(
                         "+",
                         binop("+",
                               binop("-",
                                     "{'type': 'sum', 'iterators': [" + iter("e", named_set("Es")) +
                                         "], 'index_constraint': " +
                                         binop("<", FA_E + "'a'}", FA_E + "'b'}", true) +
                                         ", 'expression': " + idx("x", nri("e")) + "}",
                                     Y),
                               binop("*",
                                     "{'type': 'parenthesized_expression', 'expression': {'type': "
                                     "'conditional', 'condition': " +
                                         binop(">", name("n"), num("1"), true) +
                                         ", 'then': " + num("2") + ", 'else': " + num("3") + "}}",
                                     idx("x", "{'type': 'tuple_literal', 'elements': [" + num("2") +
                                                  ", " + num("1") + "]}"))),
                         "{'type': 'minl', 'args': [" + Y + ", " + num("4") + "]}"),
                     "{'type': 'maxl', 'args': [" + Y + "]}"),
                 "{'type': 'funcall', 'name': 'sqrt', 'args': [" + Y + "]}"),
             "{'type': 'uminus', 'value': {'type': 'parenthesized_expression', 'expression': " + Y +
                 "}}") +
         "}"},
    {"dexpr uses are replaced by their expressions, loop variables renamed where they would "
     "capture",
     "range R = 1..2;\ndvar float x[R];\ndexpr float tot = sum(i in R) x[i];\n"
     "dexpr float twice[i in R] = 2 * x[i];\nminimize tot + twice[2];\n"
     "subject to { forall(i in R) twice[i] <= tot; }",
     nullptr, "constraints",
     "[{'type': 'forall_constraint', 'iterators': [" + iter("i", named_range("R")) +
         "], 'constraint': " +
         con("<=", binop("*", num("2"), idx("x", nri("i"))), SUM_X_R_RENAMED) + "}]"},
    {"the objective of the dexpr model",
     "range R = 1..2;\ndvar float x[R];\ndexpr float tot = sum(i in R) x[i];\n"
     "dexpr float twice[i in R] = 2 * x[i];\nminimize tot + twice[2];",
     nullptr, "objective",
     "{'type': 'minimize', 'expression': " +
         binop("+", SUM_X_R,
               binop("*", num("2"), idx("x", "{'type': 'number_literal_index', 'value': 2}"))) +
         "}"},
    {"variable bounds become constraints before the model's own",
     "{string} J = {\"p\", \"q\"};\nfloat lo[J] = [1, 2];\nfloat hi[J] = [5, 6];\n"
     "dvar float m[j in J] in lo[j]..hi[j];\ndvar int k[1..2] in 0..10;\ndvar float y in -5..5;\n"
     "subject to { y <= 1; }",
     nullptr, "constraints",
     "[{'type': 'forall_constraint', 'iterators': [" + iter("j", named_set("J")) +
         "], 'constraints': [" + con(">=", idx("m", nri("j")), idx("lo", nri("j"))) + ", " +
         con("<=", idx("m", nri("j")), idx("hi", nri("j"))) +
         "]}, {'type': 'forall_constraint', 'iterators': [" +
         iter("_i1", range(num("1"), num("2"))) + "], 'constraints': [" +
         con(">=", idx("k", nri("_i1")), num("0")) + ", " +
         con("<=", idx("k", nri("_i1")), num("10")) + "]}, " + con(">=", Y, num("-5")) + ", " +
         con("<=", Y, num("5")) + ", " + con("<=", Y, num("1")) + "]"},
    // cap[i] mod 3 is 2 and 1; p.k div 2 is 2 and 3, the largest j in 1..p.k is 5 and 7. The
    // elements come in the order of a loop over the dimensions, the first outermost.
    {"a bound that folds data over a named index is evaluated at each element",
     "tuple P { string s; int k; }\n{P} Ps = {<\"a\", 5>, <\"b\", 7>};\nint cap[1..2] = [5, 7];\n"
     "dvar int x[i in 1..2] in 0..cap[i] mod 3;\n"
     "dvar int y[p in Ps][1..2] in p.k div 2..max(j in 1..p.k) j;\nsubject to { x[1] <= 1; }",
     nullptr, "constraints", [] {
       // These constraints name concrete elements, so an integer index is a literal node here, not
       // the name of a loop variable.
       auto n = [](int v) { return "{'type': 'number_literal_index', 'value': " + std::to_string(v) + "}"; };
       // Index for one element of Ps: t("a", 5) is the literal for <"a", 5>. The first piece is
       // wrapped in std::string so that + joins text; two char pointers cannot be added.
       auto t = [](const char* s, int k) {
         return std::string("{'type': 'tuple_literal', 'elements': [{'type': 'string_literal', "
                            "'value': '") + s + "'}, " + num(std::to_string(k)) + "]}";
       };
       // Each piece added below ends with ", ". The constraint added in the return statement
       // closes the list, so no comma is left over.
       std::string out = "[";
       // The bound cannot stay a forall as in the case before, because mod takes no loop variable.
       // It is therefore written out per element, lower bound first: x[1] >= 0, x[1] <= 2, x[2] >=
       // 0, x[2] <= 1.
       for (auto [i, hi] : {std::pair{1, 2}, std::pair{2, 1}})
         out += con(">=", idx("x", n(i)), num("0")) + ", " +
                con("<=", idx("x", n(i)), num(std::to_string(hi))) + ", ";
       // The largest j in 1..p.k is p.k itself, so k serves both as the tuple's field and as the
       // upper bound. For <"a", 5> this gives y >= 2 and y <= 5, at second index 1 and then 2.
       for (auto [s, k, lo] : {std::tuple{"a", 5, 2}, std::tuple{"b", 7, 3}})
         for (int j : {1, 2})
           out += con(">=", idx("y", t(s, k) + ", " + n(j)), num(std::to_string(lo))) + ", " +
                  con("<=", idx("y", t(s, k) + ", " + n(j)), num(std::to_string(k))) + ", ";
       // The model's own x[1] <= 1 comes after the four bounds of x and the eight of y, although
       // it limits the same element as one of them.
       return out + con("<=", idx("x", n(1)), num("1")) + "]";
     }()},
    {"operators that only data can take are evaluated in constraints",
     "int n = 7;\ndvar float x;\nsubject to { x <= n div 2 + n mod 4; x >= max(i in 1..3) i * 2; }",
     nullptr, "constraints",
     "[" + con("<=", name("x"), binop("+", num("3"), num("3"))) + ", " +
         con(">=", name("x"), num("6")) + "]"},
    {"without an objective the model minimises zero; comments and execute blocks are skipped",
     "// a comment\n/* a block\n   comment */\ndvar float x;\nexecute { var s = \"}\"; writeln(s); "
     "}\n"
     "subject to { x >= 1; }",
     nullptr, "objective", "{'type': 'minimize', 'expression': " + num("0") + "}"},
    {"a forall without constraints adds nothing",
     "dvar float x;\nsubject to { forall(i in 1..3) { } x >= 0; }", nullptr, "constraints",
     "[" + con(">=", name("x"), num("0")) + "]"},
    {"'constraints' is the same block as 'subject to'", "dvar float x;\nconstraints { x >= 0; }",
     nullptr, "constraints", "[" + con(">=", name("x"), num("0")) + "]"},
    {"loops over data sets and tuple sets from the data",
     "{string} S = ...;\ntuple P { string s; int k; }\n{P} Ps = ...;\ndvar float x[S];\n"
     "subject to { forall(p in Ps) x[p.s] >= p.k; }",
     "S = {a b}; Ps = {<a 1> <b 2>};", "constraints",
     "[{'type': 'forall_constraint', 'iterators': [" + iter("p", named_set("Ps")) +
         "], 'constraint': " +
         con(">=",
             idx("x",
                 "{'type': 'field_access_index', 'base': {'type': 'name', 'value': 'p', "
                 "'sem_type': 'P'}, "
                 "'field': 's'}"),
             "{'type': 'field_access', 'base': {'type': 'name', 'value': 'p', 'sem_type': 'P'}, "
             "'field': 'k'}") +
         "}]"},
};

// Adds nothing to the parameter support. The tests written with plain TEST below share the name
// without a clash, because GoogleTest registers the parameterised ones under the prefix given at
// instantiation, as Models/ModelTest.
class ModelTest : public ::testing::TestWithParam<ModelCase> {};

// Only the part named by the case is compared, so a change elsewhere in the tree does not break
// it. Source positions are dropped first, as the expected trees have none. The expected text is a
// literal in Python style, which lit turns into a value.
TEST_P(ModelTest, LowersToTheContractTree) {
  const ModelCase& c = GetParam();
  ParsedModel m = parse(c.mod, c.dat);
  EXPECT_SAME_VALUE(without_keys(m.ast.at(c.part), {"lineno", "column"}), lit(c.expected));
}

// GoogleTest wants distinct test names made of letters, digits and underscores, while the case
// names are free text, so they go through case_name.
INSTANTIATE_TEST_SUITE_P(Models, ModelTest, ::testing::ValuesIn(kCases),
                         test_cases::case_name<ModelCase>);

// Checks identity as well as content. For d + d both sides must equal x + 1, yet be two objects;
// comparing values alone would also pass if one node were used twice.
TEST(ModelTest, EachUseOfADexprIsANodeOfItsOwn) {
  ParsedModel m = parse("dvar float x;\ndexpr float d = x + 1;\nminimize d + d;");
  Value e = m.ast.at("objective").at("expression");
  EXPECT_SAME_VALUE(e.at("left"), e.at("right"));
  EXPECT_FALSE(e.at("left").same_object(e.at("right")));
  // The chained comparison's middle term is two nodes as well.
  ParsedModel c = parse("dvar float x;\nsubject to { 0 <= x <= 1; }");
  const Value& cs = c.ast.at("constraints");
  // 0 <= x <= 1 is split into 0 <= x and x <= 1, so the middle term is the right side of the first
  // constraint and the left side of the second.
  EXPECT_FALSE(cs[0].at("right").same_object(cs[1].at("left")));
}

// Both declarations follow the model, but only one reads a variable. result = x * 2 is left out
// with a warning, while k = 3 is still data and is kept. The same kind of declaration placed
// before the model is an error instead.
TEST(ModelTest, ResultDeclarationsAfterTheModelAreSkippedWithAWarning) {
  ParsedModel m = parse(
      "dvar float x;\nmaximize x;\nsubject to { x <= 2; }\nfloat result = x * 2;\nint k = 3;");
  EXPECT_SAME_VALUE(without_keys(m.ast.at("declarations"), {"lineno", "column"}),
                    lit("[{'type': 'dvar', 'name': 'x', 'var_type': 'float'},"
                        " {'type': 'parameter_inline', 'name': 'k', 'value': 3}]"));
  // ASSERT stops the test here if the count is wrong; the next check reads the first element,
  // which would be out of bounds in an empty list.
  ASSERT_EQ(m.warnings.size(), 1u);
  EXPECT_EQ(
      m.warnings[0],
      "Warning at line 4, column 1: 'result' is skipped: its value reads decision variables, so it "
      "is a "
      "result to compute after solving, not part of the model\n    float result = x * 2;\n    ^");
}

// The part is expected to be present and empty, not absent. It also shows that the lower limit
// implied by float+ adds no constraint, unlike bounds written with 'in'.
TEST(ModelTest, AModelCanComeWithoutConstraints) {
  ParsedModel m = parse("dvar float+ x;\nminimize x;");
  EXPECT_SAME_VALUE(m.ast.at("constraints"), lit("[]"));
}

}  // namespace
}  // namespace zelmar::platform
