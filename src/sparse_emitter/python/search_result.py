"""How a check or search after the solve states its answer in the script's results."""
import scipy

from numeric_rules import _ZMR_PRINT_THRESHOLD
from printed_text import _zm_printable


def print_point(var_names, x):
    """Prints each column of the point `x` that is not zero, as the solver block prints an
    optimum."""
    for i, name in enumerate(var_names):
        if abs(x[i]) > _ZMR_PRINT_THRESHOLD:
            print(f'{_zm_printable(name)}: {x[i]}')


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
