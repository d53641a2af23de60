"""End-to-end models restated in PuLP (assignment to data_sum_coefs)."""
from oracle import frac, restatement


def total(terms):
    return sum(terms)


@restatement("blending")
def blending(m):
    price = [110, 120, 130]
    hard = [frac("8.8"), frac("6.1"), 2]
    use = [m.var(f"use{i}", lo=0) for i in range(3)]
    m.minimize(total(p * u for p, u in zip(price, use)))
    m += total(use) == 100
    m += total(float(h) * u for h, u in zip(hard, use)) <= 600
    m += total(float(h) * u for h, u in zip(hard, use)) >= 300
    m += use[0] + use[1] <= 70


@restatement("bounded")
def bounded(m):
    x = m.var("x", -5, 5)
    y = m.var("y", -3, 2)
    z = m.int("z", -4, 4)
    m.minimize(2 * x - 3 * y + z)
    m += x + y + z >= -6
    m += x - z <= 3


@restatement("bounds_from_data")
def bounds_from_data(m):
    jobs = {"a": (1, 2), "b": (2, 4), "c": (4, 4)}
    T = range(1, 5)
    length = {1: 2, 2: 1, 3: 4, 4: 3}
    run = {(j, t): m.bool(f"run_{j}_{t}") for j in jobs for t in T}
    y = {t: m.int(f"y{t}", 0, 1) for t in T}
    m.maximize(total((t + 1) * run[j, t] for j, (a, b) in jobs.items() for t in range(a, b + 1))
               + total(y.values()))
    for j, (a, b) in jobs.items():
        m += total(run[j, t] for t in range(a, b + 1)) <= 1
        for t in T:
            if t < a or t > b:
                m += run[j, t] == 0
    for t in T:
        m += total(run[j, t] for j in jobs) <= 1
    for i in T:
        if length[i] > 1:
            m += total(y[k] for k in range(1, length[i])) <= 0


@restatement("coef_extremes")
def coef_extremes(m):
    x = m.var("x", 0, 10)
    y = m.var("y", 0, 10)
    m.maximize(x + y)
    m += 1e-9 * x + 1e9 * y <= 1e9
    # x + y <= 1e308 never binds.


@restatement("computed_params")
def computed_params(m):
    n = 5
    tri = sum(1 for i in range(1, n + 1) for j in range(i, n + 1))  # 15
    c = {1: 4, 2: -2, 3: 7, 4: 1, 5: 3}
    avg = frac(sum(c.values())) / n  # 2.6
    top = max(v for v in c.values() if v < 5)  # 4
    lo = n // 2
    mid = range(lo, n)  # 2..4
    sq = {i: i * i - tri // 3 for i in c}
    x = {k: m.int(f"x{k}", -3, 3) for k in mid}
    m.maximize(total(float(sq[k] + avg) * x[k] for k in mid) + top)
    m += total(x.values()) <= tri - 14
    for k in mid:
        m += x[k] >= -1
    m += x[lo] + x[lo + 1] <= c[3] - c[1]


@restatement("conditional_coefs")
def conditional_coefs(m):
    R = range(1, 5)
    c = {i: i for i in R}
    d = {1: 3, 2: 5}
    k = 2
    x = {i: m.int(f"x{i}", 0, 3) for i in R}
    z = {(i, j): m.int(f"z{i}{j}", 0, 2) for i in R for j in (1, 2)}
    m.maximize(total((2 if i <= k else 1) * x[i] for i in R)
               + total(c[i] * d[j] / 4 * z[i, j] for i in R for j in (1, 2)) - 3)
    m += total((3 if i in (2, 4) else 1) * x[i] for i in R) <= 9
    m += -total(x.values()) >= -5
    m += total(x.values()) - x[3] - x[4] >= 1
    m += total(z[i, 1] for i in R) <= 3
    m += total(z[i, 2] for i in R) + z[1, 1] + z[2, 1] <= 2
    m += total(2 * z[i, 1] for i in R) + total(c[i] * z[i, 2] for i in R) <= 10
    m += -total(x.values()) + 6 >= total(z[i, 2] for i in R)


@restatement("dat_set_repeats")
def dat_set_repeats(m):
    # K = {3, 1}, S = {a, b}: repeated elements count once.
    y = m.var("y", lo=0)
    z = m.var("z", lo=0)
    u = [m.var(f"u{s}", 0, 1) for s in "ab"]
    m.maximize(y + z)
    m += (3 + 1) * y <= 7
    m += z <= 2
    m += total(u) >= 0


@restatement("dat_shapes")
def dat_shapes(m):
    items, days = ["pen", "ink"], [3, 7]
    cap = {3: [1, 2], 7: [2, 2]}
    gain = {("pen", 3): 1, ("pen", 7): 2, ("ink", 3): 3, ("ink", 7): 1.5}
    jobs = [("pen", 7, 1, 0.5), ("ink", 3, 2, 1)]
    x = {(i, d): m.int(f"x_{i}_{d}", lo=0) for i in items for d in days}
    m.maximize(total(gain[k] * x[k] for k in x) + total(b * x[i, d] for i, d, _, b in jobs))
    for d in days:
        m += total(x[i, d] for i in items) <= cap[d][0] + cap[d][1]
    for i, d, need, _ in jobs:
        m += x[i, d] >= need
    m += total(x.values()) <= sum(sum(v) for v in cap.values()) / 1


@restatement("data_bounds")
def data_bounds(m):
    lo = {"p": 0, "q": -1, "r": 2}
    hi = {"p": 4, "q": 5, "r": 3}
    wt = {"p": 2, "q": -1, "r": 3}
    mv = {j: m.int(f"m_{j}", lo[j], hi[j]) for j in lo}
    f = m.var("f", lo["p"], hi["q"] - 0.5)
    m.maximize(total(wt[j] * mv[j] for j in lo) + f)
    m += total(mv.values()) == 6
    for j in lo:
        if wt[j] > 0:
            m += mv[j] >= lo[j] + 1
            m += mv[j] - f <= 2
    m += f >= 2
    m += f <= 4


@restatement("data_bounds_crossed")
def data_bounds_crossed(m):
    # x["b"] in 4..3 has no value.
    x = {"a": m.var("xa", -5, -5), "c": m.var("xc", -1.5, 2), "b": m.var("xb", 4, None)}
    m += x["b"] <= 3
    m.maximize(total(x.values()))
    m += total(x.values()) <= 100


@restatement("data_sum_coefs")
def data_sum_coefs(m):
    R = [1, 2, 3]
    c = {1: 2, 2: 4, 3: 3}
    share = {1: 0.5, 2: 0.25, 3: 0.25}
    x = {i: m.int(f"x{i}", 0, 4) for i in R}
    s = m.var("s", lo=0)
    m.maximize(total(sum(c[j] for j in R if j != i) * x[i] for i in R) - s + 1)
    m += sum(c.values()) * x[1] + x[2] * sum(share.values()) * 6 <= 30
    m += total(x[i] * c[i] * share[i] for i in R) <= 3
    m += total(x.values()) + sum(c.values()) <= 15
    m += x[3] <= (c[1] + c[2]) / c[3] + 1
    m += s >= total(share[i] * sum(c[j] for j in R if j > i) * x[i] for i in R)
