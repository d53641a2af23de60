"""A plain row whose numbers the data may put off the lattice of its integer columns."""
from columns import _zmr_box, _zmr_state, _zmr_terms
from lattice import _zmr_whole_form
from numeric_rules import _ZMR_WHOLE_TOLERANCE
from rows import _zmr_row


# A row lhs op rhs ('==', '<=', '>=') whose coefficients or threshold the data may put off
# the lattice of its integer columns: off it, the row is stated on the lattice (a whole
# threshold by floor/ceil; an equality never holds), as Gurobi would meet the threshold
# within its tolerances (x == -334.999999 at x = -335); anywhere else as written. Over a
# continuous column, which pinning rows may put on a lattice, it is stated as written now and
# on its lattice too at the end, where it has one.
def _zmr_plain(model, lhs, op, rhs, name):
    state = _zmr_state(model)
    terms, c = _zmr_terms(state, lhs, rhs)
    if terms and not all(_zmr_box(state, v)[2] for _, v in terms):
        form = None
        state.pending.append(('lattice', terms, c, op, name))
    else:
        form = _zmr_whole_form(state, terms, c) if terms else None
    if form and abs(form[1] - round(form[1])) > _ZMR_WHOLE_TOLERANCE * max(1.0, abs(form[1])):
        _zmr_row(model, lhs, op, rhs, name)
    elif op == '<=':
        model.addConstr(lhs <= rhs, name=name)
    elif op == '>=':
        model.addConstr(lhs >= rhs, name=name)
    else:
        model.addConstr(lhs == rhs, name=name)
