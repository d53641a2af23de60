// The fixed text of the script's solver and result block: the blank line after the column lines,
// the linprog call and the filling of the result mapping, up to the last line of the script.
// The generator writes it into the script and hands the same lines, with the program, to a
// runner that solves the program without reading the script.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace zelmar::sparse_emitter {

// One line of the block: its indentation level (four spaces each) and its text.
struct SolverBlockLine {
  int level;
  std::string text;
};

struct SolverBlock {
  std::vector<SolverBlockLine> lines;
  // The first of the four lines of the loop that fills `solution` from `res.x`, at level 2.
  std::size_t solution_loop = 0;
};

// The block for result variable `R`; `any_integral` selects the mixed-integer form of the call.
inline SolverBlock solver_block(const std::string& R, bool any_integral) {
  const std::string matrices =
      "A_ub=A_ub, b_ub=b_ub if b_ub else None, A_eq=A_eq, b_eq=b_eq if b_eq else None, "
      "bounds=bounds, method='highs'";
  const std::string mip_keywords =
      any_integral ? ", integrality=integrality, options=highs_options" : "";
  std::vector<SolverBlockLine> lines = {
      {0, ""},
      {0, R + " = {}"},
      {0, "try:"},
      {1, "import scipy"},
  };
  if (any_integral) {
    // The HiGHS bundled with SciPy before 1.15 can stop at a wrong optimum of a mixed-integer
    // model when its presolve is on; scripts run under users' own Pythons, so the script decides.
    lines.push_back(
        {1,
         "highs_options = {'presolve': False} if np.lib.NumpyVersion(scipy.__version__) "
         "< '1.15.0' else {}"});
  }
  const std::vector<SolverBlockLine> rest = {
      {1, "start_time = time.time()"},
      {1, "res = linprog(c, " + matrices + mip_keywords + ")"},
      // With presolve on HiGHS may only learn that no optimum exists; a solve for any feasible
      // point (a zero objective) tells an unbounded model from an infeasible one.
      {1, "if res.status == 4 and 'unbounded or infeasible' in res.message:"},
      {2, "probe = linprog(np.zeros(len(c)), " + matrices + mip_keywords + ")"},
      {2, "if probe.status in (0, 2):"},
      {3,
       "res.message = ('The problem is unbounded.' if probe.status == 0 else 'The problem is "
       "infeasible.') + ' (' + res.message + ' A solve without the objective ' + ('found a "
       "feasible point.)' if probe.status == 0 else 'found none.)')"},
      {3, "res.status = 3 if probe.status == 0 else 2"},
  };
  std::vector<SolverBlockLine> report = {
      {1, "end_time = time.time()"},
      {1, "status_map = {0: 'OPTIMAL', 1: 'ITERATION_LIMIT', 2: 'INFEASIBLE', 3: 'UNBOUNDED'}"},
      {1, "status_str = status_map.get(res.status, 'ERROR')"},
      {1, "if res.success and res.status == 0:"},
      {2, "print('Optimal solution found:')"},
      {2, "solution = {}"},
      // The solution loop: its four lines are the same in every script.
      {2, "for i, name in enumerate(var_names):"},
      {3, "solution[name] = res.x[i]"},
      {3, "if abs(res.x[i]) > 1e-8:"},
      {4, "print(f'{name}: {res.x[i]}')"},
      {2, "# Patch: Fix objective sign for maximization"},
      {2, "objective_value = res.fun"},
      {2, "if sense == 'maximize':"},
      {3, "objective_value = -objective_value"},
      {2, "objective_value += objective_offset"},
      {2, "print(f'Objective value: {objective_value}')"},
      {2, R + "['solution'] = solution"},
      {2, R + "['objective_value'] = objective_value"},
      {2, R + "['status'] = status_str"},
      {2, "stats = {}"},
      {2, "stats['status'] = res.status"},
      {2, "stats['message'] = res.message"},
      {2, "stats['nit'] = res.nit"},
      {2, "stats['crossover_nit'] = getattr(res, 'crossover_nit', None)"},
      {2, "stats['time'] = end_time - start_time"},
      {2, "stats['scipy_version'] = scipy.__version__"},
      {2, R + "['stats'] = stats"},
      {1, "else:"},
      {2, "print('Optimization failed: ' + res.message)"},
      {2, R + "['status'] = status_str"},
      {2, R + "['message'] = res.message"},
      {2, R + "['objective_value'] = None"},
      {0, "except Exception as e:"},
      {1, R + "['status'] = 'ERROR'"},
      {1, R + "['message'] = str(e)"},
      {1, R + "['objective_value'] = None"},
      {0, "results_container['scipy_output'] = " + R},
  };
  lines.insert(lines.end(), rest.begin(), rest.end());
  if (any_integral) {
    // The HiGHS of SciPy 1.17 has called feasible mixed-integer models infeasible with its
    // presolve on: such an answer stands where a solve without presolve agrees.
    const std::vector<SolverBlockLine> check = {
        {1, "if res.status == 2 and highs_options.get('presolve', True):"},
        {2, "check = linprog(c, " + matrices +
                ", integrality=integrality, options={**highs_options, 'presolve': False})"},
        {2, "if check.status in (0, 3):"},
        {3,
         "check.message += ' (with its presolve HiGHS found the problem infeasible; solved "
         "again without it.)'"},
        {3, "res = check"},
    };
    lines.insert(lines.end(), check.begin(), check.end());
  }
  SolverBlock block;
  // The loop follows "solution = {}", the sixth line of `report`.
  block.solution_loop = lines.size() + 6;
  lines.insert(lines.end(), report.begin(), report.end());
  block.lines = std::move(lines);
  return block;
}

}  // namespace zelmar::sparse_emitter
