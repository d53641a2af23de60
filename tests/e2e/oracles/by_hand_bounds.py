"""End-to-end models whose columns are chained by equalities (or pairs of inequalities) stated
from the far end of the chain: the values the chain allows are worked out here step by step,
with exact fractions."""
from fractions import Fraction as F

from oracle import Result, by_hand


@by_hand("bounds_chain_far_end")
def bounds_chain_far_end():
    # w[1] = 1, w[k + 1] = w[k] + 1/2: the chain leaves one point.
    w = {1: F(1)}
    for k in range(2, 9):
        w[k] = w[k - 1] + F(1, 2)
    assert all(-500000 <= v <= 500000 for v in w.values())
    b = 1 if w[8] >= F("4.501") else 0  # b == (w[8] >= 4.501), maximised
    return Result("OPTIMAL", b)


@by_hand("bounds_chain_inequalities")
def bounds_chain_inequalities():
    # w[k + 1] - w[k] <= 1/2 and >= 1/2: w[40] = w[1] + 39/2 with w[1] in 0.9..1.1. Both
    # conditions are decided alike over that whole interval, so the objective is the same at
    # every feasible point.
    lo, hi = F("0.9") + F(39, 2), F("1.1") + F(39, 2)
    b_values = {lo >= F("20.7"), hi >= F("20.7")}
    c_values = {lo > F("20.3"), hi > F("20.3")}
    assert len(b_values) == 1 and len(c_values) == 1
    return Result("OPTIMAL", 10 * int(c_values.pop()) + int(b_values.pop()))


@by_hand("int_fractional_lower_bound")
def int_fractional_lower_bound():
    # x whole in 0..1000000 with x >= 340687.782237 is x >= 340688; w whole with w <= 1500000.
    # The second disjunct 0.48112 x >= 329271.3112 is x >= 684385 (the quotient is whole).
    threshold = F("329271.3112") / F("0.48112")
    assert threshold.denominator == 1
    x_low = -(-F("340687.782237") // 1)  # the ceiling
    # Either w <= 8.999999 (w <= 8, x as low as it may be) or x >= 684385 (w at its top): in each
    # case the objective 2x - 3w is least with x at its lowest and w at its highest.
    first = 2 * x_low - 3 * (F("8.999999") // 1)
    second = 2 * max(x_low, threshold) - 3 * 1500000
    assert max(x_low, threshold) <= 1000000
    return Result("OPTIMAL", min(first, second))
