"""The lines after the solver block that check a mixed-integer optimum at whole values.

HiGHS takes an integer column within 1e-6 of a whole value for whole. A row whose coefficients
reach 1e5 (a big-M over a wide range, a row scaled to whole numbers) then moves by a tenth of a
unit or more: a 0/1 column at 0.999999 beside a big-M of 2e6 lets an `==` condition hold two
units off. And HiGHS holds a row within 1e-7 of the row as it scales it, which beside
coefficients of mixed magnitude is more than that in the row as written: `9.5e-07 * x + 1e6 * y
>= 2000000.0000048` is held at x = 4, y = 2 one step of x short. So the script checks every
mixed-integer optimum with every integer column rounded: a row over integer columns only is then
exact arithmetic, and breaks by anything beyond rounding; a row with a continuous column keeps
HiGHS's tolerance over its continuous terms. Where a row breaks there, it searches by branch and
bound over the integer columns that stood off their values, or, where every one is whole, over
the integer columns of the broken rows that the node leaves free, each node fixing some of them
or bounding them away from their values (a restriction of the model on each side, exact for those
columns), pruned by the LP relaxation against the best point that holds at whole values (a point
beats the best only by more than rounding). A node whose broken rows are over integer columns it
fixes holds no point. Its best point is the optimum; none at all makes the model infeasible. A
node whose solve is unbounded holds a point of the model only where its rows hold at whole values;
a row with a continuous column that breaks with every integer column of it fixed is beyond what
branching can mend: no optimum is then proved (ERROR, the message naming the row and by how much
it breaks). After 200 solves the search stops, which proves nothing: the answer is
ITERATION_LIMIT, with the best point that holds at whole values as solution and objective where
there is one.

A condition's big-M row whose M keeps no digit for the condition's steps (a threshold of
20000 + 5 * 2^-20 beside an M of 1e10) is read, where its 0/1 column is at the value that makes it
the condition, as that condition: tie_rows.py says how. Such a row that breaks is mended by the
same search, which branches on its 0/1 column too.

The lines ending in "# zelmar-include: NAME" stand for whole_values.py, tie_rows.py (only where
the model has such rows; nothing otherwise) and node_solve.py, indented as the line is (the
statement before the comment binds for Python tools what they bind). The generator writes the
result variable's name in place of `results`, and the list of those rows in place of `tie_rows`.
"""
# What the script binds before these lines, for Python tools only: the script's lists and the
# solver block's names.
import numpy as np
import scipy
from scipy.optimize import linprog

c = A_ub = b_ub = A_eq = b_eq = bounds = integrality = res = None
highs_options, results, var_names, sense, objective_offset = {}, {}, [], 'minimize', 0.0
# zelmar-embed: begin

# The optimum at whole values of its integer columns (rows with coefficients of 1e5
# or more move by a tenth within HiGHS's integrality tolerance; rows of mixed magnitudes are held
# within HiGHS's tolerance of the rows it scales).
def integrality_check():
    b = np.asarray(b_ub, dtype=float)
    every = list(range(len(b)))
    note = 'the point first found held its rows only within HiGHS\'s integrality tolerance (1e-6)'
    slipped = pruned = node_bounds = branches = children = ints = cont = be = None  # zelmar-include: whole_values
    rows = [(A, rhs, kind, two_sided) for A, rhs, kind, two_sided in ((A_ub if len(b) else None, b, 'A_ub', False), (A_eq, be, 'A_eq', True)) if A is not None and len(rhs)]
    # The rows that break at whole values of the integer columns: over integer columns only by
    # more than rounding, else as slipped() reads them. Each as (gap, matrix, row, kind, whether
    # the row has a continuous column).
    def broken_rows(point):
        x = np.array(point, dtype=float)
        x[ints] = np.round(x[ints])
        out = []
        for A, rhs, kind, two_sided in rows:
            gap = A @ x - rhs
            gap = abs(gap) if two_sided else gap
            M = abs(A)
            size = M @ abs(x) + abs(rhs)
            mixed = (M @ cont) > 0
            # Rounding of a sum of n terms stays below (n + 1) units of its last place.
            room = np.where(mixed, 1e-7 * (1.0 + M @ (abs(x) * cont)) + 1e-12 * size, (np.diff(A.indptr) + 2) * 4.5e-16 * size)
            for i in np.flatnonzero(gap > room):
                out.append((float(gap[i]), A, int(i), kind, bool(mixed[i])))
        return sorted(out, key=lambda item: -item[0])
    # The integer columns of the broken rows that `node` leaves free, by the size of their terms.
    def free_columns(node, broken):
        fixed = node_bounds(node)
        moved = {}
        for _, A, i, _, _ in broken:
            start, end = A.indptr[i], A.indptr[i + 1]
            for j, a in zip(A.indices[start:end], A.data[start:end]):
                if integrality[j] and not (fixed[j][0] is not None and fixed[j][0] == fixed[j][1]):
                    moved[int(j)] = max(moved.get(int(j), 0.0), abs(a))
        return sorted(moved, key=lambda j: -moved[j])
    def said(broken):
        gap, A, i, kind, _ = broken[0]
        start, end = A.indptr[i], A.indptr[i + 1]
        terms = ' + '.join(repr(float(a)) + ' ' + var_names[j] for j, a in list(zip(A.indices[start:end], A.data[start:end]))[:6]) + (' + ...' if end - start > 6 else '')
        rhs = (b if kind == 'A_ub' else be)[i]
        return 'row ' + str(i) + ' of ' + kind + ' (' + terms + (' <= ' if kind == 'A_ub' else ' == ') + repr(float(rhs)) + ') breaks by ' + format(gap, '.6g') + (' (and ' + str(len(broken) - 1) + ' more)' if len(broken) > 1 else '')
    broken_rows, said = broken_rows, said  # zelmar-include: tie_rows
    # The result of a search that ends without an optimum; `how` begins the line it prints.
    def failed(status, message, how='Optimization failed: '):
        results['status'], results['message'], results['objective_value'] = status, message, None
        results.pop('solution', None)
        results.pop('stats', None)
        print(how + message)
    # The best point of the search as the result (the optimum unless `proved` is false), its
    # message saying how it was found.
    def kept(best, proved, how):
        x = best.x
        value = (-best.fun if sense == 'maximize' else best.fun) + objective_offset
        print('Solved again at whole values of the integer columns:' if proved else 'Best point found at whole values of the integer columns:')
        for i, name in enumerate(var_names):
            if abs(x[i]) > 1e-8:
                print(f'{name}: {x[i]}')
        print(f'Objective value: {value}')
        if proved:
            results.pop('message', None)
            results['status'] = 'OPTIMAL'
        results['solution'] = {name: x[i] for i, name in enumerate(var_names)}
        results['objective_value'] = value
        stats = results.setdefault('stats', {})
        stats['status'] = best.status
        stats['message'] = best.message + ' (' + how + ')'
        stats['nit'] = best.nit
        stats['scipy_version'] = scipy.__version__
    first, off = broken_rows(res.x), slipped(res.x, every)
    if off is None and not first:
        return
    searched = 'solved again with the integer columns that stood off their values held to whole values'
    if not off:
        note = 'the point first found broke a row at whole values of its integer columns: ' + said(first)
        searched = 'searched again over the integer columns of the rows that broke'
    def program_of(node):
        return dict(A_ub=A_ub if len(b) else None, b_ub=b if len(b) else None, A_eq=A_eq, b_eq=b_eq if b_eq else None, bounds=node_bounds(node), method='highs')
    best, nodes, solves, stopped, unsure = None, [{}], 0, False, None
    while nodes:
        node = nodes.pop()
        program = program_of(node)
        bar = None if best is None else best.fun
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
        columns = slipped(point, every) if again.status == 3 else None
        if columns:
            nodes += children(node, columns, point, program_of)
            continue
        if again.status == 3:
            failed('UNBOUNDED', 'The problem is unbounded. (' + note + '; ' + searched + ', the objective has no limit.)')
            return
        if again.status != 0:
            failed('ERROR', note + '; ' + searched + ', HiGHS answered: ' + again.message)
            return
        if not (bar is None or again.fun < bar - 1e-9 * max(1.0, abs(bar))):
            continue
        columns = slipped(again.x, every)
        broken = broken_rows(again.x)
        if columns:
            nodes += children(node, columns, again.x, program_of)
        elif not broken:
            best = again
        elif free_columns(node, broken):
            nodes += branches(node, free_columns(node, broken)[0], again.x)
        elif any(mixed for _, _, _, _, mixed in broken):
            unsure = unsure or broken
        # Else every broken row is over integer columns the node fixes: it holds no point.
    if stopped:
        # A search cut short proves nothing: its best point holds the rows at whole values, but no
        # optimum, and no point found proves no infeasibility.
        limit = 'the search for a point that holds them at whole values of its integer columns stopped after 200 solves'
        results['status'] = 'ITERATION_LIMIT'
        if best is None:
            failed('ITERATION_LIMIT', 'No point found: ' + note + ', and ' + limit + '.', 'Optimization stopped: ')
            return
        results['message'] = 'The best point found is not proved optimal: ' + note + ', and ' + limit + '.'
        print('Optimization stopped: ' + results['message'])
    elif best is None and not unsure:
        failed('INFEASIBLE', 'The problem is infeasible. (' + note + ', and no point holds them at whole values of its integer columns.)')
        return
    elif unsure:
        # Part of the model is left unsearched: its point breaks a row beyond what branching on
        # integer columns can mend, so no optimum is proved (nor infeasibility).
        found = '' if best is None else ' The best point found that holds every row has objective ' + repr((-best.fun if sense == 'maximize' else best.fun) + objective_offset) + ', and a better one may exist.'
        failed('ERROR', 'No optimum is proved: ' + note + ', and the search for one that holds them at whole values stopped short of an answer: with every integer column of it fixed, ' + said(unsure) + '.' + found)
        return
    kept(best, not stopped, note + '; ' + searched + '.')
if results.get('status') == 'OPTIMAL':
    try:
        integrality_check()
    except Exception as e:
        results['status'], results['message'], results['objective_value'] = 'ERROR', str(e), None
