// Models without constraints, from OPL text through the compiler core and the SciPy back end,
// solved by the real SciPy. Only the variable types bound the columns, so each optimum follows
// from the signs of the objective's coefficients; it is worked out by hand beside each case.
#include <cmath>
#include <map>

#include "columns_test_support.hpp"

namespace zelmar::sparse_emitter::columns_test {
namespace {

struct SolveCase {
  const char* what;
  const char* mod;
  const char* dat;  // nullptr: no data file
  double objective;
  std::map<std::string, double> solution;  // every column of the model
};

TEST(ColumnsEndToEnd, ModelsWithoutConstraintsReachTheirOptimum) {
  const SolveCase cases[] = {
      {// Take every positive weight and the flag: 2 + 1 + 5 - 2 = 6.
       "booleans weighted by data",
       "float w[1..4] = [2, 1, -0.5, -1];\n"
       "dvar boolean b[1..4];\n"
       "dvar boolean pick;\n"
       "maximize sum(i in 1..4) w[i] * b[i] + 5 * pick - 2;\n",
       nullptr,
       6.0,
       {{"b_1", 1}, {"b_2", 1}, {"b_3", 0}, {"b_4", 0}, {"pick", 1}}},
      {// Positive costs on non-negative columns: buy nothing; the constant remains.
       "non-negative columns over a set from the data file",
       "{string} Foods = ...;\n"
       "float cost[Foods] = ...;\n"
       "dvar float+ buy[Foods];\n"
       "dvar int+ trucks;\n"
       "minimize sum(f in Foods) cost[f] * buy[f] + 40 * trucks + 12.5;\n",
       "Foods = {\"bread\", \"milk\"};\ncost = [2, 3];\n",
       12.5,
       {{"buy_bread", 0}, {"buy_milk", 0}, {"trucks", 0}}},
      {// Use the arcs with a positive gain: 4 + 1.5.
       "a boolean per tuple, weighted by a field",
       "tuple Arc { string src; string dst; float gain; }\n"
       "{Arc} Arcs = ...;\n"
       "dvar boolean use[Arcs];\n"
       "maximize sum(a in Arcs) a.gain * use[a];\n",
       "Arcs = {<\"a\", \"b\", 4.0>, <\"b\", \"c\", -2.0>, <\"a\", \"c\", 1.5>};\n",
       5.5,
       {{"use[('a', 'b', 4.0)]", 1}, {"use[('b', 'c', -2.0)]", 0}, {"use[('a', 'c', 1.5)]", 1}}},
      {// x where p > 0 (1 + 2); y where q < 0, since it is subtracted (+1): 4.
       "a sum minus a sum, maximised",
       "int p[1..3] = [1, -1, 2];\n"
       "int q[1..3] = [-1, 2, 1];\n"
       "dvar boolean x[1..3];\n"
       "dvar boolean y[1..3];\n"
       "maximize sum(i in 1..3) p[i] * x[i] - sum(i in 1..3) q[i] * y[i];\n",
       nullptr,
       4.0,
       {{"x_1", 1}, {"x_2", 0}, {"x_3", 1}, {"y_1", 1}, {"y_2", 0}, {"y_3", 0}}},
      {// 10 minus the largest attainable sum (1 + 2): 7.
       "a number minus a sum, minimised",
       "int p[1..3] = [1, -1, 2];\n"
       "dvar boolean x[1..3];\n"
       "minimize 10 - sum(i in 1..3) p[i] * x[i];\n",
       nullptr,
       7.0,
       {{"x_1", 1}, {"x_2", 0}, {"x_3", 1}}},
      {// A sum plus a constant, over a range given in the data file: take the one negative
       // coefficient, -2 + 1 = -1.
       "a named range from the data file",
       "range R = ...;\n"
       "float c[R] = ...;\n"
       "dvar boolean x[R];\n"
       "minimize sum(r in R) c[r] * x[r] + 1;\n",
       "R = 2..4;\nc = [1, -2, 3];\n",
       -1.0,
       {{"x_2", 0}, {"x_3", 1}, {"x_4", 0}}},
      {// Only i = 1 passes the filter: two terms, each contributing its constant 1.
       "a filtered sum with a constant in its body",
       "{string} S = {\"a\", \"b\"};\n"
       "dvar int+ n[1..2][S];\n"
       "minimize sum(i in 1..2, s in S: i == 1) (n[i][s] + 1);\n",
       nullptr,
       2.0,
       {{"n_1_a", 0}, {"n_1_b", 0}, {"n_2_a", 0}, {"n_2_b", 0}}},
  };
  for (const SolveCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string script =
        compile_script(c.mod, c.dat ? std::optional<std::string>(c.dat) : std::nullopt);
    nlohmann::json out = solve(script);
    ASSERT_TRUE(out.is_object()) << script;
    ASSERT_EQ(out["status"], "OPTIMAL") << out.dump();
    EXPECT_NEAR(out["objective_value"].get<double>(), c.objective, 1e-6);
    const nlohmann::json& solution = out["solution"];
    EXPECT_EQ(solution.size(), c.solution.size()) << solution.dump();
    for (const auto& [column, value] : c.solution) {
      ASSERT_TRUE(solution.contains(column)) << column << " in " << solution.dump();
      EXPECT_NEAR(solution[column].get<double>(), value, 1e-6) << column;
    }
  }
}

}  // namespace
}  // namespace zelmar::sparse_emitter::columns_test
