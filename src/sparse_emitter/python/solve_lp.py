"""The solve of a program without integer columns, inside the solver block (solver_block.py).

With presolve on HiGHS may only learn that no optimum exists; a solve for any feasible point (a
zero objective) tells an unbounded model from an infeasible one.
"""
# What the script binds before these lines, for Python tools only.
import time

import numpy as np
from scipy.optimize import linprog

c = A_ub = b_ub = A_eq = b_eq = bounds = None
# zelmar-embed: begin
start_time = time.time()
res = linprog(c, A_ub=A_ub, b_ub=b_ub if b_ub else None, A_eq=A_eq, b_eq=b_eq if b_eq else None, bounds=bounds, method='highs')
if res.status == 4 and 'unbounded or infeasible' in res.message:
    probe = linprog(np.zeros(len(c)), A_ub=A_ub, b_ub=b_ub if b_ub else None, A_eq=A_eq, b_eq=b_eq if b_eq else None, bounds=bounds, method='highs')
    if probe.status in (0, 2):
        res.message = ('The problem is unbounded.' if probe.status == 0 else 'The problem is infeasible.') + ' (' + res.message + ' A solve without the objective ' + ('found a feasible point.)' if probe.status == 0 else 'found none.)')
        res.status = 3 if probe.status == 0 else 2
