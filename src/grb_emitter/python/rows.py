"""One constraint that the script states on its lattice (the operators '!=', '<' and '>' too),
and the statement of every comparison's rows once the model's rows are all in place."""
import gurobipy as gp

from big_m import _zmr_apart
from columns import _zmr_range, _zmr_state, _zmr_terms
from lattice import _zmr_whole_form
from margins import _zmr_norm_terms
from numeric_rules import _ZMR_WHOLE_TOLERANCE
from truth import _zmr_fixed_form, _zmr_tie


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
def _zmr_state_apart(state, terms, c, op, g, name):
    if op == 'never':
        return
    lo, hi = _zmr_range(state, terms, c)
    if lo > 0 or hi < 0:
        return
    _zmr_apart(state, terms, c, g, name=name)


# One constraint lhs op rhs stated on its lattice (op also '!=', '<', '>'). Over integer
# columns its form is known at once; over a continuous column a row '<=', '>=' or '==' is
# stated as written now (the bounds and pins read it) and again on its lattice at the end
# where pinning rows give one; any other waits for the end.
def _zmr_row(model, lhs, op, rhs, name):
    state = _zmr_state(model)
    terms, c = _zmr_terms(state, lhs, rhs)
    form = _zmr_fixed_form(state, terms, c)
    if form is None:
        if op in ('<=', '>=', '=='):
            _zmr_state_row(model, terms, c, op, name)
            state.pending.append(('lattice', terms, c, op, name))
        else:
            state.pending.append(('row', terms, c, op, name))
        return
    if op == '!=':
        state.pending.append(('apart', _zmr_norm_terms(state, terms, c, '==', form), name))
        return
    _zmr_state_row(model, *_zmr_norm_terms(state, terms, c, op, form)[:3], name)


# Every row the comparisons of `model` wait for, once the model's own rows are all in place. The
# normal forms are all read first, so that no row stated here moves the bounds, pins or
# tolerances another one reads.
def _zmr_settle(model):
    state = _zmr_state(model)
    model.update()
    todo = []
    for item in state.pending:
        kind = item[0]
        if kind == 'truth':
            _, z, terms, c, op = item
            todo.append(('tie', z) + tuple(_zmr_norm_terms(state, terms, c, op)))
        elif kind == 'lattice':
            _, terms, c, op, name = item
            form = _zmr_whole_form(state, terms, c)
            # Off its lattice only: on it the row as written says the same.
            if form and abs(form[1] - round(form[1])) > _ZMR_WHOLE_TOLERANCE * max(1.0, abs(form[1])):
                todo.append(('row', _zmr_norm_terms(state, terms, c, op, form), name))
        elif kind == 'row':
            _, terms, c, op, name = item
            if op == '!=':
                todo.append(('apart', _zmr_norm_terms(state, terms, c, '=='), name))
            else:
                todo.append(('row', _zmr_norm_terms(state, terms, c, op), name))
        else:
            todo.append(item)
    del state.pending[:]
    for item in todo:
        if item[0] == 'tie':
            _zmr_tie(state, *item[1:])
        elif item[0] == 'apart':
            _zmr_state_apart(state, *item[1], item[2])
        else:
            _zmr_state_row(model, *item[1][:3], item[2])
    model.update()
