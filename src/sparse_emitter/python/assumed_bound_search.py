"""The lines after the solver block of a model whose big-M rows rest on an assumed bound.

A condition over a variable with no bound on the side it needs is tied by rows whose big-M is
BIG_M_DEFAULT: they assume |lhs - rhs| < 1e6 where that side is open. Such a row cuts every point
beyond the assumption, so the solve of the model as written can end INFEASIBLE, OPTIMAL at a worse
point, or OPTIMAL near 1e6 where the model is unbounded. Every point that solve finds is a point
of the model, though: the rows with their 0/1 columns state the conditions exactly as far as they
reach.

Many such rows cut nothing: the model's other rows bound what the condition reads (`w - u <=
1.5e6; 2u - w <= 0` bound w) where propagation over single rows does not. So first each row is
checked against the LP of every row but the assumed ones (`cut_nothing`); a row that passes is
exact as written and stays out of the search, and where every row passes, the solve's answer
stands (INFEASIBLE, or a point that holds at whole values). A row of one 0/1 column whose terms
that LP bounds beyond the assumption (`w - u <= 3e6` beside `2u - w <= 0`) is stated again with the
LP's bound as its big-M, which makes it exact too; the model is then solved once more, with no
row left to search over where every row was settled so. Where the solve's point is a point of the
model, the LP also holds the objective at most that point's: only better points are searched for,
and for them the objective bounds terms the rows leave open (start times without a horizon).

Fixing the 0/1 columns of those rows makes the rows exact: at the value that relaxes a row it
states nothing but the assumption and is dropped; at the other value its big-M term is a constant
and the row is the condition itself. The model is the union of the problems of all truth patterns
of these columns, so the script searches them by branch and bound: a node fixes some of the
columns and drops every assumed row of the others, which makes its problem a relaxation of all the
patterns below it. A node whose LP relaxation is infeasible or cannot beat the best point known is
pruned; a MIP optimum at which every open column's rows hold at its value is a point of the model;
otherwise (or when the node's problem is unbounded) the search branches on such a column. A row of
the node that holds only within the integrality tolerance is branched on through an integer column
that stood off its value. The best point found is the optimum, an unbounded problem with every
column fixed proves the model unbounded, and no point at all proves it infeasible. The solve's own
point counts only where its rows hold at whole values.

After 200 MIP solves the search stops: a search cut short proves nothing beyond the assumed bound,
so the answer is ITERATION_LIMIT, with the best point known (a point of the model, not its proved
optimum) as solution and objective where there is one, and a message saying what holds: a point
beyond the bound may be better, the model may be unbounded where that point lies on the bound (the
artefact the bound would report), and, with no point known, one beyond the bound may be feasible.

`assumed_bound_search(rows, where)` takes the rows as (row, 0/1 column that relaxes it, index in
`where` of its constraint), every column of a condition listed with each of its rows (only those
in the row can relax it), and the constraints' names. `broken_at(point, node)` gives the point with
every such column at its rounded value, and the open columns (not in `node`) whose rows at that
value do not hold there, with the tolerance of HiGHS's own rows (1e-7) relative to the terms other
than the 0/1 columns, whose big-M terms are exact at their rounded values.

The generator fills in the model's `assumed_rows` and `assumed_places` and the value of
BIG_M_DEFAULT, and the result variable's name in place of `results`. The lines ending in
"# zelmar-include: NAME" stand for search_result.py (how the search states its answer),
whole_values.py and node_solve.py, indented as the line is (the statement before the comment binds
for Python tools what they bind).
"""
# What the script binds before these lines, for Python tools only: the script's lists and the
# solver block's names, and what the generator fills in.
import numpy as np
from scipy.optimize import linprog
from scipy.sparse import csr_matrix

c = A_ub = b_ub = A_eq = b_eq = bounds = integrality = res = None
highs_options, results = {}, {}
BIG_M_DEFAULT, MAX_BIG_M = 1e6, 1e12
assumed_rows, assumed_places = [], []
# zelmar-embed: begin
search_failed = search_found = None  # zelmar-include: search_result

# The assumed rows whose assumption the other rows imply: over the LP of every row but the
# assumed ones (a relaxation of the model), the row's terms other than its 0/1 columns stay
# within its right-hand side at every value of those columns that relaxes it. Such a row cuts no
# point of the model and is exact as written. A row of one 0/1 column whose terms that LP bounds
# beyond the assumption (up to MAX_BIG_M) is stated again with that bound as its big-M, in `b`
# and A_ub: it then cuts no point either, and states the same condition at the other value.
# Where the solve's point is a point of the model (`known`, its objective), only points below it
# matter: the LP then holds the objective at most `known` too, which bounds terms that the rows
# alone leave open (start times without a horizon, bounded by a weighted sum of completions), and
# a row so settled cuts no point better than the one known.
# One LP per row, for at most 200 rows; gives the exact rows and whether any was stated again.
def cut_nothing(rows, b, known=None):
    flags_of = {}
    for r, j, w in rows:
        flags_of.setdefault(r, []).append(j)
    if len(flags_of) > 200:
        return set(), False
    others = sorted(set(range(len(b))) - set(flags_of))
    lhs, rhs = (A_ub[others], b[others]) if others else (None, None)
    if known is not None:
        from scipy.sparse import vstack
        below = csr_matrix(np.asarray(c, dtype=float).reshape(1, -1))
        lhs = below if lhs is None else vstack([lhs, below], format='csr')
        rhs = np.append([] if rhs is None else rhs, known)
    program = dict(A_ub=lhs, b_ub=rhs, A_eq=A_eq, b_eq=b_eq if b_eq else None, bounds=bounds, method='highs')
    exact, widened = set(), False
    for r, flags in flags_of.items():
        row = A_ub.getrow(r).toarray().ravel()
        terms = row.copy()
        terms[flags] = 0.0
        # The least right-hand side over the values of its 0/1 columns that relax it (some
        # column at the value where the row states the assumption alone).
        least = None
        for pattern in range(1 << len(flags)):
            values = [(pattern >> i) & 1 for i in range(len(flags))]
            if all((row[j] > 0) != (v == 0) for j, v in zip(flags, values)):
                continue
            rhs = b[r] - sum(row[j] * v for j, v in zip(flags, values))
            least = rhs if least is None else min(least, rhs)
        top = linprog(-terms, **program)
        if least is None or top.status != 0:
            continue
        if -top.fun <= least - 1e-6 * max(1.0, abs(least)):
            exact.add(r)
            continue
        # The relaxed right-hand side raised to the LP's bound and a unit (or a millionth) beyond;
        # the 0/1 column's coefficient moves with it, so the row at its other value is unchanged.
        wanted = -top.fun + max(1.0, 1e-6 * abs(top.fun))
        if len(flags) == 1 and abs(wanted) <= MAX_BIG_M and abs(b[r]) <= MAX_BIG_M:
            j, d = flags[0], wanted - least
            restated_rows.append((r, j, row[j]))
            if row[j] > 0:
                b[r] += d
                A_ub[r, j] = row[j] + d
            else:
                A_ub[r, j] = row[j] - d
            exact.add(r)
            widened = True
    return exact, widened
# Rows whose big-M is an assumed bound (row, 0/1 column that relaxes it, constraint).
def assumed_bound_search(rows, where):
    rows = [(r, j, w) for r, j, w in rows if A_ub[r, j] != 0]
    places = ', '.join(where[w] for w in sorted({w for r, j, w in rows}))
    note = 'the rows of ' + places + ' assume the bound ' + repr(BIG_M_DEFAULT) + ' (BIG_M_DEFAULT) for a variable without bounds'
    without = note + '; solved again over the truth values of their conditions without it'
    b = np.array(b_ub, dtype=float)
    slipped = pruned = node_bounds = branches = children = None  # zelmar-include: whole_values
    def shape_of(rows):
        relaxed_at_zero = {(r, j): A_ub[r, j] > 0 for r, j, w in rows}
        rows_of, flags_of = {}, {}
        for r, j, w in rows:
            rows_of.setdefault(j, []).append(r)
            flags_of.setdefault(r, []).append(j)
        return relaxed_at_zero, rows_of, flags_of
    def broken_at(point, node, rows):
        relaxed_at_zero, rows_of, flags_of = shape_of(rows)
        x = np.array(point, dtype=float)
        for j in rows_of:
            x[j] = round(x[j])
        ax = A_ub @ x
        others = abs(x)
        others[list(rows_of)] = 0.0
        size = abs(A_ub) @ others
        active = [r for r, flags in flags_of.items() if all(relaxed_at_zero[(r, j)] != (x[j] == 0) for j in flags)]
        return x, sorted({j for r in active if ax[r] > b[r] + 1e-7 * (1.0 + size[r]) for j in flags_of[r] if j not in node})
    # The solve's point counts where it is a point of the model: every row holds at whole values.
    incumbent = res.fun if results.get('status') == 'OPTIMAL' and not broken_at(res.x, {}, rows)[1] and slipped(res.x, list(range(len(b)))) is None else None
    exact, widened = cut_nothing(rows, b, incumbent)
    rows = [(r, j, w) for r, j, w in rows if r not in exact]
    # A row stated again with the bound the other rows give may hold points the solve did not
    # see: the model is solved once more (the search below, with no row left to search over).
    if not rows and not widened and results.get('status') == 'INFEASIBLE':
        return
    relaxed_at_zero, rows_of, flags_of = shape_of(rows)
    if not rows and not widened and incumbent is not None:
        return
    best = None
    solves, stopped = 0, False
    nodes = [{}]
    # The rows a node keeps (an assumed row only where its flag is fixed at the value that makes
    # it the condition) and its LP.
    def kept_rows(node):
        return sorted(set(range(len(b))) - {r for r, j, w in rows if j not in node or relaxed_at_zero[(r, j)] == (node[j][0] == 0)})
    def program_of(node):
        keep = kept_rows(node)
        return dict(A_ub=A_ub[keep] if keep else None, b_ub=b[keep] if keep else None, A_eq=A_eq, b_eq=b_eq if b_eq else None, bounds=node_bounds(node), method='highs')
    while nodes:
        node = nodes.pop()
        keep = kept_rows(node)
        program = program_of(node)
        bar = best.fun if best is not None else incumbent
        relaxation = linprog(c, **program)
        if pruned(relaxation, program, bar):
            continue
        solves += 1
        if solves > 200:
            stopped = True
            break
        again = point = None  # zelmar-include: node_solve
        if again.status == 2:
            continue
        open_flags = [j for j in rows_of if j not in node]
        if again.status == 3 and open_flags:
            nodes += [{**node, open_flags[0]: (0, 0)}, {**node, open_flags[0]: (1, 1)}]
            continue
        columns = slipped(point, keep) if again.status == 3 else None
        if columns:
            nodes += children(node, columns, point, program_of)
            continue
        if again.status == 3:
            search_failed('UNBOUNDED', 'The problem is unbounded. (' + without + ', the objective has no limit.)', 'failed')
            return
        if again.status != 0:
            search_failed('ERROR', without + ', HiGHS answered: ' + again.message, 'failed')
            return
        if not (bar is None or again.fun < bar - 1e-9 * max(1.0, abs(bar))):
            continue
        x, broken = broken_at(again.x, node, rows)
        if broken:
            nodes += branches(node, broken[0], x)
            continue
        columns = slipped(again.x, keep)
        if columns:
            nodes += children(node, columns, again.x, program_of)
            continue
        best = again
    if stopped:
        # Nothing beyond the assumed bound is proved: the best point known is a point of the model,
        # but not its proved optimum, and no point known proves no infeasibility.
        point = best if best is not None else (res if incumbent is not None else None)
        limit = 'the search over the truth values of their conditions without it stopped after 200 solves'
        advice = ' Give the variables bounds (dvar ... in lo..hi).'
        if point is None:
            if results['status'] == 'INFEASIBLE':
                search_failed('ITERATION_LIMIT', 'No point found: ' + note + ', and none is feasible within it; ' + limit + ', so a point beyond it may be feasible.' + advice, 'stopped')
            else:
                search_failed('ITERATION_LIMIT', 'No point found: ' + note + '; the point solved breaks a condition at whole values of its 0/1 columns, and ' + limit + '.' + advice, 'stopped')
            return
        results['status'] = 'ITERATION_LIMIT'
        x = np.asarray(point.x, dtype=float)
        slack = b - A_ub @ x
        if any(relaxed_at_zero[(r, j)] == (round(x[j]) == 0) and slack[r] <= 1e-6 * max(1.0, abs(b[r])) for r, j, w in rows):
            results['message'] = 'The best point found is not proved optimal: ' + note + ', and it lies on that bound; ' + limit + ', so the model may be unbounded or hold a better point beyond it.' + advice
        else:
            results['message'] = 'The best point found is not proved optimal: ' + note + '; ' + limit + ', so a point beyond it may be better.' + advice
        print('Optimization stopped: ' + results['message'])
        search_found(point, 'Best point found:', point.message)
        return
    if best is None and incumbent is None and results['status'] == 'INFEASIBLE':
        results['message'] += ' (' + without + ', none is feasible.)'
        return
    if best is None and incumbent is None:
        search_failed('INFEASIBLE', 'The problem is infeasible. (' + without + ', none is feasible; the point first solved holds its conditions only within the integrality tolerance.)', 'failed')
        return
    if best is None:
        return
    results.pop('message', None)
    results['status'] = 'OPTIMAL'
    if widened and not rows:
        search_found(best, 'Solved again with the bound the other rows give in place of the one assumed in ' + places + ':', best.message + ' (' + note + '; the other rows bound what they read, and the model was solved again with that bound.)')
        return
    search_found(best, 'Solved again over the truth values of the conditions of ' + places + ' without the bound assumed there:', best.message + ' (' + without + '.)')
# The coefficients a row stated again held before: A_ub is the model's own again after the search.
restated_rows = []
if results.get('status') in ('OPTIMAL', 'INFEASIBLE'):
    try:
        assumed_bound_search(assumed_rows, assumed_places)
    except Exception as e:
        results['status'], results['message'], results['objective_value'] = 'ERROR', str(e), None
    finally:
        for r, j, a in restated_rows:
            A_ub[r, j] = a
