"""How the checks and searches after the solve state their answer
(src/sparse_emitter/python/search_result.py): the results without a point, and the results and
printed lines of a point they keep."""
from types import SimpleNamespace

import numpy as np
import pytest
import scipy

from program import Program
from search_result import search_failed, search_found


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
