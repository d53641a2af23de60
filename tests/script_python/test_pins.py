"""The Gurobi script's continuous columns that equality rows pin to a lattice (pins.py): the
lattices it finds, in exact fractions, and comparisons over them decided exactly at every point,
on tiny models solved by the real gurobipy. Each lattice and truth is worked out by hand."""
import itertools
import operator
from fractions import Fraction as F

import pytest

gp = pytest.importorskip("gurobipy")
GRB = gp.GRB

from columns import _zmr_state  # noqa: E402
from margins import _zmr_norm  # noqa: E402
from pins import _zmr_pin_form, _zmr_pin_read, _zmr_pinned  # noqa: E402
from plain_rows import _zmr_plain  # noqa: E402
from test_truth_columns import new_model, settled_range  # noqa: E402
from truth import _zmr_truth  # noqa: E402


def wide(model, name):
    return model.addVar(lb=-1e6, ub=1e6, name=name)


# Each case: rows over x (integer, 0..10^6), y (integer, 0..10^6) and continuous u, v, w in wide
# boxes, and the lattice (offset, step) each continuous column is pinned to (None: none).
LATTICES = [
    # v = x / 2 + 3: the multiples of 1/2.
    ("half steps", lambda x, y, u, v, w: [v == 0.5 * x + 3], {"v": (0, F(1, 2))}),
    ("offset", lambda x, y, u, v, w: [v == 0.5 * x + 0.25], {"v": (F(1, 4), F(1, 2))}),
    # 2v = 3x + 1: v = 1/2 + 3x/2.
    ("scaled", lambda x, y, u, v, w: [2 * v == 3 * x + 1], {"v": (F(1, 2), F(3, 2))}),
    # u = x / 3, v = 2u + 1/2 = 1/2 + 2x/3.
    ("thirds through u", lambda x, y, u, v, w: [u == x / 3, v == 2 * u + 0.5],
     {"u": (0, F(1, 3)), "v": (F(1, 2), F(2, 3))}),
    # A chain from its far end: w = u + 1/4, u = v - 1/2, v = 3x/2.
    ("chain from its far end", lambda x, y, u, v, w: [w == u + 0.25, u == v - 0.5, v == 1.5 * x],
     {"v": (0, F(3, 2)), "u": (1, F(3, 2)), "w": (F(5, 4), F(3, 2))}),
    # Two integer columns: the step is the gcd of 1/2 and 1/4.
    ("two columns", lambda x, y, u, v, w: [v == 0.5 * x + 0.25 * y + 0.1], {"v": (F(1, 10), F(1, 4))}),
    # A row of v alone fixes it: step 1 through its value.
    ("fixed", lambda x, y, u, v, w: [v == 2.5], {"v": (F(1, 2), 1)}),
    # Whole lattices: counted as whole columns.
    ("whole", lambda x, y, u, v, w: [v == x + 3, u == 2 * v - y], {"v": (0, 1), "u": (0, 1)}),
    # Too fine a step, a column on no lattice, and a coefficient that is no short decimal.
    ("finer than 1e-6", lambda x, y, u, v, w: [v == 1e-7 * x], {"v": None}),
    ("continuous term", lambda x, y, u, v, w: [v == 0.5 * x + w], {"v": None, "w": None}),
    ("no short decimal", lambda x, y, u, v, w: [v == 0.12345678912 * x], {"v": None}),
]


@pytest.mark.parametrize("rows, expected", [c[1:] for c in LATTICES], ids=[c[0] for c in LATTICES])
def test_pinned_lattices_in_exact_fractions(env, rows, expected):
    model = new_model(env, pinned=True)
    x = model.addVar(lb=0, ub=1e6, vtype=GRB.INTEGER, name="x")
    y = model.addVar(lb=0, ub=1e6, vtype=GRB.INTEGER, name="y")
    cols = {n: wide(model, n) for n in "uvw"}
    for row in rows(x, y, cols["u"], cols["v"], cols["w"]):
        model.addConstr(row)
    state = _zmr_state(model)
    _zmr_pin_read(state)
    for name, lattice in expected.items():
        got = state.pins.lattice.get(cols[name])
        assert got == lattice, name
        whole = lattice is not None and F(lattice[0]).denominator == F(lattice[1]).denominator == 1
        assert _zmr_pinned(state, cols[name]) == whole, name


OPS = {"<=": operator.le, "<": operator.lt, ">=": operator.ge, ">": operator.gt, "==": operator.eq,
       "!=": operator.ne}

# v pinned in a wide box to lattices that are not whole, and thresholds on a lattice point and
# closer below and above it than any continuous margin (1e-4 at least): the lattice point next to
# the threshold is decided exactly, where a margin would leave it on neither side.
PINNINGS = [
    ("offset", lambda x, v: v == 0.5 * x + 0.25, lambda n: F(n, 2) + F(1, 4),
     [F("2.75"), F("2.74999"), F("2.75001")]),
    ("thirds", lambda x, v: 3 * v == x + 0.75, lambda n: F(n, 3) + F(1, 4),
     [F(43, 12), F("3.58332"), F("3.58334")]),
    ("falling", lambda x, v: v == 2 - 0.75 * x, lambda n: 2 - F(3, 4) * n,
     [F("-1"), F("-1.00001"), F("-0.99999")]),
]


@pytest.mark.parametrize("pin, value, thresholds", [p[1:] for p in PINNINGS],
                         ids=[p[0] for p in PINNINGS])
@pytest.mark.parametrize("op", list(OPS))
def test_truth_over_a_pinned_lattice_is_exact_at_every_point(env, pin, value, thresholds, op):
    for n, t in itertools.product(range(7), thresholds):
        model = new_model(env, pinned=True)
        x = model.addVar(lb=0, ub=1e6, vtype=GRB.INTEGER, name="x")
        v = wide(model, "v")
        model.addConstr(pin(x, v))
        model.update()
        z = _zmr_truth(model, v, op, float(t))
        model.addConstr(x == n)
        truth = 1 if OPS[op](value(n), t) else 0
        assert settled_range(model, z) == (truth, truth), (n, float(t))


def test_truth_over_a_pinned_lattice_and_an_integer_column(env):
    # v + y > 3.74999 with v = 1/4 + x/2 and y whole: 2v + 2y moves in whole steps from 1/2, so
    # it is v + y >= 3.75; checked at every point of x, y in 0..5.
    for xv, yv in itertools.product(range(6), repeat=2):
        model = new_model(env, pinned=True)
        x = model.addVar(lb=0, ub=1e6, vtype=GRB.INTEGER)
        y = model.addVar(lb=0, ub=1e6, vtype=GRB.INTEGER)
        v = wide(model, "v")
        model.addConstr(v == 0.5 * x + 0.25)
        model.update()
        z = _zmr_truth(model, v + y, ">", 3.74999)
        model.addConstr(x == xv)
        model.addConstr(y == yv)
        truth = 1 if F(xv, 2) + F(1, 4) + yv > F("3.74999") else 0
        assert settled_range(model, z) == (truth, truth), (xv, yv)


@pytest.mark.parametrize("op, t, expected", [
    # v = 1/4 + x/2: no lattice point at 6.7499995, the largest below is 6.25, the least above
    # 6.75 (a solver would meet the threshold within its tolerances, at x = 12.999999); x <= 10^6
    # puts the largest at 500000.25.
    ("==", 6.7499995, None),
    ("<=", 6.7499995, (0.25, 6.25)),
    (">=", 6.7499995, (6.75, 500000.25)),
    ("==", 6.75, (6.75, 6.75)),
])
def test_plain_rows_over_a_pinned_lattice(env, op, t, expected):
    model = new_model(env, pinned=True)
    x = model.addVar(lb=0, ub=1e6, vtype=GRB.INTEGER)
    v = model.addVar(lb=0, ub=1e6)
    model.addConstr(v == 0.5 * x + 0.25)
    model.update()
    _zmr_plain(model, v, op, t, "r")
    assert settled_range(model, v) == expected


def test_fine_pinned_lattice_keeps_the_continuous_margin(env):
    # v = 1e-7 x: a lattice finer than 1e-6 is left alone, so v > 5 over v in 0..10 gets the
    # continuous margin 1e-4 (and no lattice form).
    model = new_model(env, pinned=True)
    x = model.addVar(lb=0, ub=1e8, vtype=GRB.INTEGER)
    v = model.addVar(lb=0, ub=10)
    model.addConstr(v == 1e-7 * x)
    model.update()
    state = _zmr_state(model)
    assert _zmr_pin_form(state, [(1.0, v)], -5.0) is None
    terms, c, op, g = _zmr_norm(state, v, ">", 5)
    assert (op, g) == (">=", 1e-4) and c == pytest.approx(-5.0001)
