// Boolean expression columns: which expressions share a column, per-build caches, aux_var nodes,
// errors, and conditions standing alone as constraints, checked by enumerating every point of a
// small grid (the auxiliary 0/1 columns included).
#include <functional>
#include <set>

#include "constraint_test_support.hpp"
#include "shared_types/large_stack.hpp"

namespace zelmar::sparse_emitter::ctest {
namespace {

const char* kHead = R"(
  dvar boolean b1;
  dvar boolean b2;
  dvar int x in 0..2;
  dvar int y in 0..2;
  dvar int k[1..3] in 0..2;
  int two = 2;
  string label = "a b";
  minimize 0;
  subject to {
)";

std::unique_ptr<SciPyCSCCodeGenerator> grid_generator(const std::string& constraints = "") {
  auto gen = generator_for(std::string(kHead) + constraints + "\n}");
  for (std::size_t j = 0; j < gen->var_names.size(); ++j)
    if (gen->var_names[j] != "b1" && gen->var_names[j] != "b2")
      gen->bounds[j] = {Value(0), Value(2)};
  gen->aux_created.emplace();
  // As while constraints are built: conditions over columns are not folded to text.
  gen->_allow_symbolic_bool = true;
  return gen;
}

// The last constraint of the model text as a condition node (`cond == true`).
Value condition(const SciPyCSCCodeGenerator& gen) {
  return gen.ast.at("constraints").items().back().at("left");
}

std::unique_ptr<SciPyCSCCodeGenerator> with_condition(const std::string& cond) {
  return grid_generator("(" + cond + ") == true;");
}

struct Point {
  int b1, b2, x, y;
};

std::vector<Point> grid() {
  std::vector<Point> out;
  for (int b1 = 0; b1 <= 1; ++b1)
    for (int b2 = 0; b2 <= 1; ++b2)
      for (int x = 0; x <= 2; ++x)
        for (int y = 0; y <= 2; ++y) out.push_back({b1, b2, x, y});
  return out;
}

// Whether the rows admit the point (k fixed at 0), some assignment of the auxiliary columns.
bool admits(const Rows& rows, std::size_t n, const Point& p) {
  std::vector<double> fixed = {double(p.b1), double(p.b2), double(p.x), double(p.y), 0, 0, 0};
  return !possible_values(rows, fixed, n, 0).empty();
}

TEST(BoolColumns, ConditionsStandingAloneHoldExactlyWhereTheyAreTrue) {
  struct Case {
    const char* constraint;
    std::function<bool(const Point&)> holds;
  };
  const std::vector<Case> cases = {
      {"x <= 1 || y >= 2;", [](const Point& p) { return p.x <= 1 || p.y >= 2; }},
      {"!(x == y);", [](const Point& p) { return p.x != p.y; }},
      {"(x <= 1) != (y >= 1);", [](const Point& p) { return (p.x <= 1) != (p.y >= 1); }},
      {"(x <= 1) == (y >= 1);", [](const Point& p) { return (p.x <= 1) == (p.y >= 1); }},
      {"b1 == (x <= 1);", [](const Point& p) { return p.b1 == (p.x <= 1); }},
      {"(x < y) == true;", [](const Point& p) { return p.x < p.y; }},
      {"(x <= 1 && b1) == false;", [](const Point& p) { return !(p.x <= 1 && p.b1); }},
      {"(x <= 1 && b1) != true;", [](const Point& p) { return !(p.x <= 1 && p.b1); }},
      {"b1 != b2;", [](const Point& p) { return p.b1 != p.b2; }},
      {"b1 != true;", [](const Point& p) { return !p.b1; }},
      {"b1 && !b2;", [](const Point& p) { return p.b1 && !p.b2; }},
      {"(b1 => x >= 1) && (b2 => y < 1);",
       [](const Point& p) { return (!p.b1 || p.x >= 1) && (!p.b2 || p.y < 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.constraint);
    auto gen = grid_generator(c.constraint);
    ASSERT_EQ(error_of([&] { gen->_build_constraints(); }), "no error");
    Rows rows = rows_of(*gen);
    // Only the model's own bound rows and the condition's rows: k's bounds are columns' bounds.
    for (const Point& p : grid())
      EXPECT_EQ(admits(rows, gen->var_names.size(), p), c.holds(p))
          << "b1=" << p.b1 << " b2=" << p.b2 << " x=" << p.x << " y=" << p.y;
  }
}

TEST(BoolColumns, EqualExpressionsShareOneColumnAndDistinctOnesDoNot) {
  auto gen = grid_generator();
  ConstraintBuildState state(*gen);
  auto parsed = [&](const std::string& cond) { return condition(*with_condition(cond)); };
  auto column = [&](const Value& node, Value e = env({})) { return state._bool_expr_var(node, e); };

  Value first = parsed("x <= 1 && b1");
  const std::string z = column(first);
  const std::size_t rows = state.b_ub.size() + state.b_eq.size();
  const std::size_t columns = gen->var_names.size();
  // The same node again, an equal node parsed anew, the operands swapped, 1.0 for 1.
  EXPECT_EQ(column(first), z);
  EXPECT_EQ(column(parsed("x <= 1 && b1")), z);
  EXPECT_EQ(column(parsed("b1 && (x <= 1)")), z);
  EXPECT_EQ(column(parsed("b1 && x <= 1.0")), z);
  EXPECT_EQ(state.b_ub.size() + state.b_eq.size(), rows);
  EXPECT_EQ(gen->var_names.size(), columns);

  // A 0/1 variable and its atoms: b1, b1 == 1, b1 == true; !b1 and b1 == 0 share a negation.
  EXPECT_EQ(column(parsed("b1")), "b1");
  EXPECT_EQ(column(parsed("b1 == 1")), "b1");
  EXPECT_EQ(column(constraint("==", num(1), name("b1"))), "b1");
  EXPECT_EQ(column(parsed("!b1")), column(constraint("==", name("b1"), num(0))));
  EXPECT_EQ(column(parsed("!b1")), column(parsed("b1 == false")));

  // Different truth, different columns.
  EXPECT_NE(column(parsed("x <= 1 || b1")), z);
  EXPECT_NE(column(parsed("x < 1 && b1")), z);
  EXPECT_NE(column(parsed("-x <= -1")), column(parsed("x <= -1")));
  // Loop values and evaluated indices: k[i + 1] under i = 1 and i = 2 are k[2] and k[3].
  Value shifted = bin("<=", idx("k", {bin("+", ref("i"), num(1))}), num(1));
  Value negated = bin("<=", neg(idx("k", {ref("i")})), num(-1));
  EXPECT_NE(column(shifted, env({{"i", 1}})), column(shifted, env({{"i", 2}})));
  EXPECT_EQ(column(shifted, env({{"i", 2}})),
            column(bin("<=", idx("k", {lit_idx(3)}), num(1.0)), env({})));
  EXPECT_NE(column(negated, env({{"i", 1}})), column(negated, env({{"i", 2}})));
  // An integer compared with 1 is a comparison, not an atom: k[1] == 0 is not !(k[1] == 1).
  Value k1 = idx("k", {lit_idx(1)});
  EXPECT_NE(column(constraint("==", k1, num(0))), column(not_(constraint("==", k1, num(1)))));
}

TEST(BoolColumns, AtomsOverIntegersAreExactComparisons) {
  auto gen = grid_generator();
  ConstraintBuildState state(*gen);
  Value k1 = idx("k", {lit_idx(1)});
  std::string eq0 = state._bool_expr_var(constraint("==", k1, num(0)), env({}));
  std::string not1 = state._bool_expr_var(not_(constraint("==", k1, num(1))), env({}));
  Rows rows = rows_of(state);
  const std::size_t n = gen->var_names.size();
  for (int v = 0; v <= 2; ++v) {
    std::vector<double> fixed = {0, 0, 0, 0, double(v), 0, 0};
    EXPECT_EQ(possible_values(rows, fixed, n, *gen->var_indices.find(eq0)),
              std::vector<int>{v == 0});
    EXPECT_EQ(possible_values(rows, fixed, n, *gen->var_indices.find(not1)),
              std::vector<int>{v != 1});
  }
}

// A second build on one generator makes its own columns with their own rows: a column cached by
// the first build would come without its rows, which the first build kept.
TEST(BoolColumns, EveryBuildDefinesItsOwnColumns) {
  auto gen = grid_generator("x <= 1 || y >= 2;\n(x == y) != b1;");
  gen->_build_constraints();
  const std::size_t after_first = gen->var_names.size();
  gen->_build_constraints();
  EXPECT_GT(gen->var_names.size(), after_first);
  std::set<std::string> names(gen->var_names.begin(), gen->var_names.end());
  EXPECT_EQ(names.size(), gen->var_names.size()) << "two columns share a name";
  Rows rows = rows_of(*gen);
  for (const Point& p : grid())
    EXPECT_EQ(admits(rows, gen->var_names.size(), p),
              (p.x <= 1 || p.y >= 2) && ((p.x == p.y) != bool(p.b1)));
}

TEST(BoolColumns, AuxVarNodesNameTheirColumn) {
  auto gen = grid_generator();
  ConstraintBuildState state(*gen);
  Value fresh = node({{"type", "aux_var"}, {"name", "xor_flag"}, {"sem_type", "boolean"}});
  EXPECT_EQ(state._bool_expr_var(fresh, env({})), "xor_flag");
  const std::int64_t at = *gen->var_indices.find("xor_flag");
  EXPECT_EQ(gen->bounds.at(static_cast<std::size_t>(at)), zero_one_bounds());
  EXPECT_EQ(gen->integrality->at(static_cast<std::size_t>(at)), 1);
  Value known = node({{"type", "aux_var"}, {"name", "b1"}, {"sem_type", "boolean"}});
  EXPECT_EQ(state._bool_expr_var(known, env({})), "b1");
  EXPECT_EQ(gen->var_names.size(), static_cast<std::size_t>(at) + 1);
  EXPECT_TRUE(state.b_ub.empty() && state.b_eq.empty());
}

TEST(BoolColumns, ShapesWithoutAnExactColumnAreErrors) {
  const std::string unsupported =
      "SemanticError: Unsupported or non-resolvable boolean "
      "expression node type: ";
  struct Case {
    const char* label;
    Value node;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"not a mapping", Value(3), "SemanticError: Invalid boolean expr node (not a dict): 3"},
      {"parentheses around nothing", node({{"type", "parenthesized_expression"}}),
       "SemanticError: Invalid boolean expr node (not a dict): None"},
      {"a boolean literal", bool_lit(true),
       unsupported + "boolean_literal ({'type': 'boolean_literal', 'value': True})"},
      {"a number", num(3), unsupported + "number ({'type': 'number', 'value': 3})"},
      {"an integer variable", name("x"), unsupported + "name ({'type': 'name', 'value': 'x'})"},
      {"arithmetic", untyped_bin("+", name("b1"), name("b2")),
       unsupported + "binop ({'type': 'binop', 'op': '+', 'left': {'type': 'name', 'value': "
                     "'b1'}, 'right': {'type': 'name', 'value': 'b2'}})"},
      {"an aux_var that is not boolean", node({{"type", "aux_var"}, {"name", "q"}}),
       unsupported + "aux_var ({'type': 'aux_var', 'name': 'q'})"},
      {"an implication without its left side", node({{"type", "implies"}, {"right", name("b1")}}),
       "KeyError: 'left'"},
      {"text data on a side", bin("<=", name("x"), name("label")),
       "SemanticError: Non-numeric term 'a b' in linear comparison; cannot linearize"},
      {"an unknown name on a side", bin("<=", name("x"), name("nowhere")),
       "SemanticError: Parameter or variable 'nowhere' with indices None not found in "
       "environment."},
      {"a condition times a variable",
       bin("<=", bin("*", bin("<=", name("x"), num(1)), name("x")), num(1)),
       "SemanticError: Weighted boolean sums require numeric weights"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto gen = grid_generator();
    ConstraintBuildState state(*gen);
    const std::size_t columns = gen->var_names.size();
    EXPECT_EQ(error_of([&] { state._bool_expr_var(c.node, env({})); }), c.error);
    if (std::string(c.label) == "an implication without its left side") {
      EXPECT_EQ(gen->var_names.size(), columns);
    }
  }
}

TEST(BoolColumns, DeepChainsAreLoweredInLinearTime) {
  // x <= 1 || x <= 1 || ... 20000 deep (a left-deep tree): one column, keyed once per node.
  auto gen = grid_generator();
  ConstraintBuildState state(*gen);
  Value chain = bin("<=", name("b1"), num(0));
  for (int i = 0; i < 20000; ++i)
    chain = or_(chain, bin(i % 2 ? "<=" : ">=", idx("k", {lit_idx(1 + i % 3)}), num(i % 3)));
  std::string z;
  run_with_large_stack([&] { z = state._bool_expr_var(chain, env({})); });
  // Seven distinct leaves, and each distinct disjunction once.
  EXPECT_LT(gen->var_names.size(), 20000u + 20u);
  EXPECT_TRUE(gen->var_indices.contains(z));
}

}  // namespace
}  // namespace zelmar::sparse_emitter::ctest
