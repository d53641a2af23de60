"""The check of a mixed-integer optimum at whole values of its integer columns, after the solve.

HiGHS takes an integer column within HIGHS_INTEGRALITY_TOLERANCE of a whole value for whole. A row
whose coefficients reach 1e5 (a big-M over a wide range, a row scaled to whole numbers) then moves
by a tenth of a unit or more: a 0/1 column at 0.999999 beside a big-M of 2e6 lets an `==` condition
hold two units off. And HiGHS holds a row within HIGHS_ROW_TOLERANCE of the row as it scales it,
which beside coefficients of mixed magnitude is more than that in the row as written:
`9.5e-07 * x + 1e6 * y >= 2000000.0000048` is held at x = 4, y = 2 one step of x short. So the
script checks every mixed-integer optimum with every integer column rounded: a row over integer columns only is
then exact arithmetic, and breaks by anything beyond rounding; a row with a continuous column keeps
HiGHS's tolerance over its continuous terms. Where a row breaks there, it searches by branch and
bound over the integer columns that stood off their values, or, where every one is whole, over the
integer columns of the broken rows that the node leaves free, each node fixing some of them or
bounding them away from their values (a restriction of the model on each side, exact for those
columns), pruned by the LP relaxation against the best point that holds at whole values (a point
beats the best only by more than rounding). A node whose broken rows are over integer columns it
fixes holds no point. Its best point is the optimum; none at all makes the model infeasible. A node
whose solve is unbounded holds a point of the model only where its rows hold at whole values; a row
with a continuous column that breaks with every integer column of it fixed is beyond what branching
can mend: no optimum is then proved (ERROR, the message naming the row and by how much it breaks).
After a limit of solves the search stops, which proves nothing: the answer is ITERATION_LIMIT, with
the best point that holds at whole values as solution and objective where there is one.

A condition's big-M row whose M keeps no digit for the condition's steps (a threshold of
20000 + 5 * 2^-20 beside an M of 1e10) is read, where its 0/1 column is at the value that makes it
the condition, as that condition: tie_rows.py says how. Such a row that breaks is mended by the
same search, which branches on its 0/1 column too.
"""
import numpy as np

from node_search import Search, children, pruned, solved_nodes
from numeric_rules import _ZMR_HIGHS_INTEGRALITY_TOLERANCE, _ZMR_SEARCH_SOLVE_LIMIT
from search_result import say_unproven, search_failed, search_found
from whole_values import branches, breaking_rows, node_bounds, slipped


def check_at_whole_values(results, res, program, ties=None):
    """Checks the optimum `res` that `results` holds at whole values of its integer columns, and
    searches again where it breaks a row there; `ties`, the TieRows of the model's big-M rows
    whose M may swallow their condition's steps (tie_rows.py), where it has any."""
    if results.get('status') != 'OPTIMAL':
        return
    try:
        integrality_check(results, res, program, ties)
    except Exception as e:
        results['status'], results['message'], results['objective_value'] = 'ERROR', str(e), None


def row_blocks(program):
    """The rows of `program` as (matrix, right-hand sides, kind, whether two-sided)."""
    blocks = ((program.A_ub if len(program.b) else None, program.b, 'A_ub', False),
              (program.A_eq, program.be, 'A_eq', True))
    return [block for block in blocks if block[0] is not None and len(block[1])]


def broken_rows(program, point, ties=None):
    """The rows that break at `point` with its integer columns rounded (breaking_rows). Each as
    (gap, matrix, row, kind, whether the row has a continuous column), worst first; a tie row is
    read as its condition where its column says so."""
    x = np.array(point, dtype=float)
    x[program.ints] = np.round(x[program.ints])
    out = []
    for A, rhs, kind, two_sided in row_blocks(program):
        for i, gap, mixed in zip(*breaking_rows(A, rhs, two_sided, x, program.cont)):
            out.append((float(gap), A, int(i), kind, bool(mixed)))
    if ties is not None:
        out = ties.broken_rows(program, x, out)
    return sorted(out, key=lambda item: -item[0])


def free_columns(program, node, broken):
    """The integer columns of the broken rows that `node` leaves free, by the size of their
    terms."""
    fixed = node_bounds(program, node)
    moved = {}
    for _, A, i, _, _ in broken:
        start, end = A.indptr[i], A.indptr[i + 1]
        for j, a in zip(A.indices[start:end], A.data[start:end]):
            if program.integrality[j] and not (fixed[j][0] is not None and fixed[j][0] == fixed[j][1]):
                moved[int(j)] = max(moved.get(int(j), 0.0), abs(a))
    return sorted(moved, key=lambda j: -moved[j])


def said(program, broken, ties=None):
    """What the worst of the broken rows says, for a message."""
    gap, A, i, kind, _ = broken[0]
    if kind == 'condition':
        return ties.said(program, broken)
    start, end = A.indptr[i], A.indptr[i + 1]
    terms = ' + '.join(repr(float(a)) + ' ' + program.var_names[j] for j, a in list(zip(A.indices[start:end], A.data[start:end]))[:6]) + (' + ...' if end - start > 6 else '')
    rhs = (program.b if kind == 'A_ub' else program.be)[i]
    return 'row ' + str(i) + ' of ' + kind + ' (' + terms + (' <= ' if kind == 'A_ub' else ' == ') + repr(float(rhs)) + ') breaks by ' + format(gap, '.6g') + (' (and ' + str(len(broken) - 1) + ' more)' if len(broken) > 1 else '')


def integrality_check(results, res, program, ties=None):
    """The check of `check_at_whole_values`, which answers in `results` where the optimum
    breaks a row at whole values."""
    every = list(range(len(program.b)))
    note = ('the point first found held its rows only within HiGHS\'s integrality tolerance ('
            + repr(_ZMR_HIGHS_INTEGRALITY_TOLERANCE) + ')')
    first, off = broken_rows(program, res.x, ties), slipped(program, res.x, every)
    if off is None and not first:
        return
    searched = 'solved again with the integer columns that stood off their values held to whole values'
    if not off:
        note = 'the point first found broke a row at whole values of its integer columns: ' + said(program, first, ties)
        searched = 'searched again over the integer columns of the rows that broke'
    best, unsure = None, None
    search = Search()

    def frame_of(node):
        return program.keywords(node_bounds(program, node)), every

    def bar_of():
        return None if best is None else best.fun

    def keywords_of(node):
        return frame_of(node)[0]

    for node, keywords, _, bar, again, point in solved_nodes(program, search, frame_of, bar_of):
        columns = slipped(program, point, every) if again.status == 3 else None
        if columns:
            search.nodes += children(program, node, columns, point, keywords_of)
            continue
        if again.status == 3:
            search_failed(results, 'UNBOUNDED', 'The problem is unbounded. (' + note + '; ' + searched + ', the objective has no limit.)', 'failed')
            return
        if again.status != 0:
            search_failed(results, 'ERROR', note + '; ' + searched + ', HiGHS answered: ' + again.message, 'failed')
            return
        if pruned(program, again, keywords, bar):
            search.settle(again)
            continue
        columns = slipped(program, again.x, every)
        broken = broken_rows(program, again.x, ties)
        if columns:
            search.nodes += children(program, node, columns, again.x, keywords_of)
        elif not broken:
            best = again
            search.settle(again)
        elif free_columns(program, node, broken):
            search.nodes += branches(program, node, free_columns(program, node, broken)[0], again.x)
        elif any(mixed for _, _, _, _, mixed in broken):
            unsure = unsure or broken
        # Else every broken row is over integer columns the node fixes: it holds no point.
    if search.stopped:
        # A search cut short proves nothing: its best point holds the rows at whole values, but no
        # optimum, and no point found proves no infeasibility.
        limit = 'the search for a point that holds them at whole values of its integer columns stopped after ' + str(_ZMR_SEARCH_SOLVE_LIMIT) + ' solves'
        results['status'] = 'ITERATION_LIMIT'
        if best is None:
            search_failed(results, 'ITERATION_LIMIT', 'No point found: ' + note + ', and ' + limit + '.', 'stopped')
            return
        results['message'] = 'The best point found is not proved optimal: ' + note + ', and ' + limit + '.'
        print('Optimization stopped: ' + results['message'])
    elif best is None and not unsure:
        search_failed(results, 'INFEASIBLE', 'The problem is infeasible. (' + note + ', and no point holds them at whole values of its integer columns.)', 'failed')
        return
    elif unsure:
        # Part of the model is left unsearched: its point breaks a row beyond what branching on
        # integer columns can mend, so no optimum is proved (nor infeasibility).
        found = '' if best is None else ' The best point found that holds every row has objective ' + repr((-best.fun if program.sense == 'maximize' else best.fun) + program.objective_offset) + ', and a better one may exist.'
        search_failed(results, 'ERROR', 'No optimum is proved: ' + note + ', and the search for one that holds them at whole values stopped short of an answer: with every integer column of it fixed, ' + said(program, unsure, ties) + '.' + found, 'failed')
        return
    if not search.stopped:
        results.pop('message', None)
        results['status'] = 'OPTIMAL'
    heading = 'Solved again at whole values of the integer columns:' if not search.stopped else 'Best point found at whole values of the integer columns:'
    search_found(results, program, best, heading, best.message + ' (' + note + '; ' + searched + '.)')
    if not search.stopped:
        say_unproven(results, program, best, search.bound)
