"""Independent oracle for the small integer models of tests/e2e: exhaustive enumeration of every
integer point. The models are restated by hand here. Used once to find the expected objectives;
not run in CI."""
from itertools import permutations, product


def knapsack():
    v = [10, 13, 7, 8, 12, 4]; w = [5, 7, 3, 4, 6, 2]
    return max((sum(a * b for a, b in zip(v, t)), t) for t in product([0, 1], repeat=6)
               if sum(a * b for a, b in zip(w, t)) <= 15)


def assignment():
    t = [[9, 2, 7], [6, 4, 3], [5, 8, 1]]
    return min((sum(t[i][p[i]] for i in range(3)), p) for p in permutations(range(3)))


def facility():
    fixed = [10, 14, 9]
    serve = [[2, 9, 6, 7], [5, 1, 3, 4], [8, 6, 1, 9]]
    best = None
    for open_ in product([0, 1], repeat=3):
        if not any(open_):
            continue
        cost = sum(f * o for f, o in zip(fixed, open_))
        cost += sum(min(serve[s][c] for s in range(3) if open_[s]) for c in range(4))
        if best is None or cost < best[0]:
            best = (cost, open_)
    return best


def independent():
    w = [3, 8, 2, 6, 5]
    best = None
    for p in product([0, 1], repeat=5):
        if any(p[i] + p[j] > 1 for i in range(5) for j in range(i + 1, 5) if j - i <= 2):
            continue
        val = sum(a * b for a, b in zip(w, p))
        if best is None or val > best[0]:
            best = (val, p)
    return best


def integer_lp():
    return max((5 * x + 4 * y, x, y) for x in range(10) for y in range(10)
               if 6 * x + 4 * y <= 24 and x + 2 * y <= 6 and y - x <= 1)


def setcover():
    price = [3, 2, 4, 2.5, 3]
    cov = [[1, 1, 0, 0, 0, 1], [0, 1, 1, 0, 0, 0], [0, 0, 1, 1, 1, 0], [1, 0, 0, 1, 0, 0], [0, 0, 0, 0, 1, 1]]
    sols = [(sum(p * c for p, c in zip(price, ch)), ch) for ch in product([0, 1], repeat=5)
            if all(sum(cov[s][e] * ch[s] for s in range(5)) >= 1 for e in range(6))]
    return min(sols)


def noselfloop():
    d = [[0, 4, 9, 7], [3, 0, 6, 8], [5, 2, 0, 4], [6, 7, 3, 0]]
    return min((sum(d[i][p[i]] for i in range(4)), p) for p in permutations(range(4))
               if all(p[i] != i for i in range(4)))


def binpacking():
    size = [6, 5, 4, 3, 2]
    best = None
    for a in product(range(3), repeat=5):
        loads = [sum(s for s, b in zip(size, a) if b == k) for k in range(3)]
        if all(l <= 10 for l in loads):
            used = sum(1 for l in loads if l > 0)
            if best is None or used < best[0]:
                best = (used, a)
    return best


def bounded():
    # x continuous in [-5,5], y continuous in [-3,2], z integer in [-4,4]:
    # for each z the LP in (x, y) is solved at a vertex of its 2-D polygon; minimise 2x - 3y + z.
    from fractions import Fraction as F
    best = None
    for z in range(-4, 5):
        # constraints: x + y >= -6 - z, x <= 3 + z, -5 <= x <= 5, -3 <= y <= 2
        xs = [F(-5), F(5), F(3 + z)]
        ys = [F(-3), F(2)]
        cands = [(x, y) for x in xs for y in ys]
        cands += [(F(-6 - z) - y, y) for y in ys] + [(x, F(-6 - z) - x) for x in xs]
        for x, y in cands:
            if -5 <= x <= 5 and -3 <= y <= 2 and x + y >= -6 - z and x - z <= 3:
                v = 2 * x - 3 * y + z
                if best is None or v < best[0]:
                    best = (v, x, y, z)
    return best


if __name__ == "__main__":
    for f in [knapsack, assignment, facility, independent, integer_lp, setcover, noselfloop, binpacking, bounded]:
        print(f.__name__, f())
