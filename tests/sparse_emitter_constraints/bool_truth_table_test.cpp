// Boolean expression columns against their truth tables: for every shape of the table and every
// combination of its inputs (two 0/1 variables, two integers in 0..2), the inputs are fixed and
// the least and the greatest value the expression's column takes at a point of the rows are found
// (by trying every point of the other columns' boxes, or by HiGHS where a box is too wide). Both
// must be the expression's truth value: the rows neither allow the column to be 1 where the
// expression is false, nor 0 where it is true, nor cut any combination off.
#include <functional>

#include "constraint_test_support.hpp"
#include "harness.hpp"

namespace zelmar::sparse_emitter::ctest {
namespace {

struct In {
  int b1, b2, x, y;
};

struct Shape {
  const char* condition;  // OPL text over b1, b2 (boolean) and x, y (int in 0..2)
  std::function<bool(const In&)> truth;
};

bool imp(bool a, bool b) { return !a || b; }

std::vector<Shape> shapes() {
  return {
      {"b1 && b2", [](const In& v) { return v.b1 && v.b2; }},
      {"b1 || b2", [](const In& v) { return v.b1 || v.b2; }},
      {"!b1", [](const In& v) { return !v.b1; }},
      {"b1 != b2", [](const In& v) { return v.b1 != v.b2; }},
      {"b1 == b2", [](const In& v) { return v.b1 == v.b2; }},
      {"b1 == 1 && b2 == 0", [](const In& v) { return v.b1 == 1 && v.b2 == 0; }},
      {"b1 != true", [](const In& v) { return !v.b1; }},
      {"b1 == b1", [](const In&) { return true; }},
      {"b1 != b1", [](const In&) { return false; }},
      {"x != x", [](const In&) { return false; }},
      {"x == x", [](const In&) { return true; }},
      {"x <= 1", [](const In& v) { return v.x <= 1; }},
      {"x < y", [](const In& v) { return v.x < v.y; }},
      {"x > 1", [](const In& v) { return v.x > 1; }},
      {"x >= y + 1", [](const In& v) { return v.x >= v.y + 1; }},
      {"x == y", [](const In& v) { return v.x == v.y; }},
      {"x != y", [](const In& v) { return v.x != v.y; }},
      {"x <= 1.5", [](const In& v) { return v.x <= 1.5; }},
      {"x < 1.5", [](const In& v) { return v.x < 1.5; }},
      {"x == 1.5", [](const In&) { return false; }},
      {"2 * x - 3 * y > -2", [](const In& v) { return 2 * v.x - 3 * v.y > -2; }},
      {"x - y == b1", [](const In& v) { return v.x - v.y == v.b1; }},
      {"0.5 * x - y / 4 < 0.25", [](const In& v) { return 2 * v.x - v.y < 1; }},
      {"x / 3 >= y / 2", [](const In& v) { return 2 * v.x >= 3 * v.y; }},
      {"x / 3 != y / 3 + 1 / 3", [](const In& v) { return v.x != v.y + 1; }},
      {"x == 1 || x == 2", [](const In& v) { return v.x == 1 || v.x == 2; }},
      {"(x <= 1) != (y >= 1)", [](const In& v) { return (v.x <= 1) != (v.y >= 1); }},
      {"(x <= 1) == (y >= 1)", [](const In& v) { return (v.x <= 1) == (v.y >= 1); }},
      {"(x <= 1) <= (y >= 1)", [](const In& v) { return imp(v.x <= 1, v.y >= 1); }},
      {"(x < 2) > b2", [](const In& v) { return (v.x < 2) > v.b2; }},
      {"b1 == (x <= 1)", [](const In& v) { return v.b1 == (v.x <= 1); }},
      {"(x <= 1) == b1", [](const In& v) { return v.b1 == (v.x <= 1); }},
      {"(x <= 1) == 0", [](const In& v) { return v.x > 1; }},
      {"(b1 == (x <= 1)) && b2", [](const In& v) { return (v.b1 == (v.x <= 1)) && v.b2; }},
      {"b2 || b1 == (x >= 2 && y >= 1)",
       [](const In& v) { return v.b2 || (v.b1 == (v.x >= 2 && v.y >= 1)); }},
      {"b1 != (x == y || b2)", [](const In& v) { return v.b1 != (v.x == v.y || v.b2); }},
      {"!(x <= 1 && b1)", [](const In& v) { return !(v.x <= 1 && v.b1); }},
      {"(x <= 1 => y >= 1)", [](const In& v) { return imp(v.x <= 1, v.y >= 1); }},
      {"(b1 => b2) && (b2 => x == 0)",
       [](const In& v) { return imp(v.b1, v.b2) && imp(v.b2, v.x == 0); }},
      {"(x + y <= 2) == (b1 != b2)",
       [](const In& v) { return (v.x + v.y <= 2) == (v.b1 != v.b2); }},
      {"((b1 && x <= 1) || !(y >= 2)) != (b2 == (x == y))",
       [](const In& v) { return ((v.b1 && v.x <= 1) || !(v.y >= 2)) != (v.b2 == (v.x == v.y)); }},
      {"!(!(b1 || x != 1) && (y < 2 || b2))",
       [](const In& v) { return !(!(v.b1 || v.x != 1) && (v.y < 2 || v.b2)); }},
      {"((x < y) == (b1 || x == 2)) || (b2 != (y > 0 && !b1))",
       [](const In& v) {
         return ((v.x < v.y) == (v.b1 || v.x == 2)) || (v.b2 != (v.y > 0 && !v.b1));
       }},
      {"(b1 || b2) && (b1 || !b2) && (!b1 || b2)",
       [](const In& v) { return (v.b1 || v.b2) && (v.b1 || !v.b2) && (!v.b1 || v.b2); }},
      {"(x <= 1) + (y >= 1) >= 2", [](const In& v) { return v.x <= 1 && v.y >= 1; }},
      // 2 * A - B >= 1 holds exactly when A does (2 - B >= 1 for either B; -B >= 1 never).
      {"2 * (b1 || x == 2) - (y > 0) >= 1", [](const In& v) { return v.b1 || v.x == 2; }},
      {"(x <= 1 || y <= 1) && (x <= 1 || y <= 1)",
       [](const In& v) { return v.x <= 1 || v.y <= 1; }},
  };
}

// For every shape: the rows of its column, and per input combination the (minimum, maximum) of
// the column with the inputs fixed; null where the rows cut the combination off. Where every other
// column is a whole number in a small box (the truth and connective columns are 0/1), every point
// of the box is tried, exactly; otherwise HiGHS minimises and maximises the column.
const char* kSolveAll = R"(
import itertools

import numpy as np
from scipy.optimize import linprog
from scipy.sparse import csr_matrix

def matrix(part, n):
    rows, cols, data, rhs = part
    if not rhs:
        return None, None
    return csr_matrix((data, (rows, cols)), shape=(len(rhs), n)), np.array(rhs, dtype=float)

def holds(A, b, X, equal):
    if A is None:
        return np.ones(len(X), dtype=bool)
    gap = A @ X.T - b[:, None]
    return np.all(np.abs(gap) <= 1e-9 if equal else gap <= 1e-9, axis=0)

def enumerated(shape, A_eq, b_eq, A_ub, b_ub, combo):
    n, target = shape['n'], shape['target']
    free = [j for j in range(n) if j not in shape['inputs']]
    ranges = []
    for j in free:
        lo, hi = shape['bounds'][j]
        if not shape['integrality'][j] or lo is None or hi is None or hi - lo > 20:
            return False, None
        ranges.append(range(int(round(lo)), int(round(hi)) + 1))
    grid = np.array(list(itertools.product(*ranges)), dtype=float).reshape(-1, len(free))
    X = np.zeros((len(grid), n))
    X[:, free] = grid
    X[:, shape['inputs']] = combo
    ok = holds(A_eq, b_eq, X, True) & holds(A_ub, b_ub, X, False)
    values = X[ok, target]
    return True, ([int(values.min()), int(values.max())] if len(values) else [None, None])

def solved(shape, A_eq, b_eq, A_ub, b_ub, combo):
    n = shape['n']
    bounds = [tuple(b) for b in shape['bounds']]
    for col, value in zip(shape['inputs'], combo):
        bounds[col] = (value, value)
    found = []
    for sign in (1, -1):
        c = np.zeros(n)
        c[shape['target']] = sign
        r = linprog(c, A_ub=A_ub, b_ub=b_ub, A_eq=A_eq, b_eq=b_eq, bounds=bounds,
                    integrality=shape['integrality'], method='highs', options={'presolve': False})
        found.append(int(round(r.x[shape['target']])) if r.status == 0 else None)
    return found

out = []
for shape in shapes:
    n = shape['n']
    A_eq, b_eq = matrix(shape['eq'], n)
    A_ub, b_ub = matrix(shape['ub'], n)
    per_combo = []
    for combo in combos:
        done, found = enumerated(shape, A_eq, b_eq, A_ub, b_ub, combo)
        per_combo.append(found if done else solved(shape, A_eq, b_eq, A_ub, b_ub, combo))
    out.append(per_combo)
results_container['scipy_output'] = out
)";

nlohmann::json part(const std::vector<std::int64_t>& r, const std::vector<std::int64_t>& c,
                    const std::vector<double>& d, const std::vector<double>& rhs) {
  return nlohmann::json::array({r, c, d, rhs});
}

TEST(BoolTruthTable, EveryShapeEqualsItsTruthValueBothWays) {
  const std::vector<Shape> table = shapes();
  std::vector<In> combos;
  for (int b1 = 0; b1 <= 1; ++b1)
    for (int b2 = 0; b2 <= 1; ++b2)
      for (int x = 0; x <= 2; ++x)
        for (int y = 0; y <= 2; ++y) combos.push_back({b1, b2, x, y});

  nlohmann::json shapes_json = nlohmann::json::array();
  for (const Shape& shape : table) {
    SCOPED_TRACE(shape.condition);
    auto gen = generator_for(std::string(R"(
      dvar boolean b1;
      dvar boolean b2;
      dvar int x in 0..2;
      dvar int y in 0..2;
      minimize 0;
      subject to { ()") + shape.condition +
                             ") == true; }");
    for (const char* v : {"x", "y"})
      gen->bounds[static_cast<std::size_t>(*gen->var_indices.find(v))] = {Value(0), Value(2)};
    gen->aux_created.emplace();
    ConstraintBuildState state(*gen);
    Value condition = gen->ast.at("constraints").items().back().at("left");
    std::string z;
    std::string err = error_of([&] { z = state._bool_expr_var(condition, env({})); });
    ASSERT_EQ(err, "no error");
    nlohmann::json bounds = nlohmann::json::array();
    for (const BoundPair& b : gen->bounds) {
      auto side = [](const Value& v) {
        return v.is_none() ? nlohmann::json(nullptr) : nlohmann::json(v.as_float());
      };
      bounds.push_back({side(b.lower), side(b.upper)});
    }
    nlohmann::json inputs = nlohmann::json::array();
    for (const char* v : {"b1", "b2", "x", "y"}) inputs.push_back(*gen->var_indices.find(v));
    shapes_json.push_back(
        {{"n", gen->var_names.size()},
         {"eq", part(state.A_eq_rows, state.A_eq_cols, state.A_eq_data, state.b_eq)},
         {"ub", part(state.A_ub_rows, state.A_ub_cols, state.A_ub_data, state.b_ub)},
         {"bounds", bounds},
         {"integrality", *gen->integrality},
         {"inputs", inputs},
         {"target", *gen->var_indices.find(z)}});
  }
  nlohmann::json combos_json = nlohmann::json::array();
  for (const In& c : combos) combos_json.push_back({c.b1, c.b2, c.x, c.y});

  PythonRun run = run_python(kSolveAll, {{"shapes", shapes_json}, {"combos", combos_json}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const nlohmann::json& got = run.result["scipy_output"];
  ASSERT_EQ(got.size(), table.size());
  for (std::size_t s = 0; s < table.size(); ++s) {
    for (std::size_t k = 0; k < combos.size(); ++k) {
      const In& v = combos[k];
      const int want = table[s].truth(v) ? 1 : 0;
      EXPECT_EQ(got[s][k], nlohmann::json({want, want}))
          << table[s].condition << " at b1=" << v.b1 << " b2=" << v.b2 << " x=" << v.x
          << " y=" << v.y << " (minimum, maximum of the column)";
    }
  }
}

}  // namespace
}  // namespace zelmar::sparse_emitter::ctest
