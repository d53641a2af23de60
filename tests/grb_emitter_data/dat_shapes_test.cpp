// The .dat shapes the default back end reads, each fed to both back ends: positional and keyed
// arrays (#[...]#) mixed at every level, tuple keys, sets of tuples, strings, ints and floats as
// dimensions, arrays over ranges, named ranges (also from the data), tuple arrays, and sets
// written in the model. Both back ends must read the same cells, and refuse the same data with
// the same message.
//
// Each model reads the cells it lists by label, the k-th with the weight 10^k, and sums its
// index sets with a loop (weight 10^n, n the number of cells listed), beside a column t <= 1:
// its optimum is 1 + sum_k 10^k v_k + 10^n L, where v_k is the cell's value read off the .dat by
// hand and L the loop's sum worked out by hand. A cell read from another place of the data (a
// key taken for a position, a level misread) changes a digit; a key the script lacks fails.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "grb_emitter/solve_support.hpp"
#include "shared_types/pytext.hpp"

namespace zelmar::grb_emitter::data_testing {
namespace {

struct ShapeCase {
  const char* name;
  const char* decls;
  const char* dat;
  // Each cell read by label with its value as the .dat gives it.
  std::vector<std::pair<const char*, int>> cells;
  const char* loop;
  int loop_value;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

std::string model_of(const ShapeCase& c) {
  std::string objective = "t";
  double weight = 1;
  for (const auto& [cell, value] : c.cells) {
    objective += " + " + py_float_repr(weight) + " * " + cell;
    weight *= 10;
  }
  objective += " + " + py_float_repr(weight) + " * (" + c.loop + ")";
  return std::string(c.decls) + "\ndvar float+ t;\nmaximize " + objective +
         ";\nsubject to { t <= 1; }\n";
}

double optimum_of(const ShapeCase& c) {
  double total = 1, weight = 1;
  for (const auto& cell : c.cells) {
    total += weight * cell.second;
    weight *= 10;
  }
  return total + weight * c.loop_value;
}

// Each comment says which cells the shape holds where, and the loop's sum.
const ShapeCase kShapes[] = {
    // Rows by position: p = (x 2, y 1), q = (x 4, y 3); the loop 10.
    {"PositionalRowsOverNamedSets",
     "{string} A = ...; {string} B = ...; float c[A][B] = ...;",
     "A = {p q}; B = {x y}; c = [[2 1] [4 3]];",
     {{"c[\"p\"][\"x\"]", 2},
      {"c[\"p\"][\"y\"]", 1},
      {"c[\"q\"][\"x\"]", 4},
      {"c[\"q\"][\"y\"]", 3}},
     "sum(a in A, b in B) c[a][b]",
     10},
    // Keyed rows inside a positional list, keys out of order: p = (x 1, y 2), q = (x 3, y 4).
    {"KeyedRowsInsideAPositionalList",
     "{string} A = ...; {string} B = ...; float c[A][B] = ...;",
     "A = {p q}; B = {x y}; c = [#[\"y\": 2, \"x\": 1]#, #[x: 3, y: 4]#];",
     {{"c[\"p\"][\"x\"]", 1},
      {"c[\"p\"][\"y\"]", 2},
      {"c[\"q\"][\"x\"]", 3},
      {"c[\"q\"][\"y\"]", 4}},
     "sum(a in A, b in B) c[a][b]",
     10},
    // Over named ranges, a keyed row beside a positional one: c[1] = (0: 1, 1: 2), c[2] = (3, 4).
    {"KeyedAndPositionalRowsOverNamedRanges",
     "range A = 1..2; range B = 0..1; float c[A][B] = ...;",
     "c = [#[1: 2, 0: 1]#, [3 4]];",
     {{"c[1][0]", 1}, {"c[1][1]", 2}, {"c[2][0]", 3}, {"c[2][1]", 4}},
     "sum(a in A, b in B) c[a][b]",
     10},
    // Keyed first level over an int set out of order, rows over a range from the data:
    // c[3] = (2: 5, 3: 6), c[1] = (7, 8).
    {"KeyedOuterOverAnIntSetRowsOverARangeFromTheData",
     "{int} I = ...; range D = ...; float c[I][D] = ...;",
     "I = {3, 1}; D = 2..3; c = #[1: [7 8], 3: [5 6]]#;",
     {{"c[3][2]", 5}, {"c[3][3]", 6}, {"c[1][2]", 7}, {"c[1][3]", 8}},
     "sum(i in I, d in D) c[i][d]",
     26},
    // Keyed at both levels over a tuple set and a string set, out of order:
    // <a,1> = (x 1, y 2), <b,2> = (x 3, y 4).
    {"KeyedLevelsOverATupleSetAndAStringSet",
     "tuple P {string u; int v;} {P} T = ...; {string} S = ...; float c[T][S] = ...;",
     "T = {<a 1>, <\"b\", 2>}; S = {x y};\n"
     "c = #[<b 2>: #[y: 4, x: 3]#, <\"a\", 1>: #[y: 2, x: 1]#]#;",
     {{"c[<\"a\", 1>][\"x\"]", 1},
      {"c[<\"a\", 1>][\"y\"]", 2},
      {"c[<\"b\", 2>][\"x\"]", 3},
      {"c[<\"b\", 2>][\"y\"]", 4}},
     "sum(p in T, s in S) c[p][s]",
     10},
    // Rows by position over a tuple set, the first keyed over an int set:
    // <a,1> = (5: 1, 4: 2), <b,2> = (5: 3, 4: 4).
    {"PositionalRowsOverATupleSetOneKeyedOverAnIntSet",
     "tuple P {string u; int v;} {P} T = ...; {int} I = ...; float c[T][I] = ...;",
     "T = {<a 1> <b 2>}; I = {5 4}; c = [#[4: 2, 5: 1]#, [3 4]];",
     {{"c[<\"a\", 1>][5]", 1},
      {"c[<\"a\", 1>][4]", 2},
      {"c[<\"b\", 2>][5]", 3},
      {"c[<\"b\", 2>][4]", 4}},
     "sum(p in T, i in I) c[p][i]",
     10},
    // Three levels, each of them positional somewhere and keyed somewhere: c[0][a] = (9: 1, 7: 2),
    // c[0][b] = (3, 4), c[1][a] = (9: 5, 7: 6), c[1][b] = (7, 8); the loop 36.
    {"MixedAtEveryLevelInThreeDimensions",
     "range D = ...; {string} S = ...; {int} I = ...; float c[D][S][I] = ...;",
     "D = 0..1; S = {a b}; I = {9 7};\n"
     "c = [#[b: [3 4], a: #[7: 2, 9: 1]#]#, [#[9: 5, 7: 6]# [7 8]]];",
     {{"c[0][\"a\"][9]", 1},
      {"c[0][\"a\"][7]", 2},
      {"c[0][\"b\"][9]", 3},
      {"c[0][\"b\"][7]", 4},
      {"c[1][\"a\"][9]", 5},
      {"c[1][\"a\"][7]", 6},
      {"c[1][\"b\"][9]", 7},
      {"c[1][\"b\"][7]", 8}},
     "sum(d in D, s in S, i in I) c[d][s][i]",
     36},
    // Four levels over one named range: c[1] = #[2: [#[2: 4, 1: 3]#, [3 4]], 1: [[1 2] [3 4]]]#,
    // c[2] = [[[5 6] #[1: 7, 2: 8]#] #[2: [9 1], 1: [2 3]]#]. Cells: c[1][1][1][1] = 1,
    // c[1][2][1][2] = 4, c[2][1][2][1] = 7, c[2][2][2][1] = 9; the loop 10 + 14 + 26 + 15 = 65.
    {"FourLevelsOverOneNamedRange",
     "range R = 1..2; float c[R][R][R][R] = ...;",
     "c = [#[2: [#[2: 4, 1: 3]#, [3 4]], 1: [[1 2] [3 4]]]#,\n"
     "     [[[5 6] #[1: 7, 2: 8]#] #[2: [9 1], 1: [2 3]]#]];",
     {{"c[1][1][1][1]", 1}, {"c[1][2][1][2]", 4}, {"c[2][1][2][1]", 7}, {"c[2][2][2][1]", 9}},
     "sum(a in R, b in R, e in R, f in R) c[a][b][e][f]",
     65},
    // Tuple keys, one written with field names in another order: w[<x,1>] = 3, w[<y,2>] = 4.
    {"TupleKeysOverASetOfTuplesWithNamedFields",
     "tuple E {string a; int b;} {E} T = ...; float w[T] = ...;",
     "T = {#<b: 1, a: \"x\">#, <\"y\", 2>}; w = #[#<b: 2, a: y>#: 4, <x 1>: 3]#;",
     {{"w[<\"x\", 1>]", 3}, {"w[<\"y\", 2>]", 4}},
     "sum(e in T) w[e]",
     7},
    // One dimension: by position over a set of tuples (3, 4), keyed over an int set out of order
    // (v[8] = 1, v[6] = 2).
    {"OneDimensionOverASetOfTuplesAndAnIntSet",
     "tuple E {string a; int b;} {E} T = ...; float w[T] = ...; {int} I = ...; float v[I] = ...;",
     "T = {<x 1> <y 2>}; w = [3 4]; I = {8 6}; v = #[6: 2, 8: 1]#;",
     {{"w[<\"x\", 1>]", 3}, {"w[<\"y\", 2>]", 4}, {"v[8]", 1}, {"v[6]", 2}},
     "sum(e in T) w[e] + sum(i in I) v[i]",
     10},
    // A range whose end is data (W = 1..2) and a range from the data (D = -1..0):
    // c = (5, 6); d[-1] = (1: 1, 2: 2), d[0] = (3, 4); the loop 11 + 10.
    {"RangesFromTheData",
     "int n = ...; range W = 1..n; range D = ...; float c[W] = ...; float d[D][W] = ...;",
     "n = 2; D = -1..0; c = [5 6]; d = [#[2: 2, 1: 1]#, [3 4]];",
     {{"c[1]", 5}, {"c[2]", 6}, {"d[-1][1]", 1}, {"d[-1][2]", 2}, {"d[0][1]", 3}, {"d[0][2]", 4}},
     "sum(i in W) c[i] + sum(j in D, i in W) d[j][i]",
     21},
    // Ranges written in the declaration: c[1] = (0: 1, 1: 2), c[2] = (3, 4).
    {"RangesWrittenInTheDeclaration",
     "float c[1..2][0..1] = ...;",
     "c = [#[1: 2, 0: 1]#, [3 4]];",
     {{"c[1][0]", 1}, {"c[1][1]", 2}, {"c[2][0]", 3}, {"c[2][1]", 4}},
     "sum(i in 1..2, j in 0..1) c[i][j]",
     10},
    // Sets written in the model (N = {2, 4}): c[a] = (2: 1, 4: 2), c[b] = (3, 4).
    {"SetsWrittenInTheModel",
     "{string} S = {\"a\", \"b\"}; {int} N = {i | i in 1..4 : i mod 2 == 0}; float c[S][N] = ...;",
     "c = [#[4: 2, 2: 1]#, [3 4]];",
     {{"c[\"a\"][2]", 1}, {"c[\"a\"][4]", 2}, {"c[\"b\"][2]", 3}, {"c[\"b\"][4]", 4}},
     "sum(s in S, i in N) c[s][i]",
     10},
    // Rows over a set from the data, keyed by the tuples of a set written in the model:
    // c[a] = (<2,z> 1, <1,y> 2), c[b] = (3, 4).
    {"KeyedRowsOverATupleSetWrittenInTheModel",
     "{string} S = ...; tuple Pm {int u; string v;} {Pm} U = {<2, \"z\">, <1, \"y\">};\n"
     "float c[S][U] = ...;",
     "S = {a b}; c = [#[<1, \"y\">: 2, <2 z>: 1]#, [3 4]];",
     {{"c[\"a\"][<2, \"z\">]", 1},
      {"c[\"a\"][<1, \"y\">]", 2},
      {"c[\"b\"][<2, \"z\">]", 3},
      {"c[\"b\"][<1, \"y\">]", 4}},
     "sum(s in S, u in U) c[s][u]",
     10},
    // Tuple arrays keyed out of order over an int set (arr[7] = <1, 2>, arr[5] = <3, 4>) and by
    // position over a string set, one tuple with field names (brr[a] = <5, 6>, brr[b] = <7, 8>);
    // the loop 1 + 3 + 6 + 8.
    {"TupleArraysByKeyAndByPosition",
     "tuple Q {float c; float u;} {int} K = ...; Q arr[K] = ...; {string} L = ...; Q brr[L] = ...;",
     "K = {7, 5}; arr = #[5: <3, 4>, 7: <1, 2>]#; L = {a b}; brr = [<5, 6>, #<u: 8, c: 7>#];",
     {{"arr[7].c", 1},
      {"arr[7].u", 2},
      {"arr[5].c", 3},
      {"arr[5].u", 4},
      {"brr[\"a\"].c", 5},
      {"brr[\"a\"].u", 6},
      {"brr[\"b\"].c", 7},
      {"brr[\"b\"].u", 8}},
     "sum(k in K) arr[k].c + sum(l in L) brr[l].u",
     18},
    // A set of floats as the first dimension: c[2.5] = (a 1, b 2), c[0.5] = (3, 4).
    {"KeyedRowOverASetOfFloats",
     "{float} F = ...; {string} S = ...; float c[F][S] = ...;",
     "F = {2.5, 0.5}; S = {a b}; c = [#[b: 2, a: 1]#, [3 4]];",
     {{"c[2.5][\"a\"]", 1}, {"c[2.5][\"b\"]", 2}, {"c[0.5][\"a\"]", 3}, {"c[0.5][\"b\"]", 4}},
     "sum(f in F, s in S) c[f][s]",
     10},
    // Integer data over an int set with a negative element: c[4] = (1: 1, 2: 2), c[-1] = (3, 4).
    {"IntDataKeyedAtBothLevels",
     "{int} I = ...; int c[I][1..2] = ...;",
     "I = {4, -1}; c = #[-1: [3 4], 4: #[2: 2, 1: 1]#]#;",
     {{"c[4][1]", 1}, {"c[4][2]", 2}, {"c[-1][1]", 3}, {"c[-1][2]", 4}},
     "sum(i in I, j in 1..2) c[i][j]",
     10},
    // An empty set: no cell, the loops sum nothing.
    {"EmptySetWithEmptyArrays",
     "{string} S = ...; float c[S] = ...; float d[S][1..2] = ...;",
     "S = {}; c = []; d = #[]#;",
     {},
     "sum(s in S) c[s] + sum(s in S, j in 1..2) d[s][j]",
     0},
};

class DatShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(DatShapes, BothBackEndsReadTheSameCells) {
  const ShapeCase& c = GetParam();
  const std::string mod = model_of(c);
  const double optimum = optimum_of(c);
  for (const char* solver : {"scipy", "gurobi"}) {
    test_support::ScriptRun run;
    ZELMAR_GRB_RUN(run, test_support::generate(mod, std::string(c.dat), solver), solver);
    ASSERT_EQ(run.result.get("status"), Value("OPTIMAL")) << solver << "\n" << run.log;
    EXPECT_NEAR(run.result.get("objective_value").as_float(), optimum, 1e-9 * optimum)
        << solver << "\n"
        << mod;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, DatShapes, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<ShapeCase>& info) {
                           return std::string(info.param.name);
                         });

// Data that does not fit its declaration is refused by both back ends with one message, at the
// item that does not fit.
TEST(DatShapes, BothBackEndsRefuseTheSameData) {
  const char* two_sets =
      "{string} A = ...; {string} B = ...; float c[A][B] = ...;\n"
      "dvar float+ t; maximize t + sum(a in A, b in B) c[a][b]; subject to { t <= 1; }\n";
  const char* ranges =
      "range A = 1..2; range B = 0..1; float c[A][B] = ...;\n"
      "dvar float+ t; maximize t + sum(a in A, b in B) c[a][b]; subject to { t <= 1; }\n";
  const char* tuples =
      "tuple E {string a; int b;} {E} T = ...; float w[T] = ...;\n"
      "dvar float+ t; maximize t + sum(e in T) w[e]; subject to { t <= 1; }\n";
  struct Refused {
    const char* mod;
    const char* dat;
    const char* error;
  };
  const Refused cases[] = {
      {two_sets, "A = {p q}; B = {x y}; c = [#[x: 1]#, #[x: 3, y: 4]#];",
       "Data error at line 1, column 28: the data for 'c[\"p\"]' gives 1 of the 2 values over the "
       "set 'B'\n    A = {p q}; B = {x y}; c = [#[x: 1]#, #[x: 3, y: 4]#];\n"
       "                               ^"},
      {two_sets, "A = {p q}; B = {x y}; c = #[p: [1 2 3], q: [3 4]]#;",
       "Data error at line 1, column 32: the data for 'c[\"p\"]' has 3 items, but the set 'B' "
       "has 2 elements\n    A = {p q}; B = {x y}; c = #[p: [1 2 3], q: [3 4]]#;\n"
       "                                   ^"},
      {two_sets, "A = {p q}; B = {x y}; c = [#[x: 1, z: 2]#, [3 4]];",
       "Data error at line 1, column 36: the data for 'c[\"p\"]' has the key \"z\", which is not "
       "in the set 'B'\n    A = {p q}; B = {x y}; c = [#[x: 1, z: 2]#, [3 4]];\n"
       "                                       ^"},
      {ranges, "c = [#[1: 2, 2: 1]#, [3 4]];",
       "Data error at line 1, column 14: the data for 'c[1]' has the key 2, which is not in the "
       "range 'B' (0..1)\n    c = [#[1: 2, 2: 1]#, [3 4]];\n                 ^"},
      {tuples, "T = {<x 1> <y 2>}; w = [3];",
       "Data error at line 1, column 24: the data for 'w' has 1 item, but the set 'T' has 2 "
       "elements\n    T = {<x 1> <y 2>}; w = [3];\n                           ^"},
  };
  for (const Refused& c : cases) {
    for (const char* solver : {"scipy", "gurobi"}) {
      try {
        test_support::generate(c.mod, std::string(c.dat), solver);
        ADD_FAILURE() << solver << " read " << c.dat;
      } catch (const PyError& e) {
        EXPECT_EQ(std::string(e.what()), c.error) << solver;
      }
    }
  }
}

}  // namespace
}  // namespace zelmar::grb_emitter::data_testing
