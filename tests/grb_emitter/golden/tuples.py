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

Arcs = [(1, 2, 4.0), (1, 3, 2.5), (2, 3, 1.0)]
# Data from .dat file
Arcs = [(1, 2, 4.0), (1, 3, 2.5), (2, 3, 1.0)]
model = gp.Model('OPLModel')

# Model names of columns, and the names gurobipy is given for them.
_ZM_NAME_LIMIT = 255
_zm_solver_names = set()


def _zm_column_name(base, key):
    parts = key if isinstance(key, tuple) else (key,)
    return base + '[' + ','.join(str(p) for p in parts) + ']'


def _zm_solver_name(name):
    text = name.encode('ascii', 'backslashreplace').decode('ascii')
    if len(text) > _ZM_NAME_LIMIT or text in _zm_solver_names:
        stem = text[:_ZM_NAME_LIMIT - 24]
        n = len(_zm_solver_names)
        text = stem + '~' + str(n)
        while text in _zm_solver_names:
            n += 1
            text = stem + '~' + str(n)
    _zm_solver_names.add(text)
    return text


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
        names.append(_zm_solver_name(name))
    return model.addVars(keys, name=names, **options)


def _zm_model_names(declared):
    names = {}
    for base, columns in declared:
        if isinstance(columns, gp.tupledict):
            for key, column in columns.items():
                names[column.index] = _zm_column_name(base, key)
        else:
            names[columns.index] = base
    return names

# Decision Variables and Parameters
n = 3
cap = [2, 1.5, 3]
tag = 'a true b'
flow = _zm_add_vars(model, 'flow', Arcs, vtype=GRB.CONTINUOUS, lb=0)
s = _zm_add_vars(model, 's', itertools.product(range(1, 3 + 1), range(1, 3 + 1)), vtype=GRB.CONTINUOUS, lb=0)

model.update()

model.setObjective((gp.quicksum(((a['cost'] if isinstance(a, dict) else a[2]) * flow[a]) for a in Arcs) - gp.quicksum(s[(_zm_i, j)] for _zm_i in range(1, 3 + 1) for j in range((_zm_i + 1), 3 + 1))), GRB.MINIMIZE)

# Constraints
for a in Arcs:
    model.addConstr(flow[a] <= cap[(((a['from'] if isinstance(a, dict) else a[0])) - 1)], name=_zm_solver_name(('arcCap' + '[' + ','.join(str(v) for v in [a]) + ']')))
for a in Arcs:
    if ((a['to'] if isinstance(a, dict) else a[1]) == 3):
        model.addConstr(flow[a] >= 1, name=_zm_solver_name(('into3' + '[' + ','.join(str(v) for v in [a]) + ']')))
for _zm_i in range(1, 3 + 1):
    for j in range((_zm_i + 1), 3 + 1):
        model.addConstr(s[(_zm_i, j)] <= (_zm_i + j), name=_zm_solver_name(('pair' + '[' + ','.join(str(v) for v in [_zm_i, j]) + ']')))
model.addConstr(gp.quicksum(flow[a] for a in Arcs) >= 2.5, name=_zm_solver_name('total'))

model.optimize()
if model.status == GRB.INF_OR_UNBD:
    model.setParam(GRB.Param.DualReductions, 0)
    model.optimize()

results = {}
if model.status == GRB.OPTIMAL:
    print('Optimal solution found:')
    solution = {}
    _zm_names = _zm_model_names([('flow', flow), ('s', s)])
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