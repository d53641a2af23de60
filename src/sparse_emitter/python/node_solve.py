"""The solve of a node of the searches after the solve: its `program` (linprog keywords) as a
mixed-integer problem into `again`, and the point to check bound to `point`.

HiGHS's presolve has called nodes infeasible that hold a point at whole values: a node whose LP
relaxation is feasible is given up only when a solve without presolve agrees. An unbounded answer
(or "unbounded or infeasible") is decided by a solve for any point (a zero objective), whose point
the search then checks at whole values: without presolve HiGHS has taken a point that holds only
within its integrality tolerance for one of the node.
"""
# What the script binds before these lines, for Python tools only.
import numpy as np
from scipy.optimize import linprog

c = integrality = None
highs_options, program = {}, {}
# zelmar-embed: begin
for options in (highs_options, {**highs_options, 'presolve': False}):
    again = linprog(c, **program, integrality=integrality, options=options)
    point = again.x
    if again.status == 3 or (again.status == 4 and 'unbounded or infeasible' in again.message):
        probe = linprog(np.zeros(len(c)), **program, integrality=integrality, options=options)
        again.status, point = (3 if probe.status == 0 else probe.status), probe.x
    if again.status != 2 or options.get('presolve', True) is False:
        break
