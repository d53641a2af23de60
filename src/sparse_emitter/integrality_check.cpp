// The lines after the solver block that check a mixed-integer optimum at whole values.
//
// HiGHS takes an integer column within 1e-6 of a whole value for whole. A row whose coefficients
// reach 1e5 (a big-M over a wide range, a row scaled to whole numbers) then moves by a tenth of a
// unit or more: a 0/1 column at 0.999999 beside a big-M of 2e6 lets an `==` condition hold two
// units off. So where some coefficient reaches 1e5 the script checks the optimum with every
// integer column rounded; where a row breaks there, it searches by branch and bound over the
// integer columns that stood off their values, each node fixing some of them or bounding them
// away from their values (a restriction of the model on each side, exact for those columns),
// pruned by the LP relaxation against the best point that holds at whole values. Its best point is
// the optimum; none at all makes the model infeasible.
#include <string>
#include <vector>

#include "sparse_emitter/post_solve_lines.hpp"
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
  std::vector<SolverBlockLine> lines = {
      {0, ""},
      {0, "# The optimum at whole values of its integer columns (rows with coefficients of 1e5"},
      {0, "# or more move by a tenth within HiGHS's integrality tolerance)."},
      {0, "def integrality_check():"},
      {1, "b = np.asarray(b_ub, dtype=float)"},
      {1, "every = list(range(len(b)))"},
      {1, "note = '" + note + "'"},
  };
  for (SolverBlockLine& line : whole_value_lines(1)) lines.push_back(std::move(line));
  const std::vector<SolverBlockLine> search = {
      {1, "if slipped(res.x, every) is None:"},
      {2, "return"},
      {1, "best, nodes, solves, unsure = None, [{}], 0, False"},
      {1, "while nodes:"},
      {2, "node = nodes.pop()"},
      {2,
       "program = dict(A_ub=A_ub if len(b) else None, b_ub=b if len(b) else None, A_eq=A_eq, "
       "b_eq=b_eq if b_eq else None, bounds=node_bounds(node), method='highs')"},
      {2, "bar = None if best is None else best.fun"},
      {2, "relaxation = linprog(c, **program)"},
      {2, "if infeasible(relaxation, program) or (relaxation.status == 0 and not " +
              beats("relaxation.fun", "bar") + "):"},
      {3, "continue"},
      {2, "solves += 1"},
      {2, "if solves > 200:"},
      {3, "unsure = True"},
      {3, "break"},
  };
  lines.insert(lines.end(), search.begin(), search.end());
  for (SolverBlockLine& line : node_solve_lines(2)) lines.push_back(std::move(line));
  const std::vector<SolverBlockLine> outcome = {
      {2, "if again.status == 2:"},
      {3, "continue"},
      // An unbounded node holds a point of the model only where its rows hold at whole values.
      {2, "columns = slipped(point, every) if again.status == 3 else None"},
      {2, "if columns:"},
      {3, "nodes += branches(node, columns[0], point)"},
      {3, "continue"},
      {2, "if again.status == 3:"},
  };
  lines.insert(lines.end(), outcome.begin(), outcome.end());
  fail_lines(lines, 3, R, "UNBOUNDED",
             "'The problem is unbounded. (" + note +
                 "; solved again with the integer columns that stood off their values held to "
                 "whole values, the objective has no limit.)'");
  lines.push_back({2, "if again.status != 0:"});
  fail_lines(lines, 3, R, "ERROR",
             "'" + note +
                 "; solved again with the integer columns that stood off their values held to "
                 "whole values, HiGHS answered: ' + "
                 "again.message");
  const std::vector<SolverBlockLine> judge = {
      {2, "if not " + beats("again.fun", "bar") + ":"},
      {3, "continue"},
      {2, "columns = slipped(again.x, every)"},
      {2, "if columns is None:"},
      {3, "best = again"},
      {2, "elif columns:"},
      {3, "nodes += branches(node, columns[0], again.x)"},
      {2, "else:"},
      // The row breaks with every integer column whole: beyond what branching can mend.
      {3, "unsure = True"},
      {1, "if best is None and not unsure:"},
  };
  lines.insert(lines.end(), judge.begin(), judge.end());
  fail_lines(lines, 2, R, "INFEASIBLE",
             "'The problem is infeasible. (" + note +
                 ", and no point holds them at whole values of its integer columns.)'");
  lines.push_back({1, "if best is None:"});
  fail_lines(lines, 2, R, "ERROR",
             "'" + note +
                 ", and the search for one that holds them at whole values stopped "
                 "short of an answer.'");
  optimum_lines(lines, R, "best", "'Solved again at whole values of the integer columns:'",
                "'; solved again with the integer columns that stood off their values held to "
                "whole values' + (', a search cut short after 200 "
                "solves' if unsure else '') + '.'");
  const std::vector<SolverBlockLine> call = {
      {0, "if " + R + ".get('status') == 'OPTIMAL':"},
      {1, "try:"},
      {2, "integrality_check()"},
      {1, "except Exception as e:"},
      {2, R + "['status'], " + R + "['message'], " + R +
              "['objective_value'] = 'ERROR', str(e), None"},
  };
  lines.insert(lines.end(), call.begin(), call.end());
  return lines;
}

}  // namespace zelmar::sparse_emitter
