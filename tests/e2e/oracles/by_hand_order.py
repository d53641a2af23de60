"""End-to-end models whose answer must not depend on the order of their constraints, worked out
here."""
from fractions import Fraction as F

from oracle import Result, by_hand


def _condition_and_its_rows():
    # c == 2.2 and a + c == 4.5 give a = 2.3: a <= 2 is false, the implication asks nothing and
    # k = 1 is allowed.
    c = F("2.2")
    a = F("4.5") - c
    assert not a <= 2 and 0 <= a <= 50000 and 0 <= c <= 10
    return Result("OPTIMAL", 1)


@by_hand("condition_before_its_rows")
def condition_before_its_rows():
    return _condition_and_its_rows()


@by_hand("condition_after_its_rows")
def condition_after_its_rows():
    return _condition_and_its_rows()
