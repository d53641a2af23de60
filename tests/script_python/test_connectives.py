"""The Gurobi script's 0/1 values of conjunctions, disjunctions and negations."""
import itertools

import pytest

pytest.importorskip("gurobipy")

import connectives  # noqa: E402
from connectives import _zmi_and, _zmi_not, _zmi_or  # noqa: E402


class Column:
    """A stand-in 0/1 column: each row added records (lhs, sense, rhs) over such columns."""

    def __init__(self, name):
        self.name = name


class Model:
    def __init__(self):
        self.columns, self.rows = [], []

    def addConstr(self, row):
        self.rows.append(row)


@pytest.fixture
def model(monkeypatch):
    """A stand-in model whose new 0/1 columns the connectives record."""
    def binary(state):
        column = Column("z%d" % len(state.model.columns))
        state.model.columns.append(column)
        return column

    monkeypatch.setattr(connectives, "_zmr_binary", binary)
    return Model()


@pytest.mark.parametrize("a, b", list(itertools.product([0, 1, True, False, 0.0, 1.0], repeat=2)))
def test_constants_fold_to_their_truth_value(model, a, b):
    assert _zmi_and(model, a, b) == (1 if (a and b) else 0)
    assert _zmi_or(model, a, b) == (1 if (a or b) else 0)
    assert _zmi_not(a) == (0 if a else 1)
    assert model.columns == []


def test_a_constant_beside_a_column_adds_no_column(model):
    x = Column("x")
    assert _zmi_and(model, 1, x) is x
    assert _zmi_and(model, x, 0) == 0
    assert _zmi_or(model, 0, x) is x
    assert _zmi_or(model, x, True) == 1
    assert model.columns == []
