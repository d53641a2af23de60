// The bound pre-pass: which constraints bound which columns in the script, what the generator
// records by variable name, and the static bounds and big-M of expressions.
#include <algorithm>

#include "grb_emitter_constraints/constraint_test_support.hpp"
#include "shared_types/pytext.hpp"

namespace zelmar::grb_emitter::test {
namespace {

bool has_line(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Every model has a truth column (the objective), so the script reads column bounds.
const std::string kHead =
    "dvar int x in 0..10;\ndvar int y[1..3] in 0..5;\nmaximize sum(i in 1..3) (y[i] >= 1) + (x "
    ">= 1);\nsubject to {\n";

struct BoundCase {
  const char* what;
  std::string constraint;
  std::vector<std::string> present;  // script lines that must be there
  std::vector<std::string> absent;   // and must not
};

TEST(BoundPrePass, BoundsOnlyTheColumnsWhereTheConstraintHolds) {
  const std::string y_all_ub = "    _zmr_v.UB = min(_zmr_v.UB, 2.0)";
  const BoundCase cases[] = {
      {"a scalar", "x <= 7;", {"x.UB = min(x.UB, 7.0)"}, {}},
      {"a number on the left", "3 <= x;", {"x.LB = max(x.LB, 3.0)"}, {}},
      {"an equality", "x == 4;", {"x.LB = max(x.LB, 4.0)", "x.UB = min(x.UB, 4.0)"}, {}},
      {"one element", "y[2] <= 2;", {"y[2].UB = min(y[2].UB, 2.0)"}, {y_all_ub}},
      {"the whole domain",
       "forall(i in 1..3) y[i] <= 2;",
       {"for _zmr_v in y.values():", y_all_ub},
       {}},
      {"a sub-range", "forall(i in 1..2) y[i] <= 2;", {}, {y_all_ub}},
      {"a filter", "forall(i in 1..3 : i >= 2) y[i] <= 2;", {}, {y_all_ub}},
      {"another index expression", "forall(i in 1..2) y[i + 1] <= 2;", {}, {y_all_ub}},
      {"two variables", "x + y[1] <= 2;", {}, {"x.UB = min(x.UB, 2.0)"}},
      {"a strict comparison", "x < 2;", {}, {"x.UB = min(x.UB, 2.0)"}},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto lines = script_lines(kHead + c.constraint + "\n}");
    for (const std::string& line : c.present) EXPECT_TRUE(has_line(lines, line)) << line;
    for (const std::string& line : c.absent) EXPECT_FALSE(has_line(lines, line)) << line;
    // Bound lines end with an update, before the first truth column reads them (the objective's
    // conditions are stated after the constraints).
    const auto reads_bounds = [](const std::string& l) {
      return l.find("_zmr_truth(model") != std::string::npos ||
             l.find("_zmr_row(model") != std::string::npos;
    };
    const auto is_bound = [](const std::string& l) {
      return l.find(".UB = min(") != std::string::npos || l.find(".LB = max(") != std::string::npos;
    };
    // The first read by the model's lines (after the helpers, which stand before the
    // declarations).
    const auto model = std::find(lines.begin(), lines.end(), "# Decision Variables and Parameters");
    const auto first_read = std::find_if(model, lines.end(), reads_bounds);
    const auto last_bound = std::find_if(lines.rbegin(), lines.rend(), is_bound);
    ASSERT_NE(first_read, lines.end());
    if (last_bound == lines.rend()) continue;
    const auto after_bounds = last_bound.base();
    EXPECT_TRUE(after_bounds < first_read);
    ASSERT_NE(after_bounds, lines.end());
    EXPECT_EQ(*after_bounds, "model.update()");
  }
}

// An integer variable's bound is written and recorded as the whole value it allows, as the
// default back end writes its column bounds; a continuous variable's as stated.
TEST(BoundPrePass, AnIntegerVariablesBoundsAreWhole) {
  const std::string head =
      "dvar int x in 0..10;\ndvar int y[1..3] in 0..5;\ndvar float z;\ndvar boolean b;\n"
      "maximize (x >= 1) + (z >= 1);\nsubject to {\n";
  const std::string y_all_ub = "    _zmr_v.UB = min(_zmr_v.UB, 2.0)";
  const BoundCase cases[] = {
      {"a fraction above", "x <= 7.5;", {"x.UB = min(x.UB, 7.0)"}, {"x.UB = min(x.UB, 7.5)"}},
      {"a fraction below", "x >= 2.5;", {"x.LB = max(x.LB, 3.0)"}, {}},
      {"rounding noise", "x >= 3.0000000000000004;", {"x.LB = max(x.LB, 3.0)"}, {}},
      {"a boolean", "b <= 0.5;", {"b.UB = min(b.UB, 0.0)"}, {}},
      {"an equality off the whole values",
       "x == 2.5;",
       {"x.LB = max(x.LB, 3.0)", "x.UB = min(x.UB, 2.0)"},
       {}},
      {"one element", "y[2] >= 0.5;", {"y[2].LB = max(y[2].LB, 1.0)"}, {}},
      {"the whole domain", "forall(i in 1..3) y[i] <= 2.5;", {y_all_ub}, {}},
      {"a continuous variable", "z <= 7.5;", {"z.UB = min(z.UB, 7.5)"}, {}},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto lines = script_lines(head + c.constraint + "\n}");
    for (const std::string& line : c.present) EXPECT_TRUE(has_line(lines, line)) << line;
    for (const std::string& line : c.absent) EXPECT_FALSE(has_line(lines, line)) << line;
  }
  ParsedGenerator p = parsed_generator(head + "x <= 7.5;\nx >= 2.5;\nz <= 7.5;\n}");
  p.gen->generate_code();
  EXPECT_EQ(p.gen->_collected_ubs->find(Value("x"))->as_float(), 10.0);  // the loosest: 0..10
  EXPECT_EQ(p.gen->_collected_ubs->find(Value("z"))->as_float(), 7.5);
  ParsedGenerator q = parsed_generator(
      "dvar int x;\ndvar int y[1..3];\nmaximize 2 * (x >= 1);\nsubject to {\nx <= 7.5;\n"
      "x >= 2.5;\nforall(i in 1..3) y[i] >= 0.5;\n}");
  q.gen->generate_code();
  EXPECT_EQ(q.gen->_collected_lbs->find(Value("x"))->as_float(), 3.0);
  EXPECT_EQ(q.gen->_collected_ubs->find(Value("x"))->as_float(), 7.0);
  EXPECT_EQ(q.gen->_collected_lbs->find(Value("y"))->as_float(), 1.0);
}

TEST(BoundPrePass, AScriptWithoutTruthColumnsIsUnchanged) {
  const auto lines = script_lines("dvar int x in 0..10;\nmaximize x;\nsubject to { x <= 7; }");
  for (const std::string& line : lines) EXPECT_EQ(line.find(".UB = min("), std::string::npos);
  for (const std::string& line : lines) EXPECT_EQ(line.find("_zmr_"), std::string::npos);
}

// The generator's record by name keeps the loosest bound of each side, from constraints that
// hold for the whole variable; one element's bound is not a bound of the variable.
TEST(BoundPrePass, RecordsTheLoosestWholeVariableBounds) {
  ParsedGenerator p = parsed_generator(kHead +
                                       "x <= 7;\nx >= 2;\ny[1] <= 1;\nforall(i in 1..2) y[i] "
                                       "<= 3;\nforall(i in 1..3) y[i] >= 1;\n}");
  p.gen->generate_code();
  const Dict& lbs = *p.gen->_collected_lbs;
  const Dict& ubs = *p.gen->_collected_ubs;
  // x: 0..10 from the declaration (stated as rows), then x <= 7 and x >= 2: loosest 0 and 10.
  EXPECT_EQ(lbs.find(Value("x"))->as_float(), 0.0);
  EXPECT_EQ(ubs.find(Value("x"))->as_float(), 10.0);
  // y: the declaration's 0..5 over the whole domain and y >= 1 everywhere; y[1] <= 1 and the
  // sub-range bound 3 are no bounds of y.
  EXPECT_EQ(lbs.find(Value("y"))->as_float(), 0.0);
  EXPECT_EQ(ubs.find(Value("y"))->as_float(), 5.0);
}

// Static bounds of expressions and the big-M of a difference, from declared types and the
// recorded bounds.
TEST(StaticBounds, LinearBoundsAndBigM) {
  ParsedGenerator p = parsed_generator(
      "dvar boolean b;\ndvar int+ n;\ndvar int k;\ndvar float z;\nmaximize b;\nsubject to {\nk "
      "<= 10;\nk >= 0;\nz >= -5;\nz <= 2;\n}");
  GurobiCodeGenerator& gen = *p.gen;
  gen.generate_code();
  auto name = [](const char* n) {
    return Value::dict({{Value("type"), Value("name")}, {Value("value"), Value(n)}});
  };
  auto number = [](double v) {
    return Value::dict({{Value("type"), Value("number")}, {Value("value"), Value(v)}});
  };
  auto binop = [](const char* op, Value l, Value r) {
    return Value::dict({{Value("type"), Value("binop")},
                        {Value("op"), Value(op)},
                        {Value("left"), l},
                        {Value("right"), r}});
  };
  auto pair = [](const Value& b) { return py_repr(b); };
  EXPECT_EQ(pair(gen._linear_bounds_safe(name("b"))), "[0.0, 1.0]");
  EXPECT_EQ(pair(gen._linear_bounds_safe(name("n"))), "[0.0, None]");
  EXPECT_EQ(pair(gen._linear_bounds_safe(name("k"))), "[0.0, 10.0]");
  EXPECT_EQ(pair(gen._linear_bounds_safe(binop("*", number(-2), name("z")))), "[-4.0, 10.0]");
  EXPECT_EQ(pair(gen._linear_bounds_safe(binop("-", name("k"), name("z")))), "[-2.0, 15.0]");
  EXPECT_TRUE(gen._linear_bounds_safe(binop("*", name("k"), name("z"))).is_none());
  // M: the largest |left - right|; 1e6 where a bound is missing; at least 1e-9.
  EXPECT_EQ(gen._estimate_M(name("k"), number(3)), 7.0);
  EXPECT_EQ(gen._estimate_M(name("z"), name("k")), 15.0);
  EXPECT_EQ(gen._estimate_M(name("b"), number(1)), 1.0);
  EXPECT_EQ(gen._estimate_M(name("n"), number(1)), BIG_M_DEFAULT);
  EXPECT_EQ(gen._estimate_M(number(4), number(4)), 1e-9);
}

}  // namespace
}  // namespace zelmar::grb_emitter::test
