"""Independent oracle for the constraint-form models of tests/e2e (forms_*.mod): implications,
counts and weighted sums of comparisons, 0/1 variables tied to thresholds, "!=" and relations of
conditions. Every integer point of each model is enumerated and its constraints read with
Python's own comparisons and and/or/not (a count is the sum of Python's True/False); thresholds
stay as written (Fraction for the fractional ones), so no rounding is assumed. The models are
restated by hand from their text. Run as a program it prints every optimum and the optimal points.
"""
from fractions import Fraction as F
from itertools import product

from oracle import Result, by_hand, enumerations, imp
from oracle import optimal_points as best


def rng(lo, hi):
    return range(lo, hi + 1)


def imp_boundary():
    pts = [(x, y) for x, y in product(rng(0, 10), rng(0, 8)) if x <= 3 and imp(x >= 3, y <= 5)]
    return best(pts, lambda p: 2 * p[0] + p[1], True)


def imp_truth_column():
    pts = [(x, y) for x, y in product(rng(0, 10), rng(0, 10)) if imp(x >= 3, y <= 5)]
    return best(pts, lambda p: p[0] + p[1], True)


def imp_strict():
    pts = [(x, y) for x, y in product(rng(0, 10), rng(0, 8)) if x <= 4 and imp(x > 3, y <= 5)]
    return best(pts, lambda p: 2 * p[0] + p[1], True)


def imp_less():
    pts = [p for p in product(rng(0, 6), rng(0, 6), rng(0, 3), rng(0, 3), rng(0, 4))
           if imp(p[0] < 3, p[1] >= 4) and imp(p[2] + p[3] <= 2, p[4] >= 3)
           and p[0] + p[2] + p[3] >= 1]
    return best(pts, lambda p: p[0] + p[1] + 2 * p[4] + p[2] + p[3], False)


def imp_eq_antecedent():
    pts = [(x1, x2, y1, y2) for x1, x2, y1, y2 in product(rng(0, 3), rng(3, 10), rng(0, 8), rng(0, 8))
           if imp(x1 == 3, y1 <= 5) and imp(x2 == 3, y2 <= 5)]
    return best(pts, lambda p: p[0] + p[2] + p[3] - p[1], True)


def imp_eq_consequent():
    pts = [(x, y, z1, z2) for x, y, z1, z2 in product(rng(0, 3), rng(0, 3), rng(0, 5), rng(0, 5))
           if x - y >= 1 and imp(x - y == 1, z1 == 2) and imp(x == y + 1, z2 == 2)]
    return best(pts, lambda p: p[2] - p[3] - 6 * p[0] + 6 * p[1], True)


def imp_bigm_sum():
    pts = [(x, y) for x in rng(0, 2) for y in product(rng(0, 10), repeat=3)
           if imp(x == 0, sum(y) <= 1)]
    return best(pts, lambda p: sum(p[1]) - 5 * p[0], True)


def imp_bigm_terms():
    pts = [(x, y1, y2) for x, y1, y2 in product(rng(0, 3), rng(0, 5), rng(0, 5))
           if imp(x >= 2, 2 * y1 - 3 * y2 >= 4)]
    return best(pts, lambda p: 2 * p[1] - 3 * p[2] + p[0], False)


def imp_bool_antecedent():
    pts = [p for p in product(rng(0, 1), rng(0, 1), rng(0, 5), rng(0, 5), rng(0, 4))
           if imp(p[0], p[2] <= 2) and imp(not p[1], p[3] >= 3) and imp(p[1], p[4] <= 1)]
    return best(pts, lambda p: 4 * p[0] + p[2] + 3 * p[1] - p[3] + 3 * p[4], True)


def imp_forall_filter():
    w, t = [3, 0, 2, 1], [2, 1, 3, 2]
    pts = [(x, y) for x in product(rng(0, 3), repeat=4) for y in product(rng(0, 2), repeat=4)
           if all(imp(x[i] >= t[i], y[i] == 0) for i in range(4) if w[i] > 0)]
    return best(pts, lambda p: sum(p[0][i] + 2 * p[1][i] for i in range(4)), True)


def imp_literal():
    pts = [p for p in product(rng(0, 4), repeat=4)
           if imp(p[0] >= 2, p[1] >= 2) is not True and imp(p[2] <= 1, p[3] <= 1)]
    return best(pts, lambda p: p[0] - p[1] + p[2] - p[3], False)


def imp_literal_false():
    pts = [(x, y, pp, z) for x, y, pp, z in product(rng(0, 4), rng(0, 4), rng(0, 1), rng(0, 3))
           if not imp(x <= 2, y <= 1) and not imp(pp, z <= 1) and imp(y >= 3, x >= 4)]
    return best(pts, lambda p: p[1] - p[0] + 2 * p[2] + p[3], True)


def imp_negative_bounds():
    pts = [(x, y, z) for x, y, z in product(rng(-3, 3), rng(-2, 4), rng(-4, -1))
           if imp(x >= -1, y <= -1) and imp(-x - z >= 4, y >= 3) and imp(y + z == 1, x <= -2)]
    return best(pts, lambda p: p[0] + p[1] + p[2], True)


def imp_conj_antecedent():
    pts = [p for p in product(rng(0, 3), rng(0, 3), rng(0, 3), rng(0, 1), rng(0, 1))
           if imp(p[0] >= 2 and p[1] >= 2, p[2] >= 3) and imp(p[3], p[0] <= 1 and p[4] == 1)]
    return best(pts, lambda p: p[0] + p[1] - 2 * p[2] + 3 * p[3] - p[4], True)


def imp_count():
    pts = [(x, y, b, u) for x in product(rng(0, 2), repeat=3) for y in rng(0, 3)
           for b in rng(0, 1) for u in product(rng(0, 1), repeat=3)
           if imp(sum(xi >= 1 for xi in x) >= 2, y <= 1) and imp(b, sum(ui >= 1 for ui in u) >= 2)]
    return best(pts, lambda p: sum(p[0]) + 2 * p[1] + 3 * p[2] - sum(p[3]), True)


def count_ops():
    # The five arrays are independent: each is enumerated on its own and the optima added.
    d3 = list(product(rng(0, 3), repeat=3))
    parts = [
        (lambda a: sum(ai >= 2 for ai in a) > 1, 1),
        (lambda b: sum(bi >= 1 for bi in b) < 2, -1),
        (lambda c: sum(ci <= 1 for ci in c) <= 1, 1),
        (lambda d: sum(di == 2 for di in d) == 2, -1),
        (lambda e: sum(ei > 1 for ei in e) >= 2, 1),
    ]
    total = 0
    for ok, sign in parts:
        total += min(sign * sum(v) for v in d3 if ok(v))
    return total, []


def count_fractional():
    d4 = lambda hi: list(product(rng(0, hi), repeat=4))  # noqa: E731
    x = min(sum(v) for v in d4(1) if sum(vi >= 1 for vi in v) >= F("2.5"))
    y = max(sum(v) for v in d4(2) if sum(vi >= 1 for vi in v) <= F("1.5"))
    z = min(sum(v) for v in d4(1) if sum(vi >= 1 for vi in v) > F("1.5"))
    w = max(sum(v) for v in d4(1) if sum(vi >= 1 for vi in v) < F("2.5"))
    return x - y + z - w, []


def count_filter():
    groups = ["a", "b", "c"]
    items = [1, 2, 3, 4, 5]
    grp = dict(zip(items, ["a", "a", "b", "b", "a"]))
    lvl = dict(zip(groups, [2, 3, 1]))
    need = dict(zip(groups, [2, 1, 0]))
    cost = dict(zip(items, [3, 2, 1, 4, 1]))
    pts = []
    for xs in product(rng(0, 3), repeat=5):
        x = dict(zip(items, xs))
        if not all(sum(x[i] >= lvl[g] for i in items if grp[i] == g) >= need[g] for g in groups):
            continue
        if not all(sum(x[i] >= 1 for i in items if grp[i] == g and cost[i] > 1) <= 1
                   for g in groups if need[g] > 0):
            continue
        pts.append(x)
    return best(pts, lambda x: sum(cost[i] * x[i] for i in items), False)


def count_empty():
    pts = [x for x in product(rng(0, 2), repeat=3)
           if sum(x[i - 1] >= 1 for i in rng(1, 3) if i > 3) >= 1]
    return best(pts, sum, False)


def bool_count():
    pts = [(x, y, z, b1, b2, b3) for x in product(rng(0, 3), repeat=3)
           for y in product(rng(0, 1), repeat=3) for z in product(rng(0, 1), repeat=3)
           for b1, b2, b3 in product(rng(0, 1), repeat=3)
           if b1 == (sum(v >= 2 for v in x) >= 2) and b2 == (sum(v >= 1 for v in y) > 1)
           and b3 == (sum(v >= 1 for v in z) >= F("2.5")) and sum(z) >= 2]
    return best(pts, lambda p: 5 * p[3] - sum(p[0]) + sum(p[1]) - 4 * p[4] + 3 * p[5] - sum(p[2]),
                True)


def bool_count_bounds():
    k0 = [0, 1, 4]
    pts = []
    for x in product(rng(0, 2), repeat=3):
        for high, low in product(rng(0, 1), repeat=2):
            for c in product(rng(0, 1), repeat=3):
                if high != (sum(v >= 1 for v in x) > 3) or low != (sum(v >= 2 for v in x) >= 0):
                    continue
                if not all(c[k] == (sum(v >= 1 for v in x) >= k0[k]) for k in range(3) if k0[k] <= 3):
                    continue
                if not all(c[k] == 0 for k in range(3) if k0[k] > 3):
                    continue
                pts.append((x, high, low, c))
    return best(pts, lambda p: 4 * p[1] - 4 * p[2] + 2 * sum(p[3]) - sum(p[0]), True)


def weighted_sum():
    w, cost = [2, 3, 4], [1, 3, 2]
    pts = [(x, y) for x in product(rng(0, 3), repeat=3) for y in product(rng(0, 2), repeat=3)
           if sum(w[i] * (x[i] >= 2) for i in range(3)) >= 5
           and sum((y[i] >= 1) * w[i] for i in range(3)) <= 6]
    return best(pts, lambda p: sum(cost[i] * p[0][i] for i in range(3)) - sum(p[1]), False)


def weighted_thresholds():
    w = [F("1.5"), F(2), F("2.5"), F(1)]
    xs = list(product(rng(0, 2), repeat=4))
    bs = list(product(rng(0, 1), repeat=4))
    zs = list(product(rng(0, 3), repeat=4))
    # Each constraint reads only some of the variables: its truth is worked out once for each of
    # their values (81, 16 and 81 x 256 of them), not again for each of the 331,776 points, whose
    # every one is still enumerated below.
    first = {x: sum(w[i] * (x[i] >= 2) for i in range(4)) < F("4.5") for x in xs}
    second = {b: sum(w[i] * (b[i] == 1) for i in range(4)) == F("3.5") for b in bs}
    third = {(x, z): sum(w[i] * (z[i] + x[i] >= 3) for i in range(4)) > 4 for x in xs for z in zs}
    pts = [(x, b, z) for x in xs for b in bs for z in zs
           if first[x] and second[b] and third[x, z]]
    return best(pts, lambda p: sum(p[0][i] + 2 * p[1][i] - p[2][i] for i in range(4)), True)


def weighted_forall():
    shifts = ["day", "night"]
    staff = [1, 2, 3, 4]
    skill = dict(zip(staff, [3, 1, 2, 2]))
    minskill = dict(zip(shifts, [4, 3]))
    first = dict(zip(shifts, [1, 2]))
    pts = []
    for hs in product(rng(0, 2), repeat=8):
        h = {(s, p): hs[4 * k + j] for k, s in enumerate(shifts) for j, p in enumerate(staff)}
        if all(sum(skill[p] * (h[s, p] >= 2) for p in staff if p >= first[s]) >= minskill[s]
               for s in shifts):
            pts.append(h)
    return best(pts, lambda h: sum(h.values()), False)


def bool_threshold():
    pts = [t for t in product(rng(0, 1), repeat=8)
           for p, q, r, a, b, c, d, e in [t]
           if a == (p + q + r >= 2) and b == (p + q + 1 >= 1) and c == (p + q >= 3)
           and d == (q + r >= F("0.5")) and e == (r + r >= 2)]
    return best(pts, lambda t: 3 * t[3] - 2 * t[0] - t[1] - t[2] + 2 * t[4] - 2 * t[5] + 3 * t[6]
                + 2 * t[7], True)


def ne_bool():
    pts = [t for t in product(rng(0, 1), repeat=5)
           for p, q, r, s, u in [t]
           if p != q and r != 0 and 1 != s and u != 1 and q != 2]
    return best(pts, lambda t: 3 * t[0] + 2 * t[1] - t[2] + 4 * t[3] - 2 * t[4], True)


def ne_int():
    pts = [t for t in product(rng(0, 3), rng(0, 3), rng(2, 4), rng(-2, 2), rng(-2, 2))
           for x, y, z, u, v in [t]
           if x != y and x + y != 5 and z != 2 and u - 2 * v != 4 and u + v != 1]
    return best(pts, lambda t: t[0] + t[1] - t[2] + 2 * t[3] - t[4], True)


def ne_forall():
    fixed = [0, 3, 0, 0]
    pts = [s for s in product(rng(1, 4), repeat=4)
           if all(s[i] != s[j] for i in range(4) for j in range(4)
                  if i < j and not (i == 0 and j == 3))
           and all(s[i] == fixed[i] for i in range(4) if fixed[i] > 0)]
    return best(pts, lambda s: 4 * s[0] + 3 * s[1] + 2 * s[2] + s[3], True)


def bool_equal():
    pts = [t for t in product(rng(0, 1), rng(0, 1), rng(0, 1), rng(0, 1), rng(0, 5), rng(0, 5))
           for b, c, d, k, x, y in [t]
           if b == c and b == (x <= 3) and (y >= 2) == d and k == (x + y >= 6)]
    return best(pts, lambda t: 2 * t[0] - t[1] + 3 * t[2] + t[4] - t[5] - 2 * t[3], True)


def bool_relation():
    # A condition inside arithmetic or an ordering is its truth value, 1 or 0.
    pts = [t for t in product(rng(0, 1), rng(0, 1), rng(0, 1), rng(0, 4), rng(0, 4), rng(0, 4))
           for v, w, u, x, y, z in [t]
           if v <= int(x <= y) and w >= int(x >= 3) and int(z >= 2) <= u and 1 <= int(x + z >= 2)]
    return best(pts, lambda t: 3 * t[0] + t[3] - t[4] - 2 * t[1] + t[5] - 2 * t[2], True)


def andor_literals():
    pts = [t for t in product(rng(0, 1), repeat=8)
           for p, q, r, s, u_t, u, v, w in [t]
           if (p == 1 and q == 0) and not (r == 1 and s == 0) and (u_t == 0 or u == 1)
           and not (v == 1 or w == 1)]
    return best(pts, lambda t: t[0] + 2 * t[1] + t[2] + t[3] - t[4] + 3 * t[5] + 2 * t[6] + t[7],
                True)


def andor_false_one():
    pts = [t for t in product(rng(0, 5), repeat=6)
           for x, y, u, v, s, t_ in [t]
           if not (x <= 3 or y >= 2) and not (u <= 1 and v >= 3) and (s <= 2 or t_ <= 1)
           and u + v >= 5]
    return best(pts, lambda t: t[0] + t[1] - t[2] - t[3] + t[4] + t[5], True)


def conj_disj():
    pts = [t for t in product(rng(0, 6), repeat=5)
           for x, y, z, u, v in [t]
           if (x <= 1 or y >= 5 or z == 3) and x + y + z >= 9 and y + z <= 7
           and (u >= 2 and v <= u - 2) and u + 2 * v <= 10 and ((x == 6 or z <= 2) and u <= 5)]
    return best(pts, lambda t: t[0] + t[1] + t[2] + t[3] - t[4], True)


def truth_literal():
    pts = [t for a in product(rng(0, 3), repeat=3) for b in product(rng(0, 3), repeat=3)
           for x, y, p, q in product(rng(0, 4), rng(0, 4), rng(0, 1), rng(0, 1))
           for t in [(a, b, x, y, p, q)]
           if all((a[i] <= b[i]) is False for i in range(3)) and (x >= 2) is True
           and (not (x == y)) is True and (not p) is False and (not (not q)) is False
           and (not (y >= 4)) is True]
    return best(pts, lambda t: sum(t[0][i] - t[1][i] for i in range(3)) + t[2] - t[3] + 2 * t[4]
                - 3 * t[5], False)


def not_literal():
    cap = [2, 0, 3, 1]
    pts = [(x, y) for x in product(rng(0, 4), repeat=4) for y in product(rng(0, 4), repeat=4)
           if all(not (x[i] > cap[i]) for i in range(4) if cap[i] > 0)
           and all(not (y[i] < 1 or y[i] > x[i]) for i in range(4) if cap[i] > 0)
           and all((not (x[i] + y[i] <= 2)) is False for i in range(4) if cap[i] == 0)]
    return best(pts, lambda p: sum(p[0][i] + p[1][i] for i in range(4)), True)


def ne_logic():
    pts = [t for t in product(rng(0, 4), rng(0, 4), rng(0, 4), rng(0, 1), rng(0, 4))
           for x, y, z, b, u in [t]
           if (x != 4 or y <= 1) and (x != y or z == 1) and imp(x != 3, z <= 2)
           and imp(b, u != 4) and u + z <= 6]
    return best(pts, lambda t: t[0] + t[1] + t[2] + 3 * t[3] + t[4], True)


def count_shared():
    pts = [(y, z, w) for y, z, w in product(rng(0, 4), repeat=3)
           if sum(y >= 2 for i in rng(1, 3)) >= 2 and sum((i - 2) * (z >= 1) for i in rng(1, 3)) == 0
           and sum(i * (w >= 1) for i in rng(1, 3)) <= 5]
    return best(pts, lambda p: p[0] - p[1] - p[2], False)


ORACLES = {
    "forms_imp_boundary": imp_boundary,
    "forms_imp_strict": imp_strict,
    "forms_imp_truth_column": imp_truth_column,
    "forms_imp_less": imp_less,
    "forms_imp_eq_antecedent": imp_eq_antecedent,
    "forms_imp_eq_consequent": imp_eq_consequent,
    "forms_imp_bigm_sum": imp_bigm_sum,
    "forms_imp_bigm_terms": imp_bigm_terms,
    "forms_imp_bool_antecedent": imp_bool_antecedent,
    "forms_imp_forall_filter": imp_forall_filter,
    "forms_imp_literal": imp_literal,
    "forms_imp_literal_false": imp_literal_false,
    "forms_imp_negative_bounds": imp_negative_bounds,
    "forms_imp_conj_antecedent": imp_conj_antecedent,
    "forms_imp_count": imp_count,
    "forms_count_ops": count_ops,
    "forms_count_fractional": count_fractional,
    "forms_count_filter": count_filter,
    "forms_count_empty": count_empty,
    "forms_bool_count": bool_count,
    "forms_bool_count_bounds": bool_count_bounds,
    "forms_weighted_sum": weighted_sum,
    "forms_weighted_thresholds": weighted_thresholds,
    "forms_weighted_forall": weighted_forall,
    "forms_bool_threshold": bool_threshold,
    "forms_ne_bool": ne_bool,
    "forms_ne_int": ne_int,
    "forms_ne_forall": ne_forall,
    "forms_bool_equal": bool_equal,
    "forms_bool_relation": bool_relation,
    "forms_andor_literals": andor_literals,
    "forms_andor_false_one": andor_false_one,
    "forms_conj_disj": conj_disj,
    "forms_truth_literal": truth_literal,
    "forms_not_literal": not_literal,
    "forms_ne_logic": ne_logic,
    "forms_count_shared": count_shared,
}


enumerations(ORACLES)


@by_hand("forms_float_rewrites")
def float_rewrites():
    # x > 2 and y < 5 hold with the margin eps; u != v with v = 4 and u <= 4 leaves u < 4, so
    # u <= 4 - eps; w != 3 with w >= 3 leaves w >= 3 + eps. The objective x - y - u + w presses on
    # each of these four bounds: (2 + eps) - (5 - eps) - (4 - eps) + (3 + eps). The margin of a
    # continuous comparison is max(1e-4, 1e-6 S), S the size of its terms where it meets its
    # threshold; no term here passes 10, so eps = 1e-4.
    eps = F(1, 10**4)
    return Result("OPTIMAL", (2 + eps) - (5 - eps) - (4 - eps) + (3 + eps))


@by_hand("forms_imp_float_boundary")
def imp_float_boundary():
    # x, z and u are fixed at 2.5, 1.5 and 0.5: the first and third antecedents hold, so y <= 1
    # and v <= 1; the strict second one does not, so w keeps its upper bound 3.
    x, z, u = F("2.5"), F("1.5"), F("0.5")
    y = 1 if x >= F("2.5") else 3
    w = 1 if z > F("1.5") else 3
    v = 1 if u == F("0.5") else 3
    return Result("OPTIMAL", y + w + v)


if __name__ == "__main__":
    for f in ORACLES.values():
        opt, points = f()
        print(f.__name__, opt, len(points), points[:3])
