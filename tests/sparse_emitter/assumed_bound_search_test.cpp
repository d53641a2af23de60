// The search after the solve of a model whose big-M rows assume a bound, counted: how many
// mixed-integer solves and LPs the script makes before it answers.
#include <gtest/gtest.h>

#include <string>

#include "harness.hpp"

namespace zelmar::sparse_emitter {
namespace {

using test_support::compile_script;
using test_support::PythonRun;
using test_support::run_python;

// The script with a linprog that counts its mixed-integer calls and its LPs in `_calls`.
std::string counting_solves(const std::string& script) {
  return R"(import scipy.optimize
_real_linprog = scipy.optimize.linprog
_calls = {'mip': 0, 'lp': 0}
def _counting_linprog(c, integrality=None, **kw):
    _calls['mip' if integrality is not None and any(integrality) else 'lp'] += 1
    return _real_linprog(c, integrality=integrality, **kw)
scipy.optimize.linprog = _counting_linprog
)" + script;
}

// Jobs on one machine with release times and no horizon: start times are bounded below only,
// so each ordering disjunction's rows assume |s[i] + p[i] - s[j]| < 1e6. The rows alone bound no
// start time from above, but the objective does for any schedule at least as good as the first
// solve's, so every row is settled by its LP and the first optimum stands: one mixed-integer
// solve. The optima come from enumerating every order, each job started as early as its release
// and its predecessor allow (7 jobs: 5040 orders, 137; with an eighth: 40320 orders, 157); the
// old search ran 200 solves and answered ITERATION_LIMIT for both.
TEST(AssumedBoundSearch, StartTimesWithoutAHorizonAreBoundedByTheBestScheduleKnown) {
  const std::string model = R"(
{string} Jobs = ...;
float p[Jobs] = ...;
float r[Jobs] = ...;
float w[Jobs] = ...;
dvar float+ s[Jobs];
minimize sum(j in Jobs) w[j] * (s[j] + p[j]);
subject to {
  forall(j in Jobs) s[j] >= r[j];
  forall(i, j in Jobs : i < j) s[i] + p[i] <= s[j] || s[j] + p[j] <= s[i];
}
)";
  struct Case {
    const char* data;
    double optimum;
  };
  const Case cases[] = {
      {R"(Jobs = {"a", "b", "c", "d", "e", "f", "g"};
p = [3, 2, 4, 1, 3, 2, 5];
r = [0, 1, 2, 4, 0, 6, 3];
w = [2, 1, 3, 2, 1, 3, 2];
)",
       137.0},
      {R"(Jobs = {"a", "b", "c", "d", "e", "f", "g", "h"};
p = [3, 2, 4, 1, 3, 2, 5, 2];
r = [0, 1, 2, 4, 0, 6, 3, 5];
w = [2, 1, 3, 2, 1, 3, 2, 1];
)",
       157.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    PythonRun run = run_python(counting_solves(compile_script(model, std::string(c.data))),
                               nlohmann::json::object(), {"_calls"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto& out = run.result["scipy_output"];
    ASSERT_EQ(out["status"], "OPTIMAL") << out.dump();
    EXPECT_NEAR(out["objective_value"].get<double>(), c.optimum, 1e-6) << out.dump();
    // One LP per assumed row (two per pair of jobs) bounds its terms; no search follows: the
    // mixed-integer solves are the solve and the solve without presolve that checks its optimum.
    std::string calls = run.result["shown"]["_calls"].get<std::string>();
    EXPECT_NE(calls.find("'mip': 2,"), std::string::npos) << calls;
  }
}

}  // namespace
}  // namespace zelmar::sparse_emitter
