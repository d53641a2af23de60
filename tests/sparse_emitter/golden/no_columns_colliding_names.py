import numpy as np
import time
from scipy.optimize import linprog
from scipy.sparse import csr_matrix
try:
    results_container
except NameError:
    results_container = {}
sense = 'minimize'

# Data from .dat file
_zm_c = 4
_zm_time = 2.5
_zm_bounds = [1, 2]
_zm_bounds_index = {v: i for i, v in enumerate(_zm_bounds)}
_zm_lambda = 'x'
_zm_results_container = 0
_zm_sense = 'maximize'


# Build LP vectors/matrices
# Variable definitions
var_names = []
bounds = []
integrality = []
# Objective vector c
c = []
objective_offset = 6.5
# Constraints (sparse)
from scipy.sparse import csr_matrix
A_eq_rows = []
A_eq_cols = []
A_eq_data = []
b_eq = []
A_ub_rows = []
A_ub_cols = []
A_ub_data = []
b_ub = []
A_eq = csr_matrix((A_eq_data, (A_eq_rows, A_eq_cols)), shape=(0, 0)) if len(b_eq) > 0 else None
A_ub = csr_matrix((A_ub_data, (A_ub_rows, A_ub_cols)), shape=(0, 0)) if len(b_ub) > 0 else None

# No decision variables: short-circuit without linprog
results = {}
results['status'] = 'OPTIMAL'
results['objective_value'] = 6.5
results['solution'] = {}
results_container['scipy_output'] = results
