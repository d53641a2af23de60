"""The Gurobi script's reading of coefficients as exact fractions and its integer lattice: worked
out by hand, over stand-in columns (the helpers read only a column's bounds and type)."""
import math
from fractions import Fraction

import pytest

pytest.importorskip("gurobipy")

from columns import _zmr_range, _ZmrState  # noqa: E402
from lattice import _zmr_decimal, _zmr_exact, _zmr_lattice, _zmr_scale  # noqa: E402


class Column:
    """A stand-in column: the bounds and type a gurobipy Var carries."""

    def __init__(self, lb, ub, vtype):
        self.LB, self.UB, self.VType = lb, ub, vtype


def state():
    """The comparison helpers' record of a model of stand-in columns (its model is read only where
    a column's attributes fail, never by stand-ins)."""
    return _ZmrState(None)


@pytest.mark.parametrize("a, expected", [
    (0.5, Fraction(1, 2)),
    (0.125, Fraction(1, 8)),
    (3.0, Fraction(3)),
    (-2.75, Fraction(-11, 4)),
    (1.000001, Fraction(1000001, 1000000)),
    (0.123456789, Fraction(123456789, 10**9)),
    # A product the script computed, a few units off its decimal in the last place.
    (2e-06 * 5, Fraction(1, 100000)),
    (1 / 3, None),
    (1e-10, None),
])
def test_decimal_reads_up_to_nine_places(a, expected):
    assert _zmr_decimal(a) == expected


@pytest.mark.parametrize("a, expected", [
    (0.1, Fraction(1, 10)),
    (0.123456789, Fraction(123456789, 10**9)),
    (2e-06 * 5, Fraction(1, 100000)),
    (1 / 3, Fraction(1, 3)),
    (2 / 7, Fraction(2, 7)),
    (1 / 7001, Fraction(1, 7001)),
    (-5 / 9973, Fraction(-5, 9973)),
    # Denominators past 10^4 and numbers with no short fraction have no exact reading.
    (1 / 10007, None),
    (math.pi, None),
    (1e-10, None),
])
def test_exact_reads_decimals_and_short_fractions(a, expected):
    assert _zmr_exact(a) == expected


INT = Column(0, 10, "I")
BIN = Column(0, 1, "B")
REAL = Column(0, 10, "C")


@pytest.mark.parametrize("terms, k", [
    ([(1.0, INT), (2.0, BIN)], 1),
    ([(0.5, INT), (1 / 3, BIN)], 6),
    ([(0.25, INT), (0.1, BIN)], 20),
    ([(1.5, INT), (2 / 7, INT), (0.01, BIN)], 700),
    # 1e-9 beside 1/997: 9.97e11, within the cap of 10^12; beside 1/1009, 1.009e12 passes it.
    ([(1e-9, INT), (1 / 997, BIN)], 997 * 10**9),
    ([(1e-9, INT), (1 / 1009, BIN)], 0),
    # A continuous column, or a coefficient without an exact reading, has no lattice.
    ([(1.0, INT), (1.0, REAL)], 0),
    ([(math.pi, INT)], 0),
])
def test_scale_is_the_least_common_denominator_within_its_cap(terms, k):
    assert _zmr_scale(state(), terms) == k


# terms + c op 0 over x alone, for `x op t` (c = -t): the row on the lattice is x op' b.
@pytest.mark.parametrize("op, t, stated_op, b", [
    (">", 2.5, ">=", 3),
    (">=", 2.5, ">=", 3),
    ("<=", 2.5, "<=", 2),
    ("<", 2.5, "<=", 2),
    (">", 3, ">=", 4),
    (">=", 3, ">=", 3),
    ("<", 3, "<=", 2),
    ("<=", 3, "<=", 3),
    (">", -2.5, ">=", -2),
    ("<", -2.5, "<=", -3),
    ("==", 3, "==", 3),
    # 0.1 * 30 is 3 within rounding: x < 0.1 * 30 is x <= 2.
    ("<", 0.1 * 30, "<=", 2),
    # 0.6 steps from a whole number is no rounding noise.
    ("<=", 5181799999.4, "<=", 5181799999),
])
def test_lattice_states_a_whole_threshold(op, t, stated_op, b):
    x = INT
    terms, c, op2, margin = _zmr_lattice([(1.0, x)], -t, op)
    assert (terms, op2, -c, margin) == ([(1.0, x)], stated_op, b, 1.0)


@pytest.mark.parametrize("t", [2.5, -0.25, 1e-9])
def test_lattice_equality_off_the_lattice_never_holds(t):
    assert _zmr_lattice([(1.0, INT)], -t, "==")[2] == "never"


def test_range_adds_each_terms_extreme_and_narrows_by_implied_bounds():
    s = state()
    x, y, free = Column(0, 10, "I"), Column(-1, 4, "C"), Column(-1e30, 1e30, "C")
    # 5 + 2x - 3y over x in 0..10, y in -1..4.
    assert _zmr_range(s, [(2.0, x), (-3.0, y)], 5.0) == (-7.0, 28.0)
    assert _zmr_range(s, [(2.0, x), (-3.0, y)], 5.0, {y: (0.0, 2.0)}) == (-1.0, 25.0)
    # Gurobi's 1e20 and beyond is no bound.
    assert _zmr_range(s, [(1.0, free)], 0.0) == (-math.inf, math.inf)
    assert _zmr_range(s, [(-1.0, free), (1.0, x)], 1.0) == (-math.inf, math.inf)
