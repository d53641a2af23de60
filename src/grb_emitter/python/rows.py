"""One constraint that the script states on its lattice (the operators '!=', '<' and '>' too)."""
# What the script binds before these lines, for Python tools only: its imports and the helpers of
# columns.py, margins.py and big_m.py.
import gurobipy as gp

_zmr_norm = _zmr_range = _zmr_apart = None
_zmr_model = [None]
# zelmar-embed: begin
# One constraint lhs op rhs stated on its lattice (op also '!=', '<', '>').
def _zmr_row(model, lhs, op, rhs, name):
    _zmr_model[0] = model
    if op == '!=':
        terms, c, op, g = _zmr_norm(lhs, '==', rhs)
        if op == 'never':
            return
        lo, hi = _zmr_range(terms, c)
        if lo > 0 or hi < 0:
            return
        _zmr_apart(model, terms, c, g, name=name)
        return
    terms, c, op, g = _zmr_norm(lhs, op, rhs)
    expr = gp.LinExpr([a for a, _ in terms], [x for _, x in terms]) + c
    if op == 'never':
        model.addConstr(gp.LinExpr(0) >= 1, name=name)
    elif op == '<=':
        model.addConstr(expr <= 0, name=name)
    elif op == '>=':
        model.addConstr(expr >= 0, name=name)
    else:
        model.addConstr(expr == 0, name=name)
