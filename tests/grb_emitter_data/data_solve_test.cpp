// Models with data solved through both back ends, each to the optimum worked out by hand: the
// shapes whose keys or positions the script used to misread (ranges not from 1, tuple keys, text
// keys beyond the basic plane, keyed tuple arrays, keyed rows given by position, ranges from the
// data).
#include <gtest/gtest.h>

#include "grb_emitter/solve_support.hpp"

namespace zelmar::grb_emitter::data_testing {
namespace {

// One model, its data and the single number both solvers must return. A misread key has to change
// that number for the case to be of use. In the keyed tuple array case, arr read by key gives 1 *
// 5 * 1 + 2 * 3 * 4 = 29, while taking the entries in the order written would give 1 * 3 * 4 + 2 *
// 5 * 1 = 22.
struct SolveCase {
  // Printed with the solver's name when a check fails; all cases share one test, so nothing else
  // in the message tells them apart.
  const char* what;
  // Model text. The declarations written as `= ...` are the ones that dat must fill.
  const char* mod;
  // Data text, in the notation the case is about: plain lists are matched by position, `#[key:
  // value]#` entries by key, whatever order they stand in.
  const char* dat;
  // Exact optimum. Where the objective is mostly data, the factors 10 and 100 keep the terms
  // apart, so that one wrong entry can't hide behind another. In the last case the right reading
  // gives 1 + 4 + 30 + 100 = 135; the rows of f taken by position would give 1 + 1 + 60 + 100 =
  // 162.
  double objective;
};

// Some constraints exist only to push the solver off the choice it would make freely, so that a
// lost or misread bound shows. In case 6, c[0] / 3 = 3 / 3 = 1 forces x[0] to 1 and uses up the
// sum, giving 3 where the free optimum is 7. In case 7 the filter arr[k].src == "b" must pick k =
// 2, so t <= 2 / 4 and the total is 22.5; reading arr in written order would pick k = 1 and give
// 22.25.
TEST(DataSolve, BothBackEndsReachTheOptimumWorkedOutByHand) {
  // Optima: (1) the largest of c (7) and of m (9); (2) w = 5 in full and half of w = 3; (3)
  // x["\xF0\x9F\x98\x80"] is forced to 1, its price 4; (4) 1 * 5 * 1 + 2 * 3 * 4; (5) 1 + 2 +
  // 10 * 3; (6) x[0] is forced to 1 by c[0] / 3, its price 3; (7) q[b][3] + r[a][y] + f[<b,c>][1]
  // + w[<a,b>] = 6 + 2 + 4 + 10, and t = 1/2 because arr[2] is <b, c>; (8) a[2][-1][20] = 2 is
  // forced, then the largest of a[3] (8); (9) the items of values 40 and 50 (weights 4 and 3);
  // (10) 1 + g[y][<a,b>] + 10 * h[<b,c>][x] = 1 + 3 + 70; (11) 1 + f[<b,c>][0] + 10 * f[<a,b>][2]
  // + 100 * g[<a,b>][y] = 1 + 4 + 30 + 100.
  const SolveCase cases[] = {
      {"lists over ranges that start at 0 and at 5, in one and two dimensions",
       "range R = 0..2; range C = 5..6;\n"
       "float c[R] = ...; float m[R][C] = ...;\n"
       "dvar float x[R] in 0..1; dvar float y[R][C] in 0..1;\n"
       "maximize sum(i in R) c[i] * x[i] + sum(i in R, j in C) m[i][j] * y[i][j];\n"
       "subject to { sum(i in R) x[i] <= 1; sum(i in R, j in C) y[i][j] <= 1; }\n"
       "",
       "c = [3, 7, 5]; m = [[1, 2], [9, 4], [6, 8]];", 16},
      {"data over a set of tuples, keyed by the tuples",
       "tuple E {string i; string j;} {E} A = ...; float w[A] = ...;\n"
       "dvar float f[A] in 0..1;\n"
       "maximize sum(a in A) w[a] * f[a];\n"
       "subject to { sum(a in A) f[a] <= 1.5; }\n"
       "",
       "A = {<\"a\",\"b\">, <\"b\",\"c\">, <\"c\",\"a\">}; w = [2, 5, 3];", 6.5},
      {"strings with quotes and a character beyond the basic plane as keys",
       "{string} S = ...; float p[S] = ...; float q[S][S] = ...;\n"
       "dvar float x[S] in 0..1;\n"
       "maximize sum(s in S) p[s] * x[s];\n"
       "subject to { sum(s in S) x[s] <= 1; x[\"\xF0\x9F\x98\x80"
       "\"] >= q[\"\xF0\x9F\x98\x80"
       "\"][\"it's\"] / 10; }\n"
       "",
       "S = {\"\xF0\x9F\x98\x80"
       "\", \"it's\", \"say \\\"hi\\\"\"}; p = [4, 6, 5]; q = [[0, 10, 0], [0, 0, 0], [0, 0, 0]];",
       4},
      {"a keyed tuple array given in another order than its index set",
       "tuple P {float c; float u;} {int} K = {1, 2}; P arr[K] = ...;\n"
       "dvar float+ x[K];\n"
       "maximize sum(k in K) k * arr[k].c * x[k];\n"
       "subject to { forall(k in K) x[k] <= arr[k].u; }\n"
       "",
       "arr = #[2: <3, 4>, 1: <5, 1>]#;", 29},
      {"positional rows whose entries are keyed by another set's elements",
       "{string} B = {\"x\", \"y\"}; float h[1..2][B] = ...;\n"
       "dvar float+ t;\n"
       "maximize t + h[1][\"y\"] + 10 * h[2][\"x\"];\n"
       "subject to { t <= 1; }\n"
       "",
       "h = [#[y: 2, x: 1]#, #[y: 4, x: 3]#];", 33},
      {"a list over a range from 0 given in the data",
       "range R = ...; float c[R] = ...;\n"
       "dvar float+ x[R];\n"
       "maximize sum(i in R) c[i] * x[i];\n"
       "subject to { sum(i in R) x[i] <= 1; x[0] >= c[0] / 3; }\n"
       "",
       "R = 0..2; c = [3, 7, 5];", 3},
      {"the SciPy back end's data-section fixture, with a variable: sets, rows by position and by "
       "key, a tuple array keyed out of order",
       "{string} S = ...;\n"
       "range R = 1..3;\n"
       "{string} C = {\"x\", \"y\"};\n"
       "tuple Arc { string src; string dst; }\n"
       "{int} K = {1, 2};\n"
       "Arc arr[K] = ...;\n"
       "{Arc} Arcs = {<\"a\", \"b\">, <\"b\", \"c\">};\n"
       "float q[S][R] = ...;\n"
       "float r[S][C] = ...;\n"
       "float f[Arcs][R] = ...;\n"
       "float w[Arcs] = [10, 20];\n"
       "dvar float+ t;\n"
       "maximize t + q[\"b\"][3] + r[\"a\"][\"y\"] + f[<\"b\", \"c\">][1] + w[<\"a\", \"b\">];\n"
       "subject to { t <= 1; forall(k in K : arr[k].src == \"b\") t <= k / 4; }\n"
       "",
       "S = {a b};\n"
       "arr = #[2: <b, c>, 1: <a, b>]#;\n"
       "q = [[1 2 3] [4 5 6]];\n"
       "r = #[b: [3 4], a: [1 2]]#;\n"
       "f = [[1 2 3] [4 5 6]];",
       22.5},
      {"three dimensions over ranges from 2 and from -1 and an int set, as nested lists",
       "range I = 2..3;\n"
       "range J = -1..0;\n"
       "{int} K = {10, 20};\n"
       "float a[I][J][K] = ...;\n"
       "dvar float x[I][J][K] in 0..1;\n"
       "maximize sum(i in I, j in J, k in K) a[i][j][k] * x[i][j][k];\n"
       "subject to {\n"
       "  forall(i in I) sum(j in J, k in K) x[i][j][k] <= 1;\n"
       "  x[2][-1][20] == 1;\n"
       "}\n"
       "",
       "a = [[[1, 2], [3, 4]], [[5, 6], [7, 8]]];", 10},
      {"a tuple array whose text fields hold quotes and letters outside ASCII",
       "tuple Item { string label; float value; float weight; }\n"
       "{string} Ids = ...;\n"
       "Item items[Ids] = ...;\n"
       "float capacity = ...;\n"
       "dvar boolean take[Ids];\n"
       "maximize sum(i in Ids) items[i].value * take[i];\n"
       "subject to { sum(i in Ids) items[i].weight * take[i] <= capacity; }\n"
       "",
       "Ids = {\"i1\", \"i2\", \"i3\", \"i4\"};\n"
       "items = [<\"it's\", 10, 5>, <\"say \\\"hi\\\"\", 40, 4>, <\"caf\xC3\xA9"
       "\", 30, 6>, <\"\xF0\x9F\x98\x80"
       "\", 50, 3>];\n"
       "capacity = 10;",
       90},
      {"nested lists over a tuple set written in the model, as either dimension",
       "tuple Arc { string src; string dst; }\n"
       "{Arc} Arcs = {<\"a\", \"b\">, <\"b\", \"c\">};\n"
       "{string} S = {\"x\", \"y\"};\n"
       "float g[S][Arcs] = ...;\n"
       "float h[Arcs][S] = ...;\n"
       "dvar float+ t;\n"
       "maximize t + g[\"y\"][<\"a\", \"b\">] + 10 * h[<\"b\", \"c\">][\"x\"];\n"
       "subject to { t <= 1; }\n"
       "",
       "g = [[1, 2], [3, 4]]; h = [[5, 6], [7, 8]];", 74},
      {"rows keyed by a tuple set's elements, over a range from 0 and over a set, by position and "
       "by key",
       "tuple Arc { string src; string dst; }\n"
       "{Arc} Arcs = {<\"a\", \"b\">, <\"b\", \"c\">};\n"
       "range R = 0..2;\n"
       "float f[Arcs][R] = ...;\n"
       "{string} S = {\"x\", \"y\"};\n"
       "float g[Arcs][S] = ...;\n"
       "dvar float+ t;\n"
       "maximize t + f[<\"b\", \"c\">][0] + 10 * f[<\"a\", \"b\">][2] + 100 * g[<\"a\", "
       "\"b\">][\"y\"];\n"
       "subject to { t <= 1; }\n"
       "",
       "f = #[<\"b\", \"c\">: [4, 5, 6], <\"a\", \"b\">: [1, 2, 3]]#; g = #[<\"a\", \"b\">: #[y: "
       "1, x: 2]#, <\"b\", \"c\">: [3, 4]]#;",
       135},
  };
  // The checks on the results are EXPECTs, so a wrong value in one case does not keep the later
  // cases from running.
  for (const SolveCase& c : cases) {
    // Both back ends get the same model and data text and are held to the same number, which ties
    // them to each other as well as to the hand calculation.
    for (const char* solver : {"gurobi", "scipy"}) {
      // A new run for each solver, so that no status or objective of the previous one can be read
      // by mistake.
      test_support::ScriptRun run;
      // The solver's name is given twice: once to choose the back end that writes the script and
      // once for the run. run.result is read only after this step.
      ZELMAR_GRB_RUN(run, test_support::generate(c.mod, std::string(c.dat), solver), solver);
      // The status is checked apart from the objective, because a number close to the expected one
      // proves nothing if the solver did not finish with an optimum.
      EXPECT_EQ(run.result.get("status"), Value("OPTIMAL")) << c.what << " / " << solver;
      // The tolerance takes up floating-point rounding in the solvers. It is far below the
      // smallest gap worked out above, 22.5 against 22.25.
      EXPECT_NEAR(run.result.get("objective_value").as_float(), c.objective, 1e-6)
          << c.what << " / " << solver;
    }
  }
}

}  // namespace
}  // namespace zelmar::grb_emitter::data_testing
