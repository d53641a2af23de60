// Indexed names evaluated while a build runs take planned short ways (a variable's columns found
// by their index, a table parameter's element read from its nested lists). They must give exactly
// what the general resolution gives, errors included, for every kind of index, and must notice
// when what they learned no longer holds.
#include "columns_test_support.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/lookup_caches.hpp"

namespace zelmar::sparse_emitter::columns_test {
namespace {

const char* kModel = R"(
  int n = 2;
  range R = 3..5;
  {string} S = {"a", "b"};
  float a[R] = [10, 20, 30];
  float t[1..2][R] = [[1, 2, 3], [4, 5, 6]];
  float w[S] = [7, 8];
  dvar float+ x[1..2][R];
  dvar float+ cost_1[1..2];
  float cost[1..2][1..2] = [[1, 2], [3, 4]];
  dvar float+ v[S];
  minimize 0;
  subject to { }
)";

// The evaluation of `expr` as text: the pair, or the error.
std::string outcome(SciPyCSCCodeGenerator& gen, const Value& expr, const Value& env) {
  try {
    return pair_text(gen._eval_expr(expr, env));
  } catch (const PyError& e) {
    return e.type_name() + ": " + e.what();
  }
}

Value env_of(std::initializer_list<std::pair<Value, Value>> bindings) {
  return Value::dict(bindings);
}

TEST(PlannedLookups, GiveWhatTheGeneralResolutionGives) {
  auto [ast, data] = parse(kModel);
  SciPyCSCCodeGenerator gen(ast, data);
  gen._generate_data_declarations(gen.data_dict);
  gen._build_variables();
  struct Case {
    const char* what;
    Value expr;
    Value env;
  };
  const Case cases[] = {
      {"a column by loop variables", idx("x", {ref("i"), ref("r")}), env_of({{"i", 2}, {"r", 4}})},
      {"a column by a data scalar and a literal", idx("x", {ref("n"), lit_idx(5)}), env_of({})},
      {"a literal outside the range", idx("x", {lit_idx(1), ref("n")}), env_of({})},
      {"an index outside the range", idx("x", {ref("i"), ref("r")}), env_of({{"i", 3}, {"r", 4}})},
      {"a bool index", idx("x", {ref("i"), ref("r")}), env_of({{"i", true}, {"r", 5}})},
      {"a whole float index", idx("x", {ref("i"), ref("r")}), env_of({{"i", 2.0}, {"r", 3}})},
      {"a fractional index", idx("x", {ref("i"), ref("r")}), env_of({{"i", 1.5}, {"r", 3}})},
      {"a numeral text index", idx("x", {ref("i"), ref("r")}), env_of({{"i", "2"}, {"r", 3}})},
      {"too few indices", idx("x", {ref("i")}), env_of({{"i", 1}})},
      {"a table element", idx("t", {ref("i"), ref("r")}), env_of({{"i", 2}, {"r", 5}})},
      {"a table element past its data", idx("t", {ref("i"), ref("r")}),
       env_of({{"i", 2}, {"r", 6}})},
      {"a range parameter", idx("a", {ref("r")}), env_of({{"r", 3}})},
      {"a range parameter below its range", idx("a", {ref("r")}), env_of({{"r", 2}})},
      {"a parameter spelled like columns", idx("cost", {ref("i"), ref("j")}),
       env_of({{"i", 1}, {"j", 2}})},
      {"a parameter over a set", idx("w", {ref("s")}), env_of({{"s", "b"}})},
      {"a variable over a set", idx("v", {ref("s")}), env_of({{"s", "a"}})},
      {"an unknown name", idx("nope", {ref("i")}), env_of({{"i", 1}})},
      {"a product of both",
       bin("*", idx("t", {ref("i"), ref("r")}), idx("x", {ref("i"), ref("r")})),
       env_of({{"i", 1}, {"r", 3}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string general = outcome(gen, c.expr, c.env);
    BuildScope build(gen);
    // Twice: the first evaluation makes the plan, the second uses what it learned.
    EXPECT_EQ(outcome(gen, c.expr, c.env), general);
    EXPECT_EQ(outcome(gen, c.expr, c.env), general);
  }
}

TEST(PlannedLookups, NoticeWhenTheColumnsChange) {
  auto [ast, data] = parse(kModel);
  // `planned` learns during one build while its columns change under it; `general` sees the same
  // changes outside any build.
  SciPyCSCCodeGenerator planned(ast.clone(), data.clone());
  SciPyCSCCodeGenerator general(ast.clone(), data.clone());
  for (SciPyCSCCodeGenerator* g : {&planned, &general}) {
    g->_generate_data_declarations(g->data_dict);
    g->_build_variables();
  }
  const Value column = idx("x", {ref("i"), ref("r")});
  const Value element = idx("t", {ref("i"), ref("r")});
  const Value env = env_of({{"i", 2}, {"r", 4}});
  BuildScope build(planned);
  auto agree = [&](const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(outcome(planned, column, env), outcome(general, column, env));
    EXPECT_EQ(outcome(planned, element, env), outcome(general, element, env));
  };
  agree("as built");
  EXPECT_EQ(outcome(planned, column, env), "({'x_2_4': 1.0}, 0.0)");
  EXPECT_EQ(outcome(planned, element, env), "({}, 5.0)");
  for (SciPyCSCCodeGenerator* g : {&planned, &general}) g->var_indices.erase("x_1_3");
  agree("an earlier column erased: every later one moves up");
  EXPECT_EQ(outcome(planned, column, env), "({'x_2_4': 1.0}, 0.0)");
  for (SciPyCSCCodeGenerator* g : {&planned, &general}) g->var_indices.erase("x_2_4");
  agree("the column itself erased");
  EXPECT_EQ(outcome(planned, column, env),
            "SemanticError: Parameter or variable 'x' with indices [2, 4] not found in "
            "environment.");
  // A column whose name reads like one of the table's elements.
  for (SciPyCSCCodeGenerator* g : {&planned, &general})
    g->var_indices.set("t_2_4", static_cast<std::int64_t>(g->var_names.size()));
  agree("a column named like an element");
  EXPECT_EQ(outcome(planned, element, env), "({'t_2_4': 1.0}, 0.0)");
}

TEST(PlannedLookups, FollowADataMappingConvertedDuringTheBuild) {
  // A flat key/value list is turned into a mapping (in the data) by the first look-up that reads
  // it; what the build learned before must not outlive that.
  auto [ast, unused] = parse(R"(
    float p[1..2] = ...;
    dvar float+ y[1..2];
    minimize 0;
    subject to { }
  )",
                             std::string("p = [5, 6];\n"));
  // The caller's data mapping holds p as a flat key/value list.
  const Value data = Value::dict({{"p", list({list({1}), Value(5), list({2}), Value(6)})}});
  SciPyCSCCodeGenerator general(ast.clone(), data.clone());
  general._build_variables();
  const Value expr = bin("*", idx("p", {ref("s")}), idx("y", {ref("s")}));
  const std::string a = outcome(general, expr, env_of({{"s", 1}}));
  const std::string b = outcome(general, expr, env_of({{"s", 2}}));
  EXPECT_EQ(a, "({'y_1': 5.0}, 0.0)");
  EXPECT_EQ(b, "({'y_2': 6.0}, 0.0)");
  SciPyCSCCodeGenerator planned(ast.clone(), data.clone());
  planned._build_variables();
  BuildScope build(planned);
  EXPECT_EQ(outcome(planned, expr, env_of({{"s", 1}})), a);
  EXPECT_EQ(outcome(planned, expr, env_of({{"s", 2}})), b);
  EXPECT_TRUE(planned.data_dict.at("p").is_dict());
}

}  // namespace
}  // namespace zelmar::sparse_emitter::columns_test
