// The forall handler, the domain and index-condition renderers called directly on nodes: their
// errors, empty bodies, and the loop state they put back on every exit.
#include <gtest/gtest.h>

#include <functional>

#include "constraint_test_support.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/script_text.hpp"

namespace zelmar::grb_emitter::test {
namespace {

// Every test in this file parses this model. Its names cover the lookups below: R is a range, S a
// set, x a decision variable, n a plain integer, and Q is left undeclared. Changing n or S changes
// expected texts, such as the 3 in range(1, 3 + 1) for R.
const std::string kModel =
    "int n = 3;\nrange R = 1..n;\n{int} S = {1, 2};\ndvar int x[1..3] in 0..5;\n"
    "maximize sum(i in 1..3) x[i];\nsubject to { x[1] <= 5; }";

// These builders make syntax nodes by hand, so a test can pass a handler shapes directly,
// including incomplete ones, without going through the parser.
Value name_node(const std::string& v) { return Value::dict({{"type", "name"}, {"value", v}}); }
Value number_node(int v) { return Value::dict({{"type", "number"}, {"value", v}}); }
Value binop(const std::string& op, Value l, Value r) {
  return Value::dict({{"type", "binop"}, {"op", op}, {"left", l}, {"right", r}});
}
// The type is the caller's choice and need not match the declaration: the cases below offer the
// set S as a named_range and the range R as a named_set.
Value range_node(const std::string& type, const std::string& name) {
  return Value::dict({{"type", type}, {"name", name}});
}
Value iterator(const std::string& name, Value rng) {
  return Value::dict({{"iterator", name}, {"range", rng}});
}
// Both ends belong to the interval. Python's range leaves out its end, so the rendered text adds
// one: interval(1, 10) becomes range(1, 10 + 1).
Value interval(int lo, int hi) {
  return Value::dict(
      {{"type", "range_specifier"}, {"start", number_node(lo)}, {"end", number_node(hi)}});
}

// Error must be named at the call, since no argument lets the compiler deduce it. An exception of
// an unrelated type is not caught here and fails the test, so the helper checks the kind of error
// as well as its message.
template <class Error>
std::string error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  // An ordinary string stands for "nothing was thrown", so comparing it with an expected message
  // fails and shows the reason.
  return "<no error>";
}

// Fill either text or error. An empty error selects the rendering check, so a refusal with an
// empty message cannot be expressed as a case.
struct DomainCase {
  const char* label;
  Value rng;
  std::string text;   // the domain, or
  std::string error;  // the ValueError's message
};

class Domains : public ::testing::TestWithParam<DomainCase> {};

TEST_P(Domains, RenderOrRefuse) {
  const DomainCase& c = GetParam();
  // A fresh generator for each case keeps loop state or written lines from carrying over to the
  // next.
  ParsedGenerator p = parsed_generator(kModel);
  if (c.error.empty()) {
    EXPECT_EQ(p.gen->_forall_range_expr(c.rng, {}), c.text);
  } else {
    EXPECT_EQ(error_of<ValueError>([&] { p.gen->_forall_range_expr(c.rng, {}); }), c.error);
  }
}

// The lookups are not symmetric: a named_range falls back to a set of that name (S gives "S"),
// while a named_set does not accept a range (R is refused). A declared range comes out with its
// end worked out, 3 for n, whereas an interval written in the node keeps the name, as in (n - 1) +
// 1. The labels become test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Forall, Domains,
    ::testing::Values(DomainCase{"Interval", interval(1, 10), "range(1, 10 + 1)", ""},
                      DomainCase{"SymbolicEnd",
                                 Value::dict({{"type", "range_specifier"},
                                              {"start", number_node(1)},
                                              {"end", binop("-", name_node("n"), number_node(1))}}),
                                 "range(1, (n - 1) + 1)", ""},
                      DomainCase{"DeclaredRange", range_node("named_range", "R"), "range(1, 3 + 1)",
                                 ""},
                      DomainCase{"NamedRangeThatIsASet", range_node("named_range", "S"), "S", ""},
                      DomainCase{"NamedSet", range_node("named_set", "S"), "S", ""},
                      DomainCase{"SetDimension", range_node("named_set_dimension", "S"), "S", ""},
                      DomainCase{"UndeclaredRange", range_node("named_range", "Q"), "",
                                 "Range or set 'Q' not found in declarations."},
                      DomainCase{"RangeIsNoSet", range_node("named_set", "R"), "",
                                 "Set 'R' not found in declarations."},
                      DomainCase{"UnsupportedType", range_node("named_range_dimension", "R"), "",
                                 "Unsupported range type for forall: named_range_dimension"}),
    [](const ::testing::TestParamInfo<DomainCase>& info) { return info.param.label; });

struct ConditionCase {
  const char* label;
  Value node;
  std::string text;
};

class IndexConditions : public ::testing::TestWithParam<ConditionCase> {};

TEST_P(IndexConditions, PlainPythonText) {
  const ConditionCase& c = GetParam();
  ParsedGenerator p = parsed_generator(kModel);
  // The map leads from a model's iterator name to the Python text that stands for it. Mapping i
  // and j to themselves keeps the expected texts short.
  GurobiCodeGenerator::Iterators it;
  it.set(Value("i"), Value("i"));
  it.set(Value("j"), Value("j"));
  EXPECT_EQ(p.gen->_emit_index_condition(c.node, it), c.text);
}

// A boolean literal goes by the truth of its value, so 0 gives False and "x" gives True; a missing
// operand of "not" is written as None instead of raising. With two iterators the second domain may
// use the first, because Python runs the for clauses left to right: over S = {1, 2}, k = 1 counts
// m = 2 and 3, k = 2 counts m = 3, so the sum is 3.
INSTANTIATE_TEST_SUITE_P(
    Nodes, IndexConditions,
    ::testing::Values(
        ConditionCase{"Not", Value::dict({{"type", "not"}, {"value", name_node("i")}}),
                      "(not (i))"},
        ConditionCase{"NotWithoutOperand", Value::dict({{"type", "not"}}), "(not (None))"},
        ConditionCase{
            "Or",
            Value::dict({{"type", "or"}, {"left", name_node("i")}, {"right", name_node("j")}}),
            "((i) or (j))"},
        ConditionCase{"OrOfComparisons",
                      Value::dict({{"type", "or"},
                                   {"left", binop("!=", name_node("i"), name_node("j"))},
                                   {"right", binop("+", name_node("i"), number_node(1))}}),
                      "(((i != j)) or ((i + 1)))"},
        ConditionCase{"FalseLiteral", Value::dict({{"type", "boolean_literal"}, {"value", 0}}),
                      "False"},
        ConditionCase{"TrueLiteral", Value::dict({{"type", "boolean_literal"}, {"value", "x"}}),
                      "True"},
        ConditionCase{"String", Value::dict({{"type", "string_literal"}, {"value", "abc"}}),
                      "'abc'"},
        ConditionCase{
            "Count",
            Value::dict({{"type", "sum"},
                         {"iterators", Value::list({iterator("j", range_node("named_set", "S"))})},
                         {"index_constraint", binop("!=", name_node("j"), name_node("i"))},
                         {"expression", binop(">", name_node("j"), name_node("i"))}}),
            "sum((1 if ((j > i)) else 0) for " + script_name("j") + " in S if (j != i))"},
        ConditionCase{
            "CountOverTwoDependentIterators",
            Value::dict({{"type", "sum"},
                         {"iterators",
                          Value::list({iterator("k", range_node("named_set", "S")),
                                       iterator("m", Value::dict({{"type", "range_specifier"},
                                                                  {"start", name_node("k")},
                                                                  {"end", number_node(3)}}))})},
                         {"expression", binop("<", name_node("k"), name_node("m"))}}),
            "sum((1 if ((" + script_name("k") + " < " + script_name("m") + ")) else 0) for " +
                script_name("k") + " in S for " + script_name("m") + " in range(" +
                script_name("k") + ", 3 + 1))"}),
    [](const ::testing::TestParamInfo<ConditionCase>& info) { return info.param.label; });

// Python evaluates such a condition while the script builds the model, when a decision variable
// has no value yet. The refusal must hold for an indexed variable, a bare name and a variable
// inside a count.
TEST(IndexConditions, DecisionVariablesAreRefused) {
  ParsedGenerator p = parsed_generator(kModel);
  GurobiCodeGenerator::Iterators it;
  it.set(Value("i"), Value("i"));
  const Value indexed = Value::dict(
      {{"type", "indexed_name"}, {"name", "x"}, {"dimensions", Value::list({name_node("i")})}});
  const std::string msg = "Index constraint may not reference decision variables.";
  EXPECT_EQ(error_of<ValueError>(
                [&] { p.gen->_emit_index_condition(binop(">=", indexed, number_node(1)), it); }),
            msg);
  EXPECT_EQ(error_of<ValueError>([&] { p.gen->_emit_index_condition(name_node("x"), it); }), msg);
  // Here x[i] sits in the body of the count, so the check has to reach into nested expressions.
  const Value count =
      Value::dict({{"type", "sum"},
                   {"iterators", Value::list({iterator("k", range_node("named_set", "S"))})},
                   {"expression", binop(">=", indexed, number_node(1))}});
  EXPECT_EQ(error_of<ValueError>([&] { p.gen->_emit_index_condition(count, it); }), msg);
}

// The node has no body yet. Tests add "constraints" themselves, and one leaves it out to provoke
// the error for a missing body.
Value forall_node(Value iterators) {
  return Value::dict({{"type", "forall_constraint"}, {"iterators", iterators}});
}

// The loop state seen by nested emitters is the enclosing one again after the block, whether
// the block ended normally or with an error.
void expect_state_back(const GurobiCodeGenerator& gen) {
  // These are the values outside any loop, so the check fits handler calls made at the top level,
  // as all the tests here do.
  EXPECT_EQ(gen.indent_level, 0);
  EXPECT_EQ(gen._materialized_loop_depth, 0);
  EXPECT_TRUE(gen._active_iterator_ranges.empty());
  EXPECT_FALSE(gen._active_label_name_expr.has_value());
}

TEST(ForallHandler, EmptyBodyListIsAPassStatement) {
  ParsedGenerator p = parsed_generator(kModel);
  Value node = forall_node(Value::list({iterator("i", interval(1, 3))}));
  // An empty list is a valid body, unlike a missing key. Python needs a statement under a for
  // line, hence the expected pass.
  node.set("constraints", Value::list());
  p.gen->_constraint_forall_constraint(node, "c0", {});
  EXPECT_EQ(
      p.gen->gurobi_code_lines,
      (std::vector<std::string>{"for " + script_name("i") + " in range(1, 3 + 1):", "    pass"}));
  expect_state_back(*p.gen);
}

TEST(ForallHandler, BodyWithoutConstraintsIsRefusedAndStateRestored) {
  ParsedGenerator p = parsed_generator(kModel);
  Value node = forall_node(Value::list({iterator("i", interval(1, 3))}));
  EXPECT_EQ(error_of<ValueError>([&] { p.gen->_constraint_forall_constraint(node, "c0", {}); }),
            "Forall constraint node missing 'constraint' or 'constraints' key.");
  expect_state_back(*p.gen);
}

TEST(ForallHandler, NoIteratorsIsRefused) {
  ParsedGenerator p = parsed_generator(kModel);
  Value node = forall_node(Value::list());
  // With a body present, the refusal must come from the empty iterator list and not from a missing
  // key. The wording of the message is left open; a ValueError is enough.
  node.set("constraints", Value::list());
  EXPECT_NE(error_of<ValueError>([&] { p.gen->_constraint_forall_constraint(node, "c0", {}); }),
            "<no error>");
  EXPECT_TRUE(p.gen->gurobi_code_lines.empty());
}

TEST(ForallHandler, BadSecondDomainWritesNothing) {
  ParsedGenerator p = parsed_generator(kModel);
  // The first domain is valid and the second is not. A handler that wrote each for line as soon as
  // its domain was rendered would leave the line for i behind, so all domains must be rendered
  // before the first line is written.
  Value node = forall_node(Value::list(
      {iterator("i", interval(1, 3)), iterator("j", range_node("named_range_dimension", "R"))}));
  node.set("constraints", Value::list());
  EXPECT_EQ(error_of<ValueError>([&] { p.gen->_constraint_forall_constraint(node, "c0", {}); }),
            "Unsupported range type for forall: named_range_dimension");
  EXPECT_TRUE(p.gen->gurobi_code_lines.empty());
  expect_state_back(*p.gen);
}

// A body that fails half-way ends the generation with its own error; the loop state and the
// label in force come back.
TEST(ForallHandler, FailingBodyPropagatesItsError) {
  ParsedGenerator p = parsed_generator(kModel);
  Value node = forall_node(Value::list({iterator("i", interval(1, 3))}));
  Value bad = Value::dict({{"type", "no_such_constraint"}});
  // The label gives the handler something to put back; without it, the label check in
  // expect_state_back would prove little for this failure.
  bad.set("label_template", Value::dict({{"name", "lbl"}, {"iterators", Value::list({"i"})}}));
  node.set("constraints", Value::list({bad}));
  EXPECT_EQ(
      error_of<NotImplementedError>([&] { p.gen->_constraint_forall_constraint(node, "c0", {}); }),
      "Constraint type 'no_such_constraint' is not supported by the Gurobi code generator.");
  expect_state_back(*p.gen);
}

TEST(LoopScope, ActiveVariablesInLoopOrder) {
  ParsedGenerator p = parsed_generator(kModel);
  GurobiCodeGenerator& gen = *p.gen;
  // The active ranges are set by hand, outermost loop first, in place of running a forall.
  gen._active_iterator_ranges = {{"i", "R1"}, {"j", "R2"}};
  GurobiCodeGenerator::Iterators both;
  // j goes in before i on purpose: the result must follow the order of the loops, not that of the
  // map.
  both.set(Value("j"), Value("j"));
  both.set(Value("i"), Value("i"));
  GurobiCodeGenerator::Iterators only_j;
  only_j.set(Value("j"), Value("j"));
  using Scope = std::pair<std::vector<std::string>, std::vector<std::string>>;
  EXPECT_EQ(gen._active_scope_iterators(both), (Scope{{"i", "j"}, {"R1", "R2"}}));
  // i is active but not in the map, so it is dropped together with its range; in the next check
  // the second argument excludes i by name.
  EXPECT_EQ(gen._active_scope_iterators(only_j), (Scope{{"j"}, {"R2"}}));
  EXPECT_EQ(gen._active_scope_iterators(both, {"i"}), (Scope{{"j"}, {"R2"}}));
  GurobiCodeGenerator::Iterators shifted;
  shifted.set(Value("i"), Value("t + 1"));
  // The key uses the mapped text, t + 1, not the name i. The trailing comma matters: in Python (t
  // + 1) is a plain number, while (t + 1,) is a tuple of one.
  EXPECT_EQ(gen._format_scope_key_expr({"i"}, shifted), "(t + 1,)");
  EXPECT_EQ(gen._format_scope_key_expr({"i", "j"}, both), "(i, j)");
  // A name that the map lacks stands for itself.
  EXPECT_EQ(gen._format_scope_key_expr({"k"}, both), "(k,)");
  EXPECT_EQ(gen._format_scope_key_expr({}, both), "()");
}

}  // namespace
}  // namespace zelmar::grb_emitter::test
