# model lines
  bounds_note = 1
boundsX = 2
bounds=3

var_names = ['x', "y'", 'z', '_baux0', '_baux1']
bounds = [[0, None], [None, 10.0], [0.0, 1], [0, 1], [0, 1]]
integrality = [0, 1, 0, 1, 1]

results = {}
try:
    import scipy
    highs_options = {'presolve': False} if np.lib.NumpyVersion(scipy.__version__) < '1.15.0' else {}
    start_time = time.time()
    res = linprog(c, A_ub=A_ub, b_ub=b_ub if b_ub else None, A_eq=A_eq, b_eq=b_eq if b_eq else None, bounds=bounds, method='highs', integrality=integrality, options=highs_options)
    if res.status == 4 and 'unbounded or infeasible' in res.message:
        probe = linprog(np.zeros(len(c)), A_ub=A_ub, b_ub=b_ub if b_ub else None, A_eq=A_eq, b_eq=b_eq if b_eq else None, bounds=bounds, method='highs', integrality=integrality, options=highs_options)
        if probe.status in (0, 2):
            res.message = ('The problem is unbounded.' if probe.status == 0 else 'The problem is infeasible.') + ' (' + res.message + ' A solve without the objective ' + ('found a feasible point.)' if probe.status == 0 else 'found none.)')
            res.status = 3 if probe.status == 0 else 2
    if res.status == 2 and highs_options.get('presolve', True):
        check = linprog(c, A_ub=A_ub, b_ub=b_ub if b_ub else None, A_eq=A_eq, b_eq=b_eq if b_eq else None, bounds=bounds, method='highs', integrality=integrality, options={**highs_options, 'presolve': False})
        if check.status in (0, 3):
            check.message += ' (with its presolve HiGHS found the problem infeasible; solved again without it.)'
            res = check
    end_time = time.time()
    status_map = {0: 'OPTIMAL', 1: 'ITERATION_LIMIT', 2: 'INFEASIBLE', 3: 'UNBOUNDED'}
    status_str = status_map.get(res.status, 'ERROR')
    if res.success and res.status == 0:
        print('Optimal solution found:')
        solution = {}
        for i, name in enumerate(var_names):
            solution[name] = res.x[i]
            if abs(res.x[i]) > 1e-8:
                print(f'{name}: {res.x[i]}')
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
