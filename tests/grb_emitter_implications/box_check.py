# Runs a generated Gurobi script once for every point of a box, each variable fixed at the point
# just before the solve, and prints one status per point as JSON: whether the script's rows admit
# that point. Usage: box_check.py SCRIPT POINTS_JSON (a list of {variable name: value}).
import contextlib
import io
import json
import sys

import gurobipy as gp

gp.setParam('OutputFlag', 0)
source = open(sys.argv[1]).read()
points = json.load(open(sys.argv[2]))
marker = '\nmodel.optimize()\n'
assert marker in source, 'the script has no solve line'
source = source.replace(marker, '\n_box_fix(model)\nmodel.optimize()\n', 1)
code = compile(source, 'model_script', 'exec')


def fixer(point):
    def fix(model):
        model.update()
        for name, value in point.items():
            var = model.getVarByName(name)
            if var is None:
                raise KeyError('no variable ' + name)
            var.LB = value
            var.UB = value
    return fix


statuses = []
for point in points:
    scope = {'results_container': {}, '_box_fix': fixer(point)}
    with contextlib.redirect_stdout(io.StringIO()):
        exec(code, scope)
    statuses.append(scope['results_container']['gurobi_output']['status'])
print('BOX ' + json.dumps(statuses))
