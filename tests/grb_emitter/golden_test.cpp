// Whole scripts of a few models against their golden text (golden/<model>.py), each also solved
// by the real gurobipy to its optimum worked out by hand. When a section's output changes on
// purpose, rewrite the goldens with ZELMAR_UPDATE_GOLDEN=1 and read the difference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "shared_types/pytext.hpp"
#include "solve_support.hpp"

namespace zelmar::grb_emitter {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Golden {
  const char* model;
  double optimum;
};

// variables: b = 1 (2), k = 4, m + g = 5 with m <= 2, -f = 1.5, x = 1 + 2 + 3, y[1] and y[2] at 1
// (1 + 2), both picks (2), the z at their floors (-2 * (1 + 2 + 3)), and the constant 10: 21.5.
// bounds: a + c at most 6 (a whole, c <= 2), each of the three w at 4: 18.
// tuples: flow 1 on arc (1,3) and 1.5 on arc (2,3) (the cheapest that meets both floors and the
// total of 2.5): 2.5 + 1.5 = 4, less the pair bounds 3 + 4 + 5: -8.
const Golden kGoldens[] = {{"variables", 21.5}, {"bounds", 18.0}, {"tuples", -8.0}};

TEST(GurobiGolden, WholeScriptsOfSmallModels) {
  const std::string dir = ZELMAR_GRB_GOLDEN_DIR;
  const bool update = std::getenv("ZELMAR_UPDATE_GOLDEN") != nullptr;
  for (const Golden& g : kGoldens) {
    SCOPED_TRACE(g.model);
    const std::string script = test_support::generate(read_file(dir + "/" + g.model + ".mod"));
    const std::string golden_path = dir + "/" + g.model + ".py";
    if (update) std::ofstream(golden_path, std::ios::binary) << script;
    EXPECT_EQ(script, read_file(golden_path));
    test_support::ScriptRun run;
    ZELMAR_GRB_RUN(run, script, "gurobi");
    ASSERT_EQ(run.result.get("status"), Value("OPTIMAL")) << py_repr(run.result) << run.log;
    EXPECT_NEAR(run.result.get("objective_value").as_float(), g.optimum, 1e-6);
  }
}

}  // namespace
}  // namespace zelmar::grb_emitter
