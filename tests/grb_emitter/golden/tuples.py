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

# Decision Variables and Parameters
n = 3
cap = [2, 1.5, 3]
tag = 'a true b'
flow = model.addVars(Arcs, vtype=GRB.CONTINUOUS, name='flow', lb=0)
s = model.addVars(itertools.product(range(1, 3 + 1), range(1, 3 + 1)), vtype=GRB.CONTINUOUS, name='s', lb=0)

model.update()

model.setObjective((gp.quicksum(((a['cost'] if isinstance(a, dict) else a[2]) * flow[a]) for a in Arcs) - gp.quicksum(s[(_zm_i, j)] for _zm_i in range(1, 3 + 1) for j in range((_zm_i + 1), 3 + 1))), GRB.MINIMIZE)

# Constraints
for a in Arcs:
    model.addConstr(flow[a] <= cap[(((a['from'] if isinstance(a, dict) else a[0])) - 1)], name=('arcCap' + '[' + ','.join(str(v) for v in [a]) + ']'))
for a in Arcs:
    if ((a['to'] if isinstance(a, dict) else a[1]) == 3):
        model.addConstr(flow[a] >= 1, name=('into3' + '[' + ','.join(str(v) for v in [a]) + ']'))
for _zm_i in range(1, 3 + 1):
    for j in range((_zm_i + 1), 3 + 1):
        model.addConstr(s[(_zm_i, j)] <= (_zm_i + j), name=('pair' + '[' + ','.join(str(v) for v in [_zm_i, j]) + ']'))
model.addConstr(gp.quicksum(flow[a] for a in Arcs) >= 2.5, name='total')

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
                for _zm_base, _zm_vars in [('flow', flow), ('s', s)]:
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