"""Models whose solvers' answers the scripts read again, restated in PuLP."""
from oracle import restatement


@restatement("assignment_within_gap")
def assignment_within_gap(m):
    machines, jobs = range(1, 9), range(1, 41)
    cost = {(a, j): 10000 + (a * 4 + j * 51) % 100 for a in machines for j in jobs}
    weight = {(a, j): 5 + (a * 90 + j * 30) % 21 for a in machines for j in jobs}
    x = {(a, j): m.bool(f"x_{a}_{j}") for a in machines for j in jobs}
    m.minimize(sum(cost[k] * x[k] for k in x))
    for j in jobs:
        m += sum(x[a, j] for a in machines) == 1
    for a in machines:
        m += sum(weight[a, j] * x[a, j] for j in jobs) <= 80
