"""A plain row whose numbers the data may put off the lattice of its integer columns. Written
after the helpers of comparisons (rows.py) in scripts that hold such a row."""
# What the script binds before these lines, for Python tools only: the helpers of columns.py,
# lattice.py, truth.py and rows.py.
_zmr_terms = _zmr_whole_form = _zmr_row = _zmr_box = None
_zmr_pending = []
_zmr_model = [None]
_ZMR_WHOLE_TOLERANCE = None
# zelmar-embed: begin

# A row lhs op rhs ('==', '<=', '>=') whose coefficients or threshold the data may put off
# the lattice of its integer columns: off it, the row is stated on the lattice (a whole
# threshold by floor/ceil; an equality never holds), as Gurobi would meet the threshold
# within its tolerances (x == -334.999999 at x = -335); anywhere else as written. Over a
# continuous column, which pinning rows may put on a lattice, it is stated as written now and
# on its lattice too at the end, where it has one.
def _zmr_plain(model, lhs, op, rhs, name):
    _zmr_model[0] = model
    terms, c = _zmr_terms(lhs, rhs)
    if terms and not all(_zmr_box(v)[2] for _, v in terms):
        form = None
        _zmr_pending.append(('lattice', terms, c, op, name))
    else:
        form = _zmr_whole_form(terms, c) if terms else None
    if form and abs(form[1] - round(form[1])) > _ZMR_WHOLE_TOLERANCE * max(1.0, abs(form[1])):
        _zmr_row(model, lhs, op, rhs, name)
    elif op == '<=':
        model.addConstr(lhs <= rhs, name=name)
    elif op == '>=':
        model.addConstr(lhs >= rhs, name=name)
    else:
        model.addConstr(lhs == rhs, name=name)
