// Large tables of data in the Gurobi script: written as one text of their numbers that the script
// reads back (Python compiles a literal of a million numbers into gigabytes), every value at its
// key, with its type. Each model weighs every value by its own position, so that a value read at
// another key, or lost, changes the optimum; the optimum is summed here from the data as written.
#include <gtest/gtest.h>

#include <string>

#include "shared_types/pytext.hpp"
#include "solve_support.hpp"

namespace zelmar::grb_emitter {
namespace {

using test_support::ScriptRun;

// The value at position k (from 0): ints and eighths, of both signs, some written in exponent
// form; exact in binary, so that every sum below is exact.
std::string value_text(int k) {
  switch (k % 4) {
    case 0:
      return std::to_string(k % 7 - 3);
    case 1:
      return std::to_string(k % 5) + ".125";
    case 2:
      return "-" + std::to_string(k % 3) + ".5";
    default:
      return "2.5e-1";
  }
}
double value_of(int k) { return std::stod(value_text(k)); }

struct Table {
  const char* name;
  std::string model;
  std::string data;
  double optimum;
};

TEST(GurobiTables, LargeTablesAreReadBackAtTheirKeys) {
  const int n = 1500, rows = 40, columns = 30;
  std::string list, labels, weights, grid;
  double by_position = 0, by_cell = 0;
  for (int k = 0; k < n; ++k) {
    list += (k ? ", " : "") + value_text(k);
    by_position += (k + 1) * value_of(k);
  }
  for (int r = 0; r < rows; ++r) {
    grid += r ? ", [" : "[";
    labels += (r ? ", \"s" : "\"s") + std::to_string(r) + "\"";
    weights += (r ? ", " : "") + std::to_string(r + 1);
    for (int c = 0; c < columns; ++c) {
      const int k = r * columns + c;
      grid += (c ? ", " : "") + value_text(k);
      by_cell += (r + 1) * (c + 1) * value_of(k);
    }
    grid += "]";
  }
  // x in 0..1 takes the weighted sum where it is positive.
  const std::string head = "int n = " + std::to_string(n) + ";\ndvar float x in 0..1;\n";
  const Table cases[] = {
      {"a list over an inline range",
       head + "float d[1..n] = ...;\nmaximize sum(i in 1..n) i * d[i] * x;\n",
       "d = [" + list + "];\n", by_position},
      {"a mapping over a named range",
       head + "range I = 1..n;\nfloat d[I] = ...;\nmaximize sum(i in I) i * d[i] * x;\n",
       "d = [" + list + "];\n", by_position},
      {"rows over two ranges",
       "dvar float x in 0..1;\nfloat c[1..40][1..30] = ...;\n"
       "maximize sum(r in 1..40, k in 1..30) r * k * c[r][k] * x;\n",
       "c = [" + grid + "];\n", by_cell},
      {"rows over a set of labels",
       "{string} S = ...;\nint w[S] = ...;\ndvar float x in 0..1;\nfloat c[S][1..30] = ...;\n"
       "maximize sum(s in S, k in 1..30) w[s] * k * c[s][k] * x;\n",
       "S = {" + labels + "};\nw = [" + weights + "];\nc = [" + grid + "];\n", by_cell},
  };
  for (const Table& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string script = test_support::generate(c.model, c.data);
    EXPECT_NE(script.find("_zm_numbers('"), std::string::npos);
    // No literal of the table: its first values never stand as a literal list or mapping.
    EXPECT_EQ(script.find("-3, 1.125, -0.5"), std::string::npos);
    EXPECT_EQ(script.find(": 1.125"), std::string::npos);
    for (const char* solver : {"gurobi", "scipy"}) {
      SCOPED_TRACE(solver);
      ScriptRun run;
      ZELMAR_GRB_RUN(run, test_support::generate(c.model, c.data, solver), solver);
      ASSERT_EQ(run.result.get("status"), Value("OPTIMAL")) << py_repr(run.result) << run.log;
      EXPECT_NEAR(run.result.get("objective_value").as_float(), std::max(c.optimum, 0.0), 1e-9);
    }
  }
  EXPECT_GT(by_position, 0);
  EXPECT_GT(by_cell, 0);
}

}  // namespace
}  // namespace zelmar::grb_emitter
