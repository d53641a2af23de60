# model lines
  bounds_note = 1
boundsX = 2
bounds=3

var_names = ['x', "y'", 'z', '_baux0', '_baux1']
bounds = [[0, None], [None, 10.0], [0.0, 1], [0, 1], [0, 1]]
integrality = [0, 1, 0, 1, 1]

# zelmar's functions that the solver block below calls: to solve again where HiGHS's answer
# is none, to say how the answer was found, and to print each column's name so that no name
# can write a line of its own.

import warnings
from scipy.optimize import OptimizeWarning

# HiGHS's mixed-integer solves run without presolve where a row's largest coefficient is more than this times its smallest.
_ZMR_PRESOLVE_ROW_SPREAD = 1e10
# A mixed-integer program of at most this many nonzeros is checked without presolve (HiGHS) and searched on to a gap of zero.
_ZMR_SMALL_PROGRAM_NONZEROS = 10000
# The time limit of that check and of that search.
_ZMR_SMALL_PROGRAM_SECONDS = 1.0
# HiGHS holds a row within this of its side.
_ZMR_HIGHS_ROW_TOLERANCE = 1e-7
# The rounding of a sum of n terms stays below n + 2 of these of their magnitudes.
_ZMR_SUM_ROUNDING_UNIT = 4.5e-16
# A point beats the best known only by more than this share of it.
_ZMR_OBJECTIVE_IMPROVEMENT = 1e-9
# A column of the solution is printed where it is farther than this from 0.
_ZMR_PRINT_THRESHOLD = 1e-8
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

def row_spread(A):
    """The largest ratio of a row's largest coefficient to its smallest (by magnitude, zeros passed
    over) among the rows of the sparse matrix A (None for no rows; 0 where no row has one): one
    pass over its nonzeros."""
    if A is None:
        return 0.0
    A = A.tocsr()
    size = np.abs(A.data).astype(float)
    size[size == 0] = np.nan
    starts = A.indptr[:-1][np.diff(A.indptr) > 0]
    if not len(starts):
        return 0.0
    spread = np.fmax.reduceat(size, starts) / np.fmin.reduceat(size, starts)
    spread = spread[np.isfinite(spread)]
    return float(spread.max()) if len(spread) else 0.0

def presolve_options(options, A_ub, A_eq):
    """`options`, HiGHS's for the mixed-integer solves of the program with the row matrices A_ub
    and A_eq (None for none), with its presolve off where a row's coefficients span more than
    PRESOLVE_ROW_SPREAD (see the table of rules): every solve of the program, those of the
    searches after it too, reads them."""
    if max(row_spread(A_ub), row_spread(A_eq)) > _ZMR_PRESOLVE_ROW_SPREAD:
        return {**options, 'presolve': False}
    return options

def program_nonzeros(keywords):
    """The nonzeros of the rows of a program's linprog keywords."""
    return sum(keywords[k].nnz for k in ('A_ub', 'A_eq')
               if keywords.get(k) is not None and hasattr(keywords[k], 'nnz'))

def holds_at_whole_values(x, keywords, integrality):
    """Whether every row of a program's linprog keywords holds at the point x with its integer
    columns (those `integrality` marks) rounded, as the checks after the solve read them
    (whole_values.breaking_rows)."""
    x = np.array(x, dtype=float)
    ints = np.flatnonzero(np.asarray(integrality) > 0)
    cont = np.ones(len(x))
    cont[ints] = 0.0
    x[ints] = np.round(x[ints])
    for A, b, two_sided in ((keywords.get('A_ub'), keywords.get('b_ub'), False),
                            (keywords.get('A_eq'), keywords.get('b_eq'), True)):
        if A is not None and A.shape[0] and len(breaking_rows(
                A.tocsr(), np.asarray(b if b is not None else np.zeros(A.shape[0]), dtype=float),
                two_sided, x, cont)[0]):
            return False
    return True

def polished(answer, c, keywords, integrality):
    """`answer`, a mixed-integer solve's, with its integer columns rounded and its continuous ones
    as the LP of the program at those whole values gives them (its `x` and `fun` replaced), so that
    a point is compared by what its whole values reach, not by how far its continuous columns
    lean on HiGHS's tolerances; None where that LP has no optimum."""
    ints = np.flatnonzero(np.asarray(integrality) > 0)
    x = np.array(answer.x, dtype=float)
    x[ints] = np.round(x[ints])
    if len(ints) < len(x):
        bounds = [list(pair) for pair in keywords['bounds']]
        for j in ints.tolist():
            bounds[j] = [x[j], x[j]]
        lp = linprog(c, **{**keywords, 'bounds': bounds})
        if lp.status != 0:
            return None
        x = np.array(lp.x, dtype=float)
        x[ints] = np.round(x[ints])
    answer.x, answer.fun = x, float(np.dot(c, x))
    return answer

def objective_noise(res, c, ints):
    """How much better than `res` (a solve's answer) a point must be to be better: by more than
    OBJECTIVE_IMPROVEMENT of it, and more than HiGHS's row tolerance moves the objective through
    the continuous columns (those not in the mask `ints`) at its point."""
    x = np.asarray(res.x, dtype=float)
    leaning = np.abs(np.asarray(c, dtype=float)[~ints]) * np.maximum(1.0, np.abs(x[~ints]))
    return max(_ZMR_OBJECTIVE_IMPROVEMENT * max(1.0, abs(res.fun)),
               _ZMR_HIGHS_ROW_TOLERANCE * (1.0 + float(leaning.sum())))

def small_program_checked(res, c, keywords, integrality, options):
    """`res`, HiGHS's answer to the mixed-integer program (see settled_answer) solved with
    `options`, checked where the program has at most SMALL_PROGRAM_NONZEROS nonzeros: where `res`
    is an optimum found with presolve, or one short of its bound (HiGHS stopped within its
    relative gap), the program is solved without presolve for at most SMALL_PROGRAM_SECONDS, to a
    gap of zero (PROVEN_GAP) where `res` was short. That solve's point, polished, is the answer
    where it holds every row at whole values and is better (by more than objective_noise), or,
    where `res` was short, no worse and proven: its message says so (with the attribute
    `solved_again`), whether or not the solve proved it optimal within its time. A point better
    only within HiGHS's tolerances is none."""
    if (integrality is None or res.status != 0
            or program_nonzeros(keywords) > _ZMR_SMALL_PROGRAM_NONZEROS):
        return res
    bound = getattr(res, 'mip_dual_bound', None)
    short = bound is not None and np.isfinite(bound) and not proven(res.fun, bound)
    if not short and options.get('presolve', True) is False:
        return res
    changes = {'presolve': False, 'time_limit': _ZMR_SMALL_PROGRAM_SECONDS}
    if short:
        changes.update(mip_rel_gap=0.0, mip_abs_gap=_ZMR_PROVEN_GAP * max(1.0, abs(res.fun)) / 2)
    with warnings.catch_warnings():
        # linprog passes mip_abs_gap, which it does not list, to HiGHS as it is, and warns so.
        warnings.filterwarnings('ignore', 'Unrecognized options', OptimizeWarning)
        check = linprog(c, **keywords, integrality=integrality, options={**options, **changes})
    if check.x is None or not np.isfinite(check.fun):
        return res
    closed = check.status == 0
    check = polished(check, c, keywords, integrality)
    if check is None or not holds_at_whole_values(check.x, keywords, integrality):
        return res
    noise = objective_noise(res, c, np.asarray(integrality) > 0)
    if not (check.fun < res.fun - noise or (short and closed and check.fun <= res.fun + noise)):
        return res
    ended = '' if closed else ', which stopped at its time limit'
    check.status, check.success = 0, True
    check.message += (' (HiGHS stopped within its relative MIP gap; searched on without presolve '
                      'to a gap of zero' if short else
                      ' (with its presolve HiGHS stopped at a worse point; solved again without '
                      'it') + ended + '.)'
    check.solved_again = True
    return check

def highs_solve(c, keywords, integrality, options, method='highs', **changes):
    """One solve of the program with objective `c` (see settled_answer) by HiGHS's `method`, its
    options changed by `changes`."""
    if integrality is None:
        return linprog(c, **keywords, method=method, options=changes or None)
    return linprog(c, **keywords, method=method, integrality=integrality,
                   options={**options, **changes})

def decided_answer(res, c, keywords, integrality, options, **how):
    """`res`, the answer of a solve made `how` (highs_solve's keywords), where HiGHS answered
    "unbounded or infeasible" settled by a solve for any feasible point: unbounded where that
    solve finds one, infeasible where it finds none."""
    if res.status == 4 and 'unbounded or infeasible' in res.message:
        probe = highs_solve(np.zeros(len(c)), keywords, integrality, options, **how)
        if probe.status in (0, 2):
            res.message = (('The problem is unbounded.' if probe.status == 0
                            else 'The problem is infeasible.') + ' (' + res.message
                           + ' A solve without the objective '
                           + ('found a feasible point.)' if probe.status == 0 else 'found none.)'))
            res.status = 3 if probe.status == 0 else 2
    return res

def every_column_bounded(bounds):
    """Whether each column of `bounds` (the script's [lower, upper] pairs, None for an open side,
    or the runner's array, NaN for one) has a finite bound on both sides."""
    sides = np.array(bounds, dtype=float)
    return sides.size > 0 and bool(np.isfinite(sides).all())

def solve_again_ways(integrality, presolve):
    """The solves of a program again after an answer that is none, in order: each as its
    highs_solve keywords and the words that say how it solved."""
    ways = [({'presolve': False}, 'without presolve')] if presolve else []
    if integrality is None:
        ways.append(({'method': 'highs-ipm', 'presolve': False},
                     "with HiGHS's interior point method, without presolve"))
    return ways

def solved_again(res, c, keywords, integrality, options, presolve):
    """The answer of the program (see settled_answer) whose solve with `presolve` (whether it was
    on) answered `res`, a solve error, or unbounded where every column is bounded: the first solve
    again that answers, an unbounded answer being none where every column is bounded; or `res` as
    an error that says what was tried."""
    # Whether every column is bounded, read where an answer asks it (a pass over the bounds).
    bounded = True if res.status == 3 else None
    first = ('called the problem unbounded, but every variable of it is bounded'
             if res.status == 3 else 'ended in ' + res.message)
    tried = []
    for changes, how in solve_again_ways(integrality, presolve):
        again = decided_answer(highs_solve(c, keywords, integrality, options, **changes), c,
                               keywords, integrality, options, **changes)
        tried.append(how)
        if again.status == 3 and bounded is None:
            bounded = every_column_bounded(keywords['bounds'])
        if again.status != 4 and not (again.status == 3 and bounded):
            again.message += ' (HiGHS first ' + first + '; solved again ' + how + '.)'
            again.solved_again = True
            return again
    also = ', also when solved again ' + ' and '.join(tried) if tried else ''
    if res.status == 3:
        res.message = ('No answer is known: HiGHS calls the problem unbounded, but every '
                       'variable of it is bounded' + also + '. (' + res.message + ')')
        res.status = 4
    elif tried:
        res.message += ' (No solve gave an answer' + also + '.)'
    return res

def settled_answer(res, c, keywords, integrality=None, options=None):
    """The answer to report for the program whose first solve answered `res`: `c` its objective,
    `keywords` the linprog keywords of its rows and bounds (no method), `integrality` and
    `options` those of its mixed-integer solve (None for a program without integer columns). An
    answer that a solve again found has the attribute `solved_again`, and its message says so."""
    res = decided_answer(res, c, keywords, integrality, options)
    presolve = integrality is None or options.get('presolve', True)
    if integrality is not None and res.status == 2 and presolve:
        check = highs_solve(c, keywords, integrality, options, presolve=False)
        if check.status in (0, 3):
            check.message += (' (with its presolve HiGHS found the problem infeasible; solved '
                              'again without it.)')
            check.solved_again = True
            res, presolve = check, False
    if res.status == 4 or (res.status == 3 and every_column_bounded(keywords['bounds'])):
        res = solved_again(res, c, keywords, integrality, options, presolve)
    elif not getattr(res, 'solved_again', False):
        res = small_program_checked(res, c, keywords, integrality, options)
    return res

def say_how_found(results, res, sense, objective_offset, mixed):
    """Says in the message of `results`, which hold HiGHS's optimum `res` of a program in `sense`
    with the objective's constant `objective_offset`, where a solve again found it
    (settled_answer) and, for a mixed-integer program (`mixed`), where its best bound does not
    prove it optimal; prints what it says."""
    parts = [res.message] if getattr(res, 'solved_again', False) else []
    bound = getattr(res, 'mip_dual_bound', None) if mixed else None
    note = highs_unproven_note(sense, res.fun, bound, objective_offset)
    if note:
        parts.append(note)
    if parts:
        results['message'] = ' '.join(parts)
        print(results['message'])

def print_point(names, x):
    """Prints each column of the point `x` (a vector with an entry for each of the columns
    `names`, or more) farther than PRINT_THRESHOLD from 0, one line a column in their order:
    its name as _zm_printable writes it and its value. Reads the vector in one pass and a name
    only where it prints it: of a big model's millions of columns it prints a few."""
    far = np.flatnonzero(np.abs(np.asarray(x[:len(names)], dtype=float)) > _ZMR_PRINT_THRESHOLD)
    for i in far.tolist():
        print(f'{_zm_printable(names[i])}: {x[i]}')

def highs_unproven_note(sense, fun, bound, objective_offset):
    """unproven_note of HiGHS's mixed-integer point of objective `fun` and best bound `bound`,
    both in the solver's sense (minimizing), for a program in `sense` with the objective's
    constant `objective_offset`; '' where `bound` is None."""
    if bound is None:
        return ''
    sign = -1.0 if sense == 'maximize' else 1.0
    return unproven_note('HiGHS', sign * fun, sign * bound, objective_offset)

def breaking_rows(A, rhs, two_sided, x, cont):
    """The rows of the CSR matrix A (sides `rhs`, each held as an equality where `two_sided`) that
    break at the point x (row_room with HiGHS's row tolerance; `cont`, 1.0 at each continuous
    column, 0.0 at each integer one), as (their indices, by how much each breaks, whether each has
    a continuous column)."""
    M = abs(A)
    gap = A @ x - rhs
    if two_sided:
        gap = abs(gap)
    continuous = M @ (np.maximum(1.0, abs(x)) * cont)
    room = row_room(np.diff(A.indptr), M @ abs(x) + abs(rhs), continuous,
                    _ZMR_HIGHS_ROW_TOLERANCE)
    bad = np.flatnonzero(gap > room)
    return bad, gap[bad], continuous[bad] > 0

results = {}
try:
    import scipy
    if np.lib.NumpyVersion(scipy.__version__) < '1.15.0':
        print('Warning: SciPy ' + scipy.__version__ + ' is older than 1.15, whose HiGHS is the first that solves every model right; the answer below may be wrong')
    highs_options = {'presolve': False} if np.lib.NumpyVersion(scipy.__version__) < '1.15.0' else {}
    highs_options = presolve_options(highs_options, A_ub, A_eq)
    start_time = time.time()
    res = linprog(c, A_ub=A_ub, b_ub=b_ub if b_ub else None, A_eq=A_eq, b_eq=b_eq if b_eq else None, bounds=bounds, method='highs', integrality=integrality, options=highs_options)
    res = settled_answer(res, c, dict(A_ub=A_ub, b_ub=b_ub if b_ub else None, A_eq=A_eq, b_eq=b_eq if b_eq else None, bounds=bounds), integrality, highs_options)
    end_time = time.time()
    status_map = {0: 'OPTIMAL', 1: 'ITERATION_LIMIT', 2: 'INFEASIBLE', 3: 'UNBOUNDED'}
    status_str = status_map.get(res.status, 'ERROR')
    if res.success and res.status == 0:
        print('Optimal solution found:')
        solution = {}
        for i, name in enumerate(var_names):
            solution[name] = res.x[i]
        print_point(var_names, res.x)
        # Patch: Fix objective sign for maximization
        objective_value = res.fun
        if sense == 'maximize':
            objective_value = -objective_value
        objective_value += objective_offset
        print(f'Objective value: {objective_value}')
        results['solution'] = solution
        results['objective_value'] = objective_value
        results['status'] = status_str
        stats = {}
        stats['status'] = res.status
        stats['message'] = res.message
        stats['nit'] = res.nit
        stats['crossover_nit'] = getattr(res, 'crossover_nit', None)
        stats['time'] = end_time - start_time
        stats['scipy_version'] = scipy.__version__
        results['stats'] = stats
        say_how_found(results, res, sense, objective_offset, True)
    else:
        print('Optimization failed: ' + res.message)
        results['status'] = status_str
        results['message'] = res.message
        results['objective_value'] = None
except Exception as e:
    results['status'] = 'ERROR'
    results['message'] = str(e)
    results['objective_value'] = None
results_container['scipy_output'] = results

# zelmar's checks after the solve: what the lines at the end call to check the answer
# above and to search again where it does not hold.

from functools import cached_property

# HiGHS takes a column this close to a whole value for whole.
_ZMR_HIGHS_INTEGRALITY_TOLERANCE = 1e-6
# A whole column at a point passes its bound, or moves a row by its slip, by rounding alone within this share of its value (at least 1).
_ZMR_COLUMN_ROUNDING = 1e-9
# The mixed-integer solves a search after the solve makes before it stops.
_ZMR_SEARCH_SOLVE_LIMIT = 200

class Program:
    """The script's lists and matrices (`c`, `A_ub`, `b_ub`, `A_eq`, `b_eq`, `bounds`,
    `integrality`), HiGHS's `options` for its mixed-integer solves, and what a point of it is
    reported with (`var_names`, `sense`, `objective_offset`). What the checks derive from them is
    made when they first read it: a check that does not run costs nothing."""

    def __init__(self, c, A_ub, b_ub, A_eq, b_eq, bounds, integrality, options, var_names, sense,
                 objective_offset):
        self.c, self.A_ub, self.b_ub, self.A_eq, self.b_eq = c, A_ub, b_ub, A_eq, b_eq
        self.bounds, self.integrality, self.options = bounds, integrality, options
        self.var_names, self.sense, self.objective_offset = var_names, sense, objective_offset

    @cached_property
    def b(self):
        """b_ub as floats: a copy, in which a search may state a row again."""
        return np.array(self.b_ub, dtype=float)

    @cached_property
    def be(self):
        """b_eq as floats."""
        return np.asarray(self.b_eq, dtype=float)

    @cached_property
    def ints(self):
        """The integer columns."""
        return [j for j in range(len(self.c)) if self.integrality[j]]

    @cached_property
    def cont(self):
        """1.0 at each continuous column, 0.0 at each integer one."""
        cont = np.ones(len(self.c))
        cont[self.ints] = 0.0
        return cont

    @cached_property
    def sides(self):
        """Each column's (lower, upper), None for an open side, whether the bounds are the
        script's list of pairs or the runner's array (NaN for an open side)."""
        return [tuple(None if side is None or side != side else side for side in pair)
                for pair in self.bounds]

    def keywords(self, bounds, keep=None):
        """The keywords of linprog for the rows of the program (of A_ub, those of the list `keep`
        where given) within `bounds`."""
        if keep is None:
            A, b = (self.A_ub, self.b) if len(self.b) else (None, None)
        else:
            A, b = (self.A_ub[keep], self.b[keep]) if keep else (None, None)
        return dict(A_ub=A, b_ub=b, A_eq=self.A_eq, b_eq=self.b_eq if self.b_eq else None,
                    bounds=bounds, method='highs')

def search_failed(results, status, message, outcome):
    """Answers with no point: `status` and `message`, no objective value, no solution and no
    solver statistics; prints "Optimization <outcome>: " with the message (outcome 'failed', or
    'stopped' where the search was cut short)."""
    results['status'], results['message'], results['objective_value'] = status, message, None
    results.pop('solution', None)
    results.pop('stats', None)
    print('Optimization ' + outcome + ': ' + results['message'])

def search_found(results, program, point, heading, stats_message):
    """Answers with `point` (a linprog result of the search, or the solve's own): prints
    `heading`, the point's nonzero columns and its objective value in the model's sense with the
    objective's constant, and records its solution, objective value and solver statistics (whose
    message is `stats_message`). The status and the message of the results are the caller's to
    set."""
    x = point.x
    value = (-point.fun if program.sense == 'maximize' else point.fun) + program.objective_offset
    print(heading)
    print_point(program.var_names, x)
    print(f'Objective value: {value}')
    results['solution'] = {name: x[i] for i, name in enumerate(program.var_names)}
    results['objective_value'] = value
    stats = results.setdefault('stats', {})
    stats['status'] = point.status
    stats['message'] = stats_message
    stats['nit'] = point.nit
    stats['scipy_version'] = scipy.__version__

def say_unproven(results, program, point, bound):
    """Says in the message of `results`, which hold `point`, the best point of a search after the
    solve, that it is not proven optimal where `bound` (the least bound of the nodes the search
    settled, in the solver's sense; None for none) lies farther from it than rounding; prints
    what it says."""
    note = highs_unproven_note(program.sense, point.fun, bound, program.objective_offset)
    if note:
        results['message'] = note
        print(note)

def slipped(program, point, keep):
    """None where no inequality row of `keep` (and no equality) of `program` breaks at `point`
    with all integer columns rounded (as `breaking_rows` reads them), else the integer columns
    whose slip from their whole values in `point` moves the broken rows (by more than
    COLUMN_ROUNDING, within which it is rounding alone), 0/1 columns first (fixing
    one is exact whatever rows it holds, where a general integer column needs three branches),
    each kind by how far it moves them: beside a coefficient of 1e10 a slip of 1e-10 is a whole
    unit."""
    ints, cont = program.ints, program.cont
    x = np.array(point, dtype=float)
    x[ints] = np.round(x[ints])
    moved, broken = np.zeros(len(program.c)), False
    rows = ((program.A_ub[keep] if keep else None, program.b[keep], False),
            (program.A_eq, program.be, True))
    for A, rhs, two_sided in rows:
        if A is None or not len(rhs):
            continue
        bad = breaking_rows(A, rhs, two_sided, x, cont)[0]
        if len(bad):
            moved, broken = moved + np.asarray(abs(A[bad]).sum(axis=0)).ravel(), True
    if not broken:
        return None
    moved *= abs(np.asarray(point, dtype=float) - x)
    sides = program.sides

    def binary(j):
        lo, hi = sides[j]
        return lo is not None and hi is not None and hi - lo <= 1

    return sorted((j for j in ints if moved[j] > _ZMR_COLUMN_ROUNDING),
                  key=lambda j: (not binary(j), -moved[j]))

def node_bounds(program, node):
    """The bounds of the columns at `node`."""
    fixed = [list(pair) for pair in program.sides]
    for j, pair in node.items():
        fixed[j] = list(pair)
    return fixed

def branches(program, node, j, point):
    """The children of `node` that hold the integer column j below, above and at its rounded
    value in `point`."""
    lo, hi = node.get(j, program.sides[j])
    v = int(round(point[j]))
    out = [{**node, j: (lo, v - 1)}] if lo is None or lo <= v - 1 else []
    if hi is None or v + 1 <= hi:
        out.append({**node, j: (v + 1, hi)})
    return out + [{**node, j: (v, v)}]

# The most slipped 0/1 columns of a point that `children` tries to fix at once.
FIXED_AT_ONCE = 64

def node_solve(program, keywords):
    """The solve of a node's program (linprog keywords) as a mixed-integer problem, and the point
    to check: where the solve with the program's options is infeasible or ends in a solve error,
    the solve without presolve; where it is an optimum, as small_program_checked leaves it."""
    c, integrality = program.c, program.integrality
    for options in (program.options, {**program.options, 'presolve': False}):
        again = linprog(c, **keywords, integrality=integrality, options=options)
        point = again.x
        if again.status == 3 or (again.status == 4 and 'unbounded or infeasible' in again.message):
            probe = linprog(np.zeros(len(c)), **keywords, integrality=integrality, options=options)
            again.status, point = (3 if probe.status == 0 else probe.status), probe.x
        if again.status not in (2, 4) or options.get('presolve', True) is False:
            break
    if again.status == 0:
        again = small_program_checked(again, c, keywords, integrality, options)
        point = again.x
    return again, point

def solve_error(answer):
    """Whether HiGHS's `answer` is a solve error (not "unbounded or infeasible", which a solve for
    any point decides)."""
    return answer.status == 4 and 'unbounded or infeasible' not in answer.message

def infeasible(program, relaxation, keywords):
    """Whether the LP `relaxation` of a node's program (its keywords) proves it infeasible."""
    return relaxation.status == 2 and linprog(np.zeros(len(program.c)), **keywords).status == 2

def pruned(program, answer, keywords, bar):
    """Whether a node holds no point better than `bar` (the best objective known, or None): its
    LP relaxation (or its own solve) `answer` is infeasible, or solved and no lower than `bar` by
    more than rounding."""
    return infeasible(program, answer, keywords) or (answer.status == 0 and not (
        bar is None or answer.fun < bar - _ZMR_OBJECTIVE_IMPROVEMENT * max(1.0, abs(bar))))

def children(program, node, columns, point, keywords_of):
    """The nodes to search in place of `node`, whose point slipped on `columns` (as
    whole_values.slipped gives them); `keywords_of(node)` gives a node's linprog keywords. A point
    of a model with many conditions over wide boxes may slip on hundreds of 0/1 columns at once,
    each of which a branch would cost a solve of its own; so first each slipped 0/1 column (up to
    FIXED_AT_ONCE) whose rounded value leaves the node's LP relaxation without a point is fixed at
    its other value (every point of the node has it there), and the node so narrowed is searched
    again. Where none is, the node branches on the first column."""
    narrowed, fixed = dict(node), node_bounds(program, node)
    for j in [j for j in columns if fixed[j] == [0, 1]][:FIXED_AT_ONCE]:
        v = int(round(point[j]))
        keywords = keywords_of({**narrowed, j: (v, v)})
        if infeasible(program, linprog(program.c, **keywords), keywords):
            narrowed[j] = (1 - v, 1 - v)
    if len(narrowed) > len(node):
        return [narrowed]
    return branches(program, node, columns[0], point)

class Search:
    """The open nodes of a branch and bound (maps of columns to the (lo, hi) they hold them to; the
    last is searched first), how many mixed-integer solves it has made, whether it stopped at the
    limit of solves, and the least bound (in the solver's sense) of the nodes it settled by their
    mixed-integer solves (None while none is)."""

    def __init__(self):
        self.nodes, self.solves, self.stopped, self.bound = [{}], 0, False, None

    def settle(self, answer):
        """Counts the bound of `answer`, the solve of a node that leaves none of it to search (its
        point taken, or no better than the best known): HiGHS stops a mixed-integer solve within
        its relative gap, so what the node may hold is its best bound (the objective of an LP's
        answer, which is exact)."""
        bound = getattr(answer, 'mip_dual_bound', None)
        if bound is None or not np.isfinite(bound):
            bound = answer.fun
        self.bound = bound if self.bound is None else min(self.bound, bound)

def solved_nodes(program, search, frame_of, bar_of):
    """The open nodes of `search` that its loop reaches, each as (node, keywords, rows, bar,
    answer, point): `frame_of(node)` gives the node's linprog keywords and the rows it keeps,
    `bar_of()` the best objective known. A node whose LP relaxation prunes it, or whose
    mixed-integer solve is infeasible, is passed over; one whose mixed-integer solve ends in a
    solve error is searched by its relaxation (see the module's text); past the limit of solves
    the search stops. The caller adds the children of a node to `search.nodes`."""
    while search.nodes:
        node = search.nodes.pop()
        keywords, rows = frame_of(node)
        bar = bar_of()
        relaxation = linprog(program.c, **keywords)
        if pruned(program, relaxation, keywords, bar):
            continue
        search.solves += 1
        if search.solves > _ZMR_SEARCH_SOLVE_LIMIT:
            search.stopped = True
            return
        answer, point = node_solve(program, keywords)
        if answer.status == 2:
            continue
        if solve_error(answer) and relaxation.status == 0:
            ints = program.ints
            off = abs(relaxation.x[ints] - np.round(relaxation.x[ints]))
            if len(off) and off.max() > _ZMR_HIGHS_INTEGRALITY_TOLERANCE:
                search.nodes += branches(program, node, ints[int(np.argmax(off))], relaxation.x)
                continue
            answer, point = relaxation, relaxation.x
        yield node, keywords, rows, bar, answer, point

def check_at_whole_values(results, res, program, ties=None):
    """Checks the optimum `res` that `results` holds at whole values of its integer columns, and
    searches again where it breaks a row there; `ties`, the TieRows of the model's big-M rows
    whose M may swallow their condition's steps (tie_rows.py), where it has any."""
    if results.get('status') != 'OPTIMAL':
        return
    try:
        integrality_check(results, res, program, ties)
    except Exception as e:
        results['status'], results['message'], results['objective_value'] = 'ERROR', str(e), None

def row_blocks(program):
    """The rows of `program` as (matrix, right-hand sides, kind, whether two-sided)."""
    blocks = ((program.A_ub if len(program.b) else None, program.b, 'A_ub', False),
              (program.A_eq, program.be, 'A_eq', True))
    return [block for block in blocks if block[0] is not None and len(block[1])]

def broken_rows(program, point, ties=None):
    """The rows that break at `point` with its integer columns rounded (breaking_rows). Each as
    (gap, matrix, row, kind, whether the row has a continuous column), worst first; a tie row is
    read as its condition where its column says so."""
    x = np.array(point, dtype=float)
    x[program.ints] = np.round(x[program.ints])
    out = []
    for A, rhs, kind, two_sided in row_blocks(program):
        for i, gap, mixed in zip(*breaking_rows(A, rhs, two_sided, x, program.cont)):
            out.append((float(gap), A, int(i), kind, bool(mixed)))
    if ties is not None:
        out = ties.broken_rows(program, x, out)
    return sorted(out, key=lambda item: -item[0])

def free_columns(program, node, broken):
    """The integer columns of the broken rows that `node` leaves free, by the size of their
    terms."""
    fixed = node_bounds(program, node)
    moved = {}
    for _, A, i, _, _ in broken:
        start, end = A.indptr[i], A.indptr[i + 1]
        for j, a in zip(A.indices[start:end], A.data[start:end]):
            if program.integrality[j] and not (fixed[j][0] is not None and fixed[j][0] == fixed[j][1]):
                moved[int(j)] = max(moved.get(int(j), 0.0), abs(a))
    return sorted(moved, key=lambda j: -moved[j])

def said(program, broken, ties=None):
    """What the worst of the broken rows says, for a message."""
    gap, A, i, kind, _ = broken[0]
    if kind == 'condition':
        return ties.said(program, broken)
    start, end = A.indptr[i], A.indptr[i + 1]
    terms = ' + '.join(repr(float(a)) + ' ' + program.var_names[j] for j, a in list(zip(A.indices[start:end], A.data[start:end]))[:6]) + (' + ...' if end - start > 6 else '')
    rhs = (program.b if kind == 'A_ub' else program.be)[i]
    return 'row ' + str(i) + ' of ' + kind + ' (' + terms + (' <= ' if kind == 'A_ub' else ' == ') + repr(float(rhs)) + ') breaks by ' + format(gap, '.6g') + (' (and ' + str(len(broken) - 1) + ' more)' if len(broken) > 1 else '')

def integrality_check(results, res, program, ties=None):
    """The check of `check_at_whole_values`, which answers in `results` where the optimum
    breaks a row at whole values."""
    every = list(range(len(program.b)))
    note = ('the point first found held its rows only within HiGHS\'s integrality tolerance ('
            + repr(_ZMR_HIGHS_INTEGRALITY_TOLERANCE) + ')')
    first, off = broken_rows(program, res.x, ties), slipped(program, res.x, every)
    if off is None and not first:
        return
    searched = 'solved again with the integer columns that stood off their values held to whole values'
    if not off:
        note = 'the point first found broke a row at whole values of its integer columns: ' + said(program, first, ties)
        searched = 'searched again over the integer columns of the rows that broke'
    best, unsure = None, None
    search = Search()

    def frame_of(node):
        return program.keywords(node_bounds(program, node)), every

    def bar_of():
        return None if best is None else best.fun

    def keywords_of(node):
        return frame_of(node)[0]

    for node, keywords, _, bar, again, point in solved_nodes(program, search, frame_of, bar_of):
        columns = slipped(program, point, every) if again.status == 3 else None
        if columns:
            search.nodes += children(program, node, columns, point, keywords_of)
            continue
        if again.status == 3:
            search_failed(results, 'UNBOUNDED', 'The problem is unbounded. (' + note + '; ' + searched + ', the objective has no limit.)', 'failed')
            return
        if again.status != 0:
            search_failed(results, 'ERROR', note + '; ' + searched + ', HiGHS answered: ' + again.message, 'failed')
            return
        if pruned(program, again, keywords, bar):
            search.settle(again)
            continue
        columns = slipped(program, again.x, every)
        broken = broken_rows(program, again.x, ties)
        if columns:
            search.nodes += children(program, node, columns, again.x, keywords_of)
        elif not broken:
            best = again
            search.settle(again)
        elif free_columns(program, node, broken):
            search.nodes += branches(program, node, free_columns(program, node, broken)[0], again.x)
        elif any(mixed for _, _, _, _, mixed in broken):
            unsure = unsure or broken
        # Else every broken row is over integer columns the node fixes: it holds no point.
    if search.stopped:
        # A search cut short proves nothing: its best point holds the rows at whole values, but no
        # optimum, and no point found proves no infeasibility.
        limit = 'the search for a point that holds them at whole values of its integer columns stopped after ' + str(_ZMR_SEARCH_SOLVE_LIMIT) + ' solves'
        results['status'] = 'ITERATION_LIMIT'
        if best is None:
            search_failed(results, 'ITERATION_LIMIT', 'No point found: ' + note + ', and ' + limit + '.', 'stopped')
            return
        results['message'] = 'The best point found is not proved optimal: ' + note + ', and ' + limit + '.'
        print('Optimization stopped: ' + results['message'])
    elif best is None and not unsure:
        search_failed(results, 'INFEASIBLE', 'The problem is infeasible. (' + note + ', and no point holds them at whole values of its integer columns.)', 'failed')
        return
    elif unsure:
        # Part of the model is left unsearched: its point breaks a row beyond what branching on
        # integer columns can mend, so no optimum is proved (nor infeasibility).
        found = '' if best is None else ' The best point found that holds every row has objective ' + repr((-best.fun if program.sense == 'maximize' else best.fun) + program.objective_offset) + ', and a better one may exist.'
        search_failed(results, 'ERROR', 'No optimum is proved: ' + note + ', and the search for one that holds them at whole values stopped short of an answer: with every integer column of it fixed, ' + said(program, unsure, ties) + '.' + found, 'failed')
        return
    if not search.stopped:
        results.pop('message', None)
        results['status'] = 'OPTIMAL'
    heading = 'Solved again at whole values of the integer columns:' if not search.stopped else 'Best point found at whole values of the integer columns:'
    search_found(results, program, best, heading, best.message + ' (' + note + '; ' + searched + '.)')
    if not search.stopped:
        say_unproven(results, program, best, search.bound)

check_at_whole_values(results, res, Program(c, A_ub, b_ub, A_eq, b_eq, bounds, integrality, highs_options, var_names, sense, objective_offset))
