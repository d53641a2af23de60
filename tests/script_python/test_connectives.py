"""The Gurobi script's 0/1 values of conjunctions, disjunctions and negations."""
import itertools

import pytest

from conftest import load


class Column:
    """A stand-in 0/1 column: each row added records (lhs, sense, rhs) over such columns."""

    def __init__(self, name):
        self.name = name


class Model:
    def __init__(self):
        self.columns, self.rows = [], []

    def addConstr(self, row):
        self.rows.append(row)


def helpers():
    model = Model()

    def binary(m):
        column = Column("z%d" % len(m.columns))
        m.columns.append(column)
        return column

    return model, load("grb_emitter/python/connectives.py", _zmr_binary=binary)


@pytest.mark.parametrize("a, b", list(itertools.product([0, 1, True, False, 0.0, 1.0], repeat=2)))
def test_constants_fold_to_their_truth_value(a, b):
    model, ns = helpers()
    assert ns["_zmi_and"](model, a, b) == (1 if (a and b) else 0)
    assert ns["_zmi_or"](model, a, b) == (1 if (a or b) else 0)
    assert ns["_zmi_not"](a) == (0 if a else 1)
    assert model.columns == []


def test_a_constant_beside_a_column_adds_no_column():
    model, ns = helpers()
    x = Column("x")
    assert ns["_zmi_and"](model, 1, x) is x
    assert ns["_zmi_and"](model, x, 0) == 0
    assert ns["_zmi_or"](model, 0, x) is x
    assert ns["_zmi_or"](model, x, True) == 1
    assert model.columns == []
