"""End-to-end models of conditions over data read left to right (the right side of && and || only
where the left one leaves the answer open) and of texts ordered by their code points, worked out
here in plain Python, whose `and`, `or` and string comparisons behave so themselves."""
from itertools import permutations

from oracle import Result, by_hand


@by_hand("short_circuit_conditions")
def short_circuit_conditions():
    # Every variable is minimised and has only lower limits, so each sits at its largest limit
    # (0 where none). d is 1-based: d[0] and below do not exist, and Python's `and`/`or` never
    # reach them in these conditions.
    d = {1: 3, 2: 1, 3: 4, 4: 9}
    T = range(1, 5)
    a = sum(d[t - 1] for t in T if t > 1 and d[t - 1] > 2)
    b = sum(1 for t in T if t == 1 or d[t - 1] < 2)
    c = sum(sum(d[t - s] for s in T if s < t and d[t - s] > 2) for t in T)
    e = sum(10 if t > 1 and d[t - 1] < 2 else 0 for t in T)
    f = sum(d[t - 1] for t in T if t > 1 and d[t - 1] > 3)
    # g[t] >= g[t-1] + 1 from t = 2 on, k[t] >= k[t-1] + 2: the least values climb from 0.
    g = sum(t - 1 for t in T)
    k = sum(2 * (t - 1) for t in T)
    # h[t] >= 1 makes every antecedent true, so h[t-1] >= 2 for t = 2..4: h[1], h[2], h[3] >= 2,
    # and h[4] >= 1 alone.
    h = sum(2 if t + 1 in T else 1 for t in T)
    constant = sum(d[t - 1] for t in T if t > 1 and d[t - 1] > 3)
    return Result("OPTIMAL", a + b + c + e + f + g + k + h + constant)


@by_hand("text_order_pairs")
def text_order_pairs():
    S = ["b", "B", "10", "9", "é"]
    w = dict(zip(S, [1, 2, 4, 8, 16]))
    y = sum(sum(w[i] for i in S if i < j) for j in S)
    z = sum(sum(w[i] for i in S if i >= j and i != j) for j in S)
    u = sum(1 for i in S for j in S if j > "9" and i > j)
    assert sorted(S) == ["10", "9", "B", "b", "é"]
    return Result("OPTIMAL", y + 2 * z + u)


@by_hand("disjunctive_text_jobs")
def disjunctive_text_jobs():
    # For each order of the three jobs, each starts as early as its release and the job before it
    # allow; the objective grows with every start, so the best order's earliest starts are optimal.
    p = {"drill": 3, "cut": 2, "paint": 4}
    w = {"drill": 2, "cut": 3, "paint": 1}
    r = {"drill": 0, "cut": 1, "paint": 0}
    costs = []
    for order in permutations(p):
        free, cost = 0, 0
        for j in order:
            start = max(free, r[j])
            free = start + p[j]
            cost += w[j] * free
        costs.append(cost)
    return Result("OPTIMAL", min(costs))
