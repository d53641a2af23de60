"""End-to-end models restated in PuLP (dexpr_text_index to keyed_order)."""
from oracle import restatement


@restatement("dexpr_text_index")
def dexpr_text_index(m):
    S = ["a", "b", "c"]
    cost = {"a": 2, "b": 1.5, "c": 3}
    T = [1, 2, 3]
    x = {(s, t): m.int(f"x_{s}_{t}", 0, 2) for s in S for t in T}
    spend = {s: sum(cost[s] * x[s, t] for t in T) for s in S}
    used = {t: sum(x[s, t] for s in S) for t in T}
    both_c2 = cost["c"] * x["c", 2] - used[2]
    m.maximize(sum(t * used[t] for t in T) - sum(spend[s] / 2 for s in S) + both_c2)
    for t in T:
        if t > 1:
            m += used[t] <= used[t - 1] + 1
        m += used[t] <= 3
    for s in S:
        m += spend[s] <= 6
        for t in T:
            if t < 3 and s != "b":
                m += x[s, t] >= x[s, t + 1] - 1
    m += sum(spend.values()) == 12


@restatement("diet")
def diet(m):
    cost = [0.5, 0.8, 2.0]
    amount = [[2, 3, 8], [1, 4, 6]]
    need = [10, 12]
    buy = [m.var(f"buy{f}", lo=0) for f in range(3)]
    m.minimize(sum(c * b for c, b in zip(cost, buy)))
    for n in range(2):
        m += sum(a * b for a, b in zip(amount[n], buy)) >= need[n]


@restatement("fixed_unused")
def fixed_unused(m):
    x = m.int("x", -3, 3)
    k = m.int("k", lo=0)
    f = m.var("f", lo=0)
    m.var("y", 4, 4)
    m.int("w", -2, -2)
    m.minimize(x + 2 * k + f - 7)
    m += k >= 0.5
    m += f >= 1.25


@restatement("float_set_whole")
def float_set_whole(m):
    F = [2.0, 0.5, 0.0]  # -0.0 is the element 0
    x = {f: m.int(f"x{i}", 0, 3) for i, f in enumerate(F)}
    y = {(i, f): m.int(f"y{i}_{j}", 0, 1) for i in (1, 2) for j, f in enumerate(F)}
    m.maximize(sum((f + 1) * x[f] for f in F) + sum(i * f * y[i, f] for i, f in y))
    m += x[2.0] + x[0.5] <= 4
    m += x[2.0] <= 2
    m += x[0.0] >= 1
    for f in F:
        m += y[1, f] + y[2, f] <= 1


@restatement("guarded_reads")
def guarded_reads(m):
    # Periods 1..4 as 0..3: the stock before the first period is s0 = 2.
    d = [3, 1, 4, 9]
    make = [m.var(f"make{t}", lo=0) for t in range(4)]
    stock = [m.var(f"stock{t}", lo=0) for t in range(4)]
    m.minimize(sum(2 * make[t] + stock[t] for t in range(4)))
    for t in range(4):
        m += (2 if t == 0 else stock[t - 1]) + make[t] == d[t] + stock[t]
    for t in range(1, 4):
        m += stock[t - 1] <= 5
        m += make[t] <= (5 if d[t - 1] >= 4 else 100)


@restatement("infeasible")
def infeasible(m):
    x = m.var("x", lo=0)
    y = m.var("y", lo=0)
    m.minimize(x + y)
    m += x + y <= 2
    m += x + y >= 3


@restatement("inventory")
def inventory(m):
    demand = [40, 70, 30, 60]
    cost = [5, 7, 6, 9]
    produce = [m.var(f"p{t}", lo=0) for t in range(4)]
    stock = [m.var(f"s{t}", lo=0) for t in range(4)]
    m.minimize(sum(cost[t] * produce[t] + 1 * stock[t] for t in range(4)))
    m += stock[0] == 10 + produce[0] - demand[0]
    for t in range(1, 4):
        m += stock[t] == stock[t - 1] + produce[t] - demand[t]
    for t in range(4):
        m += produce[t] <= 60


@restatement("keyed")
def keyed(m):
    hours = {"design": 10, "build": 30, "test": 15}
    rate = {"design": 5, "build": 3, "test": 4}
    work = {t: m.var(f"w_{t}", lo=0) for t in hours}
    m.maximize(100 + sum(rate[t] * work[t] for t in hours))
    for t in hours:
        m += work[t] <= hours[t]
    m += sum(work.values()) <= 40


@restatement("keyed_order")
def keyed_order(m):
    cap = {("q", "y"): 30, ("q", "w"): 20, ("q", "x"): 10, ("p", "w"): 3, ("p", "x"): 1,
           ("p", "y"): 2}
    val = {3: -1, 5: 4, 1: 2}
    x = {k: m.var(f"x_{k[0]}_{k[1]}", lo=0) for k in cap}
    z = {k: m.int(f"z{k}", 0, 1) for k in val}
    m.maximize(sum(x.values()) + sum(val[k] * z[k] for k in val))
    for k in cap:
        m += x[k] <= cap[k]
