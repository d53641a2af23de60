"""End-to-end models whose comparisons over whole columns have six-decimal coefficients over
wide boxes: rows that, scaled to whole numbers, reach far beyond the columns' own values. Worked
out here in exact fractions of the written decimals."""
from fractions import Fraction as F
from math import ceil, floor

from oracle import Result, by_hand


@by_hand("lattice_target_bonus")
def lattice_target_bonus():
    # samples >= 0 and the bonus (3, at most once) bound the objective below by -3. With
    # samples = 0 the target needs full >= 26209.580028 / 0.895409, so 29272 at least, within
    # 0..50000; the implication then asks full >= 3.349986, which 29272 meets.
    full_t, target, min_load, pallets = F("0.895409"), F("26209.580028"), F("3.349986"), 50000
    full = ceil(target / full_t)
    assert full == 29272 and full <= pallets
    assert full_t * full >= target and full_t * (full - 1) < target
    assert full >= min_load
    return Result("OPTIMAL", 0 - 3)


@by_hand("lattice_count_target")
def lattice_count_target():
    # y >= 0 and the bonus (2, at most once) bound the objective below by -2. At y = 0 each
    # comparison asks x beyond its threshold over its coefficient: the count needs the first two,
    # the bonus the third; the largest of the three least x is within 0..10^6.
    least = []
    for a, t, strict in ((F("1.934385"), F("1585411.98155"), True),
                         (F("1.322567"), F("1037861.102556"), False),
                         (F("0.745975"), F("659813.170136"), True)):
        x = floor(t / a) + 1 if strict else ceil(t / a)
        assert (a * x > t if strict else a * x >= t) and not (
            a * (x - 1) > t if strict else a * (x - 1) >= t)
        least.append(x)
    assert least == [819595, 784733, 884498] and max(least) <= 1000000
    return Result("OPTIMAL", 0 - 2)


@by_hand("lattice_disjunction_wide")
def lattice_disjunction_wide():
    # Every n of its box, with the most y the first row leaves it; for n >= 0 the disjunction
    # holds only by its second side, which x = -883 (the least x) meets where any x does.
    a, b, t = F("0.000002"), F("1.31812"), F("504239.297278")
    best = None
    for n in range(-528, 200001):
        if not (F("0.16089") * n < 0 or F("1.27724") * n + F("0.000009") * -883 <= F("255453.052572")):
            continue
        y = min(999999, floor((t - a * n) / b))
        if y >= 0 and (best is None or y + 3 * n > best):
            best = y + 3 * n
    return Result("OPTIMAL", best)


@by_hand("lattice_relaxed_at_its_corner")
def lattice_relaxed_at_its_corner():
    # x >= 0 and y <= 1000 bound y - x by 1000; x = 0, y = 1000 meets the disjunction's y >= 2.
    x, y = 0, 1000
    assert y >= 2
    return Result("OPTIMAL", y - x)


@by_hand("presolve_wide_row_spread")
def presolve_wide_row_spread():
    # With z = x + 3 the last row's comparison falls as x grows and holds from x = 176709 on
    # (with equality there), which the row forbids; so x <= 176708 and 3 z <= 3 * 176711, b = 1
    # meets the row, y = 0 costs 2 (1.11635 y < 2.790875 holds for y <= 2; any y >= 3 costs 3 or
    # more, y = 1 or 2 costs 3 or 4), the disjunction gives 2 at most, and all hold at once.
    def forbidden(x):
        return F("-1.87956") * (x + 3) + F("0.000004") * x <= F("-332140.099884")

    x = 176708
    assert forbidden(x + 1) and not forbidden(x)
    assert F("-1.87956") + F("0.000004") < 0  # its coefficient in x: it falls as x grows
    z, y, b = x + 3, 0, 1
    assert F("0.6682") * (x + 1) >= F("-1.3364") and F("1.88355") * x >= F("-378.59355")
    # What y costs: y, and 2 more where 1.11635 y < 2.790875; from y = 3 on it costs y alone.
    costs = [v + (2 if F("1.11635") * v < F("2.790875") else 0) for v in range(4)]
    assert costs == [2, 3, 4, 3]
    assert F("0.000003") * z + F("0.000007") * x + F("1.707926") * y > F("1.413702")
    return Result("OPTIMAL", -y + 2 * b + 3 * z - 2 + 2)


@by_hand("presolve_small_wrong_optimum")
def presolve_small_wrong_optimum():
    # Each term at its own best: x at its least, y at its most, z = v + 3 at its least (v = 0),
    # 5 * (z <= 8) fixed at 5 by z <= 8 over v's box, b = 1 for b || z <= 2; every row holds there.
    x, y, v, b = -213, 999999, 0, 1
    z = v + 3
    assert all(w + 3 <= 8 for w in range(6)) and not z <= 2 and b == 1
    assert F("1.06779") * x + F("0.417288") * y >= F("-224.410063")
    assert F("1.406633") * y >= F("298605.344499") and 0 <= y <= 999999
    assert F("0.76121") * z <= F("5.32847") and z <= F("3.5")
    return Result("OPTIMAL", 2 * x - F("0.25") * y + 2 * z + 5)


@by_hand("lattice_boxed_model")
def lattice_boxed_model():
    # b = 0 (its row) leaves y <= (t + c x) / a: as x grows by 1 that bound grows by c / a < 1, so
    # x - y only grows with x; x = 0 takes the most y the bound allows, and x + y >= 1000 leaves
    # z free (z >= 0.5 b = 0).
    a, c, t = F("1.000001"), F("0.999999"), F("200246.999999")
    assert c / a < 1
    x = 0
    y = floor((t + c * x) / a)
    assert y == 200246 and a * y - c * x <= t < a * (y + 1) - c * x and x + y >= 1000
    return Result("OPTIMAL", x - y + 3 * 0)
