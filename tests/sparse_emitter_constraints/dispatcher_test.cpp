// The dispatcher: plain comparisons to rows, forall unrolling, logical forms lowered, strict rows
// that cannot be stated exactly refused, and no constraint ever skipped.
#include <cmath>

#include "constraint_test_support.hpp"

namespace zelmar::sparse_emitter::ctest {
namespace {

// The rows of a build with columns by name: "eq {x: 1.0} = 2.0", "ub {x: -1.0} <= -3.0".
std::vector<std::string> named_rows(const SciPyCSCCodeGenerator& gen) {
  Rows rows = rows_of(gen);
  std::vector<std::string> out;
  auto text = [&](const char* kind, const std::map<std::int64_t, double>& row, const char* rel,
                  double rhs) {
    std::string s = std::string(kind) + " {";
    bool first = true;
    for (const auto& [j, v] : row) {
      if (!first) s += ", ";
      first = false;
      s += gen.var_names.at(static_cast<std::size_t>(j)) + ": " + py_repr(Value(v));
    }
    return s + "} " + rel + " " + py_repr(Value(rhs));
  };
  for (std::size_t i = 0; i < rows.eq.size(); ++i)
    out.push_back(text("eq", rows.eq[i], "=", rows.b_eq[i]));
  for (std::size_t i = 0; i < rows.ub.size(); ++i)
    out.push_back(text("ub", rows.ub[i], "<=", rows.b_ub[i]));
  return out;
}

// Builds the constraints of `mod` (columns laid out for its variables) and returns the rows, or
// the error the build raised.
std::vector<std::string> rows_for(const std::string& mod, const std::string& dat = "") {
  auto gen = generator_for(mod, dat);
  std::string err = error_of([&] { gen->_build_constraints(); });
  if (err != "no error") return {err};
  return named_rows(*gen);
}

std::string model_with(const std::string& constraints) {
  return R"(
    int cap = 4;
    float half = 0.5;
    dvar float x;
    dvar float y;
    dvar int n;
    dvar int m;
    dvar float+ v[1..3];
    minimize 0;
    subject to {
  )" + constraints +
         "\n}";
}

using Lines = std::vector<std::string>;

TEST(Dispatcher, PlainComparisonsBecomeOneRowEach) {
  struct Case {
    const char* constraint;
    Lines rows;
  };
  const std::vector<Case> cases = {
      {"x + y <= 10;", {"ub {x: 1.0, y: 1.0} <= 10.0"}},
      {"x >= 3;", {"ub {x: -1.0} <= -3.0"}},
      {"x == 2;", {"eq {x: 1.0} = 2.0"}},
      {"2 * x - 3 >= y + cap;", {"ub {x: -2.0, y: 1.0} <= -7.0"}},
      {"x - x == 5;", {"eq {} = 5.0"}},
      {"half * x <= y * 2;", {"ub {x: 0.5, y: -2.0} <= 0.0"}},
      {"sum(i in 1..3) v[i] <= cap;", {"ub {v_1: 1.0, v_2: 1.0, v_3: 1.0} <= 4.0"}},
      {"sum(i in 1..3 : i != 2) i * v[i] >= 1;", {"ub {v_1: -1.0, v_3: -3.0} <= -1.0"}},
      {"x <= sum(i in 1..3) v[i] - 1;", {"ub {x: 1.0, v_1: -1.0, v_2: -1.0, v_3: -1.0} <= -1.0"}},
      // Strict comparisons of integer differences have the margin 1.
      {"n < 3;", {"ub {n: 1.0} <= 2.0"}},
      {"n > m + 3;", {"ub {n: -1.0, m: 1.0} <= -4.0"}},
      {"2 * n + 1 < 3 * m;", {"ub {n: 2.0, m: -3.0} <= -2.0"}},
  };
  for (const Case& c : cases) EXPECT_EQ(rows_for(model_with(c.constraint)), c.rows) << c.constraint;
}

// A row over integer columns whose threshold lies off its lattice is stated on it. Scaled to whole
// numbers, 0.895409 a + 0.000003 b over 0..50000 would reach 2.6e10 (times 10^6): an inequality
// keeps its own coefficients against the threshold on the lattice, ceil(26209580028.5) / 10^6;
// an equality there holds nowhere, and says so in whole numbers. Within the reach (times 4, up
// to 1.5e5) the row is scaled: 2 a + b <= floor(5.2).
TEST(Dispatcher, RowsOffTheirLatticeKeepTheirUnitsWhereScaledTheyWouldReachTooFar) {
  const std::string head =
      "dvar int a in 0..50000; dvar int b in 0..50000; minimize 0; subject to { ";
  const struct {
    const char* constraint;
    Lines rows;
  } cases[] = {
      {"0.895409 * a + 0.000003 * b >= 26209.5800285;",
       {"ub {a: -0.895409, b: -3e-06} <= -26209.580029"}},
      {"0.895409 * a + 0.000003 * b <= 26209.5800285;",
       {"ub {a: 0.895409, b: 3e-06} <= 26209.580028"}},
      {"0.895409 * a + 0.000003 * b == 26209.5800285;",
       {"ub {a: 895409.0, b: 3.0} <= 26209580028.0",
        "ub {a: -895409.0, b: -3.0} <= -26209580029.0"}},
      {"0.5 * a + 0.25 * b <= 1.3;", {"ub {a: 2.0, b: 1.0} <= 5.0"}},
  };
  // The boxes of a and b come first, as rows.
  const Lines boxes = {"ub {a: -1.0} <= -0.0", "ub {a: 1.0} <= 50000.0", "ub {b: -1.0} <= -0.0",
                       "ub {b: 1.0} <= 50000.0"};
  for (const auto& c : cases) {
    Lines rows = boxes;
    rows.insert(rows.end(), c.rows.begin(), c.rows.end());
    EXPECT_EQ(rows_for(head + c.constraint + " }"), rows) << c.constraint;
  }
}

// The script receives the triplets a dense scan of each row gives: column order within a row,
// whatever order the terms came in, and rows numbered per system.
TEST(Dispatcher, ScriptTripletsFollowColumnOrder) {
  auto gen = generator_for(R"(
    dvar float x;
    dvar float y;
    dvar float z;
    minimize 0;
    subject to {
      z + y + x <= 10;
      y == 2 * x;
      x - z >= 1;
      z + x == 4;
    }
  )");
  gen->_build_constraints();
  std::vector<std::string> lines;
  for (const std::string& l : gen->scipy_code_lines)
    if (l.rfind("A_", 0) == 0 || l.rfind("b_", 0) == 0) lines.push_back(l);
  EXPECT_EQ(lines,
            (Lines{"A_eq_rows = [0, 0, 1, 1]", "A_eq_cols = [0, 1, 0, 2]",
                   "A_eq_data = [-2.0, 1.0, 1.0, 1.0]", "b_eq = [0.0, 4.0]",
                   "A_ub_rows = [0, 0, 0, 1, 1]", "A_ub_cols = [0, 1, 2, 0, 2]",
                   "A_ub_data = [1.0, 1.0, 1.0, -1.0, 1.0]", "b_ub = [10.0, -1.0]",
                   ("A_eq = csr_matrix((A_eq_data, (A_eq_rows, A_eq_cols)), shape=(2, 3)) if "
                    "len(b_eq) > 0 else None"),
                   ("A_ub = csr_matrix((A_ub_data, (A_ub_rows, A_ub_cols)), shape=(2, 3)) if "
                    "len(b_ub) > 0 else None")}));
}

// A row that silently lost a term would state another constraint: a coefficient on something that
// is no column is an error, and nothing of the row is written.
TEST(Dispatcher, ARowNeverLosesATerm) {
  auto gen =
      generator_with(model_ast(Value::list(), Value::list()), {{"x", Value(), Value(), false}});
  ConstraintBuildState state(*gen);
  CoefMap coefs;
  coefs.set("x", 1.0);
  coefs.set("ghost", 2.0);
  EXPECT_EQ(error_of([&] { state.add_ub(coefs, 3.0); }),
            "SemanticError: Variable 'ghost' not indexed");
  EXPECT_TRUE(state.b_ub.empty());
  EXPECT_TRUE(state.A_ub_rows.empty());
  EXPECT_EQ(state.ub_row_idx, 0);
}

TEST(Dispatcher, TinyCoefficientsAndRowsWithoutVariables) {
  auto gen = generator_with(
      model_ast(Value::list({dvar("x", "float")}),
                Value::list({constraint("<=", bin("*", num(1e-12), name("x")), num(1)),
                             constraint("<=", bin("*", num(2e-12), name("x")), num(1)),
                             constraint("<=", num(2), num(5)), constraint("<=", num(5), num(2)),
                             constraint("!=", num(5), num(3)), constraint("!=", num(3), num(3.0)),
                             constraint("<", num(2), num(1)), constraint(">", num(2.5), num(1))})),
      {{"x", Value(), Value(), false}});
  gen->_build_constraints();
  EXPECT_EQ(named_rows(*gen),
            (Lines{"ub {} <= 1.0", "ub {x: 2e-12} <= 1.0", "ub {} <= 3.0", "ub {} <= -3.0",
                   "ub {} <= 0.0", "ub {} <= -1.0", "ub {} <= -1.0", "ub {} <= 0.0"}));
}

TEST(Dispatcher, LogicalFormsBecomeRowsAndStrictContinuousRowsAreRefused) {
  // Each logical form is lowered (its rows are checked point by point in logic_forms_test).
  for (const char* c : {"x != y;", "n != 2;", "x <= 2 => y >= 1;", "(x <= 3) <= (y <= 3);",
                        "(x <= 3 || y <= 3) + n >= 1;", "sum(i in 1..3) (v[i] >= 1) >= 2;",
                        "x + (y >= 1) <= 2;", "!(x <= 3);", "(n >= 1 => m >= 1) != true;"}) {
    Lines rows = rows_for(model_with(c));
    EXPECT_FALSE(rows.empty()) << c;
    if (!rows.empty()) {
      EXPECT_EQ(rows[0].rfind("eq", 0) == 0 || rows[0].rfind("ub", 0) == 0, true)
          << c << ": " << rows[0];
    }
  }
  struct Case {
    const char* constraint;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"x < 3;",
       "SemanticError: Semantic Error: Strict comparison '<' over continuous variables or "
       "fractional "
       "coefficients cannot be stated exactly; use '<='"},
      {"2.5 * x > 0.5 * n;",
       "SemanticError: Semantic Error: Strict comparison '>' over continuous variables or "
       "fractional "
       "coefficients cannot be stated exactly; use '>='"},
      // Over integer columns decimal coefficients scale to a whole row: 2n >= m + 1.
      {"n > 0.5 * m;", "ub {n: -2.0, m: 1.0} <= -1.0"},
      {"0.5 * n - 0.25 * m < 1.1;", "ub {n: 2.0, m: -1.0} <= 4.0"},
      {"(x <= 1) * x <= 1;", "SemanticError: Weighted boolean sums require numeric weights"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rows_for(model_with(c.constraint)), Lines{c.error}) << c.constraint;
}

TEST(Dispatcher, EntryChecksAndUnknownNodes) {
  Value p_decl = Value::dict({{"type", "parameter_external"}, {"name", "p"}});
  Value decls = Value::list({dvar("x", "float"), p_decl});
  struct Case {
    const char* label;
    Value constr;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"a parameter without data", constraint("<=", name("x"), name("p")),
       "SemanticError: Constraint references parameter with no data provided"},
      {"an unknown node type", Value::dict({{"type", "soft_constraint"}}),
       "SemanticError: Semantic Error: Unsupported constraint type: soft_constraint"},
      {"an unknown operator", constraint("~", name("x"), num(1)),
       "SemanticError: Semantic Error: Unsupported operator in constraint: ~"},
      {"a forall without iterators",
       Value::dict(
           {{"type", "forall_constraint"}, {"constraint", constraint("<=", name("x"), num(1))}}),
       "SemanticError: Semantic Error: Unsupported forall_constraint type: missing iterators"},
      {"a forall without body",
       Value::dict({{"type", "forall_constraint"}, {"iterators", Value::list()}}),
       "SemanticError: Semantic Error: Unsupported forall_constraint type: missing constraint(s)"},
      {"a node without type", Value::dict({{"op", "<="}}), "KeyError: 'type'"},
  };
  for (const Case& c : cases) {
    auto gen =
        generator_with(model_ast(decls, Value::list({c.constr})), {{"x", Value(), Value(), false}});
    EXPECT_EQ(error_of([&] { gen->_build_constraints(); }), c.error) << c.label;
    EXPECT_EQ(gen->_allow_symbolic_bool, std::optional<bool>(false)) << c.label;
  }
}

TEST(Dispatcher, ForallUnrollsItsBodyPerCombination) {
  struct Case {
    const char* label;
    std::string mod;
    Lines rows;
  };
  const std::string head = R"(
    int T = 3;
    float demand[1..T] = [4, 7, 2];
    dvar float+ stock[1..T];
    dvar float+ make[1..T];
    dvar boolean pick[1..4];
    minimize 0;
    subject to {
  )";
  const std::vector<Case> cases = {
      {"a balance with t - 1",
       head + "forall(t in 2..T) stock[t] == stock[t-1] + make[t] - demand[t]; }",
       {"eq {stock_1: -1.0, stock_2: 1.0, make_2: -1.0} = -7.0",
        "eq {stock_2: -1.0, stock_3: 1.0, make_3: -1.0} = -2.0"}},
      {"a dependent range with a filter",
       head + "forall(i in 1..4, j in i+1..4 : j - i <= 1) pick[i] + pick[j] <= 1; }",
       {"ub {pick_1: 1.0, pick_2: 1.0} <= 1.0", "ub {pick_2: 1.0, pick_3: 1.0} <= 1.0",
        "ub {pick_3: 1.0, pick_4: 1.0} <= 1.0"}},
      {"nested blocks, the first iterator slowest",
       head + "forall(i in 1..2) { forall(j in 1..2) pick[i] - pick[j+2] <= 0; make[i] >= i; } }",
       {"ub {pick_1: 1.0, pick_3: -1.0} <= 0.0", "ub {pick_1: 1.0, pick_4: -1.0} <= 0.0",
        "ub {make_1: -1.0} <= -1.0", "ub {pick_2: 1.0, pick_3: -1.0} <= 0.0",
        "ub {pick_2: 1.0, pick_4: -1.0} <= 0.0", "ub {make_2: -1.0} <= -2.0"}},
  };
  for (const Case& c : cases) EXPECT_EQ(rows_for(c.mod), c.rows) << c.label;
}

TEST(Dispatcher, ForallShapesAndEnvironment) {
  Value body = constraint("<=", idx("x", {ref("i")}), name("i"));
  Value both = Value::dict({{"type", "forall_constraint"},
                            {"iterators", Value::list({iter("i", range_spec(num(1), num(2)))})},
                            {"constraint", body},
                            {"constraints", Value::list({constraint(">=", name("y"), num(9))})}});
  Value no_iterators =
      Value::dict({{"type", "forall_constraint"},
                   {"iterators", Value::list()},
                   {"constraints", Value::list({constraint(">=", name("y"), name("i"))})}});
  Value zero_filter =
      Value::dict({{"type", "forall_constraint"},
                   {"iterators", Value::list({iter("i", range_spec(num(1), num(3)))})},
                   {"index_constraint", bin("-", name("i"), num(2))},
                   {"constraint", body}});
  auto gen = generator_with(model_ast(Value::list({dvar("y", "float")}), Value::list()),
                            {{"x_1", Value(), Value(), false},
                             {"x_2", Value(), Value(), false},
                             {"x_3", Value(), Value(), false},
                             {"y", Value(), Value(), false}});
  gen->aux_created.emplace();
  ConstraintBuildState state(*gen);
  Value outer = env({{"i", 5}});
  state.handle_constraint(both, Value::dict());
  state.handle_constraint(no_iterators, outer);  // the body once, in a copy of the environment
  state.handle_constraint(zero_filter, Value::dict(), std::string("ignored prefix"));
  EXPECT_EQ(outer, env({{"i", 5}}));
  Rows rows = rows_of(state);
  using Row = std::map<std::int64_t, double>;
  EXPECT_EQ(rows.ub,
            (std::vector<Row>{{{0, 1.0}}, {{1, 1.0}}, {{3, -1.0}}, {{0, 1.0}}, {{2, 1.0}}}));
  EXPECT_EQ(rows.b_ub, (std::vector<double>{1.0, 2.0, -5.0, 1.0, 3.0}));

  // A filter that cannot be evaluated is an error, never a kept (or dropped) combination.
  Value missing_data =
      Value::dict({{"type", "forall_constraint"},
                   {"iterators", Value::list({iter("i", range_spec(num(1), num(2)))})},
                   {"index_constraint", bin(">", idx("w", {ref("i")}), num(0))},
                   {"constraint", body}});
  EXPECT_EQ(error_of([&] { state.handle_constraint(missing_data, Value::dict()); }),
            "SemanticError: Parameter or variable 'w' with indices [1] not found in environment.");
  EXPECT_EQ(state.b_ub.size(), 5u);
}

}  // namespace
}  // namespace zelmar::sparse_emitter::ctest

namespace zelmar::sparse_emitter::ctest {
namespace {

// A row over one column bounds it at every feasible point; later comparisons size their big-M
// from that bound.
TEST(Dispatcher, RowsOverOneColumnRecordItsBounds) {
  auto gen = generator_for(model_with("2 * n + 1 <= 7;\n-n <= 1;\n3 == m - 1;\nn + m <= 9;"));
  gen->_build_constraints();
  EXPECT_EQ(*gen->_collected_ubs->find("n"), 3.0);
  EXPECT_EQ(*gen->_collected_lbs->find("n"), -1.0);
  EXPECT_EQ(*gen->_collected_lbs->find("m"), 4.0);
  EXPECT_EQ(*gen->_collected_ubs->find("m"), 4.0);
  EXPECT_EQ(gen->_collected_ubs->find("x"), nullptr);
  // n - m ranges over [-5, -1]: M = 5 + 1.
  EXPECT_EQ(gen->_big_m_for_comparison(bin("<=", name("n"), name("m"))), 6.0);
}

}  // namespace
}  // namespace zelmar::sparse_emitter::ctest

namespace zelmar::sparse_emitter::ctest {
namespace {

// In a model with conditions, bounds stated anywhere (here after the condition, over a set) size
// the condition's big-M: no row carries the default 1e6.
TEST(Dispatcher, BoundsStatedLaterSizeTheBigMOfConditions) {
  auto gen = generator_for(R"(
    {string} S = {"a", "b"};
    dvar int load[S];
    minimize 0;
    subject to {
      load["a"] <= 1 || load["b"] >= 3;
      forall(s in S) load[s] <= 4;
      forall(s in S) 0 <= load[s];
    }
  )");
  gen->_build_constraints();
  EXPECT_EQ(*gen->_collected_ubs->find("load_a"), 4.0);
  EXPECT_EQ(*gen->_collected_lbs->find("load_b"), 0.0);
  Rows rows = rows_of(*gen);
  double largest = 0.0;
  for (const auto& row : rows.ub)
    for (const auto& [j, v] : row) largest = std::max(largest, std::fabs(v));
  EXPECT_LT(largest, 10.0);
}

TEST(Dispatcher, ConditionsOverDataAloneAreDecidedNow) {
  EXPECT_EQ(rows_for(model_with("(sum(i in 1..3) i < 4) == true;")), Lines{"ub {} <= -1.0"});
  EXPECT_EQ(rows_for(model_with("(sum(i in 1..3) i < 4) == false;")), Lines{"ub {} <= 0.0"});
  EXPECT_EQ(rows_for(model_with("(cap > 3 && half < 1) != (cap == 4);")), Lines{"ub {} <= -1.0"});
}

}  // namespace
}  // namespace zelmar::sparse_emitter::ctest
