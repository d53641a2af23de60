"""Whether a row holds at a point (src/shared_types/python/row_check.py): the room `row_room` gives
a row beyond its side, the one test of a row that every check after the solve makes in both back
ends' scripts. Each room is worked out by hand: (n + 2) * 4.5e-16 of the magnitudes a row of n
terms adds (SUM_ROUNDING_UNIT), and for a row with a continuous term the solver's tolerance times
1 plus the magnitudes of its continuous terms, each column read as at least 1 in size."""
import csv

import numpy as np
import pytest

from conftest import ROOT
from row_check import row_room

HIGHS = 1e-7  # HiGHS's row tolerance, as the default back end's check passes it
GUROBI = 1e-6  # Gurobi's default feasibility tolerance, as the Gurobi script's check passes it

CASES = ROOT / "tests" / "rules" / "sum_rounding.tsv"


def shared_cases():
    with open(CASES, encoding="utf-8") as f:
        rows = [line for line in f if line.strip() and not line.startswith("#")]
    return [(name, int(terms), float(size), float(rounding))
            for name, terms, size, rounding in csv.reader(rows, delimiter="\t")]


@pytest.mark.parametrize("name, terms, size, rounding", shared_cases())
def test_a_row_without_a_continuous_term_gets_the_rounding_of_its_sum(name, terms, size,
                                                                     rounding):
    # The cases the default back end's generator is held to as well (rules::sum_rounding): no
    # solver tolerance, whatever the one passed.
    for tolerance in (HIGHS, GUROBI):
        assert row_room(terms, size, 0.0, tolerance) == pytest.approx(rounding, rel=1e-12, abs=0)


def holds(gap, count, size, continuous, tolerance):
    """Whether a row that passes its side by `gap` at a point holds there, as the checks read it."""
    return gap <= row_room(count, size, continuous, tolerance)


# (what, by how much the row passes its side, count, size, continuous, tolerance, holds)
ROWS = [
    # 3x + 5y <= 19 over integer columns at the whole point (3, 2): the sum 19 is exact. Its
    # room is 4 * 4.5e-16 * (9 + 10 + 19) = 6.84e-14, far below a unit: at (3, 2) against 18 the
    # row breaks by 1.
    ("whole row, whole point, on its side", 0.0, 2, 38.0, 0.0, HIGHS, True),
    ("whole row, whole point, a unit past", 1.0, 2, 37.0, 0.0, HIGHS, False),
    # ... and no solver tolerance is added to a row without a continuous term: 1e-9 past 18 is a
    # break, though HiGHS would hold the row so.
    ("whole row, a solver's tolerance past", 1e-9, 2, 37.0, 0.0, HIGHS, False),
    # 0.1 x + 0.2 y <= 0.3 at x = y = 1: the doubles add to 0.30000000000000004, 2^-54 past the
    # double 0.3, within the room 4 * 4.5e-16 * 0.6 = 1.08e-15.
    ("rounding noise of 0.1 + 0.2", 2.0 ** -54, 2, 0.6, 0.0, HIGHS, True),
    # Just inside and just outside that room.
    ("just inside the rounding", 1.07e-15, 2, 0.6, 0.0, HIGHS, True),
    ("just outside the rounding", 1.09e-15, 2, 0.6, 0.0, HIGHS, False),
    # A big-M row at M = 1e10: x + 1e10 z <= 1e10 + 20000 at z = 1 has the room
    # 4 * 4.5e-16 * (20000 + 1e10 + 1e10 + 20000) ~ 3.6e-5, more than a step of 2^-20 of x: the
    # row as written cannot tell a point a step short from one on the threshold (which is why the
    # default back end's check reads such a row as its condition, tie_rows.py).
    ("a step of 2^-20 beside a big-M of 1e10", 2.0 ** -20, 2, 2e10 + 40000.0, 0.0, HIGHS, True),
    # x + y <= 2, x integer at 1, y continuous at 1 (read as at least 1): room
    # 1e-7 * (1 + 1) + 4 * 4.5e-16 * 4 = 2.0000000072e-7 in HiGHS's check.
    ("continuous term just inside HiGHS's tolerance", 1.99e-7, 2, 4.0, 1.0, HIGHS, True),
    ("continuous term just outside HiGHS's tolerance", 2.01e-7, 2, 4.0, 1.0, HIGHS, False),
    # The same row in the Gurobi script's check, at Gurobi's feasibility tolerance: 2e-6.
    ("continuous term just inside Gurobi's tolerance", 1.99e-6, 2, 4.0, 1.0, GUROBI, True),
    ("continuous term just outside Gurobi's tolerance", 2.01e-6, 2, 4.0, 1.0, GUROBI, False),
    # 2y <= 2000 at y = 1000: the tolerance grows with the continuous terms, 1e-7 * 2001.
    ("a large continuous term", 2.0e-4, 1, 4000.0, 2000.0, HIGHS, True),
    ("past a large continuous term's room", 2.002e-4, 1, 4000.0, 2000.0, HIGHS, False),
    # 3y <= 0 with y near 0: the column counts as 1 in size, room 1e-7 * (1 + 3) + 3 * 4.5e-16 *
    # 3e-3 at y = 1e-3, where the row breaks by 3e-3, well beyond it.
    ("a continuous column near 0 read as 1 in size", 3.99e-7, 1, 0.003, 3.0, HIGHS, True),
    ("a continuous column near 0, past its room", 3e-3, 1, 0.003, 3.0, HIGHS, False),
]


@pytest.mark.parametrize("what, gap, count, size, continuous, tolerance, expected", ROWS,
                         ids=[row[0] for row in ROWS])
def test_whether_a_row_holds(what, gap, count, size, continuous, tolerance, expected):
    assert holds(gap, count, size, continuous, tolerance) is expected


def test_rows_read_as_arrays_get_the_rooms_they_get_one_by_one():
    # The checks pass every row of a matrix at once, one entry a row.
    count = np.array([row[2] for row in ROWS])
    size = np.array([row[3] for row in ROWS])
    continuous = np.array([row[4] for row in ROWS])
    rooms = row_room(count, size, continuous, HIGHS)
    assert rooms.tolist() == [row_room(int(n), s, k, HIGHS)
                              for n, s, k in zip(count, size, continuous)]
    # A row with a continuous term gets the tolerance, the others none: by hand.
    assert rooms[0] == pytest.approx(6.84e-14, rel=1e-12)
    assert rooms[7] == pytest.approx(2e-7 + 7.2e-15, rel=1e-12)
