"""The bare SciPy run of the transportation model that `zelmar solve` is measured against:
the same matrices built with NumPy from the arrays the bench writes, one linprog call, its
status, objective and seconds (argv: folder, P, M)."""
import sys
import time

import numpy as np
from scipy.optimize import linprog
from scipy.sparse import csr_matrix
folder, P, M = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
cost = np.fromfile(folder + '/cost.f64')
demand = np.fromfile(folder + '/demand.f64')
supply = np.fromfile(folder + '/supply.f64')
n = P * M
rows = np.concatenate([np.repeat(np.arange(P), M), P + np.tile(np.arange(M), P)])
cols = np.concatenate([np.arange(n), np.arange(n)])
data = np.concatenate([np.ones(n), -np.ones(n)])
A_ub = csr_matrix((data, (rows, cols)), shape=(P + M, n))
b_ub = np.concatenate([supply, -demand])
start = time.time()
res = linprog(cost, A_ub=A_ub, b_ub=b_ub, bounds=(0, None), method='highs')
seconds = time.time() - start
print(res.status, repr(res.fun))
print(seconds)
