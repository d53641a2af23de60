"""The Gurobi script's tables of numbers read back from one text: every value with its type."""
import math

import pytest

from tables import _zm_numbers


@pytest.mark.parametrize("text, shape, floats, expected", [
    ("1 -2 30", (), False, [1, -2, 30]),
    ("0.5 -0.0 1e-06 1e+16 inf -inf", (), True, [0.5, -0.0, 1e-06, 1e+16, math.inf, -math.inf]),
    # Mixed: each as its literal says.
    ("7 0.25 -3 2.0 1e-06 inf", (), None, [7, 0.25, -3, 2.0, 1e-06, math.inf]),
    ("1 2 3 4 5 6", (2, 3), False, [[1, 2, 3], [4, 5, 6]]),
    ("1 2 3 4 5 6 7 8", (2, 2, 2), False, [[[1, 2], [3, 4]], [[5, 6], [7, 8]]]),
    ("", (), False, []),
])
def test_numbers_and_their_types(text, shape, floats, expected):
    got = _zm_numbers(text, shape, floats)
    assert got == expected
    flat = got
    while flat and isinstance(flat[0], list):
        flat = [v for row in flat for v in row]
    want = expected
    while want and isinstance(want[0], list):
        want = [v for row in want for v in row]
    assert [type(v) for v in flat] == [type(v) for v in want]
    # -0.0 keeps its sign.
    assert [math.copysign(1, v) for v in flat] == [math.copysign(1, v) for v in want]


def test_not_a_number_reads_as_one():
    (value,) = _zm_numbers("nan", (), None)
    assert math.isnan(value)
