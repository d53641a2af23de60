"""The Gurobi script's names of columns: model names from keys, the names gurobipy is given."""
import itertools

import pytest

gp = pytest.importorskip("gurobipy")

from names import _zm_add_vars, _zm_column_name, _zm_model_names, _zm_solver_name  # noqa: E402


def quiet_model():
    env = gp.Env(empty=True)
    env.setParam("OutputFlag", 0)
    env.start()
    return gp.Model(env=env)


@pytest.mark.parametrize("base, key, name", [
    ("x", 3, "x[3]"),
    ("x", "caf\u00e9", "x[caf\u00e9]"),
    ("z", ("a,b", "a"), "z[a,b,a]"),
    ("z", ((1, 2), "a"), "z[(1, 2),a]"),
    ("w", ("\u2028]", 2), "w[\u2028],2]"),
])
def test_model_names_are_the_key_as_gurobipy_would_print_it(base, key, name):
    assert _zm_column_name(base, key) == name


def test_solver_names_are_ascii_within_the_limit_and_unique():
    model = quiet_model()

    def name(text):
        return _zm_solver_name(model, text)

    assert name("x[1]") == "x[1]"
    assert name("x[caf\u00e9]") == "x[caf\\xe9]"
    assert name("x[\U0001F600]") == "x[\\U0001f600]"
    at_limit = "x[" + "a" * 252 + "]"
    assert name(at_limit) == at_limit
    longer = ["x[" + "b" * 253 + "]", "x[" + "b" * 300 + "]"]
    short = [name(n) for n in longer]
    assert all(len(s) <= 255 for s in short)
    assert short[0] != short[1]
    # A name given twice is made unique all the same.
    again = name("x[1]")
    assert again != "x[1]" and again.startswith("x[1]~")
    assert len(model._zm_names) == 7
    # Another model's names are its own.
    assert _zm_solver_name(quiet_model(), "x[1]") == "x[1]"


def test_columns_keep_their_model_names_in_the_solution():
    # Keys of 253 and 300 characters, a line separator beside a bracket, a character outside the
    # Basic Multilingual Plane: gurobipy takes each name, and every column is reported under the
    # model name of its own key. Each column's objective weight is its position + 1, and its
    # upper bound 1: all at 1.
    model = quiet_model()
    keys = ["a" * 253, "b" * 300, "x\u2028]", "\u2028", "\U0001F600", "caf\u00e9"]
    z = _zm_add_vars(model, "z", itertools.product(keys, [1, 2]), ub=1)
    w = model.addVar(name="w", ub=2)
    model.update()
    model.setObjective(gp.quicksum((k + 1) * v for k, v in enumerate(z.values())) + w,
                       gp.GRB.MAXIMIZE)
    model.optimize()
    names = _zm_model_names([("z", z), ("w", w)])
    solution = {names[v.index]: v.X for v in model.getVars()}
    expected = {"z[%s,%d]" % (k, j): 1.0 for k in keys for j in (1, 2)}
    expected["w"] = 2.0
    assert solution == expected
    assert model.ObjVal == sum(range(1, 13)) + 2


def test_keys_that_print_alike_are_refused_naming_both():
    model = quiet_model()
    S = ["a", "a,b", "b,a"]
    with pytest.raises(ValueError) as refused:
        _zm_add_vars(model, "z", itertools.product(S, S))
    assert str(refused.value) == (
        "Duplicate column name 'z[a,b,a]': decision variable 'z' at index ('a,b', 'a') is named "
        "like an earlier column, so the two could not be told apart in the solution; rename a "
        "variable or use index values that print differently")
