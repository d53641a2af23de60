"""End-to-end models whose comparisons over whole columns have six-decimal coefficients over
wide boxes: rows that, scaled to whole numbers, reach far beyond the columns' own values. Worked
out here in exact fractions of the written decimals."""
from fractions import Fraction as F
from math import ceil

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
