"""How the solver block, and a check or search after the solve, state an answer in the script's
results and print its point."""
import numpy as np
import scipy

from mip_gap import unproven_note
from numeric_rules import _ZMR_PRINT_THRESHOLD
from printed_text import _zm_printable


def print_point(names, x):
    """Prints each column of the point `x` (a vector with an entry for each of the columns
    `names`, or more) farther than PRINT_THRESHOLD from 0, one line a column in their order:
    its name as _zm_printable writes it and its value. Reads the vector in one pass and a name
    only where it prints it: of a big model's millions of columns it prints a few."""
    far = np.flatnonzero(np.abs(np.asarray(x[:len(names)], dtype=float)) > _ZMR_PRINT_THRESHOLD)
    for i in far.tolist():
        print(f'{_zm_printable(names[i])}: {x[i]}')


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


def highs_unproven_note(sense, fun, bound, objective_offset):
    """unproven_note of HiGHS's mixed-integer point of objective `fun` and best bound `bound`,
    both in the solver's sense (minimizing), for a program in `sense` with the objective's
    constant `objective_offset`; '' where `bound` is None."""
    if bound is None:
        return ''
    sign = -1.0 if sense == 'maximize' else 1.0
    return unproven_note('HiGHS', sign * fun, sign * bound, objective_offset)


def say_unproven(results, program, point, bound):
    """Says in the message of `results`, which hold `point`, the best point of a search after the
    solve, that it is not proven optimal where `bound` (the least bound of the nodes the search
    settled, in the solver's sense; None for none) lies farther from it than rounding; prints
    what it says."""
    note = highs_unproven_note(program.sense, point.fun, bound, program.objective_offset)
    if note:
        results['message'] = note
        print(note)
