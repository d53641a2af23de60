"""A strict comparison standing as a row of a Gurobi script (strict_row.py), run on tiny models by
the real gurobipy."""
import math

import pytest

gp = pytest.importorskip("gurobipy")
GRB = gp.GRB

from rows import _zmr_settle  # noqa: E402
from strict_row import _zmr_strict  # noqa: E402


def strict_row(model, difference, refusal="refused", name="r", place=None, **names):
    """States the strict row d < 0 for the script text `difference` of d, as the script's
    _zmr_strict line does."""
    d = eval(difference, {"math": math}, names)
    _zmr_strict(model, d, "<", 0, refusal, name, place=place)
    _zmr_settle(model)


def extremes(model, expr):
    out = []
    for sense in (GRB.MINIMIZE, GRB.MAXIMIZE):
        model.setObjective(expr, sense)
        model.optimize()
        assert model.Status == GRB.OPTIMAL
        out.append(round(model.ObjVal, 9))
    return tuple(out)


@pytest.mark.parametrize("difference, span", [
    # x < 4 over whole x in 0..10: x <= 3.
    ("(x) - (4)", (0, 3)),
    # 0.5 x < 1.75: on the lattice of 1/2, x <= 3.
    ("(0.5 * x) - (1.75)", (0, 3)),
    # x / 3 < 2: x <= 5.
    ("(x / 3) - (2)", (0, 5)),
    # 2 < x / 3: x >= 7.
    ("(2) - (x / 3)", (7, 10)),
])
def test_strict_row_is_the_next_lattice_point(env, difference, span):
    model = gp.Model(env=env)
    x = model.addVar(lb=0, ub=10, vtype=GRB.INTEGER)
    model.update()
    strict_row(model, difference, x=x)
    assert extremes(model, x) == span


@pytest.mark.parametrize("difference, span", [
    # x < 3.0000000005 holds at x = 3: the threshold is 5e-10 past a whole number, no rounding
    # noise, so the row is x <= 3.
    ("(x) - (3.0000000005)", (0, 3)),
    # x < 0.1 * 30 is x < 3 within rounding: x <= 2.
    ("(x) - (0.1 * 30)", (0, 2)),
    # One column with a coefficient of no short reading, in its own units: pi x < 7 is
    # x < 2.228..., x <= 2.
    ("(math.pi * x) - (7)", (0, 2)),
    # x / 9973 < 0.0005 is x < 4.9865: x <= 4.
    ("(x / 9973) - (0.0005)", (0, 4)),
])
def test_strict_row_reads_its_threshold_as_the_comparisons_do(env, difference, span):
    model = gp.Model(env=env)
    x = model.addVar(lb=0, ub=10, vtype=GRB.INTEGER)
    model.update()
    strict_row(model, difference, x=x)
    assert extremes(model, x) == span


@pytest.mark.parametrize("difference", [
    # Two columns with a coefficient of no exact reading: no lattice.
    "(math.pi * x + y) - (3)",
    # A denominator past 10^4 beside a whole coefficient.
    "(x / 10007 + y) - (1)",
    # Scaled to whole numbers, 1123456789 x - 2500000000 y: past 1e9.
    "(1.123456789 * x - 2.5 * y) - (1)",
])
def test_strict_row_refuses_coefficients_without_a_lattice(env, difference):
    model = gp.Model(env=env)
    x = model.addVar(lb=0, ub=10, vtype=GRB.INTEGER)
    y = model.addVar(lb=0, ub=10, vtype=GRB.INTEGER)
    model.update()
    with pytest.raises(ValueError, match="^no lattice$"):
        strict_row(model, difference, refusal="no lattice", x=x, y=y)


def test_strict_row_refuses_a_continuous_column(env):
    model = gp.Model(env=env)
    y = model.addVar(lb=0, ub=10)
    model.update()
    with pytest.raises(ValueError, match="^no strict rows here$"):
        strict_row(model, "(y) - (4)", refusal="no strict rows here", y=y)
    # A continuous column whose terms cancel keeps no coefficient.
    x = model.addVar(lb=0, ub=10, vtype=GRB.INTEGER)
    model.update()
    strict_row(model, "(x + y - y) - (4)", x=x, y=y)
    assert extremes(model, x) == (0, 3)


def test_strict_row_refuses_at_the_place_of_its_statement(env):
    # The refusal names the model's statement, for the host to show with the model's line; run
    # directly, the script says where too.
    model = gp.Model(env=env)
    y = model.addVar(lb=0, ub=10)
    model.update()
    with pytest.raises(ValueError) as refused:
        strict_row(model, "(y) - (4)", refusal="no strict rows here", place=(7, 5), y=y)
    assert refused.value.model_fault == ("no strict rows here", 7, 5)
    assert str(refused.value) == "Model error at line 7, column 5: no strict rows here"
