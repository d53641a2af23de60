#include "sparse_emitter/post_solve_lines.hpp"

namespace zelmar::sparse_emitter {

std::string beats(const std::string& value, const std::string& bar) {
  return "(" + bar + " is None or " + value + " < " + bar + " - 1e-9 * max(1.0, abs(" + bar + ")))";
}

void fail_lines(std::vector<SolverBlockLine>& lines, int level, const std::string& R,
                const std::string& status, const std::string& message) {
  lines.push_back({level, R + "['status'], " + R + "['message'], " + R + "['objective_value'] = '" +
                              status + "', " + message + ", None"});
  lines.push_back({level, R + ".pop('solution', None)"});
  lines.push_back({level, R + ".pop('stats', None)"});
  lines.push_back({level, "print('Optimization failed: ' + " + R + "['message'])"});
  lines.push_back({level, "return"});
}

void optimum_lines(std::vector<SolverBlockLine>& lines, const std::string& R,
                   const std::string& best, const std::string& heading, const std::string& tail) {
  lines.push_back({1, "x = " + best + ".x"});
  lines.push_back({1, "value = (-" + best + ".fun if sense == 'maximize' else " + best +
                          ".fun) + objective_offset"});
  lines.push_back({1, "print(" + heading + ")"});
  lines.push_back({1, "for i, name in enumerate(var_names):"});
  lines.push_back({2, "if abs(x[i]) > 1e-8:"});
  lines.push_back({3, "print(f'{name}: {x[i]}')"});
  lines.push_back({1, "print(f'Objective value: {value}')"});
  lines.push_back({1, R + ".pop('message', None)"});
  lines.push_back({1, R + "['status'] = 'OPTIMAL'"});
  lines.push_back({1, R + "['solution'] = {name: x[i] for i, name in enumerate(var_names)}"});
  lines.push_back({1, R + "['objective_value'] = value"});
  lines.push_back({1, "stats = " + R + ".setdefault('stats', {})"});
  lines.push_back({1, "stats['status'] = " + best + ".status"});
  lines.push_back(
      {1, "stats['message'] = " + best + ".message + ' (' + note + " + tail + " + ')'"});
  lines.push_back({1, "stats['nit'] = " + best + ".nit"});
  lines.push_back({1, "stats['scipy_version'] = scipy.__version__"});
}

std::vector<SolverBlockLine> whole_value_lines(int level) {
  const int in = level + 1;
  return {
      {level, "ints = [j for j in range(len(c)) if integrality[j]]"},
      {level, "cont = np.ones(len(c))"},
      {level, "cont[ints] = 0.0"},
      {level, "be = np.asarray(b_eq, dtype=float)"},
      {level, "def slipped(point, keep):"},
      {in, "x = np.array(point, dtype=float)"},
      {in, "x[ints] = np.round(x[ints])"},
      {in, "moved, broken = np.zeros(len(c)), False"},
      {in,
       "for A, rhs, two_sided in ((A_ub[keep] if keep else None, b[keep], False), (A_eq, be, "
       "True)):"},
      {in + 1, "if A is None or not len(rhs):"},
      {in + 2, "continue"},
      {in + 1, "gap = A @ x - rhs"},
      {in + 1,
       "room = 1e-7 * (1.0 + abs(A) @ (abs(x) * cont)) + 1e-12 * (abs(A) @ abs(x) + "
       "abs(rhs))"},
      {in + 1, "bad = np.flatnonzero((abs(gap) if two_sided else gap) > room)"},
      {in + 1, "if len(bad):"},
      {in + 2, "moved, broken = moved + np.asarray(abs(A[bad]).sum(axis=0)).ravel(), True"},
      {in, "if not broken:"},
      {in + 1, "return None"},
      // How far each column's slip moves the broken rows: beside a coefficient of 1e10 a slip
      // of 1e-10 is a whole unit. The columns to branch on, 0/1 columns first (fixing one is
      // exact whatever rows it holds, where a general integer column needs three branches),
      // each kind by how far it moves them.
      {in, "moved *= abs(np.asarray(point, dtype=float) - x)"},
      {in,
       "return sorted((j for j in ints if moved[j] > 1e-9), key=lambda j: (not (bounds[j][0] "
       "is not None and bounds[j][1] is not None and bounds[j][1] - bounds[j][0] <= 1), "
       "-moved[j]))"},
      // HiGHS has called an unbounded LP infeasible: an infeasible answer stands where a solve
      // for any point (a zero objective) agrees.
      {level, "def infeasible(relaxation, program):"},
      {in, "return relaxation.status == 2 and linprog(np.zeros(len(c)), **program).status == 2"},
      // A node maps columns to the (lo, hi) it holds them to; these are its bounds.
      {level, "def node_bounds(node):"},
      {in, "fixed = [list(pair) for pair in bounds]"},
      {in, "for j, pair in node.items():"},
      {in + 1, "fixed[j] = list(pair)"},
      {in, "return fixed"},
      // Integer column j stood off its value v in `point`: below v, above v and at v (the last
      // is searched first), a partition of its whole values.
      {level, "def branches(node, j, point):"},
      {in, "lo, hi = node.get(j, bounds[j])"},
      {in, "v = int(round(point[j]))"},
      {in, "out = [{**node, j: (lo, v - 1)}] if lo is None or lo <= v - 1 else []"},
      {in, "if hi is None or v + 1 <= hi:"},
      {in + 1, "out.append({**node, j: (v + 1, hi)})"},
      {in, "return out + [{**node, j: (v, v)}]"},
  };
}

std::vector<SolverBlockLine> node_solve_lines(int level) {
  // HiGHS's presolve has called nodes infeasible that hold a point at whole values: a node whose
  // LP relaxation is feasible is given up only when a solve without presolve agrees. An
  // unbounded answer is decided by a solve for any point (a zero objective), whose point the
  // search then checks at whole values: without presolve HiGHS has taken a point that holds
  // only within its integrality tolerance for one of the node.
  return {
      {level, "for options in (highs_options, {**highs_options, 'presolve': False}):"},
      {level + 1, "again = linprog(c, **program, integrality=integrality, options=options)"},
      {level + 1, "point = again.x"},
      {level + 1,
       "if again.status == 3 or (again.status == 4 and 'unbounded or infeasible' in "
       "again.message):"},
      {level + 2,
       "probe = linprog(np.zeros(len(c)), **program, integrality=integrality, "
       "options=options)"},
      {level + 2, "again.status, point = (3 if probe.status == 0 else probe.status), probe.x"},
      {level + 1, "if again.status != 2 or options.get('presolve', True) is False:"},
      {level + 2, "break"},
  };
}

}  // namespace zelmar::sparse_emitter
