"""0/1 values of conjunctions, disjunctions and negations, as a Gurobi script carries them where a
condition over decision variables is used as a value; they share the comparisons' new binary
columns."""
from columns import _zmr_binary, _zmr_state


# Whether a is a constant (of a condition over data) rather than a column.
def _zmi_const(a):
    return isinstance(a, (bool, int, float))


# 0/1 values of conjunctions, disjunctions and negations of 0/1 values (columns or constants).
def _zmi_not(a):
    return (0 if a else 1) if _zmi_const(a) else 1 - a


def _zmi_and(model, a, b):
    if _zmi_const(a):
        return (b if not _zmi_const(b) else (1 if b else 0)) if a else 0
    if _zmi_const(b):
        return a if b else 0
    z = _zmr_binary(_zmr_state(model))
    model.addConstr(z <= a)
    model.addConstr(z <= b)
    model.addConstr(z >= a + b - 1)
    return z


def _zmi_or(model, a, b):
    if _zmi_const(a):
        return 1 if a else (b if not _zmi_const(b) else (1 if b else 0))
    if _zmi_const(b):
        return 1 if b else a
    z = _zmr_binary(_zmr_state(model))
    model.addConstr(z >= a)
    model.addConstr(z >= b)
    model.addConstr(z <= a + b)
    return z
