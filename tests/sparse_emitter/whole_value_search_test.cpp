// The searches after the solve, against a solver that errs as HiGHS has: the script runs with a
// linprog that answers with a point off the lattice (wherever a planted point fits a
// mixed-integer call's bounds and rows within HiGHS's tolerances and is no worse, as HiGHS does
// with a column within 1e-6 of a whole value), or that calls a feasible problem infeasible with
// its presolve on (the first solve's answer is checked the same way). The answer must be the
// model's.
#include <gtest/gtest.h>

#include <string>

#include "harness.hpp"

namespace zelmar::sparse_emitter {
namespace {

using test_support::compile_script;
using test_support::PythonRun;
using test_support::run_python;

// `planted` is a Python dict literal of column names and values; the other columns keep the
// solver's values (0 where it found no point), and every value is held to the call's bounds.
std::string with_planted_point(const std::string& script, const std::string& planted) {
  return R"(import numpy as np
import scipy.optimize
_real_linprog = scipy.optimize.linprog
_planted = )" +
         planted +
         R"(
def _planting_linprog(c, A_ub=None, b_ub=None, A_eq=None, b_eq=None, bounds=None,
                      integrality=None, **kw):
    r = _real_linprog(c, A_ub=A_ub, b_ub=b_ub, A_eq=A_eq, b_eq=b_eq, bounds=bounds,
                      integrality=integrality, **kw)
    if integrality is None or r.status not in (0, 2):
        return r
    base = r.x if r.status == 0 else np.zeros(len(c))
    p = np.array([_planted.get(n, base[i]) for i, n in enumerate(var_names)], dtype=float)
    lo = np.array([-np.inf if b[0] is None else b[0] for b in bounds], dtype=float)
    hi = np.array([np.inf if b[1] is None else b[1] for b in bounds], dtype=float)
    p = np.clip(p, lo, hi)
    tol = 1e-6
    if A_ub is not None and np.any(A_ub @ p > np.asarray(b_ub, dtype=float) + tol):
        return r
    if A_eq is not None and np.any(abs(A_eq @ p - np.asarray(b_eq, dtype=float)) > tol):
        return r
    if r.status == 0 and np.dot(c, p) > r.fun + 1e-9:
        return r
    r.status, r.success, r.x, r.fun = 0, True, p, float(np.dot(c, p))
    r.message = 'Optimization terminated successfully. (HiGHS Status 7: Optimal)'
    return r
scipy.optimize.linprog = _planting_linprog
)" + script;
}

// The script with a linprog that answers infeasible wherever `when` holds, a Python condition on
// the call's `integrality` and `options` and on the solver's own answer `r`.
std::string with_infeasible_answers(const std::string& script, const std::string& when) {
  return R"(import scipy.optimize
_real_linprog = scipy.optimize.linprog
def _refusing_linprog(c, integrality=None, options=None, **kw):
    r = _real_linprog(c, integrality=integrality, options=options, **kw)
    if )" +
         when +
         R"(:
        r.status, r.success, r.x, r.fun = 2, False, None, None
        r.message = 'The problem is infeasible. (HiGHS Status 8: model_status is Infeasible)'
    return r
scipy.optimize.linprog = _refusing_linprog
)" + script;
}

// As HiGHS's presolve has answered for models that hold a point at whole values.
constexpr const char* kPresolveOn =
    "integrality is not None and (options or {}).get('presolve', True)";
// As HiGHS has answered for a node whose only bound on a column was a dropped row.
constexpr const char* kUnboundedLp = "integrality is None and r.status == 3";

constexpr const char* kAssumedBoundModel = R"(
dvar int n in 0..10;
dvar float w in 0..100;
dvar int u;
maximize 1000 * n + w + u;
subject to {
  1000000 * n + w <= 1999999.5;
  u <= 20 || n >= 6;
}
)";

TEST(WholeValueSearch, ANodeThatPresolveCallsInfeasibleIsSolvedAgainWithoutIt) {
  // The model is feasible (n = 1, w = 100, u = 20: 1120); the first solve's INFEASIBLE stands
  // only until the search after it checks its nodes without presolve.
  PythonRun run =
      run_python(with_infeasible_answers(compile_script(kAssumedBoundModel), kPresolveOn));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto& out = run.result["scipy_output"];
  ASSERT_EQ(out["status"], "OPTIMAL") << out.dump();
  EXPECT_NEAR(out["objective_value"].get<double>(), 1120.0, 1e-6) << out.dump();
}

TEST(WholeValueSearch, AnInfeasibleFirstSolveWithPresolveIsCheckedWithoutIt) {
  // No assumed bound and no large coefficient, so no search follows: the first solve's own
  // answer must be checked. The optimum is x = 2, y = 1 (7).
  const char* model = R"(
dvar int x in 0..2;
dvar int y in 0..2;
maximize 3 * x + y;
subject to {
  x + y <= 3;
}
)";
  PythonRun run = run_python(with_infeasible_answers(compile_script(model), kPresolveOn));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto& out = run.result["scipy_output"];
  ASSERT_EQ(out["status"], "OPTIMAL") << out.dump();
  EXPECT_NEAR(out["objective_value"].get<double>(), 7.0, 1e-9) << out.dump();
}

TEST(WholeValueSearch, AnUnboundedNodeThatTheLpCallsInfeasibleIsNotPruned) {
  // n = 6 satisfies the disjunction for every u, so u has no limit; the first solve stops at the
  // assumed bound, and only the node that drops u's row, which the LP calls infeasible, shows it.
  const char* model = R"(
dvar int n in 0..10;
dvar int u;
maximize u - n;
subject to {
  u <= 20 || n >= 6;
}
)";
  PythonRun run = run_python(with_infeasible_answers(compile_script(model), kUnboundedLp));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.result["scipy_output"]["status"], "UNBOUNDED") << run.result.dump();
}

TEST(WholeValueSearch, APointOffTheLatticeOfAGeneralIntegerColumnIsBranchedAway) {
  // n = 1.9999995 meets the row within the tolerance (w = 0) and beats every whole point, but at
  // n = 2 the row breaks by half a unit: the optimum is n = 1, w = 100 (1100), and with the
  // assumed-bound disjunction u <= 20 (n >= 6 never holds), 1120.
  struct Case {
    const char* what;
    const char* model;
    const char* planted;
    double optimum;
  };
  const Case cases[] = {
      {"integrality check", R"(
dvar int n in 0..10;
dvar float w in 0..100;
maximize 1000 * n + w;
subject to {
  1000000 * n + w <= 1999999.5;
}
)",
       "{'n': 1.9999995, 'w': 0.0}", 1100.0},
      {"assumed-bound search", kAssumedBoundModel, "{'n': 1.9999995, 'w': 0.0}", 1120.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string script = compile_script(c.model);
    PythonRun run = run_python(with_planted_point(script, c.planted));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto& out = run.result["scipy_output"];
    ASSERT_EQ(out["status"], "OPTIMAL") << out.dump();
    EXPECT_NEAR(out["objective_value"].get<double>(), c.optimum, 1e-6) << out.dump();
    EXPECT_NEAR(out["solution"]["n"].get<double>(), 1.0, 1e-9) << out.dump();
  }
}

}  // namespace
}  // namespace zelmar::sparse_emitter
