"""The result block of a Gurobi script: the solution under the model's names, the objective, the
status and the solver's figures, or the status and message of every other outcome, in the
container the host reads.

Each column of the model is reported under its model name, built from its key by the naming
helpers (gurobipy is given a shortened ASCII name where the model's would not do). The script's
own columns are not the model's solution and are not reported: a model column may share a name
with one of them, and only the model's value belongs under that name.

An optimum that breaks a row of the model at whole values of its integer columns, also when
solved again with tighter tolerances, is no optimum: the status is ERROR, and the message names
the row and by how much it breaks. Where the solve again mended it, the message says so, as it
does beside any other answer of that solve."""
# What the script binds before these lines, for Python tools only: its imports, its model and the
# results container.
#
# _ZMT_COLUMNS is filled in by the generator: the list of (model name, script variable) of the
# model's decision variables, whose model names the naming helpers (names.py) build from the keys.
from gurobipy import GRB

model = None
results_container = {}
_ZMT_COLUMNS = []
_zm_model_names = _zmk_said = None
_zmk_first = _zmk_left = []
# zelmar-embed: begin
results = {}
_zmk_note = ''
if _zmk_first:
    _zmk_note = (' (the first optimum found: ' + _zmk_said(_zmk_first) + ' at whole values of '
                 'its integer columns; solved again with IntFeasTol and FeasibilityTol 1e-9 and '
                 'NumericFocus 3.)')
if model.status == GRB.OPTIMAL and _zmk_left:
    results['status'] = 'ERROR'
    results['message'] = ('No optimum is known: the point Gurobi calls optimal breaks a row of '
                          'the model at whole values of its integer columns, also when solved '
                          'again with IntFeasTol and FeasibilityTol 1e-9 and NumericFocus 3: '
                          + _zmk_said(_zmk_left) + '. The model is not proved infeasible either.')
    results['objective_value'] = None
    print('Optimization failed: ' + results['message'])
elif model.status == GRB.OPTIMAL:
    print('Optimal solution found:')
    solution = {}
    _zm_names = _zm_model_names(_ZMT_COLUMNS)
    for v in model.getVars():
        _zm_name = _zm_names.get(v.index)
        if _zm_name is None:
            continue
        print(f'{_zm_name}: {v.X}')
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
    if _zmk_note:
        results['message'] = 'Solved again at tighter tolerances.' + _zmk_note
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
