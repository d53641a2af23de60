"""Whether a row holds at a point: the one test that every check after the solve makes of a row,
in both back ends' scripts.

A row over integer columns only, at whole values of them, is exact arithmetic: it holds up to the
rounding of its sum. A row with a continuous column holds, besides, within the solver's row
tolerance over its continuous terms (the solver held the row within it at its own point)."""
from numeric_rules import _ZMR_SUM_ROUNDING_UNIT


def row_room(count, size, continuous, tolerance):
    """How far a row of `count` terms may pass its side at a point and still hold there: the
    rounding of its sum (`size`, the magnitudes of its terms at the point and of its side; n + 2
    units of SUM_ROUNDING_UNIT for n terms) and, where it has a continuous term, `tolerance` of 1
    plus `continuous` (the magnitudes of its continuous terms, each column read as at least 1 in
    magnitude; 0 for a row without one). Numbers, or NumPy arrays of them with one entry a row."""
    return (tolerance * (1.0 + continuous) * (continuous > 0)
            + (count + 2) * _ZMR_SUM_ROUNDING_UNIT * size)
