"""The lines after the solver block that check a mixed-integer optimum at whole values.

HiGHS takes an integer column within 1e-6 of a whole value for whole. A row whose coefficients
reach 1e5 (a big-M over a wide range, a row scaled to whole numbers) then moves by a tenth of a
unit or more: a 0/1 column at 0.999999 beside a big-M of 2e6 lets an `==` condition hold two
units off. So where some coefficient reaches 1e5 the script checks the optimum with every integer
column rounded; where a row breaks there, it searches by branch and bound over the integer
columns that stood off their values, each node fixing some of them or bounding them away from
their values (a restriction of the model on each side, exact for those columns), pruned by the LP
relaxation against the best point that holds at whole values (a point beats the best only by more
than rounding). Its best point is the optimum; none at all makes the model infeasible. A node
whose solve is unbounded holds a point of the model only where its rows hold at whole values; a
row that breaks with every integer column whole is beyond what branching can mend. After 200 solves
the search stops, which proves nothing: the answer is ITERATION_LIMIT, with the best point that
holds at whole values as solution and objective where there is one.

The lines ending in "# zelmar-include: NAME" stand for whole_values.py and node_solve.py,
indented as the line is (the statement before the comment binds for Python tools what they
bind). The generator writes the result variable's name in place of `results`.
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
# or more move by a tenth within HiGHS's integrality tolerance).
def integrality_check():
    b = np.asarray(b_ub, dtype=float)
    every = list(range(len(b)))
    note = 'the point first found held its rows only within HiGHS\'s integrality tolerance (1e-6)'
    slipped = infeasible = node_bounds = branches = None  # zelmar-include: whole_values
    if slipped(res.x, every) is None:
        return
    best, nodes, solves, stopped, unsure = None, [{}], 0, False, False
    while nodes:
        node = nodes.pop()
        program = dict(A_ub=A_ub if len(b) else None, b_ub=b if len(b) else None, A_eq=A_eq, b_eq=b_eq if b_eq else None, bounds=node_bounds(node), method='highs')
        bar = None if best is None else best.fun
        relaxation = linprog(c, **program)
        if infeasible(relaxation, program) or (relaxation.status == 0 and not (bar is None or relaxation.fun < bar - 1e-9 * max(1.0, abs(bar)))):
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
            nodes += branches(node, columns[0], point)
            continue
        if again.status == 3:
            results['status'], results['message'], results['objective_value'] = 'UNBOUNDED', 'The problem is unbounded. (the point first found held its rows only within HiGHS\'s integrality tolerance (1e-6); solved again with the integer columns that stood off their values held to whole values, the objective has no limit.)', None
            results.pop('solution', None)
            results.pop('stats', None)
            print('Optimization failed: ' + results['message'])
            return
        if again.status != 0:
            results['status'], results['message'], results['objective_value'] = 'ERROR', 'the point first found held its rows only within HiGHS\'s integrality tolerance (1e-6); solved again with the integer columns that stood off their values held to whole values, HiGHS answered: ' + again.message, None
            results.pop('solution', None)
            results.pop('stats', None)
            print('Optimization failed: ' + results['message'])
            return
        if not (bar is None or again.fun < bar - 1e-9 * max(1.0, abs(bar))):
            continue
        columns = slipped(again.x, every)
        if columns is None:
            best = again
        elif columns:
            nodes += branches(node, columns[0], again.x)
        else:
            unsure = True
    if stopped:
        # A search cut short proves nothing: its best point holds the rows at whole values, but no
        # optimum, and no point found proves no infeasibility.
        limit = 'the search for a point that holds them at whole values of its integer columns stopped after 200 solves'
        results['status'] = 'ITERATION_LIMIT'
        if best is None:
            results['message'], results['objective_value'] = 'No point found: ' + note + ', and ' + limit + '.', None
            results.pop('solution', None)
            results.pop('stats', None)
            print('Optimization stopped: ' + results['message'])
            return
        results['message'] = 'The best point found is not proved optimal: ' + note + ', and ' + limit + '.'
        print('Optimization stopped: ' + results['message'])
    elif best is None and not unsure:
        results['status'], results['message'], results['objective_value'] = 'INFEASIBLE', 'The problem is infeasible. (the point first found held its rows only within HiGHS\'s integrality tolerance (1e-6), and no point holds them at whole values of its integer columns.)', None
        results.pop('solution', None)
        results.pop('stats', None)
        print('Optimization failed: ' + results['message'])
        return
    elif best is None:
        results['status'], results['message'], results['objective_value'] = 'ERROR', 'the point first found held its rows only within HiGHS\'s integrality tolerance (1e-6), and the search for one that holds them at whole values stopped short of an answer.', None
        results.pop('solution', None)
        results.pop('stats', None)
        print('Optimization failed: ' + results['message'])
        return
    x = best.x
    value = (-best.fun if sense == 'maximize' else best.fun) + objective_offset
    print('Best point found at whole values of the integer columns:' if stopped else 'Solved again at whole values of the integer columns:')
    for i, name in enumerate(var_names):
        if abs(x[i]) > 1e-8:
            print(f'{name}: {x[i]}')
    print(f'Objective value: {value}')
    if not stopped:
        results.pop('message', None)
        results['status'] = 'OPTIMAL'
    results['solution'] = {name: x[i] for i, name in enumerate(var_names)}
    results['objective_value'] = value
    stats = results.setdefault('stats', {})
    stats['status'] = best.status
    stats['message'] = best.message + ' (' + note + '; solved again with the integer columns that stood off their values held to whole values' + (', a row breaking at whole values beyond what branching mends' if unsure else '') + '.' + ')'
    stats['nit'] = best.nit
    stats['scipy_version'] = scipy.__version__
if results.get('status') == 'OPTIMAL':
    try:
        integrality_check()
    except Exception as e:
        results['status'], results['message'], results['objective_value'] = 'ERROR', str(e), None
