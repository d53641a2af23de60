// Comparison truth columns, checked by enumeration: at every point of a small grid the rows must
// leave exactly the comparison's truth possible for the column, whatever the auxiliary columns do.
#include <functional>

#include "constraint_test_support.hpp"

namespace zelmar::sparse_emitter::ctest {
namespace {

using Pred = std::function<bool(double, double)>;

struct TruthCase {
  const char* label;
  std::function<Value()> node;  // a comparison over x and y
  Pred truth;
};

std::vector<TruthCase> truth_cases() {
  auto x = [] { return name("x"); };
  auto y = [] { return name("y"); };
  return {
      {"x <= y", [=] { return bin("<=", x(), y()); }, [](double a, double b) { return a <= b; }},
      {"x >= y", [=] { return bin(">=", x(), y()); }, [](double a, double b) { return a >= b; }},
      {"x == y", [=] { return bin("==", x(), y()); }, [](double a, double b) { return a == b; }},
      {"x != y", [=] { return bin("!=", x(), y()); }, [](double a, double b) { return a != b; }},
      {"x + 1 <= y", [=] { return bin("<=", bin("+", x(), num(1)), y()); },
       [](double a, double b) { return a + 1 <= b; }},
      {"2 * x == y + 1", [=] { return bin("==", bin("*", num(2), x()), bin("+", y(), num(1))); },
       [](double a, double b) { return 2 * a == b + 1; }},
      {"x - y != 1", [=] { return bin("!=", bin("-", x(), y()), num(1)); },
       [](double a, double b) { return a - b != 1; }},
      {"3 >= x", [=] { return bin(">=", num(3), x()); }, [](double a, double) { return 3 >= a; }},
  };
}

struct Grid {
  const char* label;
  bool integer;
  std::vector<double> values;
};

TEST(TruthColumns, EqualTheComparisonsTruthInBothDirections) {
  const std::vector<Grid> grids = {{"integer", true, {0, 1, 2, 3}},
                                   {"continuous", false, {0, 0.25, 1, 1.5, 2.5}}};
  for (const Grid& grid : grids) {
    for (const TruthCase& tc : truth_cases()) {
      SCOPED_TRACE(std::string(grid.label) + ": " + tc.label);
      auto gen = generator_with(
          model_ast(Value::list(), Value::list()),
          {{"x", Value(0), Value(3), grid.integer}, {"y", Value(0), Value(3), grid.integer}});
      gen->aux_created.emplace();
      ConstraintBuildState state(*gen);
      std::string z = state._comparison_truth_var(tc.node(), env({}));
      Rows rows = rows_of(state);
      const std::size_t n = gen->var_names.size();
      const auto target = static_cast<std::size_t>(*gen->var_indices.find(z));
      for (double a : grid.values)
        for (double b : grid.values) {
          SCOPED_TRACE("x=" + std::to_string(a) + " y=" + std::to_string(b));
          EXPECT_EQ(possible_values(rows, {a, b}, n, target),
                    std::vector<int>{tc.truth(a, b) ? 1 : 0});
        }
    }
  }
}

// A "!=" constraint holds when its truth column is fixed to 1: both orders of the sides remain
// possible (x < y and x > y), only x == y is excluded.
TEST(TruthColumns, NotEqualFixedToOneKeepsBothSidesPossible) {
  auto gen = generator_with(model_ast(Value::list(), Value::list()),
                            {{"x", Value(0), Value(3), true}, {"y", Value(0), Value(3), true}});
  gen->aux_created.emplace();
  ConstraintBuildState state(*gen);
  std::string z = state._comparison_truth_var(bin("!=", name("x"), name("y")), env({}));
  RowBuilder fix = state.new_row();
  fix.add(*gen->var_indices.find(z), 1.0);
  state.append_eq_row(fix, 1.0);
  Rows rows = rows_of(state);
  const std::size_t n = gen->var_names.size();
  std::vector<std::pair<int, int>> feasible;
  for (int a = 0; a <= 3; ++a)
    for (int b = 0; b <= 3; ++b)
      if (!possible_values(rows, {double(a), double(b)}, n, 0).empty()) feasible.emplace_back(a, b);
  std::vector<std::pair<int, int>> expected;
  for (int a = 0; a <= 3; ++a)
    for (int b = 0; b <= 3; ++b)
      if (a != b) expected.emplace_back(a, b);
  EXPECT_EQ(feasible, expected);
}

TEST(TruthColumns, EqualKeysShareOneColumnAndItsRows) {
  auto gen = generator_with(model_ast(Value::list(), Value::list()),
                            {{"x", Value(0), Value(3), true}, {"y", Value(0), Value(3), true}});
  gen->aux_created.emplace();
  ConstraintBuildState state(*gen);
  std::string first = state._comparison_truth_var(bin("<=", name("x"), name("y")), env({}));
  std::size_t rows_after_first = state.b_ub.size();
  std::size_t lines_after_first = gen->scipy_code_lines.size();
  // Parentheses and an unrelated loop binding change nothing of the comparison.
  std::string again =
      state._comparison_truth_var(bin("<=", paren(name("x")), name("y")), env({{"k", 4}}));
  EXPECT_EQ(first, "cmp_flag_0");
  EXPECT_EQ(again, first);
  EXPECT_EQ(state.b_ub.size(), rows_after_first);
  EXPECT_EQ(gen->scipy_code_lines.size(), lines_after_first);
  EXPECT_EQ(gen->scipy_code_lines.back(), "# comparison truth var for <=");
}

// x[i + 1] <= 1 under i = 1 and under i = 2 are two comparisons (of x[2] and of x[3]); each
// column must follow its own element.
TEST(TruthColumns, IndexedNamesUnderDifferentLoopValuesGetTheirOwnColumns) {
  auto gen = generator_for(R"(
    dvar int x[1..3] in 0..2;
    minimize 0;
    subject to { }
  )");
  gen->aux_created.emplace();
  ConstraintBuildState state(*gen);
  Value cmp = bin("<=", idx("x", {bin("+", name("i"), num(1))}), num(1));
  std::string z1 = state._comparison_truth_var(cmp, env({{"i", 1}}));
  std::string z2 = state._comparison_truth_var(cmp, env({{"i", 2}}));
  ASSERT_NE(z1, z2);
  Rows rows = rows_of(state);
  const std::size_t n = gen->var_names.size();
  const auto t1 = static_cast<std::size_t>(*gen->var_indices.find(z1));
  const auto t2 = static_cast<std::size_t>(*gen->var_indices.find(z2));
  for (int a = 0; a <= 2; ++a)
    for (int b = 0; b <= 2; ++b)
      for (int c = 0; c <= 2; ++c) {
        std::vector<double> point = {double(a), double(b), double(c)};
        EXPECT_EQ(possible_values(rows, point, n, t1), std::vector<int>{b <= 1 ? 1 : 0});
        EXPECT_EQ(possible_values(rows, point, n, t2), std::vector<int>{c <= 1 ? 1 : 0});
      }
}

// sum(i in 1..3) (x[i] >= 1) == k: for k = 3 one conjunction column, for other k the count is the
// sum of the instance columns; either way the column is the truth of "exactly k instances hold".
TEST(TruthColumns, CountOfComparisonsEqualToANumber) {
  for (int k : {3, 2, 0}) {
    SCOPED_TRACE("k=" + std::to_string(k));
    auto gen = generator_for(R"(
      dvar int x[1..3] in 0..2;
      minimize 0;
      subject to { }
    )");
    gen->aux_created.emplace();
    ConstraintBuildState state(*gen);
    Value count = sum({iter("i", range_spec(num(1), num(3)))},
                      paren(bin(">=", idx("x", {ref("i")}), num(1))));
    std::string z = state._comparison_truth_var(bin("==", count, num(k)), env({}));
    Rows rows = rows_of(state);
    const std::size_t n = gen->var_names.size();
    const auto target = static_cast<std::size_t>(*gen->var_indices.find(z));
    for (int a = 0; a <= 2; ++a)
      for (int b = 0; b <= 2; ++b)
        for (int c = 0; c <= 2; ++c) {
          int holding = (a >= 1) + (b >= 1) + (c >= 1);
          EXPECT_EQ(possible_values(rows, {double(a), double(b), double(c)}, n, target),
                    std::vector<int>{holding == k ? 1 : 0});
        }
  }
}

// Strict bodies count too: sum(i in 1..3) (x[i] < 2) and sum(i in 1..3) (x[i] > 0), compared
// with each k, are the truth of "exactly k instances hold"; strict comparisons of their own get
// exact columns as well.
TEST(TruthColumns, CountsOfStrictComparisonsAndStrictComparisons) {
  for (const char* op : {"<", ">"}) {
    for (int k : {3, 1}) {
      SCOPED_TRACE(std::string(op) + " k=" + std::to_string(k));
      auto gen = generator_for(R"(
        dvar int x[1..3] in 0..2;
        minimize 0;
        subject to { }
      )");
      gen->aux_created.emplace();
      ConstraintBuildState state(*gen);
      const int t = std::string(op) == "<" ? 2 : 0;
      Value count = sum({iter("i", range_spec(num(1), num(3)))},
                        paren(bin(op, idx("x", {ref("i")}), num(t))));
      std::string z = state._comparison_truth_var(bin("==", count, num(k)), env({}));
      std::string lone = state._strict_comparison_truth_var(
          bin(op, idx("x", {lit_idx(1)}), bin("+", idx("x", {lit_idx(2)}), num(0.5))), env({}));
      Rows rows = rows_of(state);
      const std::size_t n = gen->var_names.size();
      const auto target = static_cast<std::size_t>(*gen->var_indices.find(z));
      const auto lone_at = static_cast<std::size_t>(*gen->var_indices.find(lone));
      auto holds = [&](int v) { return std::string(op) == "<" ? v < t : v > t; };
      for (int a = 0; a <= 2; ++a)
        for (int b = 0; b <= 2; ++b)
          for (int c = 0; c <= 2; ++c) {
            int holding = holds(a) + holds(b) + holds(c);
            std::vector<double> point = {double(a), double(b), double(c)};
            EXPECT_EQ(possible_values(rows, point, n, target),
                      std::vector<int>{holding == k ? 1 : 0});
            bool strict = std::string(op) == "<" ? a < b + 0.5 : a > b + 0.5;
            EXPECT_EQ(possible_values(rows, point, n, lone_at), std::vector<int>{strict ? 1 : 0});
          }
    }
  }
}

TEST(TruthColumns, NamesAndErrors) {
  struct ErrorCase {
    const char* label;
    Value node;
    std::string error;
  };
  const std::vector<ErrorCase> cases = {
      {"strict <", bin("<", name("x"), name("y")),
       "SemanticError: Not a supported comparison binop for truth var"},
      {"no sem_type",
       Value::dict({{"type", "binop"}, {"op", "<="}, {"left", name("x")}, {"right", name("y")}}),
       "SemanticError: Not a supported comparison binop for truth var"},
      {"a constraint node", constraint("<=", name("x"), name("y")),
       "SemanticError: Not a supported comparison binop for truth var"},
      {"not a mapping", Value("x <= y"),
       "SemanticError: Not a supported comparison binop for truth var"},
      {"text constant", bin("<=", name("x"), name("label")),
       "SemanticError: Non-numeric term 'a b' in linear comparison; cannot linearize"},
  };
  for (const ErrorCase& ec : cases) {
    SCOPED_TRACE(ec.label);
    Value ast = model_ast(Value::list(), Value::list());
    auto gen = std::make_unique<SciPyCSCCodeGenerator>(ast, Value::dict({{"label", "a b"}}));
    add_columns(*gen, {{"x", Value(0), Value(3), true}, {"y", Value(0), Value(3), true}});
    ConstraintBuildState state(*gen);
    EXPECT_EQ(error_of([&] { state._comparison_truth_var(ec.node, env({})); }), ec.error);
    EXPECT_EQ(gen->var_names.size(), 2u);
  }
}

// A model variable may carry the name an auxiliary column would get; it keeps its column.
TEST(TruthColumns, AuxiliaryNamesNeverTakeAModelColumn) {
  auto gen = generator_with(model_ast(Value::list(), Value::list()),
                            {{"cmp_flag_0", Value(0), Value(3), true},
                             {"_baux0", Value(0), Value(3), true},
                             {"y", Value(0), Value(3), true}});
  gen->aux_created.emplace();
  ConstraintBuildState state(*gen);
  EXPECT_EQ(state._comparison_truth_var(bin("<=", name("cmp_flag_0"), name("y")), env({})),
            "cmp_flag_0_1");
  EXPECT_EQ(state._new_aux(), "_baux0_1");
  EXPECT_EQ(*gen->var_indices.find("cmp_flag_0"), 0);
  EXPECT_EQ(*gen->var_indices.find("_baux0"), 1);
  EXPECT_EQ(gen->var_names,
            (std::vector<std::string>{"cmp_flag_0", "_baux0", "y", "cmp_flag_0_1", "_baux0_1"}));
}

TEST(AtomicBool, VariableComparedWithZeroOrOne) {
  auto gen =
      generator_with(model_ast(Value::list(), Value::list()), {{"x", Value(0), Value(1), true}});
  ConstraintBuildState state(*gen);
  struct Case {
    Value node;
    std::string result;
  };
  const std::vector<Case> cases = {
      {constraint("==", name("x"), num(1)), "x 1"},
      {constraint("==", num(1), name("x")), "x 1"},
      {constraint("==", name("x"), num(0)), "x -1"},
      {constraint("==", name("x"), num(1.0)), "x 1"},
      {constraint("==", name("x"), num(2)), "SemanticError: Unsupported atomic boolean literal"},
      {constraint("==", name("x"), name("y")), "SemanticError: Unsupported atomic boolean literal"},
      {constraint("<=", name("x"), num(1)), "SemanticError: Unsupported atomic boolean literal"},
      {constraint("==", name("x"), Value::dict({{"type", "boolean_literal"}, {"value", true}})),
       "SemanticError: Unsupported atomic boolean literal"},
      {constraint("==", paren(name("x")), num(1)),
       "SemanticError: Unsupported atomic boolean literal"},
      {bin("==", name("x"), num(1)), "SemanticError: Unsupported atomic boolean literal"},
      {Value::list({name("x")}), "SemanticError: Non-dict atomic boolean node"},
  };
  for (const Case& c : cases) {
    std::string got;
    std::string err = error_of([&] {
      auto [column, polarity] = state._atomic_bool(c.node, env({}));
      got = column + " " + std::to_string(polarity);
    });
    EXPECT_EQ(err == "no error" ? got : err, c.result) << py_repr(c.node);
  }
}

// The rows of b == (x >= 5) over x in 0..N: at b = 1 the row -x + M b <= M - 5 states x >= 5,
// with M = N + 1 (the width of x - 5 over the box, and 1). Its sum of two terms against M - 5 is
// exact up to (2 + 2) * 4.5e-16 of the magnitudes it adds (SUM_ROUNDING_UNIT); what M brings to
// them, |M| + |M - 5| = 2N - 3, gives 1.8e-15 * (2N - 3). Where that passes a thousandth of the
// condition's step of 1, N > 2.7778e11, the check after the solve reads the row as its condition
// (a tie row); at N = 1e15 the row as written is rounded by more than a step (3.6), so a point a
// step short would pass it.
TEST(TruthColumns, TieRowsWhereTheRoundingOfTheBigMReachesAThousandthOfAStep) {
  struct Case {
    const char* top;
    bool tie;
  };
  const Case cases[] = {
      {"1000000", false},          // 3.6e-9
      {"270000000000", false},     // 9.72e-4
      {"300000000000", true},      // 1.08e-3
      {"1000000000000000", true},  // 3.6
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.top);
    auto gen =
        generator_for(std::string("dvar int x in 0..") + c.top +
                      ";\ndvar boolean b;\nminimize 0;\nsubject to {\n  b == (x >= 5);\n}\n");
    gen->_build_constraints();
    const Rows rows = rows_of(*gen);
    ASSERT_EQ(gen->_tie_rows.empty(), !c.tie);
    if (!c.tie) continue;
    ASSERT_EQ(gen->_tie_rows.size(), 1u);
    const auto& tie = gen->_tie_rows[0];
    const double M = std::stod(c.top) + 1.0;
    const std::int64_t x = *gen->var_indices.find("x");
    // The row it reads: -x + M z <= M - 5, at z = 1 the condition -x <= -5.
    const auto& row = rows.ub.at(static_cast<std::size_t>(tie.row));
    EXPECT_EQ(row.at(x), -1.0);
    EXPECT_EQ(row.at(tie.column), M);
    EXPECT_EQ(rows.b_ub.at(static_cast<std::size_t>(tie.row)), M - 5.0);
    EXPECT_EQ(tie.value, 1);
    EXPECT_EQ(tie.threshold, -5.0);
  }
}

}  // namespace
}  // namespace zelmar::sparse_emitter::ctest
