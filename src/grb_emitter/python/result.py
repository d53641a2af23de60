"""The result block of a Gurobi script: the solution under the model's names, the objective, the
status and the solver's figures, or the status and message of every other outcome, in the
container the host reads."""
# What the script binds before these lines, for Python tools only: its imports, its model and the
# results container.
#
# _ZMT_COLUMNS is filled in by the generator: the list of (model name, script variable) of the
# model's decision variables, from which the names gurobipy cannot read back are built again.
import gurobipy as gp
from gurobipy import GRB

model = None
results_container = {}
_ZMT_COLUMNS = []
# zelmar-embed: begin
results = {}
if model.status == GRB.OPTIMAL:
    print('Optimal solution found:')
    solution = {}
    _zm_names = None
    for v in model.getVars():
        try:
            _zm_name = v.VarName
        except UnicodeDecodeError:
            if _zm_names is None:
                _zm_names = {}
                for _zm_base, _zm_vars in _ZMT_COLUMNS:
                    if isinstance(_zm_vars, gp.tupledict):
                        for _zm_key, _zm_var in _zm_vars.items():
                            _zm_parts = _zm_key if isinstance(_zm_key, tuple) else (_zm_key,)
                            _zm_names[_zm_var.index] = _zm_base + '[' + ','.join(str(p) for p in _zm_parts) + ']'
            _zm_name = _zm_names.get(v.index, 'C' + str(v.index))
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
elif model.status == GRB.INF_OR_UNBD:
    print('Model is infeasible or unbounded')
    results['status'] = 'INF_OR_UNBD'
    results['message'] = 'The model is infeasible or unbounded.'
    results['objective_value'] = None
elif model.status == GRB.INFEASIBLE:
    print('Model is infeasible')
    results['status'] = 'INFEASIBLE'
    results['message'] = 'The problem is infeasible.'
    results['objective_value'] = None
elif model.status == GRB.UNBOUNDED:
    print('Model is unbounded')
    results['status'] = 'UNBOUNDED'
    results['message'] = 'The problem is unbounded.'
    results['objective_value'] = None
elif model.status == GRB.ITERATION_LIMIT:
    print('Iteration limit reached')
    results['status'] = 'ITERATION_LIMIT'
    results['message'] = 'The iteration limit was reached.'
    results['objective_value'] = None
else:
    print(f'Optimization ended with status {model.status}')
    results['status'] = 'ERROR'
    results['message'] = f'Gurobi ended the optimization with status {model.status}.'
    results['objective_value'] = None
results_container['gurobi_output'] = results
