// The lines after the solver block that check a mixed-integer optimum at whole values.
//
// HiGHS takes an integer column within 1e-6 of a whole value for whole. A row whose coefficients
// reach 1e5 (a big-M over a wide range, a row scaled to whole numbers) then moves by a tenth of a
// unit or more: a 0/1 column at 0.999999 beside a big-M of 2e6 lets an `==` condition hold two
// units off. So where some coefficient reaches 1e5 the script checks the optimum with every
// integer column rounded; where a row breaks there, it searches by branch and bound over the 0/1
// columns that stood off their values, each node fixing some of them (a restriction of the model,
// exact for those columns), pruned by the LP relaxation against the best point that holds at
// whole values. Its best point is the optimum; none at all makes the model infeasible.
#include <string>
#include <vector>

#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

constexpr double kRiskyCoefficient = 1e5;

}  // namespace

std::vector<SolverBlockLine> integrality_check_lines(const SciPyCSCCodeGenerator& gen,
                                                     bool any_integral) {
  // Models whose conditions rest on an assumed bound get the search over those instead.
  if (!any_integral || gen._largest_row_coefficient < kRiskyCoefficient ||
      !gen._assumed_big_m_rows.empty())
    return {};
  const std::string& R = gen.results_varname;
  const std::string note =
      "the point first found held its rows only within HiGHS\\'s integrality tolerance (1e-6)";
  auto fail = [&R](int level, const std::string& status, const std::string& message) {
    return std::vector<SolverBlockLine>{
        {level, R + "['status'], " + R + "['message'], " + R + "['objective_value'] = '" + status +
                    "', " + message + ", None"},
        {level, R + ".pop('solution', None)"},
        {level, R + ".pop('stats', None)"},
        {level, "print('Optimization failed: ' + " + R + "['message'])"},
        {level, "return"},
    };
  };
  std::vector<SolverBlockLine> lines = {
      {0, ""},
      {0, "# The optimum at whole values of its integer columns (rows with coefficients of 1e5"},
      {0, "# or more move by a tenth within HiGHS's integrality tolerance)."},
      {0, "def integrality_check():"},
      {1, "ints = [j for j in range(len(c)) if integrality[j]]"},
      {1, "b = np.asarray(b_ub, dtype=float)"},
      {1, "be = np.asarray(b_eq, dtype=float)"},
      {1, "cont = np.ones(len(c))"},
      {1, "cont[ints] = 0.0"},
      // The 0/1 columns off their values where some row breaks at whole values; None where
      // none does. The tolerance: HiGHS's for rows (1e-7) over the continuous terms, and
      // rounding over all of them.
      {1, "def off(point):"},
      {2, "x = np.array(point, dtype=float)"},
      {2, "x[ints] = np.round(x[ints])"},
      {2, "broken = False"},
      {2, "for A, rhs, two_sided in ((A_ub, b, False), (A_eq, be, True)):"},
      {3, "if A is None or not len(rhs):"},
      {4, "continue"},
      {3, "gap = A @ x - rhs"},
      {3,
       "room = 1e-7 * (1.0 + abs(A) @ (abs(x) * cont)) + 1e-12 * (abs(A) @ abs(x) + "
       "abs(rhs))"},
      {3, "broken = broken or bool(np.any((abs(gap) if two_sided else gap) > room))"},
      {2, "if not broken:"},
      {3, "return None"},
      {2,
       "return [j for j in ints if abs(point[j] - x[j]) > 1e-9 and bounds[j][0] is not None "
       "and bounds[j][1] is not None and bounds[j][1] - bounds[j][0] <= 1]"},
      {1, "if off(res.x) is None:"},
      {2, "return"},
      {1, "best, nodes, solves, unsure = None, [{}], 0, False"},
      {1, "while nodes:"},
      {2, "node = nodes.pop()"},
      {2, "fixed = [list(pair) for pair in bounds]"},
      {2, "for j, v in node.items():"},
      {3, "fixed[j] = [v, v]"},
      {2,
       "program = dict(A_ub=A_ub if len(b) else None, b_ub=b if len(b) else None, A_eq=A_eq, "
       "b_eq=b_eq if b_eq else None, bounds=fixed, method='highs')"},
      {2, "bar = None if best is None else best.fun - 1e-9 * max(1.0, abs(best.fun))"},
      {2, "relaxation = linprog(c, **program)"},
      {2,
       "if relaxation.status == 2 or (relaxation.status == 0 and bar is not None and "
       "relaxation.fun >= bar):"},
      {3, "continue"},
      {2, "solves += 1"},
      {2, "if solves > 200:"},
      {3, "unsure = True"},
      {3, "break"},
      {2, "again = linprog(c, **program, integrality=integrality, options=highs_options)"},
      {2, "if again.status == 4 and 'unbounded or infeasible' in again.message:"},
      {3,
       "probe = linprog(np.zeros(len(c)), **program, integrality=integrality, "
       "options=highs_options)"},
      {3, "again.status = 3 if probe.status == 0 else probe.status"},
      {2, "if again.status == 2:"},
      {3, "continue"},
      {2, "if again.status == 3:"},
  };
  for (SolverBlockLine& line :
       fail(3, "UNBOUNDED",
            "'The problem is unbounded. (" + note +
                "; solved again with its 0/1 columns fixed, the objective has no limit.)'"))
    lines.push_back(std::move(line));
  lines.push_back({2, "if again.status != 0:"});
  for (SolverBlockLine& line :
       fail(3, "ERROR",
            "'" + note +
                "; solved again with its 0/1 columns fixed, HiGHS answered: ' + "
                "again.message"))
    lines.push_back(std::move(line));
  const std::vector<SolverBlockLine> judge = {
      {2, "if bar is not None and again.fun >= bar:"},
      {3, "continue"},
      {2, "columns = off(again.x)"},
      {2, "if columns is None:"},
      {3, "best = again"},
      {2, "elif columns:"},
      {3, "v = int(round(again.x[columns[0]]))"},
      {3, "nodes += [{**node, columns[0]: 1 - v}, {**node, columns[0]: v}]"},
      {2, "else:"},
      // A general integer column off its value breaks the row: no 0/1 column to branch on.
      {3, "unsure = True"},
      {1, "if best is None and not unsure:"},
  };
  lines.insert(lines.end(), judge.begin(), judge.end());
  for (SolverBlockLine& line :
       fail(2, "INFEASIBLE",
            "'The problem is infeasible. (" + note +
                ", and no point holds them at whole values of its integer columns.)'"))
    lines.push_back(std::move(line));
  lines.push_back({1, "if best is None:"});
  for (SolverBlockLine& line :
       fail(2, "ERROR",
            "'" + note +
                ", and the search for one that holds them at whole values stopped "
                "short of an answer.'"))
    lines.push_back(std::move(line));
  const std::vector<SolverBlockLine> keep = {
      {1, "x = best.x"},
      {1, "value = (-best.fun if sense == 'maximize' else best.fun) + objective_offset"},
      {1, "print('Solved again at whole values of the integer columns:')"},
      {1, "for i, name in enumerate(var_names):"},
      {2, "if abs(x[i]) > 1e-8:"},
      {3, "print(f'{name}: {x[i]}')"},
      {1, "print(f'Objective value: {value}')"},
      {1, R + "['solution'] = {name: x[i] for i, name in enumerate(var_names)}"},
      {1, R + "['objective_value'] = value"},
      {1, "stats = " + R + ".setdefault('stats', {})"},
      {1, "stats['message'] = best.message + ' (" + note +
              "; solved again with its 0/1 columns fixed' + (', a search cut short after 200 "
              "solves' if unsure else '') + '.)'"},
      {1, "stats['nit'] = best.nit"},
      {0, "if " + R + ".get('status') == 'OPTIMAL':"},
      {1, "try:"},
      {2, "integrality_check()"},
      {1, "except Exception as e:"},
      {2, R + "['status'], " + R + "['message'], " + R +
              "['objective_value'] = 'ERROR', str(e), None"},
  };
  lines.insert(lines.end(), keep.begin(), keep.end());
  return lines;
}

}  // namespace zelmar::sparse_emitter
