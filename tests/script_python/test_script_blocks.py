"""The fixed blocks of a Gurobi script around its model: the strict row, the solve and the
result block, run on tiny models by the real gurobipy."""
import math

import pytest

from conftest import embedded_text, with_placeholders, load_all

gp = pytest.importorskip("gurobipy")
GRB = gp.GRB


def strict_row(model, difference, refusal="refused", name="'r'", **names):
    """Runs the strict row d < 0 for the script text `difference` of d."""
    text = with_placeholders(embedded_text("grb_emitter/python/strict_row.py"),
                  {"_ZMT_DIFFERENCE": difference, "_ZMT_REFUSAL": repr(refusal), "_ZMT_NAME": name})
    exec(compile(text, "strict_row.py", "exec"), dict(names, model=model, gp=gp, GRB=GRB, math=math))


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


def solved(env, build):
    """The results container after the solve and result blocks over the model `build` makes."""
    model = gp.Model(env=env)
    columns = build(model)
    model.update()
    container = {}
    files = ["grb_emitter/python/names.py", "grb_emitter/python/point_check.py",
             "grb_emitter/python/solve.py",
             "grb_emitter/python/result.py"]
    names = ", ".join("(%r, %s)" % (name, name) for name in columns)
    load_all(files, fills={"_ZMT_COLUMNS": "[" + names + "]", "_ZMT_TIES": "()"}, model=model,
             gp=gp, GRB=GRB,
             results_container=container, **columns)
    return container["gurobi_output"]


def test_result_of_an_optimum(env):
    def build(model):
        x = model.addVars([1, 2], vtype=GRB.INTEGER, ub=3, name="x")
        model.addConstr(x[1] + x[2] <= 4)
        model.setObjective(2 * x[1] + x[2], GRB.MAXIMIZE)
        return {"x": x}

    out = solved(env, build)
    assert (out["status"], out["objective_value"]) == ("OPTIMAL", 7)
    assert out["solution"] == {"x[1]": 3, "x[2]": 1}
    assert set(out["stats"]) == {"MIPGap", "Runtime", "NodeCount", "IterCount"}


@pytest.mark.parametrize("rows, status, message", [
    (lambda m, y: (m.addConstr(y >= 1), m.addConstr(y <= 0)), "INFEASIBLE",
     "The problem is infeasible."),
    (lambda m, y: m.setObjective(y, GRB.MAXIMIZE), "UNBOUNDED", "The problem is unbounded."),
])
def test_result_of_other_outcomes(env, rows, status, message):
    def build(model):
        y = model.addVar(lb=0, ub=GRB.INFINITY, name="y")
        rows(model, y)
        return {"y": y}

    out = solved(env, build)
    assert out == {"status": status, "message": message, "objective_value": None}


def test_result_reports_a_key_outside_ascii_under_the_models_name(env):
    def build(model):
        return {"x": model.addVars(["café"], ub=2, name="x")}

    def with_objective(model):
        columns = build(model)
        model.setObjective(columns["x"]["café"], GRB.MAXIMIZE)
        return columns

    out = solved(env, with_objective)
    assert out["solution"] == {"x[café]": 2}
