"""End-to-end models of conditions over wide boxes and variables without bounds, worked out here:
a continuous point pinned by equalities, and the models whose optimum lies beyond any bound a
missing one would suggest."""
from fractions import Fraction as F
from itertools import product

from oracle import Result, best, by_hand


@by_hand("pinned_wide_box")
def pinned_wide_box():
    # x == 2 and z == x + 1 pin z at 3 > 2, so the implication asks y <= 1; y is maximised.
    x = 2
    z = x + 1
    assert z > 2
    return Result("OPTIMAL", min(10, 1))


@by_hand("pinned_wide_box_false")
def pinned_wide_box_false():
    # 2u == 4 and z - u == 0.5 pin z at 2.5 < 3: the antecedent is false, y may sit at 0.
    u = F(4, 2)
    z = u + F(1, 2)
    assert not z >= 3
    return Result("OPTIMAL", 0)


@by_hand("lattice_count")
def lattice_count():
    # 1.000001 * x > 2.000003 holds for whole x from 3 on. Lowering any x[i] above 4 to 4 keeps
    # every count and the bonus (x[1] >= 4) and lowers the objective, so x in 0..4 suffices.
    a, t = F("1.000001"), F("2.000003")
    pts = product(range(0, 5), repeat=3)
    return best(pts, lambda x: sum(x) - (x[0] >= 4), lambda x: sum(a * v > t for v in x) >= 2)


@by_hand("assumed_bound_unbounded")
def assumed_bound_unbounded():
    # v = 6 satisfies the disjunction for every w; w has no bound and the objective is w - 6.
    return Result("UNBOUNDED")


@by_hand("assumed_bound_beyond")
def assumed_bound_beyond():
    # w <= 1.5e6 + u and u <= w / 2 give w <= 1.5e6 + w / 2, so w <= 3e6 (u = 1.5e6 attains it).
    # w <= 20 allows v = 0 (objective 20); otherwise v >= 6 and w - v is at most 3e6 - 6.
    w_max = F(3000000)
    assert w_max - F(w_max) / 2 == 1500000
    return Result("OPTIMAL", max(20 - 0, int(w_max) - 6))


@by_hand("assumed_bound_cut_infeasible")
def assumed_bound_cut_infeasible():
    # w <= -2e6 makes w >= 5 false, so v >= 6; v = 6 with w = -2e6 is feasible.
    w = -2000000
    assert not w >= 5
    return Result("OPTIMAL", 6)


@by_hand("assumed_bound_cut_unbounded")
def assumed_bound_cut_unbounded():
    # With v = 6 every w <= -2e6 is feasible and w + v has no lower limit.
    return Result("UNBOUNDED")


@by_hand("assumed_bound_cut_worse")
def assumed_bound_cut_worse():
    # w <= -3e6 and w >= -1.5e6 exclude each other. Left of the first true: the second's left is
    # false, t >= 2 (cost 2). Left of the second true: v >= 6 (cost 6). Neither: cost 8.
    costs = []
    for first, second in [(True, False), (False, True), (False, False)]:
        costs.append((0 if first else 6) + (0 if second else 2))
    return Result("OPTIMAL", min(costs))


@by_hand("assumed_bound_count_equality")
def assumed_bound_count_equality():
    # Above 10 neither comparison holds (w <= 8 false, w == 10 false); w = 10 makes the second true.
    assert not any((w <= 8) + (w == 10) >= 1 for w in range(11, 100))
    return Result("OPTIMAL", 10)


@by_hand("assumed_bound_rows_cut_nothing")
def assumed_bound_rows_cut_nothing():
    # x <= u + 4 + 4i and 2u <= x give x <= 8 + 8i (u = x / 2 attains it). Each i either keeps
    # x[i] < 5 with y[i] = 0 (gain below 5) or pays y[i] = 1 for x[i] = 8 + 8i (gain 5 + 8i >= 13).
    return Result("OPTIMAL", sum(max(F(5), F(8 + 8 * i) - 3) for i in range(1, 41)))


@by_hand("wide_scaled_numerics")
def wide_scaled_numerics():
    # y and n only cost; at y = n = 0 the disjunction's second side holds (0.2325 <= 0.2325),
    # 0.39812 x > -355959.86661 for every x >= 0, and 0.000002 x > 0.027848 from x = 13925 on.
    assert F("0.2325") * 1 <= F("0.2325")
    x = 13925
    assert F("0.000002") * x > F("0.027848") and not F("0.000002") * (x - 1) > F("0.027848")
    return Result("OPTIMAL", 2)


@by_hand("integrality_slip_equality")
def integrality_slip_equality():
    # n < 999999.99... keeps the last constraint true for small n. In the count, n <= 221444
    # holds for small n, and one more is b (cost 2) or n - 1 == y (n = 1, y = 0: cost 0.5); y and
    # n only cost, so n = 0 with b = 1 (2) or n = 1 with y = 0 (0.5) are the candidates.
    y, n, b = 0, 1, 0
    assert F("1.61159") * n < F("1611585.16523")
    assert (-F("1.93225") * n >= -F("427887.10125")) + 2 * b + (n - 1 == y) >= 2
    assert not (-F("1.93225") * 0 >= -F("427887.10125")) + 0 + (0 - 1 == 0) >= 2
    return Result("OPTIMAL", y + F(1, 2) * n + 2 * b)


@by_hand("integrality_slip_tiny")
def integrality_slip_tiny():
    # x == y costs 0.31623 * 871929 at least (y >= 852021.117072 / 0.977168 = 871929 exactly);
    # apart, the cheapest points are y = 1 (0.31623) and x = 1 (0.5).
    assert F("852021.117072") / F("0.977168") == 871929
    costs = [F("0.31623") * 871929, F("0.31623"), F("0.5")]
    return Result("OPTIMAL", min(costs))


@by_hand("wide_indicator_presolve")
def wide_indicator_presolve():
    # v = 3 and z = 0 (z == v - 3 >= 0), so 0.73289 * z >= 0.73289 is false; b = 1. The objective
    # is 7 - 2 * first - 2 * second. first holds up to x = 758775 and second from x = -854, so
    # one of them holds at every x, and 5 is the most.
    first = lambda x: F("1.18503") * x <= F("899171.13825")
    second = lambda x: -F("0.781926") * x < F("668.546724")
    assert not first(758776) and first(758775) and second(-854) and not second(-855)
    x, y = -855, -872
    assert -F("0.000007") * x - F("0.000005") * y >= -F("7.625913")
    assert -F("1.994796") * y + F("1.098491") * x <= F("139133.81281")
    return Result("OPTIMAL", 1 + 2 * 3 - 2 * first(x) - 2 * second(x))


@by_hand("assumed_bound_slipped_unbounded")
def assumed_bound_slipped_unbounded():
    # The three comparisons of the count as thresholds on y (exact fractions): at most one holds
    # anywhere in y's box -585..999999, so the count never reaches two.
    assert F("5.99997") / F("0.000006") == 999995  # first: y <= 999995
    assert F("1355714.57712") / F("1.35572") == 999996  # second: y >= 999996
    assert F("-603.3466255") / F("1.030481") == F(-1171, 2)  # third: y < -585.5
    return Result("INFEASIBLE")


@by_hand("implied_bound_tiny_coefficient")
def implied_bound_tiny_coefficient():
    # 0.51871 * n >= 518.710002 - 0.000001 * y >= 518.709002 needs n = 1000 (999 falls short);
    # then 0.000001 * y >= 0.000002 is y >= 2. At n = 1000, 1.94295 * n < 1939.064095 fails, so
    # -(0.723544 * y) > -2.170632 must hold: y < 3. With y = 2 the last disjunction holds from
    # x >= 998052 on, so x = 10^6 is the most.
    assert F("0.51871") * 999 + F("0.000001") * 1000 < F("518.710002")
    n, y, x = 1000, 2, 1000000
    assert F("0.000001") * y + F("0.51871") * n >= F("518.710002")
    assert F("0.000001") * (y - 1) + F("0.51871") * n < F("518.710002")
    assert not F("1.94295") * n < F("1939.064095")
    assert -F("0.723544") * y > -F("2.170632") and not -F("0.723544") * 3 > -F("2.170632")
    assert x + F("1.94828") * n >= F("1000000.002")
    return Result("OPTIMAL", F(1, 2) * x + n)


@by_hand("condition_mixed_magnitudes")
def condition_mixed_magnitudes():
    # For each y, b = 1 costs the least x that meets the threshold (none within 0..10^6 where
    # y <= 1), b = 0 the least x that misses it (x = 0 where y * 10^4 misses it already).
    a, t = F("0.00000095367431640625"), F("20000.00000476837158203125")
    values = []
    for y in range(0, 10001):
        need = max(0, -((10000 * y - t) // a))  # the least whole x with a x + 10^4 y >= t
        if need <= 1000000:
            values.append(1000 - need - 100 * y)
        if 10000 * y < t:
            values.append(-100 * y)
    return Result("OPTIMAL", max(values))


@by_hand("condition_mixed_magnitudes_wide")
def condition_mixed_magnitudes_wide():
    # From y = 3 on, 10^4 y >= 30000 meets the threshold at x = 0, so b = 1 at x = 0 is worth
    # 1000 - 100 y <= 700, and b = 0 there cannot hold; each such y is worth at most 700, less for
    # larger y. Below, at y = 2 the condition needs a x >= t - 20000 = 5 a, so x >= 5 (b = 1:
    # 1000 - 5 - 200), and x = 0 misses it (b = 0: -200); at y <= 1 it needs a x >= t - 10000,
    # x >= 10^4 * 2^20 + 5 > 10^6, so b = 0 (x = 0: -100 y).
    a, t = F("0.00000095367431640625"), F("20000.00000476837158203125")
    assert a == F(1, 2 ** 20) and t == 20000 + 5 * a
    assert 10000 * 3 >= t and 10000 * 2 < t
    assert a * 5 + 10000 * 2 >= t and a * 4 + 10000 * 2 < t
    assert a * 1000000 + 10000 * 1 < t and (t - 10000) / a == 10000 * 2 ** 20 + 5
    values = [1000 - 100 * 3, 1000 - 5 - 100 * 2, -100 * 2, -100 * 1, 0]
    return Result("OPTIMAL", max(values))


@by_hand("margin_count_wide_box")
def margin_count_wide_box():
    # x = 0: no x[i] >= 2 holds, the count 0 is at most 1; every x[i] >= 0 bounds the sum by 0.
    x = [F(0)] * 3
    assert sum(1 for v in x if v >= 2) <= 1
    return Result("OPTIMAL", sum(x))


@by_hand("margin_fixed_charge_wide")
def margin_fixed_charge_wide():
    # Product 3 must be made in 120 >= 100 units: its charge is paid whatever else. Beyond the
    # demands the total asks 317 - 307 = 10 more units; products 1 and 2 take them below 100
    # (95 + a < 100 and 92 + b < 100 with a + b = 10, e.g. a = 4, b = 6) at unit cost 2, the
    # least of the three. No point pays less: every unit beyond a demand costs at least 2,
    # product 3 costs 3 a unit and pays 50, and the charge of product 1 or 2 only adds.
    cost, demand, total = [2, 2, 3], [95, 92, 120], 317
    a, b = 4, 6
    x = [demand[0] + a, demand[1] + b, demand[2]]
    assert sum(x) >= total and x[0] < 100 and x[1] < 100 and x[2] >= 100
    charges = sum(50 for v in x if v >= 100)
    least = sum(c * d for c, d in zip(cost, demand)) + 2 * (total - sum(demand)) + 50
    value = sum(c * v for c, v in zip(cost, x)) + charges
    assert value == least
    return Result("OPTIMAL", value)
