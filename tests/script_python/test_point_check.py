"""The Gurobi script's check of its optimum against the model's rows (point_check.py), and the
solve again where a row breaks, with stand-in points where a fault of the solver must be shown."""
import pytest

gp = pytest.importorskip("gurobipy")
GRB = gp.GRB

import point_check  # noqa: E402
from point_check import _zmk_breaks, _zmk_note_of, _zmk_recheck, _zmk_said, _zmk_unproved  # noqa: E402

# 2^-20 and 20000 + 5 * 2^-20 are exact in binary: the gaps below are whole numbers of steps.
STEP = 0.00000095367431640625
THRESHOLD = 20000.00000476837158203125


def mixed(env):
    """The truth z of STEP * x + 10000 * y >= THRESHOLD over integer x, y, as the script ties it
    (an indicator each way), beside a plain row."""
    model = gp.Model(env=env)
    x = model.addVar(vtype=GRB.INTEGER, ub=1000000, name="x")
    y = model.addVar(vtype=GRB.INTEGER, ub=10000, name="y")
    z = model.addVar(vtype=GRB.BINARY, name="z")
    model.addGenConstrIndicator(z, True, STEP * x + 10000 * y >= THRESHOLD)
    model.addGenConstrIndicator(z, False, STEP * x + 10000 * y <= THRESHOLD - STEP)
    model.addConstr(x + y <= 20, name="cap")
    model.update()
    return model


@pytest.mark.parametrize("point, amount", [
    ((5, 2, 1), 0.0),                         # on the threshold: the condition holds
    ((4, 2, 0), 0.0),                         # one step below it: false, and z says so
    ((0, 2, 1), 5 * STEP),                    # false by five steps, z = 1
    ((4, 2, 1), STEP),                        # false by one step, within Gurobi's tolerance
    ((0, 2.0000000004768372, 1), 5 * STEP),   # y whole only within the integrality tolerance
    ((5, 2, 0), STEP),                        # true, z = 0: the other side misses by its margin
    ((15, 6, 1), 1.0),                        # the plain row x + y <= 20
])
def test_breaks_at_whole_values(env, point, amount):
    model = mixed(env)
    broken = _zmk_breaks(model, list(point), 1e-6)
    if not amount:
        assert broken == []
        return
    # Measured exactly, in the row's numbers as floats print them (20000.00000476837 for the
    # threshold, a few units in its last place off).
    assert len(broken) == 1
    assert broken[0][0] == pytest.approx(amount, abs=1e-11)


def test_bounds_at_whole_values(env):
    model = gp.Model(env=env)
    model.addVar(vtype=GRB.INTEGER, lb=0, ub=3, name="n")
    model.update()
    assert _zmk_breaks(model, [3.4], 1e-6) == []
    assert _zmk_breaks(model, [-0.4], 1e-6) == []
    assert _zmk_breaks(model, [3.6], 1e-6) == [(1.0, "the bounds 0.0 <= n <= 3.0")]


def test_the_message_names_the_row_and_the_amount(env):
    model = mixed(env)
    broken = _zmk_breaks(model, [0, 2, 1], 1e-6)
    said = _zmk_said(broken)
    assert said.startswith("indicator constraint 'GC0' (z = 1 => 9.5367431640625e-07 x + 10000.0 y"
                           " >= 20000.00000476837) breaks by 4.76837e-06")
    broken = _zmk_breaks(model, [15, 6, 1], 1e-6)
    assert _zmk_said(broken) == "constraint 'cap' (1.0 x + 1.0 y <= 20.0) breaks by 1"


def test_a_row_over_integer_columns_is_read_exactly(env):
    # 0.1 * 2 + 0.2 * 2 is 0.6000000000000001 in floats: the row holds; 0.1 * 1 + 0.2 * 2 misses
    # 0.6 by 0.1, and 0.1 * 3 + 0.2 * 2 misses it by just as much on the other side.
    model = gp.Model(env=env)
    x = model.addVar(vtype=GRB.INTEGER, ub=10, name="x")
    y = model.addVar(vtype=GRB.INTEGER, ub=10, name="y")
    model.addConstr(0.1 * x + 0.2 * y == 0.6, name="tenths")
    model.update()
    assert _zmk_breaks(model, [2, 2], 1e-6) == []
    for point in ([1, 2], [3, 2]):
        broken = _zmk_breaks(model, point, 1e-6)
        assert len(broken) == 1 and broken[0][0] == pytest.approx(0.1, rel=1e-12)


def test_a_continuous_column_keeps_the_solvers_tolerance(env):
    model = gp.Model(env=env)
    c = model.addVar(ub=10, name="c")
    model.addConstr(c >= 1, name="floor")
    model.update()
    assert _zmk_breaks(model, [1 - 5e-7], 1e-6) == []
    broken = _zmk_breaks(model, [1 - 1e-4], 1e-6)
    assert len(broken) == 1 and broken[0][0] == pytest.approx(1e-4)


@pytest.fixture
def solved(monkeypatch):
    """The solve of a model and its check, as the script runs them, with the solver's points
    replaced: the n-th time the check reads a point it gets points[n] (the last entry for every
    later read), a list of values, None for Gurobi's own point, or a function of the model that
    gives one. Gives the rows the first point broke and those the last one breaks, and how many
    points were read."""
    real = point_check._zmk_point

    def solve(model, points):
        reads = []

        def stand_in(m):
            reads.append(m)
            given = points[min(len(reads), len(points)) - 1]
            if callable(given):
                given = given(m)
            return real(m) if given is None else list(given)

        monkeypatch.setattr(point_check, "_zmk_point", stand_in)
        model.optimize()
        first, left = _zmk_recheck(model)
        monkeypatch.setattr(point_check, "_zmk_point", real)
        return first, left, len(reads)

    return solve


def capped(env):
    """x + y <= 20 over integer x, y, maximize 2x + y: the optimum 40 at x = 20, y = 0."""
    model = gp.Model(env=env)
    x = model.addVar(vtype=GRB.INTEGER, ub=30, name="x")
    y = model.addVar(vtype=GRB.INTEGER, ub=30, name="y")
    model.addConstr(x + y <= 20, name="cap")
    model.setObjective(2 * x + y, GRB.MAXIMIZE)
    model.update()
    return model, {"x": x, "y": y}


def test_a_broken_optimum_is_solved_again_with_tighter_tolerances(env, solved):
    # The first answer (a stand-in) breaks the row by 1; the solve again is Gurobi's own.
    model, columns = capped(env)
    first, left, reads = solved(model, [[15, 6], None])
    assert reads == 2 and left == []
    assert (model.Params.IntFeasTol, model.Params.FeasibilityTol) == (1e-9, 1e-9)
    assert model.Params.NumericFocus == 3
    assert (model.Status, model.ObjVal) == (GRB.OPTIMAL, 40)
    assert (columns["x"].X, columns["y"].X) == (20, 0)
    assert _zmk_note_of(first) == (" (the first optimum found: constraint 'cap' (1.0 x + 1.0 y <= "
                                   "20.0) breaks by 1 at whole values of its integer columns; "
                                   "solved again with IntFeasTol 1e-09 and FeasibilityTol "
                                   "1e-09 and NumericFocus 3.)")


def test_an_optimum_that_still_breaks_a_row_is_no_optimum(env, solved, capsys):
    # Gurobi's own answers to the condition of mixed magnitudes, with the stand-in only where it
    # gives a point that holds (then the second point stands in for Gurobi's again).
    model = mixed(env)
    x, y, z = model.getVars()
    model.setObjective(1000 * z - x - 100 * y, GRB.MAXIMIZE)
    model.update()
    real = point_check._zmk_point
    first, left, reads = solved(model, [None, lambda m: None if _broken(m, real) else [0, 2, 1]])
    assert reads == 2 and first and left
    results = {}
    _zmk_unproved(results, left)
    assert results["status"] == "ERROR" and results["objective_value"] is None
    assert results["message"].startswith("No optimum is known: the point Gurobi calls optimal "
                                         "breaks a row of the model")
    assert "indicator constraint 'GC0'" in results["message"]
    assert "breaks by 4.76837e-06" in results["message"]
    assert capsys.readouterr().out.endswith("Optimization failed: " + results["message"] + "\n")


def _broken(model, point):
    return bool(_zmk_breaks(model, point(model), 1e-6))


def test_an_optimum_that_holds_is_solved_once(env, solved):
    model, _ = capped(env)
    first, left, reads = solved(model, [None])
    assert (first, left, reads) == ([], [], 1)
    assert (model.Status, model.ObjVal) == (GRB.OPTIMAL, 40)
    assert _zmk_note_of(first) == ""
    assert model.Params.FeasibilityTol == 1e-6


def test_a_solve_again_that_finds_no_point_says_why(env, solved):
    # The stand-in breaks the row, and a row that empties the model comes with it (as if the
    # tighter tolerances left no point): the answer of the solve again stands, with what led
    # there.
    model, columns = capped(env)

    def first_point(m):
        m.addConstr(columns["x"] >= 21, name="floor")
        return [15, 6]

    first, left, _ = solved(model, [first_point, None])
    assert model.Status in (GRB.INFEASIBLE, GRB.INF_OR_UNBD) and left == []
    assert _zmk_note_of(first).endswith("(the first optimum found: constraint 'cap' (1.0 x + 1.0 y "
                                        "<= 20.0) breaks by 1 at whole values of its integer "
                                        "columns; solved again with IntFeasTol 1e-09 and "
                                        "FeasibilityTol 1e-09 and NumericFocus 3.)")


@pytest.mark.parametrize("op, g, point, amount", [
    # STEP * x + 10^4 y - THRESHOLD >= 0, margin one step of x.
    (">=", STEP, (5, 2, 1), 0.0),
    (">=", STEP, (0, 2, 1), 5 * STEP),    # z = 1 where the condition misses by five steps
    (">=", STEP, (4, 2, 0), 0.0),         # false by one step: z = 0 holds
    (">=", STEP, (5, 2, 0), STEP),        # true, z = 0: it misses the false side by the margin
    # x - 3 == 0 over the same x, margin 1 (the y term is 0 here).
    ("==", 1.0, (3, 0, 1), 0.0),
    ("==", 1.0, (4, 0, 1), 1.0),
    ("==", 1.0, (3, 0, 0), 1.0),
    ("==", 1.0, (4, 0, 0), 0.0),
])
def test_truth_columns_are_read_against_their_conditions(env, op, g, point, amount):
    # No rows at all tie z: whatever rows state it (a big-M of 10^10 keeps no digit for a step
    # of 1e-6), the condition itself is what the check reads.
    model = gp.Model(env=env)
    x = model.addVar(vtype=GRB.INTEGER, ub=1000000, name="x")
    y = model.addVar(vtype=GRB.INTEGER, ub=10000, name="y")
    z = model.addVar(vtype=GRB.BINARY, name="z")
    model.update()
    if op == ">=":
        tie = (z, [(STEP, x), (10000.0, y)], -THRESHOLD, op, g)
    else:
        tie = (z, [(1.0, x)], -3.0, op, g)
    broken = _zmk_breaks(model, list(point), 1e-6, [tie])
    if not amount:
        assert broken == []
        return
    assert len(broken) == 1 and broken[0][0] == pytest.approx(amount, abs=1e-11)
    assert broken[0][1].startswith(f"the truth z = {point[2]} of the condition ")
