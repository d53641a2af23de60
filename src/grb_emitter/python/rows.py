"""One constraint that the script states on its lattice (the operators '!=', '<' and '>' too),
and the statement of every comparison's rows once the model's rows are all in place."""
# What the script binds before these lines, for Python tools only: its imports and the helpers of
# columns.py, margins.py, big_m.py and truth.py.
import gurobipy as gp

_zmr_norm_terms = _zmr_terms = _zmr_range = _zmr_apart = _zmr_fixed_form = None
_zmr_whole_form = _zmr_tie = None
_zmr_pending = []
_zmr_model = [None]
_ZMR_WHOLE_TOLERANCE = None
# zelmar-embed: begin
# terms + c op 0 (a normal form) as a row.
def _zmr_state_row(model, terms, c, op, name):
    expr = gp.LinExpr([a for a, _ in terms], [x for _, x in terms]) + c
    if op == 'never':
        model.addConstr(gp.LinExpr(0) >= 1, name=name)
    elif op == '<=':
        model.addConstr(expr <= 0, name=name)
    elif op == '>=':
        model.addConstr(expr >= 0, name=name)
    else:
        model.addConstr(expr == 0, name=name)

# terms + c != 0 (a normal form of '==' with margin g).
def _zmr_state_apart(model, terms, c, op, g, name):
    if op == 'never':
        return
    lo, hi = _zmr_range(terms, c)
    if lo > 0 or hi < 0:
        return
    _zmr_apart(model, terms, c, g, name=name)

# One constraint lhs op rhs stated on its lattice (op also '!=', '<', '>'). Over integer
# columns its form is known at once; over a continuous column a row '<=', '>=' or '==' is
# stated as written now (the bounds and pins read it) and again on its lattice at the end
# where pinning rows give one; any other waits for the end.
def _zmr_row(model, lhs, op, rhs, name):
    _zmr_model[0] = model
    terms, c = _zmr_terms(lhs, rhs)
    form = _zmr_fixed_form(terms, c)
    if form is None:
        if op in ('<=', '>=', '=='):
            _zmr_state_row(model, terms, c, op, name)
            _zmr_pending.append(('lattice', terms, c, op, name))
        else:
            _zmr_pending.append(('row', terms, c, op, name))
        return
    if op == '!=':
        _zmr_pending.append(('apart', _zmr_norm_terms(terms, c, '==', form), name))
        return
    _zmr_state_row(model, *_zmr_norm_terms(terms, c, op, form)[:3], name)

# Every row the comparisons wait for, once the model's own rows are all in place. The normal
# forms are all read first, so that no row stated here moves the bounds, pins or tolerances
# another one reads.
def _zmr_settle(model):
    _zmr_model[0] = model
    model.update()
    todo = []
    for item in _zmr_pending:
        kind = item[0]
        if kind == 'truth':
            _, z, terms, c, op = item
            todo.append(('tie', z) + tuple(_zmr_norm_terms(terms, c, op)))
        elif kind == 'lattice':
            _, terms, c, op, name = item
            form = _zmr_whole_form(terms, c)
            # Off its lattice only: on it the row as written says the same.
            if form and abs(form[1] - round(form[1])) > _ZMR_WHOLE_TOLERANCE * max(1.0, abs(form[1])):
                todo.append(('row', _zmr_norm_terms(terms, c, op, form), name))
        elif kind == 'row':
            _, terms, c, op, name = item
            if op == '!=':
                todo.append(('apart', _zmr_norm_terms(terms, c, '=='), name))
            else:
                todo.append(('row', _zmr_norm_terms(terms, c, op), name))
        else:
            todo.append(item)
    del _zmr_pending[:]
    for item in todo:
        if item[0] == 'tie':
            _zmr_tie(model, *item[1:])
        elif item[0] == 'apart':
            _zmr_state_apart(model, *item[1], item[2])
        else:
            _zmr_state_row(model, *item[1][:3], item[2])
    model.update()
