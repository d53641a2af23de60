// Forms the Gurobi script states as gurobipy's own and solves: quadratic rows and objectives, and
// chains of && and || over data of any length (written flat, never a level of parentheses per
// term: Python's parser reads at most 200). Each optimum worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "shared_types/pytext.hpp"
#include "solve_support.hpp"

namespace zelmar::grb_emitter {
namespace {

using test_support::generate;
using test_support::ScriptRun;

struct Solved {
  std::string name;
  std::string model;
  double objective;
};

void expect_optimum(const Solved& c, const char* solver) {
  SCOPED_TRACE(c.name + std::string(", ") + solver);
  const std::string script = generate(c.model, std::nullopt, solver);
  ScriptRun run;
  ZELMAR_GRB_RUN(run, script, solver);
  ASSERT_EQ(run.result.get("status"), Value("OPTIMAL")) << py_repr(run.result) << run.log;
  EXPECT_NEAR(run.result.get("objective_value").as_float(), c.objective, 1e-5);
}

TEST(GurobiForms, QuadraticRowsAndObjectivesAreGurobisOwn) {
  const std::string two = "dvar float x in -10..10;\ndvar float y in -10..10;\n";
  const Solved cases[] = {
      // x^2 <= 10: x = sqrt(10).
      {"a quadratic row", two + "maximize x;\nsubject to {\n  x * x <= 10;\n}\n", std::sqrt(10.0)},
      // (x - 1/2)^2 + (y - 1/2)^2 - 1/2: least at (1/2, 1/2).
      {"a quadratic cost", two + "minimize x * x + y * y - x - y;\n", -0.5},
      // y = 6 - x >= 0 and x (6 - x) <= 8, that is (x - 2)(x - 4) >= 0: x <= 2 or 4 <= x <= 6.
      {"a quadratic row where data decides it",
       two + "int n = 1;\nmaximize x;\nsubject to {\n  x + y == 6;\n  (n >= 1) => x * y <= 8;\n  "
             "y >= 0;\n}\n",
       6.0},
  };
  for (const Solved& c : cases) expect_optimum(c, "gurobi");
}

// A chain of n comparisons over data: d[i] = i mod 7 + i mod 3 >= i mod 7 holds for every i, so
// the implication binds x <= 79; a chain that asks d[i] >= i mod 7 + 3 of every i fails at each
// (i mod 3 <= 2), so a filter of || over those lets no row through and x reaches its bound 100;
// with its last term made to hold (d[n] >= 0), the filter holds at k = 1, 2: x <= 80.
std::vector<Solved> chains_of(int n) {
  std::string data, all, none, last;
  for (int i = 1; i <= n; ++i) {
    const std::string at = "d[" + std::to_string(i) + "] >= ";
    data += (i > 1 ? ", " : "") + std::to_string(i % 7 + i % 3);
    all += (i > 1 ? " && " : "") + at + std::to_string(i % 7);
    none += (i > 1 ? " || " : "") + at + std::to_string(i % 7 + 3);
    last += (i > 1 ? " || " : "") + at + (i < n ? std::to_string(i % 7 + 3) : "0");
  }
  const std::string head =
      "int d[1.." + std::to_string(n) + "] = [" + data + "];\ndvar int x in 0..100;\nmaximize x;\n";
  return {
      {"&& of " + std::to_string(n), head + "subject to {\n  (" + all + ") => x <= 79;\n}\n", 79},
      {"|| of " + std::to_string(n) + ", none holds",
       head + "subject to {\n  forall(k in 1..2 : " + none + ") x <= 79 + k;\n}\n", 100},
      {"|| of " + std::to_string(n) + ", the last holds",
       head + "subject to {\n  forall(k in 1..2 : " + last + ") x <= 79 + k;\n}\n", 80},
  };
}

TEST(GurobiForms, ChainsOfConnectivesOverDataSolveAtAnyLength) {
  for (int n : {100, 1000})
    for (const Solved& c : chains_of(n))
      for (const char* solver : {"gurobi", "scipy"}) expect_optimum(c, solver);
}

}  // namespace
}  // namespace zelmar::grb_emitter
