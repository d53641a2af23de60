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

# Data from .dat file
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
n = 2
Z = 2
a = model.addVar(vtype=GRB.INTEGER, name='a', lb=-GRB.INFINITY)
_zm_c = model.addVar(vtype=GRB.CONTINUOUS, name='c', lb=-GRB.INFINITY)
w = _zm_add_vars(model, 'w', range(0, Z + 1), vtype=GRB.CONTINUOUS, lb=0)

model.update()

model.setObjective((a + _zm_c + gp.quicksum(w[_zm_i] for _zm_i in range(0, 2 + 1))), GRB.MAXIMIZE)

# Constraints
model.addConstr(a >= 1, name='c0')
model.addConstr(a <= 5, name='c1')
model.addConstr(_zm_c >= -2.5, name='c2')
model.addConstr(_zm_c <= n, name='c3')
for _i1 in range(0, 2 + 1):
    model.addConstr(w[_i1] >= 0, name='c4__i1_0')
    model.addConstr(w[_i1] <= 4, name='c4__i1_1')
model.addConstr((a + _zm_c) <= 6, name='c5')

model.optimize()
if model.status == GRB.INF_OR_UNBD:
    model.setParam(GRB.Param.DualReductions, 0)
    model.optimize()

results = {}
if model.status == GRB.OPTIMAL:
    print('Optimal solution found:')
    solution = {}
    _zm_names = _zm_model_names([('a', a), ('c', _zm_c), ('w', w)])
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