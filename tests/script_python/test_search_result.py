"""How the solver block and the checks and searches after the solve state their answer
(src/sparse_emitter/python/search_result.py): the results without a point, the results and
printed lines of a point they keep, and the print of a point that each of them (and the runner's
fill of the solver block's solution) makes."""
from types import SimpleNamespace

import numpy as np
import pytest
import scipy

from program import Program
from search_result import print_point, search_failed, search_found


@pytest.mark.parametrize("before, outcome", [
    # The solve's optimum, with its point and statistics, and a key of the script's own.
    ({"status": "OPTIMAL", "message": "solved", "objective_value": 3.0, "solution": {"x": 1.0},
      "stats": {"nit": 2}, "time": 0.5}, "failed"),
    # An infeasible solve holds no point or statistics to take back.
    ({"status": "INFEASIBLE", "message": "The problem is infeasible.", "objective_value": None,
      "time": 0.5}, "stopped"),
])
def test_a_failed_search_leaves_no_point_and_says_why(before, outcome, capsys):
    results = dict(before)
    search_failed(results, "ITERATION_LIMIT", "No point found: why.", outcome)
    assert results == {"status": "ITERATION_LIMIT", "message": "No point found: why.",
                       "objective_value": None, "time": 0.5}
    assert capsys.readouterr().out == "Optimization " + outcome + ": No point found: why.\n"


@pytest.mark.parametrize("sense, fun, offset, value", [
    # linprog minimises the negated objective of a maximisation: -(-4) + 1.5.
    ("maximize", -4.0, 1.5, 5.5),
    ("minimize", 2.0, -1.0, 1.0),
])
def test_a_kept_point_is_printed_and_recorded_in_the_models_sense(sense, fun, offset, value,
                                                                   capsys):
    results = {"status": "OPTIMAL", "objective_value": 0.0, "solution": {},
               "stats": {"time": 0.1, "status": 9}}
    point = SimpleNamespace(x=np.array([2.0, 0.0, 5e-9, -3.0]), fun=fun, status=0, nit=7,
                            message="HiGHS said so")
    program = Program([0.0] * 4, None, [], None, [], [[None, None]] * 4, [0] * 4, {},
                      ["a", "b", "c", "d"], sense, offset)
    search_found(results, program, point, "Solved again:", "HiGHS said so (why)")
    # Columns within 1e-8 of zero are not printed, but every column is in the solution.
    assert capsys.readouterr().out == (
        "Solved again:\na: 2.0\nd: -3.0\nObjective value: " + repr(value) + "\n")
    assert results == {
        "status": "OPTIMAL", "objective_value": value,
        "solution": {"a": 2.0, "b": 0.0, "c": 5e-9, "d": -3.0},
        "stats": {"time": 0.1, "status": 0, "message": "HiGHS said so (why)", "nit": 7,
                  "scipy_version": scipy.__version__}}


# Values about the print threshold (1e-8 from 0), and the lines printed for them, by hand: a value
# on the threshold is not printed, a NaN neither; each value as Python prints a float of NumPy.
POINT = [2.0, 1e-8, -1.5e-8, float("nan"), float("inf"), -0.0, 0.1 + 0.2, -7.0]
NAMES = ["a", "b", "c", "d", "e", "f", "g", "h\nh"]
PRINTED = "a: 2.0\nc: -1.5e-08\ne: inf\ng: 0.30000000000000004\nh\\nh: -7.0\n"


@pytest.mark.parametrize("x", [np.array(POINT), POINT, np.array(POINT + [5.0, 6.0])],
                         ids=["vector", "list", "vector longer than the names"])
def test_a_point_prints_its_columns_beyond_the_threshold_in_order(x, capsys):
    print_point(NAMES, x)
    assert capsys.readouterr().out == PRINTED


class NamesReadOnlyWherePrinted:
    """Column names that fail the test where a name of a column not printed is read: a big
    model's point prints a few of its millions of columns, and its names are cut from the bytes
    the host sent one by one."""

    def __init__(self, names, printed):
        self.names, self.printed = names, printed

    def __len__(self):
        return len(self.names)

    def __getitem__(self, at):
        assert at in self.printed, "the name of column %r was read" % (at,)
        return self.names[at]

    def __iter__(self):
        raise AssertionError("every name was read")


def test_a_point_reads_only_the_names_it_prints(capsys):
    x = np.zeros(1_000_000)
    x[[3, 999_999]] = [1.0, -2.5]
    names = NamesReadOnlyWherePrinted(["x%d" % j for j in range(len(x))], {3, 999_999})
    print_point(names, x)
    assert capsys.readouterr().out == "x3: 1.0\nx999999: -2.5\n"
