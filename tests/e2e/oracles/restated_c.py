"""End-to-end models restated in PuLP (mip_presolve to unbounded_int)."""
from oracle import restatement


@restatement("mip_presolve")
def mip_presolve(m):
    v = m.int("v", 0, 0)
    amt = m.var("amt", 0, 3)
    r = m.var("r", -2, 0)
    m.minimize(5.5 * r - amt + v)
    m += 6 * amt + 3 * r <= 7
    m += 2 * r <= -4


@restatement("mixed_3d")
def mixed_3d(m):
    # The data file's keyed and positional levels, read by hand (K = {4, 6} in that order).
    a = {(1, "x"): 1, (1, "y"): 2, (2, "x"): 3, (2, "y"): 4}
    b = {("y", 2): {6: 80, 4: 70}, ("y", 1): {4: 50, 6: 60},
         ("x", 1): {4: 10, 6: 20}, ("x", 2): {6: 40, 4: 30}}
    g = {(2, 0): 300, (2, 1): 400, (1, 1): 200, (1, 0): 100}
    h6 = {"x": 1000, "y": 2000}
    v = {k: m.var(f"v_{k[0]}_{k[1]}", lo=0) for k in a}
    m.maximize(sum(v.values()))
    for (r, s) in a:
        m += v[r, s] <= a[r, s] + sum(b[s, r].values()) + g[r, r - 1] + h6[s]


@restatement("mixed_free_columns")
def mixed_free_columns(m):
    n = m.int("n", 0, 3)
    a = m.var("a")
    b = m.var("b")
    m.minimize(a + b - 0.1 * n)
    m += a >= 2 * n - 3
    m += a >= 3 - 2 * n
    m += b >= 0.5 - a
    m += b >= a - 4.5


def _keyed_2d(m, a):
    v = {k: m.var(f"v_{k[0]}_{k[1]}", lo=0) for k in a}
    m.maximize(sum(k[1] * v[k] for k in a))
    for k in a:
        m += v[k] <= a[k]


@restatement("mixed_keyed_inner")
def mixed_keyed_inner(m):
    _keyed_2d(m, {(1, 2): 10, (1, 1): 20, (2, 1): 40, (2, 2): 30})


@restatement("mixed_keyed_outer")
def mixed_keyed_outer(m):
    # A positional row follows the set's order {2, 1}.
    _keyed_2d(m, {(1, 2): 10, (1, 1): 20, (2, 2): 30, (2, 1): 40})


@restatement("mixed_kinds_3d")
def mixed_kinds_3d(m):
    ps = [("a b", 1), ("c'd", 2), ("é\"", -3)]
    S = ["x y", "q"]
    w = {"x y": 2, "q": 1}
    v = {"x y": 1, "q": 3}
    b = {p: m.bool(f"b{k}") for k, p in enumerate(ps)}
    c = {s: m.bool(f"c{k}") for k, s in enumerate(S)}
    z = {(i, s, p): m.int(f"z{i}{k}{n}", 0, 1) for i in (1, 2) for k, s in enumerate(S)
         for n, p in enumerate(ps)}
    m.maximize(sum(p[1] * b[p] for p in ps) + sum(w[s] * c[s] for s in S)
               + sum(i * p[1] * v[s] * z[i, s, p] for (i, s, p) in z))
    m += sum(c.values()) <= 1
    for i in (1, 2):
        m += sum(z[i, s, p] for s in S for p in ps) <= 1
    for s in S:
        for p in ps:
            m += z[1, s, p] + z[2, s, p] <= 1


@restatement("mixed_unbounded")
def mixed_unbounded(m):
    x = m.int("x", 0, 3)
    r = m.var("r")
    m.maximize(x + r)
    m += r >= x - 1


@restatement("network")
def network(m):
    arcs = [("s", "a", 2, 6), ("s", "b", 5, 10), ("a", "b", 1, 4), ("a", "t", 6, 5),
            ("b", "t", 2, 9)]
    supply = {"s": 8, "a": 0, "b": 0, "t": -8}
    flow = {a: m.var(f"f_{a[0]}{a[1]}", lo=0) for a in arcs}
    m.minimize(sum(a[2] * flow[a] for a in arcs))
    for n in supply:
        m += (sum(flow[a] for a in arcs if a[0] == n) - sum(flow[a] for a in arcs if a[1] == n)
              == supply[n])
    for a in arcs:
        m += flow[a] <= a[3]


@restatement("no_constraints")
def no_constraints(m):
    x = m.int("x", -3, 7)
    b = m.bool("b")
    y = m.var("y", 1.5, 2.5)
    m.minimize(2 * x - 5 * b + y + 10)


@restatement("no_objective")
def no_objective(m):
    x = m.int("x", 0, 9)
    m += x >= 4
    m += x <= 4


@restatement("objective_negative_const")
def objective_negative_const(m):
    x = m.var("x", 0, 3)
    y = m.int("y", -2, 2)
    m.maximize(2 * x + 4 - 20 - y)
    m += x + y <= 1.5


@restatement("offset_ranges")
def offset_ranges(m):
    R = [-3, -2]
    Q = [2, 3, 4]
    c = {-3: 1, -2: 2}
    d = {2: {-3: 1, -2: 0}, 3: {-3: 0, -2: 1}, 4: {-3: 1, -2: 1}}
    lv = {0.5: 3, 2.5: 1, 1: 2}
    x = {r: m.var(f"x{-r}", 0, 5) for r in R}
    z = {k: m.var(f"z{i}", lo=0) for i, k in enumerate(lv)}
    m.maximize(sum(c[r] * x[r] for r in R) + sum(k * z[k] for k in lv))
    for q in Q:
        m += sum(d[q][r] * x[r] for r in R) <= q
    for k in lv:  # mode == "fast"
        m += z[k] <= lv[k]


@restatement("production")
def production(m):
    profit = [45, 80, 110]
    use = [[5, 20, 25], [10, 15, 20]]
    available = [400, 450]
    make = [m.var(f"make{p}", lo=0) for p in range(3)]
    m.maximize(sum(a * b for a, b in zip(profit, make)))
    for r in range(2):
        m += sum(a * b for a, b in zip(use[r], make)) <= available[r]


@restatement("row_bounds")
def row_bounds(m):
    x = {i: m.int(f"x{i}") for i in (1, 2, 3)}
    y = m.var("y")
    z = m.int("z")
    m.maximize(sum(x.values()) + y - z)
    m += x[2] <= 4
    for i in (1, 3):
        m += 2 * x[i] <= 2 * i + 1
    for i in x:
        m += -x[i] <= 10
    m += -y >= -2.5
    m += 3 >= -z + 1
    m += y >= -100
    m += z <= 50


@restatement("set_comprehensions")
def set_comprehensions(m):
    evens = [i for i in range(1, 9) if i % 2 == 0]
    big = [i for i in evens if i > 4]
    price = {"b": 3, "a": 1, "c": 2}  # {"b", "a", "c", "a"} holds three names
    lowest, dear = min(evens), max(price.values())
    x = {i: m.int(f"x{i}", 0, 2) for i in evens}
    s = {n: m.var(f"s_{n}", lo=0) for n in price}
    m.maximize(sum(i * x[i] for i in evens) + sum(price[n] * s[n] for n in price))
    for i in evens:
        for j in evens:
            if i < j:
                m += x[i] + x[j] <= 3
    m += sum(x[i] for i in big) <= 2
    for n in price:
        m += s[n] <= dear - price[n] + lowest
    m += sum(s.values()) <= 5


@restatement("transport")
def transport(m):
    supply = [20, 30]
    demand = [10, 25, 15]
    cost = [[8, 6, 10], [9, 12, 13]]
    ship = {(p, k): m.var(f"s{p}{k}", lo=0) for p in range(2) for k in range(3)}
    m.minimize(sum(cost[p][k] * ship[p, k] for p, k in ship))
    for p in range(2):
        m += sum(ship[p, k] for k in range(3)) <= supply[p]
    for k in range(3):
        m += sum(ship[p, k] for p in range(2)) >= demand[k]


@restatement("tuple_float_field")
def tuple_float_field(m):
    ts = [(2.0, "a"), (1.5, "b"), (4.0, "c")]
    x = {t: m.int(f"x_{t[1]}", 0, 3) for t in ts}
    y = {t: m.int(f"y_{t[1]}", 0, 2) for t in ts}
    u = {(i, t): m.int(f"u{i}_{t[1]}", 0, 1) for i in (1, 2) for t in ts}
    m.maximize(sum(t[0] * x[t] for t in ts) - sum(y.values()) + sum(u.values()))
    a, c = ts[0], ts[2]
    m += x[a] <= 1
    m += x[c] + x[a] <= 2
    m += y[a] >= 2
    m += u[1, a] + u[2, c] == 0


@restatement("tuple_keyed_dat")
def tuple_keyed_dat(m):
    pairs = [(1, 2), (2, 5), (-1, 3)]
    size = {"small": (1.5, "hot"), "large": (2.0, "cold")}
    w = {(1, 2): 2, (-1, 3): 0.5, (2, 5): 1}
    wk = [-1, 0]
    dem = {"large": {-1: 4, 0: -2}, "small": {-1: 3, 0: 1}}
    big = -1.0
    y = {p: m.var(f"y{k}", lo=0) for k, p in enumerate(pairs)}
    u = {(b, k): m.int(f"u_{b}_{-k}", lo=0) for b in size for k in wk}
    m.minimize(sum(w[p] * y[p] for p in pairs) + sum(size[b][0] * u[b, k] for b, k in u))
    for p in pairs:
        m += y[p] >= p[1] - p[0]
    for b, k in u:
        if size[b][1] == "hot":
            m += u[b, k] >= dem[b][k]
        else:
            m += u[b, k] + big >= dem[b][k]


@restatement("tuple_nested")
def tuple_nested(m):
    arcs = [("s", "m", 3), ("m", "t", 2), ("s", "t", 1)]
    legs = [(arcs[0], 1), (arcs[1], 2), (arcs[2], 1)]
    wide = [a for a in arcs if a[2] >= 2]
    price = {"s": 1, "m": 2, "t": 5}
    f = {a: m.int(f"f_{a[0]}{a[1]}", 0, a[2]) for a in arcs}
    g = {l: m.int(f"g{k}", lo=0) for k, l in enumerate(legs)}
    m.maximize(sum(price[a[1]] * f[a] for a in arcs) - sum(l[1] * g[l] for l in legs))
    for n in price:
        if n != "s" and n != "t":
            m += sum(f[a] for a in arcs if a[1] == n) == sum(f[a] for a in arcs if a[0] == n)
    for l in legs:
        m += g[l] >= f[l[0]] - l[0][2] + 1
    m += sum(f[a] for a in wide) <= 4


@restatement("unbounded")
def unbounded(m):
    x = m.var("x", lo=0)
    y = m.var("y")
    m.maximize(x - y)
    m += x - 2 * y <= 4


@restatement("unbounded_int")
def unbounded_int(m):
    x = m.int("x")
    y = m.int("y", lo=0)
    m.maximize(x + y)
    m += x - y <= 3
