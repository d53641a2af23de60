"""Models whose solvers' answers the scripts read again, enumerated point by point in plain Python
(exact fractions for decimal data)."""
from itertools import product

from oracle import best, enumeration, frac


@enumeration("infeasible_solve_error")
def infeasible_solve_error():
    # z[3][2] - sum over i, j of (0.2 where j = 1, else 0.75) * z[i][j] == -1 over 0/1 z.
    weight = {1: frac("0.2"), 2: frac("0.75")}

    def ok(z):
        at = {(i, j): z[2 * (i - 1) + (j - 1)] for i in (1, 2, 3) for j in (1, 2)}
        return at[3, 2] - sum(weight[j] * at[i, j] for (i, j) in at) == -1

    return best(product([0, 1], repeat=6), lambda z: z[4], ok)
