"""The shared table of rule cases (tests/rules/cases.tsv), through the Gurobi script's helpers: the
stated comparison, its margin, the range that bounds its big-M, and the choice between a big-M
row and an indicator constraint. The default back end's tests read the same table
(rule_cases_test.cpp); the expected values are worked out by hand there."""
import math
import pathlib

import pytest

from conftest import ROOT

gp = pytest.importorskip("gurobipy")
GRB = gp.GRB

from columns import _zmr_range, _zmr_state  # noqa: E402
from margins import _zmr_norm_terms  # noqa: E402
from numeric_rules import _ZMR_GUROBI_FEAS_TOL, _ZMR_INTEGRALITY_SLIP_SHARE  # noqa: E402
from pins import _zmr_read_pins  # noqa: E402
from truth import _zmr_tie  # noqa: E402

CASES = ROOT / "tests" / "rules" / "cases.tsv"
KINDS = {"int": GRB.INTEGER, "bin": GRB.BINARY, "cont": GRB.CONTINUOUS}


def number(text):
    """A number of the table: a decimal literal, or a product or quotient of them read left to
    right in double arithmetic."""
    value, op, start = None, None, 0
    for at in range(len(text) + 1):
        if at < len(text) and (text[at] not in "*/" or at == start):
            continue
        part = float(text[start:at])
        value = part if value is None else value * part if op == "*" else value / part
        if at < len(text):
            op, start = text[at], at + 1
    return value


def read_cases():
    out = []
    for line in pathlib.Path(CASES).read_text(encoding="utf-8").split("\n"):
        if not line or line.startswith("#"):
            continue
        fields = line.split("\t")
        assert len(fields) in (10, 11), line
        pins = fields[10] if len(fields) == 11 else ""
        out.append(pytest.param(*fields[1:10], pins, id=fields[0]))
    return out


def close(actual, expected, rel=1e-9):
    return abs(actual - expected) <= rel * max(1.0, abs(expected))


@pytest.mark.parametrize("columns, c, op, coefficients, stated_op, stated_c, margin, lo, hi, pins",
                         read_cases())
def test_rule_case(env, columns, c, op, coefficients, stated_op, stated_c, margin, lo, hi, pins):
    model = gp.Model("case", env=env)
    terms, variables = [], []
    for column in columns.split(";"):
        coef, kind, low, high = column.split()
        v = model.addVar(lb=max(number(low), -GRB.INFINITY), ub=min(number(high), GRB.INFINITY),
                         vtype=KINDS[kind])
        variables.append(v)
        # A column of coefficient 0 stands in the pinning rows only.
        if number(coef) != 0.0:
            terms.append((number(coef), v))
    model.update()
    state = _zmr_state(model)
    if pins:
        # The pinning rows, and the script's reading of the lattices they pin columns to.
        for row in pins.split(";"):
            left, right = row.split("=")
            model.addConstr(gp.LinExpr([number(a) for a in left.split()], variables)
                            == number(right))
        _zmr_read_pins(model)
    stated, c2, op2, g = _zmr_norm_terms(state, terms, number(c), op)
    assert op2 == stated_op
    if stated_op == "never":
        return
    assert [v for _, v in stated] == [v for _, v in terms]
    expected = [number(a) for a in coefficients.split() if number(a) != 0.0]
    assert all(close(a, e, 1e-12) for (a, _), e in zip(stated, expected)), (stated, expected)
    assert close(c2, number(stated_c)), c2
    assert close(g, number(margin)), g
    low, high = _zmr_range(state, stated, c2)
    assert (low == number(lo) or close(low, number(lo))) and (high == number(hi)
                                                              or close(high, number(hi)))
    # Each row that ties the truth column: a big-M row where a 0/1 column off by the integrality
    # tolerance moves it by at most a share of the margin, else an indicator constraint (always
    # where the box is open on that side). room: the reach of the row's side beyond its threshold.
    if stated_op == "<=":
        rooms = [high, g - low]
    elif stated_op == ">=":
        rooms = [-low, high + g]
    else:
        rooms = [high, -low, g - low, high + g]
    rooms = [r for r in rooms if r > 0]  # a side the bounds already keep needs no row
    tol = state.int_tol
    whole = all(float(x).is_integer() for x in [c2, g] + [a for a, _ in stated])
    rows = sum(1 for r in rooms if math.isfinite(r) and (math.ceil(r) if whole else r) * tol
               + _ZMR_GUROBI_FEAS_TOL <= _ZMR_INTEGRALITY_SLIP_SHARE * g)
    z = model.addVar(vtype=GRB.BINARY)
    model.update()
    before = model.NumConstrs
    _zmr_tie(state, z, stated, c2, op2, g)
    model.update()
    # '==' adds the row that picks the side its negation lies on.
    assert model.NumConstrs - before == rows + (stated_op == "==")
    assert model.NumGenConstrs == len(rooms) - rows
