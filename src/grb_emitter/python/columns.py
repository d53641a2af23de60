"""Truth columns of comparisons, as a Gurobi script carries them: the record the comparison
helpers keep of a model, a column's bounds and type, the terms of a difference and the range they
span.

Every helper of the comparisons reads and writes the record of the model it works on (`_zmr_state`),
which the model itself carries: bounds, integrality and the big-M of each row are read from the
columns themselves when the script runs."""
import math

import gurobipy as gp
from gurobipy import GRB

from numeric_rules import _ZMR_GUROBI_INT_FEAS_TOL

# Gurobi's reading of an infinite bound.
_ZMR_INF = 1e20


class _ZmrState:
    """What the comparison helpers keep of one model: the columns they added or fixed (bounds and
    type), the integrality tolerance its lattices ask for, the rows that wait for every row of the
    model (`pending`), the comparisons whose truth columns they state (`ties`), the bounds the rows
    imply and how many rows those were read from, and the pinned lattices where the script reads
    them (`pins`, pins.py)."""

    def __init__(self, model):
        self.model = model
        self.cols = {}
        self.int_tol = _ZMR_GUROBI_INT_FEAS_TOL
        self.pending = []
        self.ties = []
        self.implied = {}
        self.rows_read = -1
        self.pins = None


def _zmr_state(model):
    """The record of `model`, made at its first use."""
    state = getattr(model, '_zmr', None)
    if state is None:
        state = model._zmr = _ZmrState(model)
    return state


def _zmr_box(state, v):
    """The bounds of column v (an infinite side as -inf or inf) and whether it is of an integer
    type."""
    known = state.cols.get(v)
    if known is not None:
        return known
    try:
        lb, ub, vtype = v.LB, v.UB, v.VType
    except (gp.GurobiError, AttributeError):
        # A column the script added since the last update: its attributes read after one.
        state.model.update()
        lb, ub, vtype = v.LB, v.UB, v.VType
    return (lb if lb > -_ZMR_INF else -math.inf, ub if ub < _ZMR_INF else math.inf,
            vtype in ('B', 'I'))


def _zmr_binary(state):
    """A new 0/1 column of the model."""
    z = state.model.addVar(vtype=GRB.BINARY, name='cmp_aux_' + str(len(state.cols)))
    # Other lines of the script read the attributes of the columns they meet (VType, LB), and
    # gurobipy before 14 hashes a column by its place in the model, which it has only once added.
    state.model.update()
    state.cols[z] = (0.0, 1.0, True)
    return z


def _zmr_terms(state, lhs, rhs):
    """lhs - rhs gathered by column, as (terms (coefficient, column), constant)."""
    d = gp.LinExpr(lhs) - rhs
    try:
        acc = _zmr_gather(d)
    except gp.GurobiError:
        # gurobipy before 14 hashes a column by its place in the model, which a column the script
        # added since the last update does not have yet. Updating only then keeps a model of many
        # rows from being updated row by row.
        state.model.update()
        acc = _zmr_gather(d)
    return [(a, v) for v, a in acc.items() if a != 0.0], d.getConstant()


def _zmr_gather(d):
    """The coefficients of the linear expression d by column."""
    acc = {}
    for k in range(d.size()):
        v = d.getVar(k)
        acc[v] = acc.get(v, 0.0) + d.getCoeff(k)
    return acc


def _zmr_range(state, terms, c, implied=None):
    """The least and the largest value of terms + c over the columns' bounds (within `implied`,
    the bounds the rows imply, where given)."""
    lo = hi = c
    for a, v in terms:
        l, u, _ = _zmr_box(state, v)
        if implied and v in implied:
            l, u = max(l, implied[v][0]), min(u, implied[v][1])
        if a > 0:
            lo, hi = lo + a * l, hi + a * u
        else:
            lo, hi = lo + a * u, hi + a * l
    return lo, hi
