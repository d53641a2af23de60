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


@enumeration("objective_constant_knapsack")
def objective_constant_knapsack():
    v = [18, 46, 58, 14, 26, 17, 41, 58, 38, 40, 51, 34]
    w = [18, 11, 36, 6, 29, 32, 5, 33, 22, 19, 11, 25]
    u = [6, 6, 6, 39, 5, 29, 18, 32, 6, 38, 19, 33]

    def ok(t):
        return (sum(a * b for a, b in zip(w, t)) <= 123
                and sum(a * b for a, b in zip(u, t)) <= 118)

    return best(product([0, 1], repeat=12),
                lambda t: 1000000 + sum(a * b for a, b in zip(v, t)), ok, maximize=True)
