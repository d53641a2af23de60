"""The lines after the solver block of a model whose big-M rows rest on an assumed bound.

A condition over a variable with no bound on the side it needs is tied by rows whose big-M is
BIG_M_DEFAULT: they assume |lhs - rhs| < BIG_M_DEFAULT where that side is open. Such a row cuts every point
beyond the assumption, so the solve of the model as written can end INFEASIBLE, OPTIMAL at a worse
point, or OPTIMAL near that bound where the model is unbounded. Every point that solve finds is a point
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

After a limit of MIP solves the search stops: a search cut short proves nothing beyond the assumed bound,
so the answer is ITERATION_LIMIT, with the best point known (a point of the model, not its proved
optimum) as solution and objective where there is one, and a message saying what holds: a point
beyond the bound may be better, the model may be unbounded where that point lies on the bound (the
artefact the bound would report), and, with no point known, one beyond the bound may be feasible.

The rows are given as (row, 0/1 column that relaxes it, index in `where` of its constraint),
every column of a condition listed with each of its rows (only those in the row can relax it),
with the constraints' names `where`.
"""
import numpy as np
from scipy.optimize import linprog
from scipy.sparse import csr_matrix
from scipy.sparse import vstack

from node_search import Search, children, pruned, solved_nodes
from numeric_rules import (_ZMR_ASSUMED_ROWS_READ_LIMIT, _ZMR_BIG_M_DEFAULT,
                           _ZMR_MAX_LATTICE_BIG_M, _ZMR_SEARCH_SOLVE_LIMIT, _ZMR_TIGHT_ROW_SHARE)
from search_result import say_unproven, search_failed, search_found
from whole_values import branches, breaking_rows, node_bounds, slipped


def tight_room(side):
    """How far inside its side `side` a row may stay at a point and still be tight there (the
    point on the bound it states): TIGHT_ROW_SHARE of the side, at least of 1."""
    return _ZMR_TIGHT_ROW_SHARE * max(1.0, abs(side))


def search_past_assumed_bounds(results, res, program, rows, where):
    """The search after the solve `res` (whose answer `results` holds) of a model whose big-M
    rows rest on an assumed bound; A_ub is the model's own again after it."""
    if results.get('status') not in ('OPTIMAL', 'INFEASIBLE'):
        return
    # The coefficients a row stated again held before.
    restated = []
    try:
        assumed_bound_search(results, res, program, rows, where, restated)
    except Exception as e:
        results['status'], results['message'], results['objective_value'] = 'ERROR', str(e), None
    finally:
        for r, j, a in restated:
            program.A_ub[r, j] = a


def cut_nothing(program, rows, restated, known=None):
    """The assumed rows whose assumption the other rows imply: over the LP of every row but the
    assumed ones (a relaxation of the model), the row's terms other than its 0/1 columns stay
    within its right-hand side at every value of those columns that relaxes it. Such a row cuts no
    point of the model and is exact as written. A row of one 0/1 column whose terms that LP bounds
    beyond the assumption (up to the largest big-M of a scaled row) is stated again with that bound
    as its big-M, in program.b and A_ub (its coefficient as it was goes to `restated`): it then cuts
    no point either, and states the same condition at the other value. Where the solve's point is
    a point of the model (`known`, its objective), only points below it matter: the LP then holds
    the objective at most `known` too, which bounds terms that the rows alone leave open (start
    times without a horizon, bounded by a weighted sum of completions), and a row so settled cuts
    no point better than the one known. One LP per row, for a limited number of rows; gives the
    exact rows and whether any was stated again."""
    A_ub, b = program.A_ub, program.b
    flags_of = {}
    for r, j, w in rows:
        flags_of.setdefault(r, []).append(j)
    if len(flags_of) > _ZMR_ASSUMED_ROWS_READ_LIMIT:
        return set(), False
    others = sorted(set(range(len(b))) - set(flags_of))
    keywords = program.keywords(program.bounds, others)
    if known is not None:
        below = csr_matrix(np.asarray(program.c, dtype=float).reshape(1, -1))
        lhs, rhs = keywords['A_ub'], keywords['b_ub']
        keywords['A_ub'] = below if lhs is None else vstack([lhs, below], format='csr')
        keywords['b_ub'] = np.append([] if rhs is None else rhs, known)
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
        top = linprog(-terms, **keywords)
        if least is None or top.status != 0:
            continue
        # No point of the other rows comes within tightness of the assumption: the row cuts none.
        if -top.fun <= least - tight_room(least):
            exact.add(r)
            continue
        # The relaxed right-hand side raised to the LP's bound and a unit beyond (or, for a larger
        # bound, as far as leaves the row there not tight); the 0/1 column's coefficient moves
        # with it, so the row at its other value is unchanged.
        wanted = -top.fun + max(1.0, tight_room(top.fun))
        if len(flags) == 1 and abs(wanted) <= _ZMR_MAX_LATTICE_BIG_M and abs(b[r]) <= _ZMR_MAX_LATTICE_BIG_M:
            j, d = flags[0], wanted - least
            restated.append((r, j, row[j]))
            if row[j] > 0:
                b[r] += d
                A_ub[r, j] = row[j] + d
            else:
                A_ub[r, j] = row[j] - d
            exact.add(r)
            widened = True
    return exact, widened


def shape_of(program, rows):
    """The assumed rows (row, 0/1 column, place) as the search reads them: the rows of each 0/1
    column, the 0/1 columns of each row, and whether each (row, column) is relaxed at 0."""
    rows_of, flags_of = {}, {}
    for r, j, w in rows:
        rows_of.setdefault(j, []).append(r)
        flags_of.setdefault(r, []).append(j)
    return rows_of, flags_of, {(r, j): program.A_ub[r, j] > 0 for r, j, w in rows}


def broken_at(program, rows_of, flags_of, relaxed_at_zero, point, node):
    """The point with every 0/1 column of an assumed row (`rows_of` maps each to its rows,
    `flags_of` each row to its columns) at its rounded value, and the open columns (not in `node`)
    whose rows at that value do not hold there (breaking_rows, with HiGHS's tolerance over every
    term but those of the 0/1 columns, whose big-M terms are exact at their rounded values)."""
    x = np.array(point, dtype=float)
    for j in rows_of:
        x[j] = round(x[j])
    active = [r for r, flags in flags_of.items() if all(relaxed_at_zero[(r, j)] != (x[j] == 0) for j in flags)]
    others = np.ones(len(x))
    others[list(rows_of)] = 0.0
    bad = breaking_rows(program.A_ub[active], program.b[active], False, x, others)[0] if active else []
    return x, sorted({j for k in bad for j in flags_of[active[k]] if j not in node})


def assumed_bound_search(results, res, program, rows, where, restated):
    """The search of `search_past_assumed_bounds`, which answers in `results`."""
    A_ub, b = program.A_ub, program.b
    rows = [(r, j, w) for r, j, w in rows if A_ub[r, j] != 0]
    places = ', '.join(where[w] for w in sorted({w for r, j, w in rows}))
    note = 'the rows of ' + places + ' assume the bound ' + repr(_ZMR_BIG_M_DEFAULT) + ' (BIG_M_DEFAULT) for a variable without bounds'
    without = note + '; solved again over the truth values of their conditions without it'
    every = list(range(len(b)))
    # The solve's point counts where it is a point of the model: every row holds at whole values.
    incumbent = res.fun if results.get('status') == 'OPTIMAL' and not broken_at(program, *shape_of(program, rows), res.x, {})[1] and slipped(program, res.x, every) is None else None
    exact, widened = cut_nothing(program, rows, restated, incumbent)
    rows = [(r, j, w) for r, j, w in rows if r not in exact]
    # A row stated again with the bound the other rows give may hold points the solve did not
    # see: the model is solved once more (the search below, with no row left to search over).
    if not rows and not widened and results.get('status') == 'INFEASIBLE':
        return
    rows_of, flags_of, relaxed_at_zero = shape_of(program, rows)
    if not rows and not widened and incumbent is not None:
        return
    best = None
    search = Search()

    def frame_of(node):
        keep = sorted(set(every) - {r for r, j, w in rows if j not in node or relaxed_at_zero[(r, j)] == (node[j][0] == 0)})
        return program.keywords(node_bounds(program, node), keep), keep

    def bar_of():
        return best.fun if best is not None else incumbent

    def keywords_of(node):
        return frame_of(node)[0]

    for node, keywords, keep, bar, again, point in solved_nodes(program, search, frame_of, bar_of):
        open_flags = [j for j in rows_of if j not in node]
        if again.status == 3 and open_flags:
            search.nodes += [{**node, open_flags[0]: (0, 0)}, {**node, open_flags[0]: (1, 1)}]
            continue
        columns = slipped(program, point, keep) if again.status == 3 else None
        if columns:
            search.nodes += children(program, node, columns, point, keywords_of)
            continue
        if again.status == 3:
            search_failed(results, 'UNBOUNDED', 'The problem is unbounded. (' + without + ', the objective has no limit.)', 'failed')
            return
        if again.status != 0:
            search_failed(results, 'ERROR', without + ', HiGHS answered: ' + again.message, 'failed')
            return
        if pruned(program, again, keywords, bar):
            search.settle(again)
            continue
        x, broken = broken_at(program, rows_of, flags_of, relaxed_at_zero, again.x, node)
        if broken:
            search.nodes += branches(program, node, broken[0], x)
            continue
        columns = slipped(program, again.x, keep)
        if columns:
            search.nodes += children(program, node, columns, again.x, keywords_of)
            continue
        best = again
        search.settle(again)
    if search.stopped:
        # Nothing beyond the assumed bound is proved: the best point known is a point of the model,
        # but not its proved optimum, and no point known proves no infeasibility.
        point = best if best is not None else (res if incumbent is not None else None)
        limit = 'the search over the truth values of their conditions without it stopped after ' + str(_ZMR_SEARCH_SOLVE_LIMIT) + ' solves'
        advice = ' Give the variables bounds (dvar ... in lo..hi).'
        if point is None:
            if results['status'] == 'INFEASIBLE':
                search_failed(results, 'ITERATION_LIMIT', 'No point found: ' + note + ', and none is feasible within it; ' + limit + ', so a point beyond it may be feasible.' + advice, 'stopped')
            else:
                search_failed(results, 'ITERATION_LIMIT', 'No point found: ' + note + '; the point solved breaks a condition at whole values of its 0/1 columns, and ' + limit + '.' + advice, 'stopped')
            return
        results['status'] = 'ITERATION_LIMIT'
        x = np.asarray(point.x, dtype=float)
        slack = b - A_ub @ x
        if any(relaxed_at_zero[(r, j)] == (round(x[j]) == 0) and slack[r] <= tight_room(b[r]) for r, j, w in rows):
            results['message'] = 'The best point found is not proved optimal: ' + note + ', and it lies on that bound; ' + limit + ', so the model may be unbounded or hold a better point beyond it.' + advice
        else:
            results['message'] = 'The best point found is not proved optimal: ' + note + '; ' + limit + ', so a point beyond it may be better.' + advice
        print('Optimization stopped: ' + results['message'])
        search_found(results, program, point, 'Best point found:', point.message)
        return
    if best is None and incumbent is None and results['status'] == 'INFEASIBLE':
        results['message'] += ' (' + without + ', none is feasible.)'
        return
    if best is None and incumbent is None:
        search_failed(results, 'INFEASIBLE', 'The problem is infeasible. (' + without + ', none is feasible; the point first solved holds its conditions only within the integrality tolerance.)', 'failed')
        return
    if best is None:
        return
    results.pop('message', None)
    results['status'] = 'OPTIMAL'
    if widened and not rows:
        search_found(results, program, best, 'Solved again with the bound the other rows give in place of the one assumed in ' + places + ':', best.message + ' (' + note + '; the other rows bound what they read, and the model was solved again with that bound.)')
    else:
        search_found(results, program, best, 'Solved again over the truth values of the conditions of ' + places + ' without the bound assumed there:', best.message + ' (' + without + '.)')
    say_unproven(results, program, best, search.bound)
