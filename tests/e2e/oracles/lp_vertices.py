"""Independent oracle for the small LPs of tests/e2e: exact vertex enumeration with fractions.

Each model is written out by hand below as rows `coefs <= rhs` (>= rows are negated, == rows appear
as two rows); the optimum of a bounded feasible LP is attained at a vertex, i.e. at a point where n
linearly independent rows are tight. Used once to find the expected objectives; not run in CI."""
from fractions import Fraction as F
from itertools import combinations


def solve(A, b):
    n = len(A)
    M = [[F(x) for x in row] + [F(r)] for row, r in zip(A, b)]
    for col in range(n):
        piv = next((r for r in range(col, n) if M[r][col] != 0), None)
        if piv is None:
            return None
        M[col], M[piv] = M[piv], M[col]
        for r in range(n):
            if r != col and M[r][col] != 0:
                f = M[r][col] / M[col][col]
                M[r] = [a - f * c for a, c in zip(M[r], M[col])]
    return [M[i][n] / M[i][i] for i in range(n)]


def best(c, rows, maximize=False):
    n = len(c)
    bestv, bestx = None, None
    for combo in combinations(range(len(rows)), n):
        x = solve([rows[i][0] for i in combo], [rows[i][1] for i in combo])
        if x is None:
            continue
        if all(sum(F(a) * xi for a, xi in zip(r, x)) <= F(rhs) for r, rhs in rows):
            v = sum(F(ci) * xi for ci, xi in zip(c, x))
            if bestv is None or (v > bestv if maximize else v < bestv):
                bestv, bestx = v, x
    return bestv, bestx


def ge(coefs, rhs):
    return ([-a for a in coefs], -rhs)


def le(coefs, rhs):
    return (coefs, rhs)


def nonneg(n):
    return [ge([1 if j == i else 0 for j in range(n)], 0) for i in range(n)]


if __name__ == "__main__":
    # diet: bread, milk, cheese
    v, x = best([F(1, 2), F(4, 5), 2], [ge([2, 3, 8], 10), ge([1, 4, 6], 12)] + nonneg(3))
    print("diet", v, float(v), x)

    # transport: ship[north][a,b,c], ship[south][a,b,c]
    rows = [le([1, 1, 1, 0, 0, 0], 20), le([0, 0, 0, 1, 1, 1], 30),
            ge([1, 0, 0, 1, 0, 0], 10), ge([0, 1, 0, 0, 1, 0], 25), ge([0, 0, 1, 0, 0, 1], 15)] + nonneg(6)
    v, x = best([8, 6, 10, 9, 12, 13], rows)
    print("transport", v, float(v), x)

    # inventory: produce[1..4], stock[1..4]
    eq = [([1, 0, 0, 0, -1, 0, 0, 0], 30),      # produce1 - stock1 = demand1 - initial = 30
          ([0, 1, 0, 0, 1, -1, 0, 0], 70),      # stock1 + produce2 - stock2 = 70
          ([0, 0, 1, 0, 0, 1, -1, 0], 30),
          ([0, 0, 0, 1, 0, 0, 1, -1], 60)]
    rows = [le(a, b) for a, b in eq] + [ge(a, b) for a, b in eq]
    rows += [le([1 if j == t else 0 for j in range(8)], 60) for t in range(4)] + nonneg(8)
    v, x = best([5, 7, 6, 9, 1, 1, 1, 1], rows)
    print("inventory", v, float(v), x)

    # network: arcs sa, sb, ab, at, bt; conservation out - in = supply (s 8, a 0, b 0, t -8)
    eq = [([1, 1, 0, 0, 0], 8), ([-1, 0, 1, 1, 0], 0), ([0, -1, -1, 0, 1], 0), ([0, 0, 0, -1, -1], -8)]
    rows = [le(a, b) for a, b in eq] + [ge(a, b) for a, b in eq]
    rows += [le([1 if j == k else 0 for j in range(5)], cap) for k, cap in enumerate([6, 10, 4, 5, 9])] + nonneg(5)
    v, x = best([2, 5, 1, 6, 2], rows)
    print("network", v, float(v), x)

    # production: chairs, tables, desks
    v, x = best([45, 80, 110], [le([5, 20, 25], 400), le([10, 15, 20], 450)] + nonneg(3), maximize=True)
    print("production", v, float(v), x)

    # blending: veg1, veg2, oil1
    rows = [le([1, 1, 1], 100), ge([1, 1, 1], 100), le([F("8.8"), F("6.1"), 2], 600),
            ge([F("8.8"), F("6.1"), 2], 300), le([1, 1, 0], 70)] + nonneg(3)
    v, x = best([110, 120, 130], rows)
    print("blending", v, float(v), x)

    # keyed: design, build, test; objective 100 + ...
    rows = [le([1, 0, 0], 10), le([0, 1, 0], 30), le([0, 0, 1], 15), le([1, 1, 1], 40)] + nonneg(3)
    v, x = best([5, 3, 4], rows, maximize=True)
    print("keyed", 100 + v, float(100 + v), x)
