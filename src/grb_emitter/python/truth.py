"""The truth column of one comparison: z = 1 exactly when the comparison holds, or the constant
0 or 1 where the bounds decide it.

The rows of comparisons are stated by _zmr_settle (rows.py) once every row of the model is in
place: a margin read from the bounds the rows imply, or a lattice that pinning rows give, is then
the same in whatever order the model states its constraints; and so is the integrality tolerance
that decides between a big-M row and an indicator constraint."""
from big_m import _zmr_apart, _zmr_imply
from columns import _zmr_binary, _zmr_box, _zmr_range, _zmr_state, _zmr_terms
from lattice import _zmr_whole_form
from margins import _zmr_norm_terms


# The lattice form of terms + c where every column is of an integer type: it depends on no
# row of the model, so it is known at once. None where the form must wait for the rows.
def _zmr_fixed_form(state, terms, c):
    if all(_zmr_box(state, v)[2] for _, v in terms):
        return _zmr_whole_form(state, terms, c)
    return None


# The truth of terms + c op 0 (a normal form) where the bounds decide it, else None.
def _zmr_decided(state, terms, c, op):
    if op == 'never':
        return 0
    lo, hi = _zmr_range(state, terms, c)
    if op == '<=':
        return 1 if hi <= 0 else 0 if lo > 0 else None
    if op == '>=':
        return 1 if lo >= 0 else 0 if hi < 0 else None
    if lo > 0 or hi < 0:
        return 0
    return 1 if lo == 0 and hi == 0 else None


# The truth value of lhs op rhs in `model`: a new 0/1 column, or the constant the bounds decide.
def _zmr_truth(model, lhs, op, rhs):
    state = _zmr_state(model)
    if op == '!=':
        return 1 - _zmr_truth(model, lhs, '==', rhs)
    terms, c = _zmr_terms(state, lhs, rhs)
    form = _zmr_fixed_form(state, terms, c)
    if form is None:
        # Its normal form waits for every row: a column now, decided or tied at the end.
        z = _zmr_binary(state)
        state.pending.append(('truth', z, terms, c, op))
        return z
    terms, c, op, g = _zmr_norm_terms(state, terms, c, op, form)
    value = _zmr_decided(state, terms, c, op)
    if value is not None:
        return value
    z = _zmr_binary(state)
    state.pending.append(('tie', z, terms, c, op, g))
    return z


# The rows that make z the truth of terms + c op 0 (a normal form with margin g); a truth the
# bounds decide fixes z.
def _zmr_tie(state, z, terms, c, op, g):
    value = _zmr_decided(state, terms, c, op)
    if value is not None:
        z.LB = z.UB = value
        state.cols[z] = (float(value), float(value), True)
        return
    state.ties.append((z, terms, c, op, g))
    if op == '<=':
        _zmr_imply(state, z, 1, terms, c, '<=', 0.0, g)
        _zmr_imply(state, z, 0, terms, c, '>=', g, g)
    elif op == '>=':
        _zmr_imply(state, z, 1, terms, c, '>=', 0.0, g)
        _zmr_imply(state, z, 0, terms, c, '<=', -g, g)
    else:
        _zmr_imply(state, z, 1, terms, c, '<=', 0.0, g)
        _zmr_imply(state, z, 1, terms, c, '>=', 0.0, g)
        _zmr_apart(state, terms, c, g, z)
