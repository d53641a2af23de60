"""The test of a point at whole values of its integer columns, and the nodes of a branch and bound
over them, as the searches after the solve read them.

A node maps columns to the (lo, hi) it holds them to: its children hold an integer column below,
above and at its rounded value (the last is searched first), a partition of its whole values."""
import numpy as np

from numeric_rules import _ZMR_COLUMN_ROUNDING, _ZMR_HIGHS_ROW_TOLERANCE
from row_check import row_room


def breaking_rows(A, rhs, two_sided, x, cont):
    """The rows of the CSR matrix A (sides `rhs`, each held as an equality where `two_sided`) that
    break at the point x (row_room with HiGHS's row tolerance; `cont`, 1.0 at each continuous
    column, 0.0 at each integer one), as (their indices, by how much each breaks, whether each has
    a continuous column)."""
    M = abs(A)
    gap = A @ x - rhs
    if two_sided:
        gap = abs(gap)
    continuous = M @ (np.maximum(1.0, abs(x)) * cont)
    room = row_room(np.diff(A.indptr), M @ abs(x) + abs(rhs), continuous,
                    _ZMR_HIGHS_ROW_TOLERANCE)
    bad = np.flatnonzero(gap > room)
    return bad, gap[bad], continuous[bad] > 0


def slipped(program, point, keep):
    """None where no inequality row of `keep` (and no equality) of `program` breaks at `point`
    with all integer columns rounded (as `breaking_rows` reads them), else the integer columns
    whose slip from their whole values in `point` moves the broken rows (by more than
    COLUMN_ROUNDING, within which it is rounding alone), 0/1 columns first (fixing
    one is exact whatever rows it holds, where a general integer column needs three branches),
    each kind by how far it moves them: beside a coefficient of 1e10 a slip of 1e-10 is a whole
    unit."""
    ints, cont = program.ints, program.cont
    x = np.array(point, dtype=float)
    x[ints] = np.round(x[ints])
    moved, broken = np.zeros(len(program.c)), False
    rows = ((program.A_ub[keep] if keep else None, program.b[keep], False),
            (program.A_eq, program.be, True))
    for A, rhs, two_sided in rows:
        if A is None or not len(rhs):
            continue
        bad = breaking_rows(A, rhs, two_sided, x, cont)[0]
        if len(bad):
            moved, broken = moved + np.asarray(abs(A[bad]).sum(axis=0)).ravel(), True
    if not broken:
        return None
    moved *= abs(np.asarray(point, dtype=float) - x)
    sides = program.sides

    def binary(j):
        lo, hi = sides[j]
        return lo is not None and hi is not None and hi - lo <= 1

    return sorted((j for j in ints if moved[j] > _ZMR_COLUMN_ROUNDING),
                  key=lambda j: (not binary(j), -moved[j]))


def node_bounds(program, node):
    """The bounds of the columns at `node`."""
    fixed = [list(pair) for pair in program.sides]
    for j, pair in node.items():
        fixed[j] = list(pair)
    return fixed


def branches(program, node, j, point):
    """The children of `node` that hold the integer column j below, above and at its rounded
    value in `point`."""
    lo, hi = node.get(j, program.sides[j])
    v = int(round(point[j]))
    out = [{**node, j: (lo, v - 1)}] if lo is None or lo <= v - 1 else []
    if hi is None or v + 1 <= hi:
        out.append({**node, j: (v + 1, hi)})
    return out + [{**node, j: (v, v)}]
