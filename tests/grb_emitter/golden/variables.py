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
x = model.addVars(range(1, 3 + 1), vtype=GRB.CONTINUOUS, name='x', lb=0)
y = model.addVars(range(0, Z + 1), vtype=GRB.INTEGER, name='y', lb=0)
pick = model.addVars(Colors, vtype=GRB.BINARY, name='pick')
z = model.addVars(itertools.product(range(1, R + 1), Colors), vtype=GRB.CONTINUOUS, name='z', lb=-GRB.INFINITY)

model.update()

model.setObjective(((2 * b) + k + m - f + g + gp.quicksum(x[_zm_i] for _zm_i in range(1, 3 + 1)) + gp.quicksum((j * y[j]) for j in range(0, 2 + 1)) + gp.quicksum(pick[_zm_c] for _zm_c in Colors) - gp.quicksum(z[(_zm_i, _zm_c)] for _zm_i in range(1, 3 + 1) for _zm_c in Colors) + 10), GRB.MAXIMIZE)

# Constraints
model.addConstr(k <= 4, name='kcap')
model.addConstr(m <= 2, name='c1')
model.addConstr(f >= -1.5, name='c2')
model.addConstr((g + m) <= 5, name='c3')
for _zm_i in range(1, 3 + 1):
    model.addConstr(x[_zm_i] <= _zm_i, name='c4_i')
for j in range(0, 2 + 1):
    model.addConstr(y[j] <= 1, name=('ycap' + '[' + ','.join(str(v) for v in [j]) + ']'))
import itertools  # needed for multi-index forall
for _zm_i, _zm_c in itertools.product(range(1, 3 + 1), Colors):
    model.addConstr(z[(_zm_i, _zm_c)] >= _zm_i, name=('zfloor' + '[' + ','.join(str(v) for v in [_zm_i, _zm_c]) + ']'))

model.optimize()
if model.status == GRB.INF_OR_UNBD:
    model.setParam(GRB.Param.DualReductions, 0)
    model.optimize()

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
                for _zm_base, _zm_vars in [('b', b), ('k', k), ('m', m), ('f', f), ('g', g), ('x', x), ('y', y), ('pick', pick), ('z', z)]:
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