// The lines after the solver block of a model whose big-M rows rest on an assumed bound.
//
// A condition over a variable with no bound on the side it needs is tied by rows whose big-M is
// BIG_M_DEFAULT: they assume |lhs - rhs| < 1e6 where that side is open. An optimum on such a row
// (the row tight, its 0/1 column at the value that relaxes it) is an artefact of the assumption,
// not of the model: an unbounded model would be reported OPTIMAL near 1e6, a model bounded beyond
// 1e6 with a wrong optimum. So after an OPTIMAL solve the script looks for such rows; where it
// finds one it solves again with the 0/1 columns of the relaxed assumed rows fixed at their values
// and those rows dropped. With these columns fixed the rows state nothing but the assumption, so
// the problem solved again is the model itself restricted to those values of the columns: an
// unbounded answer proves the model unbounded, and an optimum there is a feasible point of the
// model at least as good, checked again in the same way (a few times at most; an optimum still on
// an assumed bound then ends in ERROR, saying so, never in OPTIMAL).
//
// The lines stand after the block's last line; a runner handed the program as data runs them with
// the block (LoweredProgram::block), on the same names.
#include <string>
#include <vector>

#include "shared_types/pytext.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

std::vector<SolverBlockLine> assumed_bound_check_lines(const SciPyCSCCodeGenerator& gen,
                                                       bool any_integral) {
  const auto& assumed = gen._assumed_big_m_rows;
  if (assumed.empty() || !any_integral) return {};
  const std::string& R = gen.results_varname;
  std::vector<std::string> places;
  std::string rows = "[";
  for (const auto& entry : assumed) {
    std::size_t at = 0;
    while (at < places.size() && places[at] != entry.context) ++at;
    if (at == places.size()) places.push_back(entry.context);
    if (rows.size() > 1) rows += ", ";
    rows += "(" + std::to_string(entry.row) + ", " + std::to_string(entry.flag) + ", " +
            std::to_string(at) + ")";
  }
  rows += "]";
  std::string where = "[";
  for (const std::string& place : places) {
    if (where.size() > 1) where += ", ";
    where += py_repr(Value(place.empty() ? std::string("the model") : place));
  }
  where += "]";
  const std::string assumed_note =
      "' lay on the bound ' + repr(" + py_float_repr(BIG_M_DEFAULT) +
      ") + ' (BIG_M_DEFAULT) assumed in ' + places + ' for a variable without bounds'";
  const std::string fail =
      R + "['status'], " + R + "['message'], " + R + "['objective_value'] = 'ERROR', ";
  return {
      {0, ""},
      {0, "# Rows whose big-M is an assumed bound (row, 0/1 column that relaxes it, constraint)."},
      {0, "def assumed_bound_check(rows, where):"},
      {1, "x = res.x"},
      {1, "b = np.asarray(b_ub, dtype=float)"},
      {1, "fixed = [list(pair) for pair in bounds]"},
      {1, "dropped = set()"},
      {1, "for attempt in range(4):"},
      {2, "slack = b - A_ub @ x"},
      {2,
       "relaxed = [(r, j, round(x[j])) for r, j, w in rows if r not in dropped and "
       "(A_ub[r, j] > 0) == (round(x[j]) == 0)]"},
      {2,
       "on_bound = sorted({w for r, j, w in rows if r not in dropped and (A_ub[r, j] > 0) == "
       "(round(x[j]) == 0) and slack[r] <= 1e-6 * max(1.0, abs(b[r]))})"},
      {2, "if not on_bound:"},
      {3, "return"},
      {2, "places = ', '.join(where[w] for w in on_bound)"},
      {2, "note = 'The optimum found" + assumed_note.substr(1)},
      {2, "if attempt == 3:"},
      {3, fail + "note + '; solved again without it, the optimum still lies on such a bound. "
                 "Give the variables bounds (dvar ... in lo..hi).', None"},
      {3, R + ".pop('solution', None)"},
      {3, "print('Optimization failed: ' + " + R + "['message'])"},
      {3, "return"},
      {2, "for r, j, v in relaxed:"},
      {3, "dropped.add(r)"},
      {3, "fixed[j] = [v, v]"},
      {2, "keep = [r for r in range(len(b)) if r not in dropped]"},
      {2,
       "again = linprog(c, A_ub=A_ub[keep] if keep else None, b_ub=b[keep] if keep else None, "
       "A_eq=A_eq, b_eq=b_eq if b_eq else None, bounds=fixed, method='highs', "
       "integrality=integrality, options=highs_options)"},
      {2,
       "if again.status == 3 or (again.status == 4 and 'unbounded or infeasible' in "
       "again.message):"},
      {3, R + "['status'], " + R + "['objective_value'] = 'UNBOUNDED', None"},
      {3, R + "['message'] = 'The problem is unbounded. (' + note + '; solved again without "
              "it, the objective has no limit.)'"},
      {3, R + ".pop('solution', None)"},
      {3, R + ".pop('stats', None)"},
      {3, "print('Optimization failed: ' + " + R + "['message'])"},
      {3, "return"},
      {2, "if again.status != 0:"},
      {3, fail + "note + '; solved again without it, HiGHS answered: ' + again.message, None"},
      {3, R + ".pop('solution', None)"},
      {3, "print('Optimization failed: ' + " + R + "['message'])"},
      {3, "return"},
      {2, "x = again.x"},
      {2, "value = -again.fun if sense == 'maximize' else again.fun"},
      {2, "print('Solved again without the bound assumed in ' + places + ':')"},
      {2, "for i, name in enumerate(var_names):"},
      {3, "if abs(x[i]) > 1e-8:"},
      {4, "print(f'{name}: {x[i]}')"},
      {2, "print(f'Objective value: {value + objective_offset}')"},
      {2, R + "['solution'] = {name: x[i] for i, name in enumerate(var_names)}"},
      {2, R + "['objective_value'] = value + objective_offset"},
      {2, R + "['stats']['message'] = again.message + ' (' + note + '; solved again without "
              "it.)'"},
      {0, "if " + R + ".get('status') == 'OPTIMAL':"},
      {1, "try:"},
      {2, "assumed_bound_check(" + rows + ", " + where + ")"},
      {1, "except Exception as e:"},
      {2, fail + "str(e), None"},
  };
}

}  // namespace zelmar::sparse_emitter
