"""The loop of the solver block that fills `solution` from `res.x` (solver_block.py). A runner
handed the program as data puts a faster filling of its own in its place."""
# What the script binds before these lines, for Python tools only.
var_names, solution, res = [], {}, None
# zelmar-embed: begin
for i, name in enumerate(var_names):
    solution[name] = res.x[i]
    if abs(res.x[i]) > 1e-8:
        print(f'{name}: {res.x[i]}')
