"""Independent oracle for the models of tests/e2e whose comparisons live on a fine integer lattice
(lattice_*.mod: coefficients with five or six decimal places over integer boxes up to 10^6) and
for conditions in the objective (objective_*.mod). Every integer point is enumerated; decimal
coefficients are read as exact fractions, or as the integers they become times a power of ten
written out by hand, so no rounding and no margin is assumed.
"""
from fractions import Fraction as F
from itertools import product

from oracle import best, enumeration


@enumeration("lattice_one_column")
def lattice_one_column():
    a, t = F("2e-06"), F("1e-05")
    # a * n > t is n > t / a = 5 (exact fractions), so the test runs on whole numbers.
    assert t / a == 5
    pts = (n for n in range(0, 1000001) if n > t / a or n >= 999999)
    return best(pts, lambda n: n)


@enumeration("lattice_decimal_consequent")
def lattice_decimal_consequent():
    # n == 50000; 0.31623 * n > 0.5 * m is 31623 * n > 50000 * m (both sides times 10^5).
    n = 50000
    assert F("0.31623") * 100000 == 31623 and F("0.5") * 100000 == 50000
    pts = ((m, y) for y in (0, 1) for m in range(0, 1000001) if not y or 31623 * n > 50000 * m)
    return best(pts, lambda p: p[0] + 2000000 * p[1], maximize=True)


@enumeration("lattice_equal_sides")
def lattice_equal_sides():
    # n == k leaves k = n; the antecedent 0.31623 * n - 0.31623 * k >= 0.31623 reads, times 10^5,
    # 31623 * n - 31623 * k >= 31623.
    assert F("0.31623") * 100000 == 31623
    pts = ((n, y) for n in range(0, 1000001) for y in (0, 1)
           if not (31623 * n - 31623 * n >= 31623) or y <= 0)
    return best(pts, lambda p: p[1], maximize=True)


@enumeration("objective_conditions")
def objective_conditions():
    pts = [q for q in product(range(0, 4), repeat=3) if sum(q) <= 4]
    return best(pts, lambda q: sum(k <= 1 for k in q) + sum(q) - 3 * (q[0] + q[1] >= 3),
                maximize=True)


@enumeration("objective_strict_count")
def objective_strict_count():
    pts = [x for x in product(range(0, 5), repeat=4) if sum(x) <= 9 and x[0] + x[1] >= 5]
    return best(pts, lambda x: sum(F(5, 2) * (t > 2) for t in x) - sum(x))


@enumeration("lattice_computed_coefficients")
def lattice_computed_coefficients():
    # 2e-06 * (5a - b + b - 6) == 2e-06 * ((2.5c - 2b) / 2), read in exact fractions.
    k, h = F("2e-06"), 6
    pts = [p for p in product((0, 1), repeat=3) if sum(p) <= 3]
    return best(pts, lambda p: 3 * (k * (5 * p[0] - p[1] + p[1] - h)
                                    == k * ((F(5, 2) * p[2] - 2 * p[1]) / 2)) - p[2],
                maximize=True)


@enumeration("lattice_equality_off_lattice")
def lattice_equality_off_lattice():
    # 10^6 * x == 334999999 has no whole solution: b is 0 at every point.
    t = F("334.999999")
    pts = ((x, b) for x in range(330, 341) for b in (0, 1))
    return best(pts, lambda p: 10 * p[1] - p[0], lambda p: p[1] == (p[0] == t), maximize=True)


@enumeration("lattice_equality_disjunct")
def lattice_equality_disjunct():
    # x is fixed at -335; 0.550186 * (x - 1) >= 0.550186 * n is x - 1 >= n (times 10^6 / 550186).
    a, t = F("0.550186"), F("-334.999999")
    pts = ((-335, n) for n in range(-820, 50001))
    return best(pts, lambda p: -p[1], lambda p: not (a * (p[0] - 1) >= a * p[1]) or p[0] == t,
                maximize=True)


@enumeration("lattice_equality_whole")
def lattice_equality_whole():
    a, t, b, u = F("1.19596"), F("196481.87648"), F("1.67431"), F("1589760.69362")
    pts = range(0, 1000000)
    return best(pts, lambda x: F(x, 2), lambda x: not (a * x != t) or -(b * x) <= -u)


@enumeration("lattice_count_scaled_bound")
def lattice_count_scaled_bound():
    a, b, t = F("1.314321"), F("0.000005"), F("65716.050005")
    c, d, u = F("0.000002"), F("0.359205"), F("-91031.790825")
    # y = 1 at x = 50000 is feasible, so the optimum is at most 1; y up to 300000 is enumerated.
    pts = ((x, y) for x in range(49998, 50001) for y in range(0, 300001))
    return best(pts, lambda p: p[1],
                lambda p: (a * p[0] + b * p[1] >= t) + (c * p[0] - d * p[1] < u) >= 1)


@enumeration("objective_condition_pinned_wide")
def objective_condition_pinned_wide():
    # z = 2v - 3 inside 0..10^6 leaves v in 2..6; the condition is z < 0.80444 / 0.20111 = 4.
    a, t = F("0.20111"), F("0.80444")
    pts = (2 * v - 3 for v in range(0, 7) if 0 <= 2 * v - 3 <= 1000000)
    return best(pts, lambda z: F(1, 2) * z + (a * z < t))


@enumeration("lattice_threshold_near_whole")
def lattice_threshold_near_whole():
    # Each comparison decides its column by itself: the least x and the largest y that fit.
    a, t = F("0.75045"), F("183441.498905")
    xs = [x for x in range(0, 1000001) if a * x >= t or x >= 900000]
    ys = [y for y in range(0, 1000001) if a * y < t or y <= 0]
    return best([(min(xs), max(ys))], lambda p: 2 * p[0] - p[1])


@enumeration("lattice_small_denominators")
def lattice_small_denominators():
    # x / 101 - y / 103 < 0 is 103 x < 101 y (both sides times 10403); z >= 11 never holds in
    # 0..10; z < 3.0000000005 read as the exact decimal.
    t = F("3.0000000005")
    pts = ((x, y, z) for x in range(101) for y in range(101) for z in range(11)
           if (F(x, 101) - F(y, 103) < 0 or z >= 11) and z < t)
    return best(pts, lambda p: 103 * p[0] - 101 * p[1] + 1000 * p[2], maximize=True)
