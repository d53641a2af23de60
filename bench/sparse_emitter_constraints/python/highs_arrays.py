"""highspy's own run from the ready arrays: the same model as the bare SciPy run, passed to
HiGHS column-wise (each column in its plant's row and its market's row); "none" where highspy
is not installed (argv: folder, P, M)."""
import sys

import numpy as np
try:
    import highspy
except ImportError:
    print('none')
    sys.exit(0)
folder, P, M = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
cost = np.fromfile(folder + '/cost.f64')
demand = np.fromfile(folder + '/demand.f64')
supply = np.fromfile(folder + '/supply.f64')
n = P * M
inf = highspy.kHighsInf
lp = highspy.HighsLp()
lp.num_col_ = n
lp.num_row_ = P + M
lp.col_cost_ = cost
lp.col_lower_ = np.zeros(n)
lp.col_upper_ = np.full(n, inf)
lp.row_lower_ = np.concatenate([np.full(P, -inf), demand])
lp.row_upper_ = np.concatenate([supply, np.full(M, inf)])
lp.a_matrix_.format_ = highspy.MatrixFormat.kColwise
lp.a_matrix_.start_ = np.arange(0, 2 * n + 1, 2, dtype=np.int32)
index = np.empty(2 * n, dtype=np.int32)
index[0::2] = np.repeat(np.arange(P, dtype=np.int32), M)
index[1::2] = P + np.tile(np.arange(M, dtype=np.int32), P)
lp.a_matrix_.index_ = index
lp.a_matrix_.value_ = np.ones(2 * n)
h = highspy.Highs()
h.setOptionValue('output_flag', False)
h.passModel(lp)
h.run()
print(h.modelStatusToString(h.getModelStatus()), repr(h.getInfo().objective_function_value))
