"""Rows that a truth column forces: a big-M row where one is safe, else an indicator constraint;
and a difference kept apart from 0 by the margin."""
import math

import gurobipy as gp

from columns import _zmr_binary, _zmr_range
from numeric_rules import _ZMR_GUROBI_FEAS_TOL, _ZMR_INTEGRALITY_SLIP_SHARE


# z == v forces terms + c sense t. A big-M row only where a 0/1 column off by the integrality
# tolerance moves the row by less than a quarter of the margin; else an indicator constraint.
# On a row of whole numbers the M is whole too: a fractional M beside a threshold near 10^10
# rounds the row's bound by more than the feasibility tolerance and cuts the point on it.
def _zmr_imply(state, z, v, terms, c, sense, t, g):
    model = state.model
    lo, hi = _zmr_range(state, terms, c)
    room = hi - t if sense == '<=' else t - lo
    if room <= 0:
        return
    whole = all(float(x).is_integer() for x in [c, t] + [a for a, _ in terms])
    if whole and math.isfinite(room):
        room = math.ceil(room)
    expr = gp.LinExpr([a for a, _ in terms], [x for _, x in terms]) + c
    off = (1 - z) if v else z
    if room * state.int_tol + _ZMR_GUROBI_FEAS_TOL <= _ZMR_INTEGRALITY_SLIP_SHARE * g:
        if sense == '<=':
            model.addConstr(expr <= t + room * off)
        else:
            model.addConstr(expr >= t - room * off)
    else:
        model.addGenConstrIndicator(z, bool(v), expr <= t if sense == '<=' else expr >= t)


# terms + c misses 0 by the margin on one side or the other (unless z).
def _zmr_apart(state, terms, c, g, z=None, name=''):
    p = _zmr_binary(state)
    q = _zmr_binary(state)
    state.model.addConstr(p + q == (1 if z is None else 1 - z), name=name)
    _zmr_imply(state, p, 1, terms, c, '>=', g, g)
    _zmr_imply(state, q, 1, terms, c, '<=', -g, g)
