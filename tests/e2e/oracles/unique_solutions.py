"""Independent oracle for the expect-solution lines of tests/e2e: every optimal point of each model.

Each model is restated by hand. Integer models are enumerated point by point; linear programs are
solved exactly (fractions) by enumerating every vertex, the equalities always tight. A box far
outside the optimum is added to every LP, so an optimal face that runs off to infinity shows up as
a second optimal vertex on the box. A model gets an expect-solution line only when it has exactly
one optimal point. Used once to write the headers; not run in CI.
"""
from fractions import Fraction as F
from itertools import combinations, permutations, product

BOX = 10 ** 5


def solve_exact(rows):
    """The unique solution of rows [(coefs, rhs)], or None when it is not unique or inconsistent."""
    n = len(rows[0][0])
    m = [[F(a) for a in coefs] + [F(rhs)] for coefs, rhs in rows]
    r = 0
    pivots = []
    for col in range(n):
        piv = next((i for i in range(r, len(m)) if m[i][col] != 0), None)
        if piv is None:
            return None
        m[r], m[piv] = m[piv], m[r]
        for i in range(len(m)):
            if i != r and m[i][col] != 0:
                f = m[i][col] / m[r][col]
                m[i] = [a - f * b for a, b in zip(m[i], m[r])]
        pivots.append(r)
        r += 1
    if any(all(a == 0 for a in row[:n]) and row[n] != 0 for row in m[r:]):
        return None
    return tuple(m[i][n] / m[i][i] for i in range(n))


def rank(matrix):
    m = [[F(a) for a in row] for row in matrix]
    r = 0
    for col in range(len(m[0]) if m else 0):
        piv = next((i for i in range(r, len(m)) if m[i][col] != 0), None)
        if piv is None:
            continue
        m[r], m[piv] = m[piv], m[r]
        for i in range(len(m)):
            if i != r and m[i][col] != 0:
                f = m[i][col] / m[r][col]
                m[i] = [a - f * b for a, b in zip(m[i], m[r])]
        r += 1
    return r


def lp_optima(c, le_rows, eq_rows=(), maximize=False, lower=None):
    """All optimal vertices of min/max c.x s.t. le_rows (a.x <= b), eq_rows (a.x == b), x >= lower
    (default 0 for every variable; None entries are free), inside the far box."""
    n = len(c)
    lower = [0] * n if lower is None else lower
    rows = list(le_rows)
    for j in range(n):
        unit = [1 if k == j else 0 for k in range(n)]
        rows.append((unit, BOX))
        rows.append(([-u for u in unit], -(lower[j] if lower[j] is not None else -BOX)))
    eq = list(eq_rows)
    best, points = None, set()
    for k in [n - rank([coefs for coefs, _ in eq])]:
        for chosen in combinations(range(len(rows)), k):
            system = eq + [rows[i] for i in chosen]
            x = solve_exact(system)
            if x is None:
                continue
            if any(sum(F(a) * v for a, v in zip(coefs, x)) > F(b) for coefs, b in rows):
                continue
            if any(sum(F(a) * v for a, v in zip(coefs, x)) != F(b) for coefs, b in eq):
                continue
            val = sum(F(a) * v for a, v in zip(c, x))
            if best is None or (val > best if maximize else val < best):
                best, points = val, {x}
            elif val == best:
                points.add(x)
    return best, sorted(points)


def int_optima(points, objective, feasible, maximize=False):
    best, arg = None, []
    for p in points:
        if not feasible(p):
            continue
        v = objective(p)
        if best is None or (v > best if maximize else v < best):
            best, arg = v, [p]
        elif v == best:
            arg.append(p)
    return best, arg


def report(name, best, optima, names):
    unique = len(optima) == 1
    print(f"{name}: optimum {best} ({float(best)}), {len(optima)} optimal point(s)")
    if unique:
        print("   expect-solution: " + " ".join(f"{n}={float(v)!r}" for n, v in zip(names, optima[0])))


def le(coefs, rhs):
    return (coefs, rhs)


def ge(coefs, rhs):
    return ([-a for a in coefs], -rhs)


def main():
    # Integer models.
    v = [10, 13, 7, 8, 12, 4]; w = [5, 7, 3, 4, 6, 2]
    best, opt = int_optima(product([0, 1], repeat=6), lambda t: sum(a * b for a, b in zip(v, t)),
                           lambda t: sum(a * b for a, b in zip(w, t)) <= 15, maximize=True)
    report("knapsack", best, opt, [f"take_{i}" for i in range(1, 7)])

    t = [[9, 2, 7], [6, 4, 3], [5, 8, 1]]
    pts = [tuple(1 if p[i] == j else 0 for i in range(3) for j in range(3)) for p in permutations(range(3))]
    best, opt = int_optima(pts, lambda x: sum(t[i][j] * x[3 * i + j] for i in range(3) for j in range(3)),
                           lambda x: True)
    report("assignment", best, opt, [f"x_{i}_{j}" for i in range(1, 4) for j in range(1, 4)])

    fixed = [10, 14, 9]; serve = [[2, 9, 6, 7], [5, 1, 3, 4], [8, 6, 1, 9]]

    def facility_points():
        for o in product([0, 1], repeat=3):
            for a in product([0, 1], repeat=12):
                yield o + a

    def facility_ok(p):
        o, a = p[:3], p[3:]
        return all(sum(a[4 * s + c] for s in range(3)) == 1 for c in range(4)) and all(
            a[4 * s + c] <= o[s] for s in range(3) for c in range(4))

    best, opt = int_optima(facility_points(),
                           lambda p: sum(f * o for f, o in zip(fixed, p[:3])) +
                           sum(serve[s][c] * p[3 + 4 * s + c] for s in range(3) for c in range(4)),
                           facility_ok)
    report("facility", best, opt, [f"open_s{s}" for s in range(1, 4)] +
           [f"assign_s{s}_c{c}" for s in range(1, 4) for c in range(1, 5)])

    wt = [3, 8, 2, 6, 5]
    best, opt = int_optima(product([0, 1], repeat=5), lambda p: sum(a * b for a, b in zip(wt, p)),
                           lambda p: all(p[i] + p[j] <= 1 for i in range(5) for j in range(i + 1, 5) if j - i <= 2),
                           maximize=True)
    report("independent", best, opt, [f"pick_{i}" for i in range(1, 6)])

    best, opt = int_optima(product(range(0, 10), repeat=2), lambda p: 5 * p[0] + 4 * p[1],
                           lambda p: 6 * p[0] + 4 * p[1] <= 24 and p[0] + 2 * p[1] <= 6 and p[1] - p[0] <= 1,
                           maximize=True)
    report("integer_lp", best, opt, ["x", "y"])

    price = [F(3), F(2), F(4), F(5, 2), F(3)]
    cov = [[1, 1, 0, 0, 0, 1], [0, 1, 1, 0, 0, 0], [0, 0, 1, 1, 1, 0], [1, 0, 0, 1, 0, 0], [0, 0, 0, 0, 1, 1]]
    best, opt = int_optima(product([0, 1], repeat=5), lambda ch: sum(p * c for p, c in zip(price, ch)),
                           lambda ch: all(sum(cov[s][e] * ch[s] for s in range(5)) >= 1 for e in range(6)))
    report("setcover", best, opt, [f"choose_{s}" for s in range(1, 6)])

    d = [[0, 4, 9, 7], [3, 0, 6, 8], [5, 2, 0, 4], [6, 7, 3, 0]]
    pts = [tuple(1 if p[i] == j else 0 for i in range(4) for j in range(4)) for p in permutations(range(4))]
    best, opt = int_optima(pts, lambda x: sum(d[i][j] * x[4 * i + j] for i in range(4) for j in range(4) if i != j),
                           lambda x: all(x[5 * i] == 0 for i in range(4)))
    report("noselfloop", best, opt, [f"x_{i}_{j}" for i in range(1, 5) for j in range(1, 5)])

    size = [6, 5, 4, 3, 2]

    def bin_points():
        for put in product(range(3), repeat=5):
            loads = [sum(s for s, b in zip(size, put) if b == k) for k in range(3)]
            for used in product([0, 1], repeat=3):
                yield put, loads, used

    best, opt = int_optima(bin_points(), lambda p: sum(p[2]),
                           lambda p: all(p[1][k] <= 10 * p[2][k] for k in range(3)))
    print(f"binpacking: optimum {best}, {len(opt)} optimal point(s)")

    value = [5, 4, 3, 6]; demand = [2, 7, 1, 9]
    count = sum(1 for dv in demand if dv > 5)

    def cumulative_ok(p):
        x, big = p[:4], p[4]
        return (all(sum(x[:k]) <= k + 1 for k in range(1, 5)) and x[0] + x[1] < 4 and x[3] > x[2]
                and big >= count)

    best, opt = int_optima(product(range(4), range(4), range(4), range(4), range(0, 10)),
                           lambda p: sum(a * b for a, b in zip(value, p[:4])) - p[4], cumulative_ok,
                           maximize=True)
    report("cumulative", best, opt, [f"x_{i}" for i in range(1, 5)] + ["big"])

    # bounded: x in [-5,5], y in [-3,2] continuous, z integer in [-4,4]; min 2x - 3y + z,
    # x + y + z >= -6, x - z <= 3.
    best, opt = None, []
    for z in range(-4, 5):
        val, pts = lp_optima([2, -3], [ge([1, 1], -6 - z), le([1, 0], 3 + z), le([1, 0], 5), le([0, 1], 2)],
                             lower=[-5, -3])
        if val is None:
            continue
        val += z
        if best is None or val < best:
            best, opt = val, [p + (F(z),) for p in pts]
        elif val == best:
            opt += [p + (F(z),) for p in pts]
    report("bounded", best, opt, ["x", "y", "z"])

    # Linear programs.
    best, opt = lp_optima([F(1, 2), F(4, 5), 2], [ge([2, 3, 8], 10), ge([1, 4, 6], 12)])
    report("diet", best, opt, ["buy_bread", "buy_milk", "buy_cheese"])

    best, opt = lp_optima([8, 6, 10, 9, 12, 13],
                          [le([1, 1, 1, 0, 0, 0], 20), le([0, 0, 0, 1, 1, 1], 30), ge([1, 0, 0, 1, 0, 0], 10),
                           ge([0, 1, 0, 0, 1, 0], 25), ge([0, 0, 1, 0, 0, 1], 15)])
    report("transport", best, opt, [f"ship_{p}_{m}" for p in ("north", "south") for m in "abc"])

    # produce[1..4], stock[1..4]; stock1 = 10 + p1 - 40; stock_t = stock_{t-1} + p_t - d_t.
    eq = [([1, 0, 0, 0, -1, 0, 0, 0], 30), ([0, 1, 0, 0, 1, -1, 0, 0], 70),
          ([0, 0, 1, 0, 0, 1, -1, 0], 30), ([0, 0, 0, 1, 0, 0, 1, -1], 60)]
    best, opt = lp_optima([5, 7, 6, 9, 1, 1, 1, 1], [le([1 if j == t else 0 for j in range(8)], 60) for t in range(4)], eq)
    report("inventory", best, opt, [f"produce_{t}" for t in range(1, 5)] + [f"stock_{t}" for t in range(1, 5)])

    eq = [([1, 1, 0, 0, 0], 8), ([-1, 0, 1, 1, 0], 0), ([0, -1, -1, 0, 1], 0), ([0, 0, 0, -1, -1], -8)]
    best, opt = lp_optima([2, 5, 1, 6, 2], [le([1 if j == k else 0 for j in range(5)], cap)
                                              for k, cap in enumerate([6, 10, 4, 5, 9])], eq)
    report("network", best, opt, ["sa", "sb", "ab", "at", "bt"])

    best, opt = lp_optima([45, 80, 110], [le([5, 20, 25], 400), le([10, 15, 20], 450)], maximize=True)
    report("production", best, opt, ["make_chairs", "make_tables", "make_desks"])

    best, opt = lp_optima([110, 120, 130], [le([F("8.8"), F("6.1"), 2], 600), ge([F("8.8"), F("6.1"), 2], 300),
                                            le([1, 1, 0], 70)], [([1, 1, 1], 100)])
    report("blending", best, opt, ["use_veg1", "use_veg2", "use_oil1"])

    best, opt = lp_optima([5, 3, 4], [le([1, 0, 0], 10), le([0, 1, 0], 30), le([0, 0, 1], 15), le([1, 1, 1], 40)],
                          maximize=True)
    report("keyed", 100 + best, opt, ["work_design", "work_build", "work_test"])


if __name__ == "__main__":
    main()
