"""What the solver block makes of HiGHS's answer before it reports it, and what the result's message
says of how the answer was found.

HiGHS has answered programs with what is not their answer:
- with its presolve on it may learn only that no optimum exists ("unbounded or infeasible"): a
  solve for any feasible point (a zero objective) tells which;
- the HiGHS of SciPy 1.17 has called feasible mixed-integer models infeasible with its presolve
  on: such an answer stands only where a solve without presolve agrees;
- it has ended a small infeasible 0/1 model in a solve error ("HiGHS Status 4: Solve error")
  that a solve without presolve answers;
- it has called a program unbounded whose every column is bounded, where no objective can grow
  without limit;
- with its presolve on it has proved wrong optima of mixed-integer programs with a row whose
  coefficients span more than PRESOLVE_ROW_SPREAD: such programs are solved without it
  (presolve_options);
- it has done so in small programs whose rows span far less: an optimum found with presolve of a
  program of at most SMALL_PROGRAM_NONZEROS nonzeros is checked by a solve without it, which
  searches on to a gap of zero where HiGHS stopped within its relative gap
  (small_program_checked), and the better point stands.
After a solve error, and after an unbounded answer to a program whose every column is bounded,
the program is solved again: without presolve, then (a program without integer columns, whose
method linprog lets choose) with HiGHS's interior point method. The first solve that answers is
reported, its message saying that it was solved again; where none answers, the answer is status
4 (ERROR), with a message saying what was tried."""
import warnings

import numpy as np
from scipy.optimize import OptimizeWarning
from scipy.optimize import linprog

from mip_gap import proven
from numeric_rules import (_ZMR_HIGHS_ROW_TOLERANCE, _ZMR_OBJECTIVE_IMPROVEMENT,
                           _ZMR_PRESOLVE_ROW_SPREAD, _ZMR_PROVEN_GAP,
                           _ZMR_SMALL_PROGRAM_NONZEROS, _ZMR_SMALL_PROGRAM_SECONDS)
from search_result import highs_unproven_note
from whole_values import breaking_rows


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
