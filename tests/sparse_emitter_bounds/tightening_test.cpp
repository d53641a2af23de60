// Column bounds narrowed from constraints. Every expected bound below is what the constraint
// itself imposes on its column, intersected with what the column had; a constraint that does not
// bound one column by a constant known here changes nothing (its rows still hold later).
#include <cmath>
#include <limits>

#include "bounds_test_support.hpp"

namespace zelmar::sparse_emitter::bounds_test {
namespace {

const char* kDeclarations =
    "int m = 3;\n"
    "int p = 7;\n"
    "range R = 1..3;\n"
    "range Rm = 1..m;\n"
    "{int} S = {1, 2};\n"
    "dvar float x;\n"
    "dvar int+ n;\n"
    "dvar boolean b;\n"
    "dvar float+ y[1..4];\n"
    "dvar int z[1..2][1..2];\n"
    "minimize x;\n"
    "subject to {\n";

// The bounds every column has from its type alone.
const std::map<std::string, std::string> kDeclared = {
    {"x", "[None, None]"},     {"n", "[0, None]"},        {"b", "[0, 1]"},
    {"y_1", "[0, None]"},      {"y_2", "[0, None]"},      {"y_3", "[0, None]"},
    {"y_4", "[0, None]"},      {"z_1_1", "[None, None]"}, {"z_1_2", "[None, None]"},
    {"z_2_1", "[None, None]"}, {"z_2_2", "[None, None]"},
};

struct TightenCase {
  const char* constraints;
  std::map<std::string, std::string> changed;  // every other column keeps its declared bounds
};

void expect_bounds(const SciPyCSCCodeGenerator& gen,
                   const std::map<std::string, std::string>& changed) {
  for (const auto& [column, declared] : kDeclared) {
    auto it = changed.find(column);
    EXPECT_EQ(bounds_of(gen, column), it == changed.end() ? declared : it->second) << column;
  }
}

TEST(BoundTightening, SimpleConstraintsOnOneColumn) {
  const TightenCase cases[] = {
      {"x <= 5;", {{"x", "[None, 5.0]"}}},
      {"x <= 5; x <= 3;", {{"x", "[None, 3.0]"}}},
      {"x <= 3; x <= 5;", {{"x", "[None, 3.0]"}}},
      {"x <= 3; x <= 5; x <= 7;", {{"x", "[None, 3.0]"}}},
      {"n >= 2;", {{"n", "[2.0, None]"}}},
      {"n >= -4;", {}},
      {"b <= 0.5;", {{"b", "[0, 0.0]"}}},
      {"b >= 0;", {}},
      {"x >= -2; x <= 3.5;", {{"x", "[-2.0, 3.5]"}}},
      {"x <= p;", {{"x", "[None, 7.0]"}}},
      {"x <= p - 2*m;", {{"x", "[None, 1.0]"}}},
      {"y[3] >= 2;", {{"y_3", "[2.0, None]"}}},
      {"z[2][1] <= -1;", {{"z_2_1", "[None, -1.0]"}}},
      // Nothing to read: strict or negated comparisons, a constant on the left, a column on the
      // right, an expression or parentheses on the left, an implication.
      {"x < 5; x > 5; x != 5;", {}},
      {"5 >= x;", {}},
      {"x <= n;", {}},
      {"x + 0 <= 5;", {}},
      {"(x) <= 2;", {}},
      {"b == 1 => x <= 3;", {}},
  };
  for (const TightenCase& c : cases) {
    SCOPED_TRACE(c.constraints);
    auto gen = columns_of(std::string(kDeclarations) + c.constraints + "\n}\n");
    expect_bounds(*gen, c.changed);
  }
}

TEST(BoundTightening, AnEqualityIntersectsInsteadOfReplacing) {
  // An equality can only narrow: x >= 6 and x == 4 leave [6, 4], an empty box, and a boolean (or
  // a non-negative column) fixed outside its type keeps its type's side; an integer column fixed
  // to 2.5 has the whole values 3..2, none. Crossed bounds make the solver report the model
  // infeasible, which it is.
  const TightenCase cases[] = {
      {"x == 4;", {{"x", "[4.0, 4.0]"}}},         {"x == 4; x <= 2;", {{"x", "[4.0, 2.0]"}}},
      {"x >= 6; x == 4;", {{"x", "[6.0, 4.0]"}}}, {"x == 4; x == 4;", {{"x", "[4.0, 4.0]"}}},
      {"x == 4; x == 5;", {{"x", "[5.0, 4.0]"}}}, {"b == 5;", {{"b", "[5.0, 1]"}}},
      {"b == 1;", {{"b", "[1.0, 1]"}}},           {"b == 0;", {{"b", "[0, 0.0]"}}},
      {"n == -3;", {{"n", "[0, -3.0]"}}},         {"n == 2.5;", {{"n", "[3.0, 2.0]"}}},
  };
  for (const TightenCase& c : cases) {
    SCOPED_TRACE(c.constraints);
    auto gen = columns_of(std::string(kDeclarations) + c.constraints + "\n}\n");
    expect_bounds(*gen, c.changed);
  }
}

TEST(BoundTightening, ForallBlocksOverLiteralRangesCountInstanceByInstance) {
  const TightenCase cases[] = {
      {"forall(i in 1..3) y[i] <= 10;",
       {{"y_1", "[0, 10.0]"}, {"y_2", "[0, 10.0]"}, {"y_3", "[0, 10.0]"}}},
      {"forall(i in R) y[i] <= 10;",
       {{"y_1", "[0, 10.0]"}, {"y_2", "[0, 10.0]"}, {"y_3", "[0, 10.0]"}}},
      {"forall(i in 1..2) y[i] <= 2*i + 1;", {{"y_1", "[0, 3.0]"}, {"y_2", "[0, 5.0]"}}},
      {"forall(i in 1..3) y[i+1] <= i;",
       {{"y_2", "[0, 1.0]"}, {"y_3", "[0, 2.0]"}, {"y_4", "[0, 3.0]"}}},
      {"forall(i in 1..4: i != 2) y[i] >= 1;",
       {{"y_1", "[1.0, None]"}, {"y_3", "[1.0, None]"}, {"y_4", "[1.0, None]"}}},
      {"forall(i in 1..2) { y[i] <= 4; y[i] >= 1; }",
       {{"y_1", "[1.0, 4.0]"}, {"y_2", "[1.0, 4.0]"}}},
      {"forall(i in 1..2) forall(j in 1..2) z[i][j] <= i;",
       {{"z_1_1", "[None, 1.0]"},
        {"z_1_2", "[None, 1.0]"},
        {"z_2_1", "[None, 2.0]"},
        {"z_2_2", "[None, 2.0]"}}},
      {"forall(i in 1..2, j in 1..2) z[i][j] <= i + 10*j;",
       {{"z_1_1", "[None, 11.0]"},
        {"z_1_2", "[None, 21.0]"},
        {"z_2_1", "[None, 12.0]"},
        {"z_2_2", "[None, 22.0]"}}},
      {"forall(i in 1..2, j in 1..2: i != j) z[i][j] >= 0;",
       {{"z_1_2", "[0.0, None]"}, {"z_2_1", "[0.0, None]"}}},
      {"forall(i in 1..2) x >= i;", {{"x", "[2.0, None]"}}},
      // The compiler core folds constant range bounds into literals.
      {"forall(i in 1..m) y[i] <= 10;",
       {{"y_1", "[0, 10.0]"}, {"y_2", "[0, 10.0]"}, {"y_3", "[0, 10.0]"}}},
      {"forall(i in Rm) y[i] <= 10;",
       {{"y_1", "[0, 10.0]"}, {"y_2", "[0, 10.0]"}, {"y_3", "[0, 10.0]"}}},
      {"forall(i in -1..2) y[i+2] <= 10;",
       {{"y_1", "[0, 10.0]"}, {"y_2", "[0, 10.0]"}, {"y_3", "[0, 10.0]"}, {"y_4", "[0, 10.0]"}}},
      // Domains that are not literal integer ranges give nothing here.
      {"forall(i in S) y[i] <= 10;", {}},
      {"forall(i in 3..1) y[i] <= 10;", {}},
      {"forall(i in 1..2, j in i..2) z[i][j] <= 5;", {}},
  };
  for (const TightenCase& c : cases) {
    SCOPED_TRACE(c.constraints);
    auto gen = columns_of(std::string(kDeclarations) + c.constraints + "\n}\n");
    expect_bounds(*gen, c.changed);
  }
}

TEST(BoundTightening, RangesWhoseBoundsAreNoLiteralsGiveNothing) {
  auto gen = columns_of("int m = ...;\ndvar float+ y[1..3];\nminimize y[1];\n", "m = 3;\n");
  // An inline range whose end names the parameter (the compiler core would fold it).
  gen->ast.at("declarations")
      .as_list()
      .items.push_back(node({{"type", "range_declaration_inline"},
                             {"name", "Q"},
                             {"start", num(1)},
                             {"end", name("m")}}));
  const std::string before = bounds_text(gen->bounds);
  auto block = [&](Value range) {
    return node({{"type", "forall_constraint"},
                 {"iterators", list({node({{"iterator", "i"}, {"range", range}})})},
                 {"constraint", constraint("<=", idx("y", {ref("i")}), num(1))}});
  };
  auto spec = [&](Value s, Value e) {
    return node({{"type", "range_specifier"}, {"start", s}, {"end", e}});
  };
  const Value cases[] = {
      spec(num(1), name("m")),
      spec(node({{"type", "uminus"}, {"value", num(1)}}), num(2)),
      spec(num(1), bin("+", num(1), num(1))),
      node({{"type", "named_range"}, {"name", "Q"}}),
      node({{"type", "named_range"}, {"name", "Nowhere"}}),
      node({{"type", "named_set"}, {"name", "S"}}),
      spec(num(Value("one")), num(2)),
  };
  for (const Value& range : cases) {
    SCOPED_TRACE(py_repr(range));
    std::vector<BoundPair> bounds = gen->bounds;
    gen->_tighten_bounds_from_constraints(bounds, gen->var_names, gen->var_indices,
                                          list({block(range)}));
    EXPECT_EQ(bounds_text(bounds), before);
  }
  // Literal members in other spellings: a plain number, a numeral text.
  std::vector<BoundPair> bounds = gen->bounds;
  gen->_tighten_bounds_from_constraints(bounds, gen->var_names, gen->var_indices,
                                        list({block(spec(Value(2), num(Value("3"))))}));
  EXPECT_EQ(bounds_text(bounds), "[[0, None], [0, 1.0], [0, 1.0]]");
}

TEST(BoundTightening, NamesThatAreNoColumnOfTheConstrainedVariableGiveNothing) {
  auto gen = columns_of("float q[1..2] = [1, 2];\ndvar float x;\ndvar float q_1;\nminimize x;\n");
  const std::string before = bounds_text(gen->bounds);
  const Value x = name("x");
  auto forall_x = [&](Value body) {
    return node({{"type", "forall_constraint"},
                 {"iterators", list({node({{"iterator", "x"},
                                           {"range", node({{"type", "range_specifier"},
                                                           {"start", num(1)},
                                                           {"end", num(2)}})}})})},
                 {"constraint", body}});
  };
  const Value cases[] = {
      // The loop variable x hides the column x: x <= 0 there says 1 <= 0, nothing of the column.
      forall_x(constraint("<=", x, num(0))),
      // q[1] is parameter data; q_1 is an unrelated column that shares its written form.
      constraint("<=", idx("q", {lit_idx(1)}), num(0)),
      // A name that is no column at all.
      constraint("<=", name("nowhere"), num(0)),
      // A constant that is no finite number.
      constraint("<=", x, num(std::numeric_limits<double>::infinity())),
      constraint(">=", x, num(std::nan(""))),
  };
  for (const Value& c : cases) {
    SCOPED_TRACE(py_repr(c));
    std::vector<BoundPair> bounds = gen->bounds;
    gen->_tighten_bounds_from_constraints(bounds, gen->var_names, gen->var_indices, list({c}));
    EXPECT_EQ(bounds_text(bounds), before);
  }
}

TEST(BoundTightening, AnUndecidableIndexConditionBoundsNoInstance) {
  // Whether an instance belongs to the block is unknown when its condition cannot be evaluated
  // here, so that instance gives no bound; the dispatcher decides it when it lowers the rows.
  auto gen = columns_of("dvar float+ y[1..3];\nminimize y[1];\n");
  Value block = node(
      {{"type", "forall_constraint"},
       {"iterators",
        list({node({{"iterator", "i"},
                    {"range",
                     node({{"type", "range_specifier"}, {"start", num(1)}, {"end", num(3)}})}})})},
       {"index_constraint", node({{"type", "no_such_node"}})},
       {"constraint", constraint("<=", idx("y", {ref("i")}), num(1))}});
  std::vector<BoundPair> bounds = gen->bounds;
  gen->_tighten_bounds_from_constraints(bounds, gen->var_names, gen->var_indices, list({block}));
  EXPECT_EQ(bounds_text(bounds), "[[0, None], [0, None], [0, None]]");
  // A decidable condition is applied.
  block.set("index_constraint", untyped_bin("!=", name("i"), num(2)));
  gen->_tighten_bounds_from_constraints(bounds, gen->var_names, gen->var_indices, list({block}));
  EXPECT_EQ(bounds_text(bounds), "[[0, 1.0], [0, None], [0, 1.0]]");
}

TEST(BoundTightening, ErrorsOfMalformedConstraintsLeaveEveryBoundAsItWas) {
  auto gen = columns_of("dvar float x;\ndvar float+ y[1..2];\nminimize x;\n");
  const Value fine = constraint("<=", name("x"), num(5));
  struct Case {
    Value constr;
    const char* error;
  };
  const Case cases[] = {
      {node({{"op", "<="}, {"left", name("x")}, {"right", num(1)}}), "KeyError: 'type'"},
      {node({{"type", "constraint"}, {"op", "<="}, {"right", num(1)}}), "KeyError: 'left'"},
      // An index the evaluator cannot read: the name lookup reports it.
      {constraint("<=", idx("y", {node({{"type", "no_such_index"}})}), num(1)),
       "SemanticError: Semantic Error: Unsupported index expr type: no_such_index"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    std::vector<BoundPair> bounds = gen->bounds;
    EXPECT_EQ(error_of([&] {
                gen->_tighten_bounds_from_constraints(bounds, gen->var_names, gen->var_indices,
                                                      list({fine, c.constr}));
              }),
              c.error);
    EXPECT_EQ(bounds_text(bounds), "[[None, None], [0, None], [0, None]]");
  }
  std::vector<BoundPair> bounds = gen->bounds;
  gen->_tighten_bounds_from_constraints(bounds, gen->var_names, gen->var_indices, list({}));
  EXPECT_EQ(bounds_text(bounds), "[[None, None], [0, None], [0, None]]");
}

TEST(BoundTightening, DeclaredRangesOfVariablesBecomeBounds) {
  auto gen = columns_of(
      "dvar int k in 0..10;\ndvar float g in -2.5..4;\nminimize k;\n"
      "subject to { k <= 7; }\n");
  EXPECT_EQ(bounds_text(gen->bounds), "[[0.0, 7.0], [-2.5, 4.0]]");
}

}  // namespace
}  // namespace zelmar::sparse_emitter::bounds_test
