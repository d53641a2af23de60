"""The solve of a program with integer columns, inside the solver block (solver_block.py).

The HiGHS bundled with SciPy before 1.15 can stop at a wrong optimum of a mixed-integer model when
its presolve is on; scripts run under users' own Pythons, so the script decides. With presolve on
HiGHS may only learn that no optimum exists; a solve for any feasible point (a zero objective)
tells an unbounded model from an infeasible one. The HiGHS of SciPy 1.17 has called feasible
mixed-integer models infeasible with its presolve on: such an answer stands where a solve without
presolve agrees.
"""
# What the script binds before these lines, for Python tools only.
import time

import numpy as np
import scipy
from scipy.optimize import linprog

c = A_ub = b_ub = A_eq = b_eq = bounds = integrality = None
# zelmar-embed: begin
highs_options = {'presolve': False} if np.lib.NumpyVersion(scipy.__version__) < '1.15.0' else {}
start_time = time.time()
res = linprog(c, A_ub=A_ub, b_ub=b_ub if b_ub else None, A_eq=A_eq, b_eq=b_eq if b_eq else None, bounds=bounds, method='highs', integrality=integrality, options=highs_options)
if res.status == 4 and 'unbounded or infeasible' in res.message:
    probe = linprog(np.zeros(len(c)), A_ub=A_ub, b_ub=b_ub if b_ub else None, A_eq=A_eq, b_eq=b_eq if b_eq else None, bounds=bounds, method='highs', integrality=integrality, options=highs_options)
    if probe.status in (0, 2):
        res.message = ('The problem is unbounded.' if probe.status == 0 else 'The problem is infeasible.') + ' (' + res.message + ' A solve without the objective ' + ('found a feasible point.)' if probe.status == 0 else 'found none.)')
        res.status = 3 if probe.status == 0 else 2
if res.status == 2 and highs_options.get('presolve', True):
    check = linprog(c, A_ub=A_ub, b_ub=b_ub if b_ub else None, A_eq=A_eq, b_eq=b_eq if b_eq else None, bounds=bounds, method='highs', integrality=integrality, options={**highs_options, 'presolve': False})
    if check.status in (0, 3):
        check.message += ' (with its presolve HiGHS found the problem infeasible; solved again without it.)'
        res = check
