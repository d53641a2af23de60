"""The truth column of one comparison: z = 1 exactly when the comparison holds, or the constant
0 or 1 where the bounds decide it."""
# What the script binds before these lines, for Python tools only: the helpers of columns.py,
# margins.py and big_m.py.
_zmr_norm = _zmr_range = _zmr_binary = _zmr_imply = _zmr_apart = None
_zmr_model = [None]
# zelmar-embed: begin
def _zmr_truth(model, lhs, op, rhs):
    _zmr_model[0] = model
    if op == '!=':
        return 1 - _zmr_truth(model, lhs, '==', rhs)
    terms, c, op, g = _zmr_norm(lhs, op, rhs)
    if op == 'never':
        return 0
    lo, hi = _zmr_range(terms, c)
    if op == '<=':
        if hi <= 0:
            return 1
        if lo > 0:
            return 0
        z = _zmr_binary(model)
        _zmr_imply(model, z, 1, terms, c, '<=', 0.0, g)
        _zmr_imply(model, z, 0, terms, c, '>=', g, g)
        return z
    if op == '>=':
        if lo >= 0:
            return 1
        if hi < 0:
            return 0
        z = _zmr_binary(model)
        _zmr_imply(model, z, 1, terms, c, '>=', 0.0, g)
        _zmr_imply(model, z, 0, terms, c, '<=', -g, g)
        return z
    if lo > 0 or hi < 0:
        return 0
    if lo == 0 and hi == 0:
        return 1
    z = _zmr_binary(model)
    _zmr_imply(model, z, 1, terms, c, '<=', 0.0, g)
    _zmr_imply(model, z, 1, terms, c, '>=', 0.0, g)
    _zmr_apart(model, terms, c, g, z)
    return z

