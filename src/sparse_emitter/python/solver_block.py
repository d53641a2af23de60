"""The script's solver and result block: the blank line after the column lines, the solve and the
filling of the result mapping, up to the last line of the script.

The generator writes it into the script and hands the same text, with the program, to a runner
that solves the program without reading the script. A line ending in "# zelmar-include: NAME"
stands for the lines of another file of this folder, indented as the line is (the statement before
the comment binds for Python tools what they bind): `solve` for solve_lp.py or solve_mip.py (the
model has integer columns), `solution_loop` for solution_loop.py, whose place the runner is told
so that it can fill the solution in one pass. The generator writes the result variable's name in
place of `results`.
"""
# What the script binds before these lines, for Python tools only.
import time

var_names, sense, objective_offset, results_container = [], 'minimize', 0.0, {}
# zelmar-embed: begin

results = {}
try:
    import scipy
    res = start_time = None  # zelmar-include: solve
    end_time = time.time()
    status_map = {0: 'OPTIMAL', 1: 'ITERATION_LIMIT', 2: 'INFEASIBLE', 3: 'UNBOUNDED'}
    status_str = status_map.get(res.status, 'ERROR')
    if res.success and res.status == 0:
        print('Optimal solution found:')
        solution = {}
        # zelmar-include: solution_loop
        # Patch: Fix objective sign for maximization
        objective_value = res.fun
        if sense == 'maximize':
            objective_value = -objective_value
        objective_value += objective_offset
        print(f'Objective value: {objective_value}')
        results['solution'] = solution
        results['objective_value'] = objective_value
        results['status'] = status_str
        stats = {}
        stats['status'] = res.status
        stats['message'] = res.message
        stats['nit'] = res.nit
        stats['crossover_nit'] = getattr(res, 'crossover_nit', None)
        stats['time'] = end_time - start_time
        stats['scipy_version'] = scipy.__version__
        results['stats'] = stats
    else:
        print('Optimization failed: ' + res.message)
        results['status'] = status_str
        results['message'] = res.message
        results['objective_value'] = None
except Exception as e:
    results['status'] = 'ERROR'
    results['message'] = str(e)
    results['objective_value'] = None
results_container['scipy_output'] = results
