"""PuLP building the transportation model from the bench's arrays, in seconds, or "none"
where PuLP is not installed (argv: folder, P, M)."""
import sys
import time

import numpy as np
try:
    import pulp
except ImportError:
    print('none')
    sys.exit(0)
folder, P, M = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
cost = np.fromfile(folder + '/cost.f64').reshape(P, M).tolist()
demand = np.fromfile(folder + '/demand.f64').tolist()
supply = np.fromfile(folder + '/supply.f64').tolist()
t0 = time.perf_counter()
prob = pulp.LpProblem('transport', pulp.LpMinimize)
ship = [[pulp.LpVariable('ship_%d_%d' % (p + 1, m + 1), lowBound=0) for m in range(M)]
        for p in range(P)]
prob += pulp.lpSum(cost[p][m] * ship[p][m] for p in range(P) for m in range(M))
for p in range(P):
    prob += pulp.lpSum(ship[p][m] for m in range(M)) <= supply[p]
for m in range(M):
    prob += pulp.lpSum(ship[p][m] for p in range(P)) >= demand[m]
print('%.6f' % (time.perf_counter() - t0))
