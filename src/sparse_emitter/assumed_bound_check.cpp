// The lines after the solver block of a model whose big-M rows rest on an assumed bound.
//
// A condition over a variable with no bound on the side it needs is tied by rows whose big-M is
// BIG_M_DEFAULT: they assume |lhs - rhs| < 1e6 where that side is open. Such a row cuts every point
// beyond the assumption, so the solve of the model as written can end INFEASIBLE, OPTIMAL at a
// worse point, or OPTIMAL near 1e6 where the model is unbounded. Every point that solve finds is a
// point of the model, though: the rows with their 0/1 columns state the conditions exactly as far
// as they reach.
//
// Fixing the 0/1 columns of those rows makes the rows exact: at the value that relaxes a row it
// states nothing but the assumption and is dropped; at the other value its big-M term is a
// constant and the row is the condition itself. The model is the union of the problems of all
// truth patterns of these columns, so the script searches them by branch and bound: a node fixes
// some of the columns and drops every assumed row of the others, which makes its problem a
// relaxation of all the patterns below it. A node whose LP relaxation is infeasible or cannot beat
// the best point known is pruned; a MIP optimum at which every open column's rows hold at its
// value is a point of the model; otherwise (or when the node's problem is unbounded) the search
// branches on such a column. The best point found is the optimum, an unbounded problem with every
// column fixed proves the model unbounded, and no point at all proves it infeasible. After 200
// MIP solves the search stops: the best point known then stands, with a message saying that a
// point beyond the bound may be better (or, for an INFEASIBLE answer, feasible), unless it lies on
// the assumed bound, which ends in ERROR.
//
// The lines stand after the block's last line; a runner handed the program as data runs them with
// the block (LoweredProgram::block), on the same names.
#include <string>
#include <vector>

#include "shared_types/pytext.hpp"
#include "sparse_emitter/post_solve_lines.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

// The search over the truth values of the columns that relax the assumed rows (see above).
std::vector<SolverBlockLine> search_lines(const std::string& R, const std::string& note) {
  const std::string searched =
      "; solved again over the truth values of their conditions without it";
  std::vector<SolverBlockLine> lines = {
      {0, "def assumed_bound_search(rows, where):"},
      // A row is listed with every column of its condition; only those in it can relax it.
      {1, "rows = [(r, j, w) for r, j, w in rows if A_ub[r, j] != 0]"},
      {1, "places = ', '.join(where[w] for w in sorted({w for r, j, w in rows}))"},
      {1, "note = " + note},
      {1, "b = np.asarray(b_ub, dtype=float)"},
      {1, "relaxed_at_zero = {(r, j): A_ub[r, j] > 0 for r, j, w in rows}"},
      {1, "rows_of, flags_of = {}, {}"},
      {1, "for r, j, w in rows:"},
      {2, "rows_of.setdefault(j, []).append(r)"},
      {2, "flags_of.setdefault(r, []).append(j)"},
      // The point with every such column at its rounded value, and the open columns (not in
      // `node`) whose rows at that value do not hold there, with the tolerance of HiGHS's own
      // rows (1e-7) relative to the terms other than the 0/1 columns, whose big-M terms are
      // exact at their rounded values.
      {1, "def broken_at(point, node):"},
      {2, "x = np.array(point, dtype=float)"},
      {2, "for j in rows_of:"},
      {3, "x[j] = round(x[j])"},
      {2, "ax = A_ub @ x"},
      {2, "others = abs(x)"},
      {2, "others[list(rows_of)] = 0.0"},
      {2, "size = abs(A_ub) @ others"},
      {2,
       "active = [r for r, flags in flags_of.items() if all(relaxed_at_zero[(r, j)] != (x[j] "
       "== 0) for j in flags)]"},
      {2,
       "return x, sorted({j for r in active if ax[r] > b[r] + 1e-7 * (1.0 + size[r]) for j in "
       "flags_of[r] if j not in node})"},
  };
  for (SolverBlockLine& line : whole_value_lines(1)) lines.push_back(std::move(line));
  const std::vector<SolverBlockLine> nodes = {
      // The solve's own point counts only where its rows hold at whole values.
      {1, "incumbent = res.fun if " + R +
              ".get('status') == 'OPTIMAL' and not broken_at(res.x, "
              "{})[1] and slipped(res.x, list(range(len(b)))) is None else None"},
      {1, "best = None"},
      {1, "solves, stopped = 0, False"},
      // Each node fixes some of the columns; the rows of the others are dropped, so its problem
      // holds every point of the model with those values: a relaxation of the node's subtree.
      {1, "nodes = [{}]"},
      {1, "while nodes:"},
      {2, "node = nodes.pop()"},
      {2,
       "keep = sorted(set(range(len(b))) - {r for r, j, w in rows if j not in node or "
       "relaxed_at_zero[(r, j)] == (node[j][0] == 0)})"},
      {2,
       "program = dict(A_ub=A_ub[keep] if keep else None, b_ub=b[keep] if keep else None, "
       "A_eq=A_eq, b_eq=b_eq if b_eq else None, bounds=node_bounds(node), method='highs')"},
      {2, "bar = best.fun if best is not None else incumbent"},
      {2, "relaxation = linprog(c, **program)"},
      {2, "if infeasible(relaxation, program) or (relaxation.status == 0 and not " +
              beats("relaxation.fun", "bar") + "):"},
      {3, "continue"},
      {2, "solves += 1"},
      {2, "if solves > 200:"},
      {3, "stopped = True"},
      {3, "break"},
  };
  lines.insert(lines.end(), nodes.begin(), nodes.end());
  for (SolverBlockLine& line : node_solve_lines(2)) lines.push_back(std::move(line));
  const std::vector<SolverBlockLine> solve = {
      {2, "if again.status == 2:"},
      {3, "continue"},
      {2, "open_flags = [j for j in rows_of if j not in node]"},
      {2, "if again.status == 3 and open_flags:"},
      {3, "nodes += [{**node, open_flags[0]: (0, 0)}, {**node, open_flags[0]: (1, 1)}]"},
      {3, "continue"},
      // An unbounded node holds a point of the model only where its rows hold at whole values.
      {2, "columns = slipped(point, keep) if again.status == 3 else None"},
      {2, "if columns:"},
      {3, "nodes += branches(node, columns[0], point)"},
      {3, "continue"},
      {2, "if again.status == 3:"},
  };
  lines.insert(lines.end(), solve.begin(), solve.end());
  fail_lines(
      lines, 3, R, "UNBOUNDED",
      "'The problem is unbounded. (' + note + '" + searched + ", the objective has no limit.)'");
  lines.push_back({2, "if again.status != 0:"});
  fail_lines(lines, 3, R, "ERROR",
             "note + '; solved again over the truth values of their conditions without it, "
             "HiGHS answered: ' + again.message");
  const std::vector<SolverBlockLine> judge = {
      {2, "if not " + beats("again.fun", "bar") + ":"},
      {3, "continue"},
      // The point with each open column at its rounded value: a column whose rows, at that value,
      // do not hold there is branched on; with none the point is one of the model.
      {2, "x, broken = broken_at(again.x, node)"},
      {2, "if broken:"},
      {3, "nodes += branches(node, broken[0], x)"},
      {3, "continue"},
      // A row of the node that holds only within the integrality tolerance: branch on an
      // integer column that stood off its value (each branch is exact, whatever rows it holds).
      {2, "columns = slipped(again.x, keep)"},
      {2, "if columns:"},
      {3, "nodes += branches(node, columns[0], again.x)"},
      {3, "continue"},
      {2, "best = again"},
      {1, "tail = '" + searched + ".'"},
      {1, "if stopped:"},
  };
  lines.insert(lines.end(), judge.begin(), judge.end());
  // A search cut short proves nothing beyond the assumed bound: the best point known stands,
  // said to be so, unless it lies on that bound (the artefact the bound would report).
  const std::string stop_text =
      "; the search over the truth values of their conditions without it stopped after 200 "
      "solves";
  const std::vector<SolverBlockLine> stop = {
      {2, "point = best if best is not None else (res if incumbent is not None else None)"},
      {2, "if point is None and " + R + "['status'] == 'INFEASIBLE':"},
      {3, R + "['message'] += ' (' + note + '" + stop_text +
              ", so a point beyond it may be feasible. Give the variables bounds (dvar ... in "
              "lo..hi).)'"},
      {3, "return"},
      {2, "if point is None:"},
  };
  lines.insert(lines.end(), stop.begin(), stop.end());
  fail_lines(lines, 3, R, "ERROR",
             "note + '; the point solved breaks a condition at whole values of its 0/1 columns, "
             "and the search over the truth values of their conditions without it stopped after "
             "200 solves. Give the variables bounds (dvar ... in lo..hi).'");
  const std::vector<SolverBlockLine> on_bound = {
      {2, "x = np.asarray(point.x, dtype=float)"},
      {2, "slack = b - A_ub @ x"},
      {2,
       "if any(relaxed_at_zero[(r, j)] == (round(x[j]) == 0) and slack[r] <= 1e-6 * max(1.0, "
       "abs(b[r])) for r, j, w in rows):"},
  };
  lines.insert(lines.end(), on_bound.begin(), on_bound.end());
  fail_lines(lines, 3, R, "ERROR",
             "note + '; the optimum found lies on it, and the search over the truth values of "
             "their conditions without it stopped after 200 solves. Give the variables bounds "
             "(dvar ... in lo..hi).'");
  const std::vector<SolverBlockLine> rest = {
      {2, "tail = '" + stop_text + ", so a point beyond it may be better.'"},
      {2, "if best is None:"},
      {3, R + "['stats']['message'] += ' (' + note + tail + ')'"},
      {3, "return"},
      {1, "if best is None and incumbent is None and " + R + "['status'] == 'INFEASIBLE':"},
      {2, R + "['message'] += ' (' + note + '" + searched + ", none is feasible.)'"},
      {2, "return"},
      {1, "if best is None and incumbent is None:"},
  };
  lines.insert(lines.end(), rest.begin(), rest.end());
  // The solve's point breaks a condition and no point of the model exists.
  fail_lines(lines, 2, R, "INFEASIBLE",
             "'The problem is infeasible. (' + note + '" + searched +
                 ", none is feasible; the point first solved holds its conditions only within "
                 "the integrality tolerance.)'");
  lines.push_back({1, "if best is None:"});
  lines.push_back({2, "return"});
  optimum_lines(lines, R, "best",
                "'Solved again over the truth values of the conditions of ' + places + ' without "
                "the bound assumed there:'",
                "tail");
  return lines;
}

}  // namespace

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
  const std::string note = "'the rows of ' + places + ' assume the bound ' + repr(" +
                           py_float_repr(BIG_M_DEFAULT) +
                           ") + ' (BIG_M_DEFAULT) for a variable without bounds'";
  std::vector<SolverBlockLine> lines = {
      {0, ""},
      {0, "# Rows whose big-M is an assumed bound (row, 0/1 column that relaxes it, constraint)."},
  };
  for (SolverBlockLine& line : search_lines(R, note)) lines.push_back(std::move(line));
  const std::string call = "assumed_bound_search";
  lines.push_back({0, "if " + R + ".get('status') in ('OPTIMAL', 'INFEASIBLE'):"});
  lines.push_back({1, "try:"});
  lines.push_back({2, call + "(" + rows + ", " + where + ")"});
  lines.push_back({1, "except Exception as e:"});
  lines.push_back({2, R + "['status'], " + R + "['message'], " + R +
                          "['objective_value'] = 'ERROR', str(e), None"});
  return lines;
}

}  // namespace zelmar::sparse_emitter
