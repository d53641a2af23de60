#include "sparse_emitter/solver_block_text.hpp"

namespace zelmar::sparse_emitter {

namespace {

// The keywords of the program's rows and bounds on the script's lists, as every solve of the
// block reads them.
constexpr const char* kRows =
    "A_ub=A_ub, b_ub=b_ub if b_ub else None, A_eq=A_eq, b_eq=b_eq if b_eq else None, "
    "bounds=bounds";

}  // namespace

const std::vector<std::string> kScriptImports = {
    "import numpy as np", "import time", "from scipy.optimize import linprog",
    "from scipy.sparse import csr_matrix", "import scipy"};

std::vector<SolverBlockLine> prologue_lines() {
  std::vector<SolverBlockLine> lines;
  for (std::size_t i = 0; i < 4; ++i) lines.push_back({0, kScriptImports[i]});
  lines.push_back({0, "try:"});
  lines.push_back({1, "results_container"});
  lines.push_back({0, "except NameError:"});
  lines.push_back({1, "results_container = {}"});
  return lines;
}

SolverBlock solver_block(const std::string& R, bool any_integral) {
  SolverBlock block;
  auto line = [&block](int level, std::string text) {
    block.lines.push_back({level, std::move(text)});
  };
  const std::string program = std::string(kRows) + ", method='highs'";
  line(0, "");
  line(0, R + " = {}");
  line(0, "try:");
  line(1, "import scipy");
  // The HiGHS of SciPy before 1.15 gives wrong optima on some models with its presolve on and on
  // others with it off: the solve runner never runs one, and a script run by hand says so.
  line(1, "if np.lib.NumpyVersion(scipy.__version__) < '1.15.0':");
  line(2,
       "print('Warning: SciPy ' + scipy.__version__ + ' is older than 1.15, whose HiGHS is the "
       "first that solves every model right; the answer below may be wrong')");
  // The HiGHS bundled with SciPy before 1.15 can stop at a wrong optimum of a mixed-integer model
  // when its presolve is on; scripts run under users' own Pythons, so the script decides.
  const std::string integer =
      any_integral ? ", integrality=integrality, options=highs_options" : "";
  if (any_integral)
    line(1,
         "highs_options = {'presolve': False} if np.lib.NumpyVersion(scipy.__version__) < "
         "'1.15.0' else {}");
  // HiGHS's presolve has proved wrong optima beside rows whose coefficients span many orders of
  // magnitude (python/solver_answer.py).
  if (any_integral) line(1, "highs_options = presolve_options(highs_options, A_ub, A_eq)");
  line(1, "start_time = time.time()");
  line(1, "res = linprog(c, " + program + integer + ")");
  // HiGHS's answer is read before it is reported: solved again where it is none, or where it
  // cannot be the program's (python/solver_answer.py).
  block.calls = {"settled_answer", "say_how_found", "print_point"};
  if (any_integral) block.calls.push_back("presolve_options");
  line(1, "res = settled_answer(res, c, dict(" + std::string(kRows) + ")" +
              (any_integral ? ", integrality, highs_options" : "") + ")");
  line(1, "end_time = time.time()");
  line(1, "status_map = {0: 'OPTIMAL', 1: 'ITERATION_LIMIT', 2: 'INFEASIBLE', 3: 'UNBOUNDED'}");
  line(1, "status_str = status_map.get(res.status, 'ERROR')");
  line(1, "if res.success and res.status == 0:");
  line(2, "print('Optimal solution found:')");
  line(2, "solution = {}");
  block.solution_loop = block.lines.size();
  line(2, "for i, name in enumerate(var_names):");
  line(3, "solution[name] = res.x[i]");
  // The columns away from 0, as every print of a point prints them (python/search_result.py).
  line(2, "print_point(var_names, res.x)");
  line(2, "# Patch: Fix objective sign for maximization");
  line(2, "objective_value = res.fun");
  line(2, "if sense == 'maximize':");
  line(3, "objective_value = -objective_value");
  line(2, "objective_value += objective_offset");
  line(2, "print(f'Objective value: {objective_value}')");
  line(2, R + "['solution'] = solution");
  line(2, R + "['objective_value'] = objective_value");
  line(2, R + "['status'] = status_str");
  line(2, "stats = {}");
  line(2, "stats['status'] = res.status");
  line(2, "stats['message'] = res.message");
  line(2, "stats['nit'] = res.nit");
  line(2, "stats['crossover_nit'] = getattr(res, 'crossover_nit', None)");
  line(2, "stats['time'] = end_time - start_time");
  line(2, "stats['scipy_version'] = scipy.__version__");
  line(2, R + "['stats'] = stats");
  line(2, "say_how_found(" + R + ", res, sense, objective_offset, " +
              (any_integral ? "True" : "False") + ")");
  line(1, "else:");
  line(2, "print('Optimization failed: ' + res.message)");
  line(2, R + "['status'] = status_str");
  line(2, R + "['message'] = res.message");
  line(2, R + "['objective_value'] = None");
  line(0, "except Exception as e:");
  line(1, R + "['status'] = 'ERROR'");
  line(1, R + "['message'] = str(e)");
  line(1, R + "['objective_value'] = None");
  line(0, "results_container['scipy_output'] = " + R);
  return block;
}

}  // namespace zelmar::sparse_emitter
