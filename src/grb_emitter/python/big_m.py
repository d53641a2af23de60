"""Rows that a truth column forces: a big-M row where one is safe, else an indicator constraint;
and a difference kept apart from 0 by the margin."""
# What the script binds before these lines, for Python tools only: its imports and the helpers of
# columns.py.
import math

import gurobipy as gp

_zmr_range = _zmr_binary = None
_ZMR_INT_TOL = 1e-5
_ZMR_FEAS_TOL = 1e-6
_ZMR_INTEGRALITY_SLIP_SHARE = None
# zelmar-embed: begin
# z == v forces terms + c sense t. A big-M row only where a 0/1 column off by the integrality
# tolerance moves the row by less than a quarter of the margin; else an indicator constraint.
# On a row of whole numbers the M is whole too: a fractional M beside a threshold near 10^10
# rounds the row's bound by more than the feasibility tolerance and cuts the point on it.
def _zmr_imply(model, z, v, terms, c, sense, t, g):
    lo, hi = _zmr_range(terms, c)
    room = hi - t if sense == '<=' else t - lo
    if room <= 0:
        return
    whole = all(float(x).is_integer() for x in [c, t] + [a for a, _ in terms])
    if whole and math.isfinite(room):
        room = math.ceil(room)
    expr = gp.LinExpr([a for a, _ in terms], [x for _, x in terms]) + c
    off = (1 - z) if v else z
    if room * _ZMR_INT_TOL + _ZMR_FEAS_TOL <= _ZMR_INTEGRALITY_SLIP_SHARE * g:
        if sense == '<=':
            model.addConstr(expr <= t + room * off)
        else:
            model.addConstr(expr >= t - room * off)
    else:
        model.addGenConstrIndicator(z, bool(v), expr <= t if sense == '<=' else expr >= t)

# terms + c misses 0 by the margin on one side or the other (unless z).
def _zmr_apart(model, terms, c, g, z=None, name=''):
    p = _zmr_binary(model)
    q = _zmr_binary(model)
    model.addConstr(p + q == (1 if z is None else 1 - z), name=name)
    _zmr_imply(model, p, 1, terms, c, '>=', g, g)
    _zmr_imply(model, q, 1, terms, c, '<=', -g, g)

