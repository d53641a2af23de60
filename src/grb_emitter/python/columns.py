"""Truth columns of comparisons, as a Gurobi script carries them: the script's own record of the
columns it adds, a column's bounds and type, the terms of a difference and the range they span.

The first of the helpers of comparisons (then implied_bounds.py, lattice.py, margins.py, pins.py
where the model needs it, big_m.py, truth.py and rows.py), written once after the prologue.
"""
# What the script imports before these lines, for Python tools only. The Fraction these lines
# import serves the lattice (lattice.py, later in the script).
# ruff: noqa: F401, E402
import math

import gurobipy as gp
from gurobipy import GRB

# The rules' constants the script writes before its helpers (shared_types/numeric_rules.tsv).
_ZMR_GUROBI_INT_FEAS_TOL = _ZMR_GUROBI_FEAS_TOL = None
# zelmar-embed: begin
# Truth columns of comparisons: z = 1 exactly when the comparison holds. Bounds,
# integrality and the big-M of each row are read from the columns themselves when the
# script runs.
from fractions import Fraction as _zmrF
_zmr_cols = {}
_ZMR_INF = 1e20
_ZMR_INT_TOL = _ZMR_GUROBI_INT_FEAS_TOL
_ZMR_FEAS_TOL = _ZMR_GUROBI_FEAS_TOL

_zmr_model = [None]

def _zmr_box(v):
    known = _zmr_cols.get(v)
    if known is not None:
        return known
    try:
        lb, ub, vtype = v.LB, v.UB, v.VType
    except (gp.GurobiError, AttributeError):
        # A column the script added since the last update: its attributes read after one.
        _zmr_model[0].update()
        lb, ub, vtype = v.LB, v.UB, v.VType
    return (lb if lb > -_ZMR_INF else -math.inf, ub if ub < _ZMR_INF else math.inf,
            vtype in ('B', 'I'))

def _zmr_binary(model):
    z = model.addVar(vtype=GRB.BINARY, name='cmp_aux_' + str(len(_zmr_cols)))
    _zmr_cols[z] = (0.0, 1.0, True)
    # Other lines of the script read the attributes of the columns they meet (VType, LB).
    model.update()
    return z

def _zmr_terms(lhs, rhs):
    d = gp.LinExpr(lhs) - rhs
    acc = {}
    for k in range(d.size()):
        v = d.getVar(k)
        acc[v] = acc.get(v, 0.0) + d.getCoeff(k)
    return [(a, v) for v, a in acc.items() if a != 0.0], d.getConstant()

def _zmr_range(terms, c, implied=None):
    lo = hi = c
    for a, v in terms:
        l, u, _ = _zmr_box(v)
        if implied and v in implied:
            l, u = max(l, implied[v][0]), min(u, implied[v][1])
        if a > 0:
            lo, hi = lo + a * l, hi + a * u
        else:
            lo, hi = lo + a * u, hi + a * l
    return lo, hi

