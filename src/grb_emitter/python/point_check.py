"""The check of the point Gurobi calls optimal against every row of the model, and the solve again
with tighter tolerances where a row breaks there, after the solve of every script.

Gurobi takes a row for held within its feasibility tolerance (GUROBI_FEAS_TOL by default) and an
integer column within its integrality tolerance (GUROBI_INT_FEAS_TOL) of a whole value for whole.
Beside coefficients of mixed magnitude that lets a point through that the model excludes: in
`1e-06 * x + 10000 * y >= 20000.000005` over integer columns, x = 0 and y = 2 miss the threshold by 5e-6, and a truth
column that says the condition holds there is believed. So the point is checked with its integer
columns rounded to whole values: a row over integer columns only is then exact arithmetic, and
breaks by anything beyond rounding (confirmed with the row's numbers read as the exact fractions
of their decimals); a row with a continuous column keeps the tolerance of the first solve over
its continuous terms. The check reads every nonzero once (the linear rows, the indicator
constraints, the bounds), so it costs time linear in the model's size.

Where a row breaks, the model is solved again with Gurobi's tightest integrality and feasibility
tolerances (GUROBI_LEAST_INT_FEAS_TOL, GUROBI_LEAST_FEAS_TOL) and its most careful numerics, and
the new point checked the same way.
The truth columns of comparisons are checked against the comparisons themselves, evaluated the
same way. `_zmk_recheck(model)` returns (the rows the first point broke, the rows the last one
breaks), each a list of (amount, description), worst first: both empty where the first point
holds.
"""
from fractions import Fraction as _zmkF

from gurobipy import GRB

from numeric_rules import (_ZMR_COLUMN_ROUNDING, _ZMR_GUROBI_LEAST_FEAS_TOL,
                           _ZMR_GUROBI_LEAST_INT_FEAS_TOL)
from row_check import row_room


# The solver's values of the columns, by column index.
def _zmk_point(model):
    return model.getAttr('X', model.getVars())

# One term list as text for a message, cut after a few terms.
def _zmk_text(pairs, sense, rhs):
    shown = ' + '.join(f'{a!r} {v.VarName}' for a, v in pairs[:6])
    if len(pairs) > 6:
        shown += f' + ... ({len(pairs)} terms)'
    op = {'<': '<=', '>': '>=', '=': '=='}[sense]
    return f'{shown or 0} {op} {rhs!r}'

# By how much the terms (a, column index) at the point x break `sense rhs`, 0 where they hold
# (row_check.row_room, with the feasibility tolerance `tol`); over integer columns only, a break
# beyond rounding is confirmed in exact fractions.
def _zmk_gap(pairs, sense, rhs, x, whole, tol):
    s = size = cont = 0.0
    for a, j in pairs:
        t = a * x[j]
        s += t
        size += abs(t)
        if not whole[j]:
            cont += abs(a) * max(1.0, abs(x[j]))
    gap = abs(s - rhs) if sense == '=' else (s - rhs if sense == '<' else rhs - s)
    if gap <= row_room(len(pairs), size + abs(rhs), cont, tol):
        return 0.0
    if cont:
        return gap
    # Over integer columns only: the row's own numbers, exactly.
    e = sum(_zmkF(repr(a)) * int(x[j]) for a, j in pairs) - _zmkF(repr(rhs))
    e = abs(e) if sense == '=' else (e if sense == '<' else -e)
    return float(e) if e > 0 else 0.0

# The rows (linear, indicator), bounds and truth columns that the point x breaks with its
# integer columns rounded, as (amount, description), worst first; tol is the feasibility
# tolerance of the first solve. `ties` holds the comparisons whose truth columns the script
# states, (z, terms, c, op, g) for z the truth of terms + c op 0 with margin g: the condition is
# evaluated itself, as its rows (a big-M of 10^10 keeps no digit for a step of 1e-6) may not.
def _zmk_breaks(model, x, tol, ties=()):
    columns = model.getVars()
    whole = [t in ('B', 'I') for t in model.getAttr('VType', columns)]
    x = [float(round(v)) if w else v for v, w in zip(x, whole)]
    out = []
    lbs, ubs = model.getAttr('LB', columns), model.getAttr('UB', columns)
    for j, v in enumerate(columns):
        slack = _ZMR_COLUMN_ROUNDING * max(1.0, abs(x[j])) if whole[j] else tol * (1.0 + abs(x[j]))
        below, above = lbs[j] - x[j], x[j] - ubs[j]
        if max(below, above) > slack:
            out.append((max(below, above), f'the bounds {lbs[j] + 0.0!r} <= {v.VarName} <= {ubs[j] + 0.0!r}'))
    rows = model.getConstrs()
    for c, rhs, sense, name in zip(rows, model.getAttr('RHS', rows), model.getAttr('Sense', rows),
                                   model.getAttr('ConstrName', rows)):
        r = model.getRow(c)
        pairs = [(r.getCoeff(k), r.getVar(k).index) for k in range(r.size())]
        gap = _zmk_gap(pairs, sense, rhs, x, whole, tol)
        if gap:
            terms = [(r.getCoeff(k), r.getVar(k)) for k in range(r.size())]
            out.append((gap, f'constraint {name!r} ({_zmk_text(terms, sense, rhs)})'))
    indicators = model.getGenConstrs()
    names = model.getAttr('GenConstrName', indicators) if indicators else []
    for g, name in zip(indicators, names):
        if g.GenConstrType != GRB.GENCONSTR_INDICATOR:
            continue
        flag, value, expr, sense, rhs = model.getGenConstrIndicator(g)
        if x[flag.index] != value:
            continue
        pairs = [(expr.getCoeff(k), expr.getVar(k).index) for k in range(expr.size())]
        rhs -= expr.getConstant()
        gap = _zmk_gap(pairs, sense, rhs, x, whole, tol)
        if gap:
            terms = [(expr.getCoeff(k), expr.getVar(k)) for k in range(expr.size())]
            text = _zmk_text(terms, sense, rhs)
            out.append((gap, f'indicator constraint {name!r} ({flag.VarName} = {value} => {text})'))
    for z, terms, c, op, g in ties:
        gap = _zmk_truth_gap([(a, v.index) for a, v in terms], c, op, g, x[z.index], x, whole, tol)
        if gap:
            text = _zmk_text(terms, {'<=': '<', '>=': '>', '==': '='}[op], -c)
            out.append((gap, f'the truth {z.VarName} = {x[z.index]:g} of the condition {text}'))
    out.sort(key=lambda item: -item[0])
    return out

# By how much the truth value t of the comparison (a normal form with margin g) over the terms
# (a, column index) + c op 0 is wrong at the point x: 0 where t = 1 and it holds, or where t = 0
# and it misses 0 by the margin.
def _zmk_truth_gap(pairs, c, op, g, t, x, whole, tol):
    def gap(sense, rhs):
        return _zmk_gap(pairs, sense, rhs, x, whole, tol)
    if t == 1:
        return gap({'<=': '<', '>=': '>', '==': '='}[op], -c)
    if op == '<=':
        return gap('>', g - c)
    if op == '>=':
        return gap('<', -g - c)
    return min(gap('>', g - c), gap('<', -g - c))

# Gurobi's tightest tolerances and most careful numerics, for the solve again.
def _zmk_tighten(model):
    model.Params.IntFeasTol = _ZMR_GUROBI_LEAST_INT_FEAS_TOL
    model.Params.FeasibilityTol = _ZMR_GUROBI_LEAST_FEAS_TOL
    model.Params.NumericFocus = 3


# How the result's message names the solve again.
def _zmk_tightened():
    return ('IntFeasTol ' + repr(_ZMR_GUROBI_LEAST_INT_FEAS_TOL) + ' and FeasibilityTol '
            + repr(_ZMR_GUROBI_LEAST_FEAS_TOL) + ' and NumericFocus 3')

# The check of the optimum of `model`, and its solve again where a row breaks; the truth columns
# of comparisons are those the comparison helpers stated in it (truth.py), where it has any.
def _zmk_recheck(model):
    if model.status != GRB.OPTIMAL:
        return [], []
    state = getattr(model, '_zmr', None)
    ties = state.ties if state is not None else ()
    tol = model.Params.FeasibilityTol
    first = _zmk_breaks(model, _zmk_point(model), tol, ties)
    if not first:
        return [], []
    _zmk_tighten(model)
    model.reset()
    model.optimize()
    if model.status == GRB.INF_OR_UNBD:
        model.setParam(GRB.Param.DualReductions, 0)
        model.optimize()
    if model.status != GRB.OPTIMAL:
        return first, []
    return first, _zmk_breaks(model, _zmk_point(model), tol, ties)

# What a list of broken rows says, for the result's message.
def _zmk_said(broken):
    amount, what = broken[0]
    more = f' (and {len(broken) - 1} more)' if len(broken) > 1 else ''
    return f'{what} breaks by {amount:.6g}{more}'


# What the result's message adds where the first optimum broke a row (`first`, from
# _zmk_recheck), or nothing.
def _zmk_note_of(first):
    if not first:
        return ''
    return (' (the first optimum found: ' + _zmk_said(first) + ' at whole values of its integer '
            'columns; solved again with ' + _zmk_tightened() + '.)')


# The result where the optimum Gurobi reports still breaks a row (`left`, from _zmk_recheck):
# no optimum is known.
def _zmk_unproved(results, left):
    results['status'] = 'ERROR'
    results['message'] = ('No optimum is known: the point Gurobi calls optimal breaks a row of '
                          'the model at whole values of its integer columns, also when solved '
                          'again with ' + _zmk_tightened() + ': '
                          + _zmk_said(left) + '. The model is not proved infeasible either.')
    results['objective_value'] = None
    print('Optimization failed: ' + results['message'])
