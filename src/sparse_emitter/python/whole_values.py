"""The test of a point at whole values of its integer columns, and the nodes of a branch and bound
over them, as the searches after the solve carry them (inside their functions: `b` is the
function's own b_ub as floats).

- `slipped(point, keep)` gives None where no inequality row of `keep` (and no equality) breaks
  with all integer columns rounded, else the integer columns whose slip from their whole values
  in `point` moves the broken rows, 0/1 columns first (fixing one is exact whatever rows it holds,
  where a general integer column needs three branches), each kind by how far it moves them:
  beside a coefficient of 1e10 a slip of 1e-10 is a whole unit. The tolerance is HiGHS's for rows
  (1e-7) over the continuous terms, and rounding over all.
- `infeasible(relaxation, program)`: HiGHS has called an unbounded LP infeasible, so an infeasible
  answer stands where a solve for any point (a zero objective) agrees.
- `pruned(relaxation, program, bar)`: a node holds no point better than `bar` (the best objective
  known, or None) where its LP relaxation is infeasible, or solved and no lower than `bar` by more
  than rounding.
- A node maps columns to the (lo, hi) it holds them to: `node_bounds(node)` gives its bounds,
  `branches(node, j, point)` its children, holding integer column j below, above and at its
  rounded value in `point` (the last is searched first): a partition of its whole values.
- `children(node, columns, point, program_of)`: the nodes to search in place of `node`, whose
  point slipped on `columns` (as `slipped` gives them); `program_of(node)` is the LP of a node
  (the arguments of linprog but its objective). A point of a model with many conditions over wide
  boxes may slip on hundreds of 0/1 columns at once, each of which a branch would cost a solve
  of its own; so first each slipped 0/1 column (up to 64) whose rounded value leaves the node's
  LP relaxation without a point is fixed at its other value (every point of the node has it
  there), and the node so narrowed is searched again. Where none is, the node branches on the
  first column.
"""
# What the script binds before these lines, for Python tools only.
import numpy as np
from scipy.optimize import linprog

c = A_ub = b = A_eq = b_eq = bounds = integrality = None
# zelmar-embed: begin
ints = [j for j in range(len(c)) if integrality[j]]
cont = np.ones(len(c))
cont[ints] = 0.0
be = np.asarray(b_eq, dtype=float)
def slipped(point, keep):
    x = np.array(point, dtype=float)
    x[ints] = np.round(x[ints])
    moved, broken = np.zeros(len(c)), False
    for A, rhs, two_sided in ((A_ub[keep] if keep else None, b[keep], False), (A_eq, be, True)):
        if A is None or not len(rhs):
            continue
        gap = A @ x - rhs
        room = 1e-7 * (1.0 + abs(A) @ (abs(x) * cont)) + 1e-12 * (abs(A) @ abs(x) + abs(rhs))
        bad = np.flatnonzero((abs(gap) if two_sided else gap) > room)
        if len(bad):
            moved, broken = moved + np.asarray(abs(A[bad]).sum(axis=0)).ravel(), True
    if not broken:
        return None
    moved *= abs(np.asarray(point, dtype=float) - x)
    return sorted((j for j in ints if moved[j] > 1e-9), key=lambda j: (not (bounds[j][0] is not None and bounds[j][1] is not None and bounds[j][1] - bounds[j][0] <= 1), -moved[j]))
def infeasible(relaxation, program):
    return relaxation.status == 2 and linprog(np.zeros(len(c)), **program).status == 2
def pruned(relaxation, program, bar):
    return infeasible(relaxation, program) or (relaxation.status == 0 and not (bar is None or relaxation.fun < bar - 1e-9 * max(1.0, abs(bar))))
def node_bounds(node):
    fixed = [list(pair) for pair in bounds]
    for j, pair in node.items():
        fixed[j] = list(pair)
    return fixed
def children(node, columns, point, program_of):
    narrowed, fixed = dict(node), node_bounds(node)
    for j in [j for j in columns if fixed[j] == [0, 1]][:64]:
        v = int(round(point[j]))
        program = program_of({**narrowed, j: (v, v)})
        if infeasible(linprog(c, **program), program):
            narrowed[j] = (1 - v, 1 - v)
    return [narrowed] if len(narrowed) > len(node) else branches(node, columns[0], point)
def branches(node, j, point):
    lo, hi = node.get(j, bounds[j])
    v = int(round(point[j]))
    out = [{**node, j: (lo, v - 1)}] if lo is None or lo <= v - 1 else []
    if hi is None or v + 1 <= hi:
        out.append({**node, j: (v + 1, hi)})
    return out + [{**node, j: (v, v)}]
