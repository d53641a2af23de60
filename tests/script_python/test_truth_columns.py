"""The Gurobi script's truth columns, implied bounds, big-M rows and connectives, on tiny models
solved by the real gurobipy: each answer is worked out by hand."""
import itertools
import operator
from fractions import Fraction as F

import pytest

gp = pytest.importorskip("gurobipy")
GRB = gp.GRB

from big_m import _zmr_imply  # noqa: E402
from columns import _zmr_state  # noqa: E402
from connectives import _zmi_and, _zmi_not, _zmi_or  # noqa: E402
from implied_bounds import _zmr_propagate  # noqa: E402
from lattice import _zmr_whole_columns  # noqa: E402
from margins import _zmr_norm  # noqa: E402
from pins import _zmr_pinned, _zmr_read_pins  # noqa: E402
from plain_rows import _zmr_plain  # noqa: E402
from rows import _zmr_row, _zmr_settle  # noqa: E402
from strict_row import _zmr_strict  # noqa: E402
from truth import _zmr_truth  # noqa: E402


def new_model(env, pinned=False):
    """A model of the script, which reads pinned lattices where `pinned` (an equality may pin a
    continuous column)."""
    model = gp.Model("t", env=env)
    if pinned:
        _zmr_read_pins(model)
    return model


def implied(model):
    """The bounds the rows of `model` imply, as the comparisons read them."""
    state = _zmr_state(model)
    _zmr_propagate(state)
    return state.implied


def objective_range(model, value):
    """The least and the largest value of `value` over the model's feasible points (None where
    the model has none)."""
    out = []
    for sense in (GRB.MINIMIZE, GRB.MAXIMIZE):
        model.setObjective(gp.LinExpr(value), sense)
        model.optimize()
        if model.Status == GRB.INFEASIBLE:
            return None
        assert model.Status == GRB.OPTIMAL
        out.append(round(model.ObjVal, 9))
    return tuple(out)


def settled_range(model, value):
    """objective_range once the script's helpers have stated the rows the comparisons wait for,
    as a script does before its solve."""
    _zmr_settle(model)
    return objective_range(model, value)


OPS = {"<=": operator.le, "<": operator.lt, ">=": operator.ge, ">": operator.gt, "==": operator.eq,
       "!=": operator.ne}


@pytest.mark.parametrize("op, t", list(itertools.product(OPS, [4, 2.5])))
def test_truth_of_an_integer_comparison_is_exact_both_ways(env, op, t):
    # x in 0..6 whole, pinned to each value in turn after the truth column is built: z is forced
    # to the comparison's truth (the least and largest z agree), with t on the left and the right.
    for v in range(7):
        for flipped in (False, True):
            model = new_model(env)
            x = model.addVar(lb=0, ub=6, vtype=GRB.INTEGER, name="x")
            model.update()
            if flipped:
                mirrored = {"<=": ">=", "<": ">", ">=": "<=", ">": "<"}.get(op, op)
                z = _zmr_truth(model, t, mirrored, x)
            else:
                z = _zmr_truth(model, x, op, t)
            model.addConstr(x == v)
            truth = 1 if OPS[op](v, t) else 0
            assert settled_range(model, z) == (truth, truth), (v, op, t, flipped)


@pytest.mark.parametrize("op", list(OPS))
def test_truth_of_a_continuous_comparison_holds_outside_its_margin(env, op):
    # y in 0..10 continuous: the margin is max(1e-4, 1e-5 * 10) = 1e-4; points 1e-3 off the
    # threshold and on it are decided exactly.
    for v in (3.999, 4.0, 4.001):
        model = new_model(env)
        y = model.addVar(lb=0, ub=10, name="y")
        model.update()
        z = _zmr_truth(model, y, op, 4)
        model.addConstr(y == v)
        truth = 1 if OPS[op](v, 4.0) else 0
        assert settled_range(model, z) == (truth, truth), (v, op)


def test_truth_over_fractional_coefficients_states_the_lattice(env):
    # 0.5 x + 0.25 y > 2.6 over whole x, y in 0..8 is 2x + y >= 11 (4 * 2.6 = 10.4): checked at
    # every point.
    for xv, yv in itertools.product(range(9), repeat=2):
        model = new_model(env)
        x = model.addVar(lb=0, ub=8, vtype=GRB.INTEGER)
        y = model.addVar(lb=0, ub=8, vtype=GRB.INTEGER)
        model.update()
        z = _zmr_truth(model, 0.5 * x + 0.25 * y, ">", 2.6)
        model.addConstr(x == xv)
        model.addConstr(y == yv)
        truth = 1 if 2 * xv + yv >= 11 else 0
        assert settled_range(model, z) == (truth, truth), (xv, yv)


def test_bounds_decide_a_comparison_without_a_column(env):
    model = new_model(env)
    x = model.addVar(lb=0, ub=6, vtype=GRB.INTEGER)
    model.update()
    assert _zmr_truth(model, x, "<=", 6) == 1
    assert _zmr_truth(model, x, ">", 6) == 0
    assert _zmr_truth(model, x, "==", 2.5) == 0
    assert _zmr_truth(model, x, "!=", 7) == 1
    model.update()
    assert model.NumVars == 1


def test_propagate_narrows_boxes_by_the_rows(env):
    model = new_model(env)
    w1 = model.addVar(lb=-5e5, ub=5e5)
    w2 = model.addVar(lb=-5e5, ub=5e5)
    a = model.addVar(lb=0, ub=100)
    b = model.addVar(lb=0, ub=100)
    # The chain from its far end: a second round carries w1's value to w2.
    model.addConstr(w2 == w1 + 0.5)
    model.addConstr(w1 == 1)
    model.addConstr(a + b <= 10)
    model.addConstr(a - b >= 2)
    bounds = implied(model)
    # w1 = 1, w2 = 1.5; a + b <= 10 bounds both by 10, a - b >= 2 then gives a >= 2, b <= 8
    # (each a few units of 1e-9 wider, on the safe side).
    expected = {w1: (1, 1), w2: (1.5, 1.5), a: (2, 10), b: (0, 8)}
    for v, (lo, hi) in expected.items():
        got = bounds.get(v, (v.LB, v.UB))
        assert got[0] == pytest.approx(lo, abs=1e-6) and got[0] <= lo
        assert got[1] == pytest.approx(hi, abs=1e-6) and got[1] >= hi


def test_continuous_margin_is_read_from_implied_bounds(env):
    model = new_model(env)
    y = model.addVar(lb=0, ub=1e6)
    w = model.addVar(lb=0, ub=1e6)
    model.update()
    # y > 5 over y in 0..10^6: one term, of size 5 at its threshold whatever the box, so the
    # margin is 1e-4.
    terms, c, op, g = _zmr_norm(_zmr_state(model), y, ">", 5)
    assert (op, g) == (">=", 1e-4) and c == pytest.approx(-5.0001)
    # y - w > 5: where y - w = 5, y + w = 2w + 5 reaches 2 * (10^6 - 5) + 5 = 1999995, so the
    # margin is 1e-6 * 1999995.
    terms, c, op, g = _zmr_norm(_zmr_state(model), y - w, ">", 5)
    assert (op, g) == (">=", pytest.approx(1.999995)) and c == pytest.approx(-6.999995)
    # Once a row bounds y by 1000, y + w = 2y - 5 reaches 1995 there: margin 1.995e-3.
    model.addConstr(y <= 1000)
    terms, c, op, g = _zmr_norm(_zmr_state(model), y - w, ">", 5)
    assert (op, g) == (">=", pytest.approx(1.995e-3, rel=1e-6)) and c == pytest.approx(-5.001995)


@pytest.mark.parametrize("ub, indicator", [(10, False), (20000, False), (10**6, True)])
def test_big_m_only_where_the_tolerances_keep_the_row(env, ub, indicator):
    # z = 1 forces x <= 3 over whole x in 0..ub, margin 1: M = ub - 3, safe while
    # M * 1e-5 + 1e-6 <= 0.25, so up to M of about 25000.
    model = new_model(env)
    x = model.addVar(lb=0, ub=ub, vtype=GRB.INTEGER)
    z = model.addVar(vtype=GRB.BINARY)
    model.update()
    _zmr_imply(_zmr_state(model), z, 1, [(1.0, x)], -3.0, "<=", 0.0, 1.0)
    model.update()
    assert (model.NumGenConstrs, model.NumConstrs) == ((1, 0) if indicator else (0, 1))
    model.addConstr(z == 1)
    assert settled_range(model, x) == (0, 3)


def test_whole_columns_tighten_the_integrality_tolerance(env):
    model = new_model(env)
    x = model.addVar(lb=0, ub=10, vtype=GRB.INTEGER)
    model.update()
    # A spread of 5e4 moves the row by 0.5 at the default 1e-5: tightened to 0.25 / 5e4.
    _zmr_whole_columns(_zmr_state(model), [(5e4, x)])
    assert model.Params.IntFeasTol == pytest.approx(5e-6)
    assert model.Params.NumericFocus == 0
    # Gurobi's least is 1e-9. Its numerics and presolve stay its own: rows on a lattice reach
    # no further than their columns' values allow.
    _zmr_whole_columns(_zmr_state(model), [(1e9, x)])
    assert model.Params.IntFeasTol == pytest.approx(1e-9)
    assert (model.Params.NumericFocus, model.Params.Presolve) == (0, -1)


def test_a_lattice_whose_columns_slip_a_step_is_solved_at_whole_values(env):
    # 0.100001 x - 0.200003 y >= 0.000001 is 100001 x - 200003 y >= 1 over whole x, y in 0..10:
    # it holds from x = 2 y + 1 on (100001 - y >= 1), so 10 * (it) - x is at most 10 - 1, at
    # x = 1, y = 0. Off by the default integrality tolerance, x = 1e-5 would meet it at a cost
    # of 1e-5: a first optimum of 10 at a point that is none.
    model = new_model(env)
    x = model.addVar(lb=0, ub=10, vtype=GRB.INTEGER)
    y = model.addVar(lb=0, ub=10, vtype=GRB.INTEGER)
    model.update()
    z = _zmr_truth(model, 0.100001 * x - 0.200003 * y, ">=", 0.000001)
    _zmr_settle(model)
    model.setObjective(10 * z - x, GRB.MAXIMIZE)
    model.optimize()
    assert model.ObjVal == pytest.approx(9, abs=1e-6)
    assert (round(x.X), round(y.X), round(z.X)) == (1, 0, 1)


def test_rows_state_strict_and_unequal_comparisons_on_the_lattice(env):
    model = new_model(env)
    x = model.addVar(lb=0, ub=10, vtype=GRB.INTEGER)
    model.update()
    _zmr_row(model, x, "<", 4, "r1")
    _zmr_row(model, 2 * x, "!=", 6, "r2")
    # x in 0..3 without 3.
    assert settled_range(model, x) == (0, 2)
    _zmr_row(model, x, "==", 0.5, "r3")
    assert settled_range(model, x) is None


@pytest.mark.parametrize("op, t, expected", [
    ("<=", 2.5, (0, 2)),
    (">=", 2.5, (3, 10)),
    ("<=", 3, (0, 3)),
    # Off the lattice by less than Gurobi's tolerances: no whole x meets it.
    ("==", -334.999999, None),
    ("==", 4, (4, 4)),
])
def test_plain_rows_off_the_lattice(env, op, t, expected):
    model = new_model(env)
    x = model.addVar(lb=-400, ub=10, vtype=GRB.INTEGER)
    model.addConstr(x >= 0 if t > 0 else x <= 0)
    model.update()
    _zmr_plain(model, x, op, t, "r")
    assert settled_range(model, x) == expected


# Each helper that reads a comparison, given a column the model has not been updated with (a
# script adds some right before the row that reads them): gurobipy before 14 cannot key such a
# column. x in 0..6 whole, so x < 3 and x <= 2.5 leave x in 0..2; the truth of x >= 3 held at 1
# leaves 3..6, held at 0 leaves 0..2.
@pytest.mark.parametrize("state_it, expected", [
    (lambda model, x: _zmr_row(model, x, "<", 3, "r"), (0, 2)),
    (lambda model, x: _zmr_plain(model, x, "<=", 2.5, "r"), (0, 2)),
    (lambda model, x: _zmr_strict(model, x, "<", 3, ValueError("refused"), "r"), (0, 2)),
    (lambda model, x: model.addConstr(_zmr_truth(model, x, ">=", 3) == 1), (3, 6)),
    (lambda model, x: model.addConstr(_zmr_truth(model, x, ">=", 3) == 0), (0, 2)),
], ids=["row", "plain", "strict", "truth_holds", "truth_fails"])
def test_helpers_read_a_column_added_since_the_last_update(env, state_it, expected):
    model = new_model(env)
    x = model.addVar(lb=0, ub=6, vtype=GRB.INTEGER, name="x")
    state_it(model, x)
    assert settled_range(model, x) == expected


@pytest.mark.parametrize("op, t, coefficients, rhs", [
    # Times 10^6 the row would reach 2.6e10: its own coefficients, against the threshold on the
    # lattice, ceil(26209580028.5) / 10^6 (floor for <=).
    (">=", 26209.5800285, [0.895409, 0.000003], 26209.580029),
    ("<=", 26209.5800285, [0.895409, 0.000003], 26209.580028),
])
def test_plain_rows_off_a_lattice_that_would_reach_too_far_keep_their_units(env, op, t,
                                                                           coefficients, rhs):
    model = new_model(env)
    a = model.addVar(lb=0, ub=50000, vtype=GRB.INTEGER)
    b = model.addVar(lb=0, ub=50000, vtype=GRB.INTEGER)
    model.update()
    _zmr_plain(model, 0.895409 * a + 0.000003 * b, op, t, "r")
    _zmr_settle(model)
    row = model.getConstrByName("r")
    expr = model.getRow(row)
    assert [expr.getCoeff(k) for k in range(expr.size())] == pytest.approx(coefficients)
    assert row.RHS == pytest.approx(rhs, rel=1e-15)


def test_pinned_columns_count_as_whole(env):
    model = new_model(env, pinned=True)
    x = model.addVar(lb=0, ub=10**6, vtype=GRB.INTEGER)
    y = model.addVar(lb=-1e7, ub=1e7)
    u = model.addVar(lb=-1e7, ub=1e7)
    model.addConstr(y == x + 3)
    model.addConstr(u == 0.5 * x + 3)
    model.update()
    state = _zmr_state(model)
    assert _zmr_pinned(state, y) and not _zmr_pinned(state, u)
    # On y's lattice y > 5.9999 is y >= 6, so y = 6 (x = 3) makes it true.
    z = _zmr_truth(model, y, ">", 5.9999)
    model.addConstr(x == 3)
    assert settled_range(model, z) == (1, 1)


@pytest.mark.parametrize("v", range(8))
def test_connectives_over_truth_columns(env, v):
    # (x >= 3) and (x <= 5), (x >= 3) or (x <= 1), not (x >= 3), at each whole x in 0..7.
    model = new_model(env)
    x = model.addVar(lb=0, ub=7, vtype=GRB.INTEGER)
    model.update()
    ge3 = _zmr_truth(model, x, ">=", 3)
    both = _zmi_and(model, ge3, _zmr_truth(model, x, "<=", 5))
    either = _zmi_or(model, ge3, _zmr_truth(model, x, "<=", 1))
    negated = _zmi_not(ge3)
    model.addConstr(x == v)
    for value, truth in ((both, 3 <= v <= 5), (either, v >= 3 or v <= 1), (negated, v < 3)):
        assert settled_range(model, value) == (int(truth), int(truth))


def _chain(model, n, reverse):
    """w[1] == 1 and w[i + 1] == w[i] + 0.5 over w in -5e5..5e5, stated from either end."""
    w = [model.addVar(lb=-5e5, ub=5e5, name="w%d" % i) for i in range(1, n + 1)]
    rows = [(w[0], 1.0)] + [(w[i] - w[i - 1], 0.5) for i in range(1, n)]
    for lhs, rhs in reversed(rows) if reverse else rows:
        model.addConstr(lhs == rhs)
    return w


@pytest.mark.parametrize("reverse", [False, True])
def test_propagate_follows_a_long_chain_in_either_order(env, reverse):
    # w[i] = 1 + (i - 1) / 2 exactly, whichever end the rows start from: 60 rows, where a few
    # rounds in row order reach only the first few links from the far end.
    model = new_model(env)
    w = _chain(model, 60, reverse)
    bounds = implied(model)
    for i, v in enumerate(w):
        lo, hi = bounds[v]
        assert lo == pytest.approx(1 + i / 2, abs=1e-6) and lo <= 1 + i / 2
        assert hi == pytest.approx(1 + i / 2, abs=1e-6) and hi >= 1 + i / 2


def test_propagated_bounds_do_not_depend_on_the_order_of_the_rows(env):
    # A small system of inequalities and equalities in every order of its rows gives one set of
    # bounds: x + y <= 10, x - y >= 2, y == 2 z, z >= 1, x <= 3 u, u <= 2 (so y in 2..4, z in
    # 1..2, x in 4..6, u in 4/3..2).
    rows = [lambda m, x, y, z, u: m.addConstr(x + y <= 10),
            lambda m, x, y, z, u: m.addConstr(x - y >= 2),
            lambda m, x, y, z, u: m.addConstr(y == 2 * z),
            lambda m, x, y, z, u: m.addConstr(z >= 1),
            lambda m, x, y, z, u: m.addConstr(x <= 3 * u),
            lambda m, x, y, z, u: m.addConstr(u <= 2)]
    expected = [(4, 6), (2, 4), (1, 2), (F(4, 3), 2)]
    for order in itertools.permutations(range(len(rows))):
        model = new_model(env)
        cols = [model.addVar(lb=-1e6, ub=1e6) for _ in range(4)]
        for i in order:
            rows[i](model, *cols)
        bounds = implied(model)
        for v, (lo, hi) in zip(cols, expected):
            got = bounds[v]
            assert got[0] == pytest.approx(float(lo), abs=1e-6), order
            assert got[1] == pytest.approx(float(hi), abs=1e-6), order


def test_propagate_names_what_is_left_wide_when_its_work_is_spent(env, capsys):
    # x == 0.99 y and y == 0.99 x narrow each other by 1% a step towards x = y = 0, from 10^6:
    # thousands of steps, so the work bound stops them first and the script says which columns
    # were still narrowing. What was found holds (0 stays inside) and is narrower than the box.
    model = new_model(env)
    x = model.addVar(lb=-1e6, ub=1e6, name="x")
    y = model.addVar(lb=-1e6, ub=1e6, name="y")
    model.addConstr(x - 0.99 * y == 0)
    model.addConstr(y - 0.99 * x == 0)
    bounds = implied(model)
    out = capsys.readouterr().out
    assert "Warning" in out and "x, y" in out
    lo, hi = bounds[x]
    assert lo <= 0 <= hi and hi - lo < 2e6 * 0.99 ** 10


def test_truth_rows_wait_for_the_rows_after_them(env):
    # (a <= 2) stated before a + c == 4.5 and c == 2.2 (a in 0..50000): at the end a = 2.3, its
    # margin is that of its real range (1e-4), and a <= 2 is false there.
    model = new_model(env)
    a = model.addVar(lb=0, ub=50000, name="a")
    c = model.addVar(lb=0, ub=10, name="c")
    model.update()
    z = _zmr_truth(model, a, "<=", 2)
    model.addConstr(a + c == 4.5)
    model.addConstr(c == 2.2)
    assert settled_range(model, z) == (0, 0)
