"""End-to-end models whose answer follows directly from their data or bounds, worked out here."""
from fractions import Fraction as F

from oracle import Result, by_hand, trunc_div, trunc_mod


@by_hand("cancelled_row_infeasible")
def cancelled_row_infeasible():
    # Every row's variables cancel, leaving its constants; the instance i = 2, j = 2 of `gone`
    # reads 2 >= 3.
    rows = [0 <= 1] + [0 >= -i for i in range(1, 4)]
    rows += [i >= j + 1 for i in range(1, 4) for j in range(1, i + 1) if j == 2]
    assert not all(rows)
    return Result("INFEASIBLE")


@by_hand("data_only_ne")
def data_only_ne():
    a = 3
    return Result("OPTIMAL", a) if a <= 4 and a != 3 else Result("INFEASIBLE")


@by_hand("data_row_false")
def data_row_false():
    n = 3
    return Result("INFEASIBLE") if not n >= 5 else Result("OPTIMAL", 4)


@by_hand("data_row_true")
def data_row_true():
    # The data rows all hold; x + 1 <= 4 + 0 * n leaves x <= 3 of x in 0..5.
    n = 3
    assert n >= 2 and sum(range(1, n + 1)) == 6 and n != 4 and n < 4
    return Result("OPTIMAL", min(5, 4 + 0 * n - 1))


@by_hand("dependent_var_bounds")
def dependent_var_bounds():
    # No rows: each variable sits on the bound its sign in the objective asks for.
    x = sum(-i for i in range(1, 4))                                  # x[i] at -i
    w = sum(i + j for i in (1, 2) for j in (1, 2))                    # w[i][j] at i + j
    yz = sum(lo - hi for lo, hi in [(-2, 1), (3, 3)])                 # y at lo, z at hi
    return Result("OPTIMAL", x - w + yz + 8.5)


@by_hand("nodata_const")
def nodata_const():
    a, b = 3, 4
    return Result("OPTIMAL", a * b + 1)  # no variables: the objective is a constant


@by_hand("infinite_rhs")
def infinite_rhs():
    # x in 0..inf, y free; the rows with an infinite side never bind, so x = 1 and y = 2.
    return Result("OPTIMAL", -1 - 2)


@by_hand("infinite_rhs_equality")
def infinite_rhs_equality():
    big = 1e308 * 10
    assert big == float("inf")
    # No finite x + 0 equals an infinite number.
    return Result("INFEASIBLE")


@by_hand("infinite_rhs_infeasible")
def infinite_rhs_infeasible():
    big = 1e308 * 10
    assert big == float("inf")
    return Result("INFEASIBLE")  # x <= 5 and x >= inf


@by_hand("int_division")
def int_division():
    a, b = trunc_mod(7, -3), trunc_div(7, -2)       # 1, -3
    c, d = trunc_mod(-7, 3), trunc_div(-8, -3)      # -1, 2
    e, f = trunc_mod(-8, -3), 7 / 2                 # -2, 3.5
    # Each variable in -20..20 is bounded above by one row (all limits lie inside the box).
    return Result("OPTIMAL", (a * 10 + b) + (c * 10 + d) + int(e + f * 2))


@by_hand("int_huge_bounds")
def int_huge_bounds():
    # For a fixed x, y = (2000000000001 - x) // 2 is the best; x + (2000000000001 - x) // 2 does
    # not decrease with x, so x takes its largest value 999999999999.
    x = 999999999999
    return Result("OPTIMAL", x + (2000000000001 - x) // 2)


@by_hand("lattice_plain_row_on_threshold")
def lattice_plain_row_on_threshold():
    # Every coefficient is positive, so the least x goes with n and y at their largest; x is then
    # the least whole number with b * x >= t - a * n - c * y, and here that is met with equality.
    a, b, c, t = F("1.516329"), F("0.000002"), F("0.143103"), F("446369.11043")
    rest = t - a * 200000 - c * 1000000
    x = -((-rest) // b)  # the least whole x with b * x >= rest
    assert b * x == rest
    return Result("OPTIMAL", x)


@by_hand("lattice_threshold_six_places")
def lattice_threshold_six_places():
    # For each y the best x is the largest the row leaves (at most 999999). At y = 10^6 that is
    # 999996; every smaller y gives up 10 per unit for at most 3 more of x (x <= 999999).
    a, b, t = F("1.97472"), F("0.000002"), F("1974721.999992")
    x = min(999999, (t - a * 1000000) // b)
    assert x == 999996 and b * (x + 1) > t - a * 1000000
    return Result("OPTIMAL", x + 10 * 1000000 - 10999990)


@by_hand("long_explicit_sums")
def long_explicit_sums():
    # At least ten of the 0/1 columns are 1, and column i weighs i: the ten lightest, 1 to 10.
    # The alternating row, y[1] - y[2] + y[3] - ... (each pair of parentheses flips the sign of
    # what it holds), is 0 there, within its bound of 8, so it does not cut that point off.
    y = [1 if i <= 10 else 0 for i in range(1, 301)]
    assert sum(y) >= 10
    assert sum(y[i - 1] * (-1) ** (i + 1) for i in range(1, 152)) <= 8
    return Result("OPTIMAL", sum(i * y[i - 1] for i in range(1, 301)))


@by_hand("key_names_beyond_gurobi")
def key_names_beyond_gurobi():
    # The six members are alike but for their names: each alone picks z in 0..3 and w[1], w[2]
    # in 0..1 with z + w[2] <= 3 and w[1] + w[2] <= 1, for z + w[1] + 2 * w[2].
    each = max(z + w1 + 2 * w2 for z in range(4) for w1 in (0, 1) for w2 in (0, 1)
               if z + w2 <= 3 and w1 + w2 <= 1)
    return Result("OPTIMAL", 6 * each)


@by_hand("deeply_nested_foralls")
def deeply_nested_foralls():
    # x[i0] + i21 <= 5 + i1 over i1 = 1 and i21 in 1..2 leaves x[r] <= 4 for both r.
    x = min(5 + 1 - i21 for i21 in (1, 2))
    # The 25-tuples with j0 in 1..2 and each next j in j_prev..2 are the non-decreasing ones:
    # the least j0 + j24 is at all ones.
    tuples = [[1] * (25 - m) + [2] * m for m in range(26)]
    y = min(3 + t[0] + t[24] for t in tuples)
    # z <= 100 + level at every level, and z <= 5 + k0 innermost with k0 = 2 only.
    z = min(min(100 + k for k in range(22)), 5 + 2, 10)
    return Result("OPTIMAL", 2 * min(x, 5) + min(y, 10) + z)


@by_hand("bound_mod_indexed")
def bound_mod_indexed():
    # No rows: each x[i] sits at its upper bound cap[i] mod 3.
    cap = {1: 5, 2: 7}
    return Result("OPTIMAL", sum(trunc_mod(cap[i], 3) for i in (1, 2)))


@by_hand("bound_folds_indexed")
def bound_folds_indexed():
    # No rows, every coefficient 1: each variable sits at its upper bound, each above its lower.
    items = [(1, 5), (2, 7)]
    cap = {"a": 9, "bb": 4}
    x = [(0, trunc_mod(t[1], 3)) for t in items]
    y = [(trunc_div(j, 2), trunc_div(cap[s], j)) for s in cap for j in (1, 2)]
    z = [(0, max(k * 2 for k in range(1, i + 1)) - i) for i in (1, 2, 3)]
    w = [(trunc_mod(-k, 2), k) for _ in (1, 2) for k in (1, 2)]
    boxes = x + y + z + w
    assert all(lo <= hi for lo, hi in boxes)
    return Result("OPTIMAL", sum(hi for _, hi in boxes))
