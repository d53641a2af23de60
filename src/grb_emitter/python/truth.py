"""The truth column of one comparison: z = 1 exactly when the comparison holds, or the constant
0 or 1 where the bounds decide it."""
# What the script binds before these lines, for Python tools only: the helpers of columns.py,
# lattice.py, margins.py and big_m.py.
_zmr_norm_terms = _zmr_terms = _zmr_range = _zmr_box = _zmr_whole_form = None
_zmr_binary = _zmr_imply = _zmr_apart = None
_zmr_cols = {}
_zmr_model = [None]
# zelmar-embed: begin
# The rows of comparisons, stated by _zmr_settle once every row of the model is in place: a
# margin read from the bounds the rows imply, or a lattice that pinning rows give, is then
# the same in whatever order the model states its constraints; and so is the integrality
# tolerance that decides between a big-M row and an indicator constraint.
_zmr_pending = []
# The comparisons whose truth columns _zmr_tie states, for the check of the optimum against them.
_zmr_ties = []

# The lattice form of terms + c where every column is of an integer type: it depends on no
# row of the model, so it is known at once. None where the form must wait for the rows.
def _zmr_fixed_form(terms, c):
    if all(_zmr_box(v)[2] for _, v in terms):
        return _zmr_whole_form(terms, c)
    return None

# The truth of terms + c op 0 (a normal form) where the bounds decide it, else None.
def _zmr_decided(terms, c, op):
    if op == 'never':
        return 0
    lo, hi = _zmr_range(terms, c)
    if op == '<=':
        return 1 if hi <= 0 else 0 if lo > 0 else None
    if op == '>=':
        return 1 if lo >= 0 else 0 if hi < 0 else None
    if lo > 0 or hi < 0:
        return 0
    return 1 if lo == 0 and hi == 0 else None

def _zmr_truth(model, lhs, op, rhs):
    _zmr_model[0] = model
    if op == '!=':
        return 1 - _zmr_truth(model, lhs, '==', rhs)
    terms, c = _zmr_terms(lhs, rhs)
    form = _zmr_fixed_form(terms, c)
    if form is None:
        # Its normal form waits for every row: a column now, decided or tied at the end.
        z = _zmr_binary(model)
        _zmr_pending.append(('truth', z, terms, c, op))
        return z
    terms, c, op, g = _zmr_norm_terms(terms, c, op, form)
    value = _zmr_decided(terms, c, op)
    if value is not None:
        return value
    z = _zmr_binary(model)
    _zmr_pending.append(('tie', z, terms, c, op, g))
    return z

# The rows that make z the truth of terms + c op 0 (a normal form with margin g); a truth the
# bounds decide fixes z.
def _zmr_tie(model, z, terms, c, op, g):
    value = _zmr_decided(terms, c, op)
    if value is not None:
        z.LB = z.UB = value
        _zmr_cols[z] = (float(value), float(value), True)
        return
    _zmr_ties.append((z, terms, c, op, g))
    if op == '<=':
        _zmr_imply(model, z, 1, terms, c, '<=', 0.0, g)
        _zmr_imply(model, z, 0, terms, c, '>=', g, g)
    elif op == '>=':
        _zmr_imply(model, z, 1, terms, c, '>=', 0.0, g)
        _zmr_imply(model, z, 0, terms, c, '<=', -g, g)
    else:
        _zmr_imply(model, z, 1, terms, c, '<=', 0.0, g)
        _zmr_imply(model, z, 1, terms, c, '>=', 0.0, g)
        _zmr_apart(model, terms, c, g, z)
