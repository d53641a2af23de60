import gurobipy as gp
from gurobipy import GRB
import itertools  # needed for multi-index forall
import math  # for math.sqrt and friends
try:
    results_container
except NameError:
    results_container = {}

def _safe_get(container, key, default=0):
    try:
        return container[key]
    except Exception:
        return default

Colors = ['red', 'green']
Colors_index = {v:i for i,v in enumerate(Colors)}
# Data from .dat file
Colors = ['red', 'green']
Colors_index = {v:i for i,v in enumerate(Colors)}
Colors = ['red', 'green']
Colors_index = {v:i for i,v in enumerate(Colors)}
model = gp.Model('OPLModel')

# zelmar's functions for building the model: what the lines below call to name its columns
# and to state its comparisons and conditions.

# Gurobi's limit on the length of a name.
_ZM_NAME_LIMIT = 255

def _zm_column_name(base, key):
    parts = key if isinstance(key, tuple) else (key,)
    return base + '[' + ','.join(str(p) for p in parts) + ']'

# The name gurobipy is given for `name` in `model`.
def _zm_solver_name(model, name):
    given = getattr(model, '_zm_names', None)
    if given is None:
        given = model._zm_names = set()
    text = name.encode('ascii', 'backslashreplace').decode('ascii')
    if len(text) > _ZM_NAME_LIMIT or text in given:
        stem = text[:_ZM_NAME_LIMIT - 24]
        n = len(given)
        text = stem + '~' + str(n)
        while text in given:
            n += 1
            text = stem + '~' + str(n)
    given.add(text)
    return text

# The columns of decision variable `base` over `index` (each key's model name told apart from
# the others'), added to `model`.
def _zm_add_vars(model, base, index, **options):
    keys = list(index)
    seen = set()
    names = []
    for key in keys:
        name = _zm_column_name(base, key)
        if name in seen:
            raise ValueError(
                "Duplicate column name '" + name + "': decision variable '" + base
                + "' at index " + repr(key) + ' is named like an earlier column, so the two could'
                ' not be told apart in the solution; rename a variable or use index values that'
                ' print differently')
        seen.add(name)
        names.append(_zm_solver_name(model, name))
    return model.addVars(keys, name=names, **options)

# Decision Variables and Parameters
n = 3
R = 3
Z = 2
Colors = ['red', 'green']
b = model.addVar(vtype=GRB.BINARY, name='b')
k = model.addVar(vtype=GRB.INTEGER, name='k', lb=-GRB.INFINITY)
m = model.addVar(vtype=GRB.INTEGER, name='m', lb=0)
f = model.addVar(vtype=GRB.CONTINUOUS, name='f', lb=-GRB.INFINITY)
g = model.addVar(vtype=GRB.CONTINUOUS, name='g', lb=0)
x = _zm_add_vars(model, 'x', range(1, 3 + 1), vtype=GRB.CONTINUOUS, lb=0)
y = _zm_add_vars(model, 'y', range(0, Z + 1), vtype=GRB.INTEGER, lb=0)
pick = _zm_add_vars(model, 'pick', Colors, vtype=GRB.BINARY)
z = _zm_add_vars(model, 'z', itertools.product(range(1, R + 1), Colors), vtype=GRB.CONTINUOUS, lb=-GRB.INFINITY)

model.update()

model.setObjective(((2 * b) + k + m - f + g + gp.quicksum(x[_zm_i] for _zm_i in range(1, 3 + 1)) + gp.quicksum((j * y[j]) for j in range(0, 2 + 1)) + gp.quicksum(pick[_zm_c] for _zm_c in Colors) - gp.quicksum(z[(_zm_i, _zm_c)] for _zm_i in range(1, 3 + 1) for _zm_c in Colors) + 10), GRB.MAXIMIZE)

# Constraints
model.addConstr(k <= 4, name=_zm_solver_name(model, 'kcap'))
model.addConstr(m <= 2, name='c1')
model.addConstr(f >= -1.5, name='c2')
model.addConstr((g + m) <= 5, name='c3')
for _zm_i in range(1, 3 + 1):
    model.addConstr(x[_zm_i] <= _zm_i, name='c4_i')
for j in range(0, 2 + 1):
    model.addConstr(y[j] <= 1, name=_zm_solver_name(model, ('ycap' + '[' + ','.join(str(v) for v in [j]) + ']')))
import itertools  # needed for multi-index forall
for _zm_i, _zm_c in itertools.product(range(1, 3 + 1), Colors):
    model.addConstr(z[(_zm_i, _zm_c)] >= _zm_i, name=_zm_solver_name(model, ('zfloor' + '[' + ','.join(str(v) for v in [_zm_i, _zm_c]) + ']')))

model.optimize()
if model.status == GRB.INF_OR_UNBD:
    model.setParam(GRB.Param.DualReductions, 0)
    model.optimize()

# zelmar's check of the answer: what the lines below call to solve
# again where Gurobi's answer cannot be the model's, to check the point
# Gurobi calls optimal against every row of the model, and to report it
# under the model's names.

from fractions import Fraction as _zmkF

# A mixed-integer program of at most this many nonzeros is checked without presolve (HiGHS) and searched on to a gap of zero.
_ZMR_SMALL_PROGRAM_NONZEROS = 10000
# The time limit of that check and of that search.
_ZMR_SMALL_PROGRAM_SECONDS = 1.0
# The least IntFeasTol Gurobi accepts.
_ZMR_GUROBI_LEAST_INT_FEAS_TOL = 1e-9
# The least FeasibilityTol Gurobi accepts.
_ZMR_GUROBI_LEAST_FEAS_TOL = 1e-9
# The rounding of a sum of n terms stays below n + 2 of these of their magnitudes.
_ZMR_SUM_ROUNDING_UNIT = 4.5e-16
# A whole column at a point passes its bound, or moves a row by its slip, by rounding alone within this share of its value (at least 1).
_ZMR_COLUMN_ROUNDING = 1e-9
# The share of the objective by which a mixed-integer point may miss its best bound and be proven optimal.
_ZMR_PROVEN_GAP = 1e-9

def row_room(count, size, continuous, tolerance):
    """How far a row of `count` terms may pass its side at a point and still hold there: the
    rounding of its sum (`size`, the magnitudes of its terms at the point and of its side; n + 2
    units of SUM_ROUNDING_UNIT for n terms) and, where it has a continuous term, `tolerance` of 1
    plus `continuous` (the magnitudes of its continuous terms, each column read as at least 1 in
    magnitude; 0 for a row without one). Numbers, or NumPy arrays of them with one entry a row."""
    return (tolerance * (1.0 + continuous) * (continuous > 0)
            + (count + 2) * _ZMR_SUM_ROUNDING_UNIT * size)

def _zm_printable(text):
    """`text` as a script prints it: each character that is not printable (a line feed, a
    carriage return, an escape, any other control character) written as a Python string literal
    writes it (\\n, \\r, \\x1b, \\u2028), so that no text of the data can write a line of its own
    or move a terminal's cursor; the other characters as they are."""
    if text.isprintable():
        return text
    return ''.join(c if c.isprintable() else repr(c)[1:-1] for c in text)

def proven(objective, bound):
    """Whether the best bound `bound` proves the objective value `objective` optimal: it lies
    within PROVEN_GAP of the objective (at least 1), or is not a number."""
    return not abs(objective - bound) > _ZMR_PROVEN_GAP * max(1.0, abs(objective))

def unproven_note(solver, objective, bound, constant):
    """The message of a mixed-integer point that `solver` (its name) calls optimal with the
    objective value `objective` and the best bound `bound`, both in the model's sense and without
    the objective's `constant`; '' where the bound lies within PROVEN_GAP of the objective (at
    least 1) or is not a number."""
    if proven(objective, bound):
        return ''
    apart = abs(objective - bound)
    relative = f' ({apart / abs(objective):.3g} of the objective value)' if objective else ''
    return (f'Not proven optimal: {solver} stopped within its relative MIP gap. The best bound '
            f'on the objective is {float(bound + constant)!r}, a gap of {apart:.6g}{relative}: '
            'a better point may exist, up to that bound.')

# The model name of each column of the declared variables ((name, Var or tupledict) pairs), by
# its index.
def _zm_model_names(declared):
    names = {}
    for base, columns in declared:
        if isinstance(columns, gp.tupledict):
            for key, column in columns.items():
                names[column.index] = _zm_column_name(base, key)
        else:
            names[columns.index] = base
    return names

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

def _zma_gap_without_constant(model):
    """Where Gurobi ended the mixed-integer search of `model` within its relative gap of the
    objective with its constant but beyond that gap of the objective without it, goes on
    searching, the gap narrowed to what the objective without the constant allows, until the
    bound meets it or comes no closer."""
    if not model.IsMIP or not model.ObjCon:
        return
    constant, share, apart = model.ObjCon, model.Params.MIPGap, None
    while model.status == GRB.OPTIMAL and model.ObjVal:
        value = model.ObjVal
        before, apart = apart, abs(value - model.ObjBound)
        allowed = share * abs(value - constant)
        if apart <= max(allowed, model.Params.MIPGapAbs) or (before is not None and apart >= before):
            return
        model.Params.MIPGap = allowed / abs(value)
        model.optimize()

def _zma_small_gap_closed(model):
    """Where Gurobi ended the mixed-integer search of `model`, a model of at most
    SMALL_PROGRAM_NONZEROS nonzeros, within its relative gap short of its bound, goes on searching
    at a gap of zero for at most SMALL_PROGRAM_SECONDS; where that stops at its time limit, the
    search resumes at the gap it had, which its point and bound already meet, so that the status
    is an optimum again."""
    if not model.IsMIP or model.status != GRB.OPTIMAL or model.NumNZs > _ZMR_SMALL_PROGRAM_NONZEROS:
        return
    constant = model.ObjCon
    if proven(model.ObjVal - constant, model.ObjBound - constant):
        return
    gap, limit = model.Params.MIPGap, model.Params.TimeLimit
    model.Params.MIPGap, model.Params.TimeLimit = 0.0, _ZMR_SMALL_PROGRAM_SECONDS
    model.optimize()
    model.Params.MIPGap, model.Params.TimeLimit = gap, limit
    if model.status != GRB.OPTIMAL:
        model.optimize()

def _zma_every_variable_bounded(model):
    """Whether every variable of `model` has a finite bound on both sides."""
    columns = model.getVars()
    return all(-GRB.INFINITY < lb and ub < GRB.INFINITY
               for lb, ub in zip(model.getAttr('LB', columns), model.getAttr('UB', columns)))

def _zma_solve_again_if_bounded(model):
    """Where Gurobi calls `model` unbounded, or infeasible or unbounded, and every variable of it
    is bounded, solves it again without presolve; the note the result's message adds where it
    did ('' where it did not)."""
    called = {GRB.UNBOUNDED: 'unbounded', GRB.INF_OR_UNBD: 'infeasible or unbounded'}.get(
        model.status)
    if called is None or not _zma_every_variable_bounded(model):
        return ''
    model.Params.Presolve = 0
    model.reset()
    model.optimize()
    if model.status == GRB.INF_OR_UNBD:
        model.setParam(GRB.Param.DualReductions, 0)
        model.optimize()
    return (' (Gurobi first called the problem ' + called + ', but every variable of it is '
            'bounded; solved again without presolve.)')

def _zma_no_answer(results):
    """The result where Gurobi still calls a model unbounded, or infeasible or unbounded, whose
    every variable is bounded, once solved again without presolve."""
    results['status'] = 'ERROR'
    results['message'] = ('No answer is known: Gurobi calls the problem unbounded, but every '
                          'variable of it is bounded, also when solved again without presolve.')
    results['objective_value'] = None
    print('Optimization failed: ' + results['message'])

def _zma_say(results, model, first, again):
    """Says in the message of `results`, which hold the optimum of `model`, what the solve again
    at tighter tolerances (`first`, the rows the first optimum broke) and the solve again of a
    model of bounded variables (`again`, its note) found, and, for a mixed-integer model, that the
    optimum is not proven where its best bound is farther than rounding (the gap read on the
    objective without its constant); prints what it says. Nothing where there is nothing to
    say."""
    parts = []
    if first:
        parts.append('Solved again at tighter tolerances.' + _zmk_note_of(first))
    if again:
        parts.append('Solved again without presolve.' + again)
    if model.IsMIP:
        constant = model.ObjCon
        note = unproven_note('Gurobi', model.ObjVal - constant, model.ObjBound - constant,
                             constant)
        if note:
            parts.append(note)
    if parts:
        results['message'] = ' '.join(parts)
        print(results['message'])

_zma_gap_without_constant(model)
_zma_small_gap_closed(model)
_zma_again = _zma_solve_again_if_bounded(model)
_zmk_first, _zmk_left = _zmk_recheck(model)

results = {}
_zmk_note = _zmk_note_of(_zmk_first) + _zma_again
if model.status == GRB.OPTIMAL and _zmk_left:
    _zmk_unproved(results, _zmk_left)
elif model.status in (GRB.UNBOUNDED, GRB.INF_OR_UNBD) and _zma_again:
    _zma_no_answer(results)
elif model.status == GRB.OPTIMAL:
    print('Optimal solution found:')
    solution = {}
    _zm_names = _zm_model_names([('b', b), ('k', k), ('m', m), ('f', f), ('g', g), ('x', x), ('y', y), ('pick', pick), ('z', z)])
    for v in model.getVars():
        _zm_name = _zm_names.get(v.index)
        if _zm_name is None:
            continue
        print(f'{_zm_printable(_zm_name)}: {v.X}')
        solution[_zm_name] = v.X
    print(f'Objective value: {model.ObjVal}')
    results['solution'] = solution
    results['objective_value'] = model.ObjVal
    results['status'] = 'OPTIMAL'
    stats = {}
    try:
        stats['MIPGap'] = model.MIPGap
    except AttributeError:
        stats['MIPGap'] = None
    stats['Runtime'] = model.Runtime
    stats['NodeCount'] = model.NodeCount
    stats['IterCount'] = model.IterCount
    results['stats'] = stats
    _zma_say(results, model, _zmk_first, _zma_again)
elif model.status == GRB.INF_OR_UNBD:
    print('Model is infeasible or unbounded')
    results['status'] = 'INF_OR_UNBD'
    results['message'] = 'The model is infeasible or unbounded.' + _zmk_note
    results['objective_value'] = None
elif model.status == GRB.INFEASIBLE:
    print('Model is infeasible')
    results['status'] = 'INFEASIBLE'
    results['message'] = 'The problem is infeasible.' + _zmk_note
    results['objective_value'] = None
elif model.status == GRB.UNBOUNDED:
    print('Model is unbounded')
    results['status'] = 'UNBOUNDED'
    results['message'] = 'The problem is unbounded.' + _zmk_note
    results['objective_value'] = None
elif model.status == GRB.ITERATION_LIMIT:
    print('Iteration limit reached')
    results['status'] = 'ITERATION_LIMIT'
    results['message'] = 'The iteration limit was reached.' + _zmk_note
    results['objective_value'] = None
else:
    print(f'Optimization ended with status {model.status}')
    results['status'] = 'ERROR'
    results['message'] = f'Gurobi ended the optimization with status {model.status}.' + _zmk_note
    results['objective_value'] = None
results_container['gurobi_output'] = results