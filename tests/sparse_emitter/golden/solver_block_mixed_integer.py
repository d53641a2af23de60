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

# The optimum at whole values of its integer columns (rows with coefficients of 1e5
# or more move by a tenth within HiGHS's integrality tolerance; rows of mixed magnitudes are held
# within HiGHS's tolerance of the rows it scales).
def integrality_check():
    b = np.asarray(b_ub, dtype=float)
    every = list(range(len(b)))
    note = 'the point first found held its rows only within HiGHS\'s integrality tolerance (1e-6)'
    ints = [j for j in range(len(c)) if integrality[j]]
    cont = np.ones(len(c))
    cont[ints] = 0.0
    be = np.asarray(b_eq, dtype=float)
    def slipped(point, keep):
        x = np.array(point, dtype=float)
        x[ints] = np.round(x[ints])
        moved, broken = np.zeros(len(c)), False
        for A, rhs, two_sided in ((A_ub[keep] if keep else None, b[keep], False), (A_eq, be, True)):
            if A is None or not len(rhs):
                continue
            gap = A @ x - rhs
            room = 1e-7 * (1.0 + abs(A) @ (abs(x) * cont)) + 1e-12 * (abs(A) @ abs(x) + abs(rhs))
            bad = np.flatnonzero((abs(gap) if two_sided else gap) > room)
            if len(bad):
                moved, broken = moved + np.asarray(abs(A[bad]).sum(axis=0)).ravel(), True
        if not broken:
            return None
        moved *= abs(np.asarray(point, dtype=float) - x)
        return sorted((j for j in ints if moved[j] > 1e-9), key=lambda j: (not (bounds[j][0] is not None and bounds[j][1] is not None and bounds[j][1] - bounds[j][0] <= 1), -moved[j]))
    def infeasible(relaxation, program):
        return relaxation.status == 2 and linprog(np.zeros(len(c)), **program).status == 2
    def pruned(relaxation, program, bar):
        return infeasible(relaxation, program) or (relaxation.status == 0 and not (bar is None or relaxation.fun < bar - 1e-9 * max(1.0, abs(bar))))
    def node_bounds(node):
        fixed = [list(pair) for pair in bounds]
        for j, pair in node.items():
            fixed[j] = list(pair)
        return fixed
    def children(node, columns, point, program_of):
        narrowed, fixed = dict(node), node_bounds(node)
        for j in [j for j in columns if fixed[j] == [0, 1]][:64]:
            v = int(round(point[j]))
            program = program_of({**narrowed, j: (v, v)})
            if infeasible(linprog(c, **program), program):
                narrowed[j] = (1 - v, 1 - v)
        return [narrowed] if len(narrowed) > len(node) else branches(node, columns[0], point)
    def branches(node, j, point):
        lo, hi = node.get(j, bounds[j])
        v = int(round(point[j]))
        out = [{**node, j: (lo, v - 1)}] if lo is None or lo <= v - 1 else []
        if hi is None or v + 1 <= hi:
            out.append({**node, j: (v + 1, hi)})
        return out + [{**node, j: (v, v)}]
    rows = [(A, rhs, kind, two_sided) for A, rhs, kind, two_sided in ((A_ub if len(b) else None, b, 'A_ub', False), (A_eq, be, 'A_eq', True)) if A is not None and len(rhs)]
    # The rows that break at whole values of the integer columns: over integer columns only by
    # more than rounding, else as slipped() reads them. Each as (gap, matrix, row, kind, whether
    # the row has a continuous column).
    def broken_rows(point):
        x = np.array(point, dtype=float)
        x[ints] = np.round(x[ints])
        out = []
        for A, rhs, kind, two_sided in rows:
            gap = A @ x - rhs
            gap = abs(gap) if two_sided else gap
            M = abs(A)
            size = M @ abs(x) + abs(rhs)
            mixed = (M @ cont) > 0
            # Rounding of a sum of n terms stays below (n + 1) units of its last place.
            room = np.where(mixed, 1e-7 * (1.0 + M @ (abs(x) * cont)) + 1e-12 * size, (np.diff(A.indptr) + 2) * 4.5e-16 * size)
            for i in np.flatnonzero(gap > room):
                out.append((float(gap[i]), A, int(i), kind, bool(mixed[i])))
        return sorted(out, key=lambda item: -item[0])
    # The integer columns of the broken rows that `node` leaves free, by the size of their terms.
    def free_columns(node, broken):
        fixed = node_bounds(node)
        moved = {}
        for _, A, i, _, _ in broken:
            start, end = A.indptr[i], A.indptr[i + 1]
            for j, a in zip(A.indices[start:end], A.data[start:end]):
                if integrality[j] and not (fixed[j][0] is not None and fixed[j][0] == fixed[j][1]):
                    moved[int(j)] = max(moved.get(int(j), 0.0), abs(a))
        return sorted(moved, key=lambda j: -moved[j])
    def said(broken):
        gap, A, i, kind, _ = broken[0]
        start, end = A.indptr[i], A.indptr[i + 1]
        terms = ' + '.join(repr(float(a)) + ' ' + var_names[j] for j, a in list(zip(A.indices[start:end], A.data[start:end]))[:6]) + (' + ...' if end - start > 6 else '')
        rhs = (b if kind == 'A_ub' else be)[i]
        return 'row ' + str(i) + ' of ' + kind + ' (' + terms + (' <= ' if kind == 'A_ub' else ' == ') + repr(float(rhs)) + ') breaks by ' + format(gap, '.6g') + (' (and ' + str(len(broken) - 1) + ' more)' if len(broken) > 1 else '')
    # The result of a search that ends without an optimum; `how` begins the line it prints.
    def failed(status, message, how='Optimization failed: '):
        results['status'], results['message'], results['objective_value'] = status, message, None
        results.pop('solution', None)
        results.pop('stats', None)
        print(how + message)
    # The best point of the search as the result (the optimum unless `proved` is false), its
    # message saying how it was found.
    def kept(best, proved, how):
        x = best.x
        value = (-best.fun if sense == 'maximize' else best.fun) + objective_offset
        print('Solved again at whole values of the integer columns:' if proved else 'Best point found at whole values of the integer columns:')
        for i, name in enumerate(var_names):
            if abs(x[i]) > 1e-8:
                print(f'{name}: {x[i]}')
        print(f'Objective value: {value}')
        if proved:
            results.pop('message', None)
            results['status'] = 'OPTIMAL'
        results['solution'] = {name: x[i] for i, name in enumerate(var_names)}
        results['objective_value'] = value
        stats = results.setdefault('stats', {})
        stats['status'] = best.status
        stats['message'] = best.message + ' (' + how + ')'
        stats['nit'] = best.nit
        stats['scipy_version'] = scipy.__version__
    first, off = broken_rows(res.x), slipped(res.x, every)
    if off is None and not first:
        return
    searched = 'solved again with the integer columns that stood off their values held to whole values'
    if not off:
        note = 'the point first found broke a row at whole values of its integer columns: ' + said(first)
        searched = 'searched again over the integer columns of the rows that broke'
    def program_of(node):
        return dict(A_ub=A_ub if len(b) else None, b_ub=b if len(b) else None, A_eq=A_eq, b_eq=b_eq if b_eq else None, bounds=node_bounds(node), method='highs')
    best, nodes, solves, stopped, unsure = None, [{}], 0, False, None
    while nodes:
        node = nodes.pop()
        program = program_of(node)
        bar = None if best is None else best.fun
        relaxation = linprog(c, **program)
        if pruned(relaxation, program, bar):
            continue
        solves += 1
        if solves > 200:
            stopped = True
            break
        for options in (highs_options, {**highs_options, 'presolve': False}):
            again = linprog(c, **program, integrality=integrality, options=options)
            point = again.x
            if again.status == 3 or (again.status == 4 and 'unbounded or infeasible' in again.message):
                probe = linprog(np.zeros(len(c)), **program, integrality=integrality, options=options)
                again.status, point = (3 if probe.status == 0 else probe.status), probe.x
            if again.status != 2 or options.get('presolve', True) is False:
                break
        if again.status == 2:
            continue
        columns = slipped(point, every) if again.status == 3 else None
        if columns:
            nodes += children(node, columns, point, program_of)
            continue
        if again.status == 3:
            failed('UNBOUNDED', 'The problem is unbounded. (' + note + '; ' + searched + ', the objective has no limit.)')
            return
        if again.status != 0:
            failed('ERROR', note + '; ' + searched + ', HiGHS answered: ' + again.message)
            return
        if not (bar is None or again.fun < bar - 1e-9 * max(1.0, abs(bar))):
            continue
        columns = slipped(again.x, every)
        broken = broken_rows(again.x)
        if columns:
            nodes += children(node, columns, again.x, program_of)
        elif not broken:
            best = again
        elif free_columns(node, broken):
            nodes += branches(node, free_columns(node, broken)[0], again.x)
        elif any(mixed for _, _, _, _, mixed in broken):
            unsure = unsure or broken
        # Else every broken row is over integer columns the node fixes: it holds no point.
    if stopped:
        # A search cut short proves nothing: its best point holds the rows at whole values, but no
        # optimum, and no point found proves no infeasibility.
        limit = 'the search for a point that holds them at whole values of its integer columns stopped after 200 solves'
        results['status'] = 'ITERATION_LIMIT'
        if best is None:
            failed('ITERATION_LIMIT', 'No point found: ' + note + ', and ' + limit + '.', 'Optimization stopped: ')
            return
        results['message'] = 'The best point found is not proved optimal: ' + note + ', and ' + limit + '.'
        print('Optimization stopped: ' + results['message'])
    elif best is None and not unsure:
        failed('INFEASIBLE', 'The problem is infeasible. (' + note + ', and no point holds them at whole values of its integer columns.)')
        return
    elif unsure:
        # Part of the model is left unsearched: its point breaks a row beyond what branching on
        # integer columns can mend, so no optimum is proved (nor infeasibility).
        found = '' if best is None else ' The best point found that holds every row has objective ' + repr((-best.fun if sense == 'maximize' else best.fun) + objective_offset) + ', and a better one may exist.'
        failed('ERROR', 'No optimum is proved: ' + note + ', and the search for one that holds them at whole values stopped short of an answer: with every integer column of it fixed, ' + said(unsure) + '.' + found)
        return
    kept(best, not stopped, note + '; ' + searched + '.')
if results.get('status') == 'OPTIMAL':
    try:
        integrality_check()
    except Exception as e:
        results['status'], results['message'], results['objective_value'] = 'ERROR', str(e), None
