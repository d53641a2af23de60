"""How a search after the solve states its answer in the script's results, for the searches that
include this text (at the top level of the script, before their functions).

- `search_failed(status, message, outcome)` answers with no point: `status` and `message`, no
  objective value, no solution and no solver statistics, and prints "Optimization <outcome>: "
  with the message (outcome 'failed', or 'stopped' where the search was cut short).
- `search_found(point, heading, stats_message)` answers with `point` (a linprog result of the
  search, or the solve's own): prints `heading`, the point's nonzero columns and its objective
  value in the model's sense with the objective's constant, and records its solution, objective
  value and solver statistics (the statistics' message is `stats_message`). The status and the
  message of the results are the caller's to set.

The generator writes the result variable's name in place of `results`.
"""
# What the script binds before these lines, for Python tools only.
import scipy

results, var_names, sense, objective_offset = {}, [], 'minimize', 0.0
# zelmar-embed: begin
def search_failed(status, message, outcome):
    results['status'], results['message'], results['objective_value'] = status, message, None
    results.pop('solution', None)
    results.pop('stats', None)
    print('Optimization ' + outcome + ': ' + results['message'])
def search_found(point, heading, stats_message):
    x = point.x
    value = (-point.fun if sense == 'maximize' else point.fun) + objective_offset
    print(heading)
    for i, name in enumerate(var_names):
        if abs(x[i]) > 1e-8:
            print(f'{name}: {x[i]}')
    print(f'Objective value: {value}')
    results['solution'] = {name: x[i] for i, name in enumerate(var_names)}
    results['objective_value'] = value
    stats = results.setdefault('stats', {})
    stats['status'] = point.status
    stats['message'] = stats_message
    stats['nit'] = point.nit
    stats['scipy_version'] = scipy.__version__
