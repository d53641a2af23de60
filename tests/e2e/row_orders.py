"""Runs a generated script once per order of its rows and prints each order's answer.

    row_orders.py SCRIPT SOLVER FIRST COUNT

SOLVER is scipy or gurobi. Order k (FIRST <= k < FIRST + COUNT) states the rows the solver gets in
the permutation drawn from seed k: with SciPy, the rows of A_ub and of A_eq at every linprog call
(each block with its own right-hand sides); with Gurobi, the linear and indicator constraints of
each model just before its first solve, taken out and put back in that order. What the rows say is
unchanged, so every order must give the same answer. Each order prints one line, ORDER and the
result mapping's status and objective as JSON (the solvers' own logs go to the same stream).
"""
import contextlib
import io
import json
import sys

import numpy as np

SEED = {"order": 0}


def permute_linprog_rows():
    import scipy.optimize as so
    from scipy.sparse import issparse

    real = so.linprog

    def linprog(*args, **kwargs):
        rng = np.random.default_rng(SEED["order"])
        for matrix, side in (("A_ub", "b_ub"), ("A_eq", "b_eq")):
            A, b = kwargs.get(matrix), kwargs.get(side)
            if A is None or b is None or not len(b):
                continue
            order = rng.permutation(len(b))
            kwargs[matrix] = A[order] if issparse(A) else np.asarray(A, dtype=float)[order]
            kwargs[side] = np.asarray(b, dtype=float)[order]
        return real(*args, **kwargs)

    so.linprog = linprog


def permute_gurobi_rows():
    import gurobipy as gp
    from gurobipy import GRB

    real = gp.Model.optimize
    permuted = set()

    def restate(model):
        model.update()
        rows = model.getConstrs()
        indicators = model.getGenConstrs()
        items = [("row", model.getRow(r), r.Sense, r.RHS, r.ConstrName) for r in rows]
        for g in indicators:
            if g.GenConstrType != GRB.GENCONSTR_INDICATOR:
                raise ValueError("a general constraint other than an indicator: " + g.GenConstrName)
            items.append(("indicator",) + tuple(model.getGenConstrIndicator(g)) + (g.GenConstrName,))
        model.remove(rows)
        model.remove(indicators)
        model.update()
        for k in np.random.default_rng(SEED["order"]).permutation(len(items)):
            item = items[k]
            if item[0] == "row":
                model.addLConstr(item[1], item[2], item[3], name=item[4])
            else:
                binvar, binval, expr, sense, rhs, name = item[1:]
                model.addGenConstrIndicator(binvar, binval, expr, sense, rhs, name=name)
        model.update()

    def optimize(model, *args):
        if id(model) not in permuted:
            permuted.add(id(model))
            restate(model)
        return real(model, *args)

    gp.Model.optimize = optimize


def main():
    script, solver, first, count = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    (permute_gurobi_rows if solver == "gurobi" else permute_linprog_rows)()
    with open(script, encoding="utf-8") as f:
        code = compile(f.read(), script, "exec")
    key = "gurobi_output" if solver == "gurobi" else "scipy_output"
    for order in range(first, first + count):
        SEED["order"] = order
        scope = {"results_container": {}, "__name__": "__main__"}
        with contextlib.redirect_stdout(io.StringIO()):
            exec(code, scope)
        result = scope["results_container"][key]
        print("ORDER " + json.dumps({"order": order, "status": result.get("status"),
                                     "objective": result.get("objective_value")}, default=float),
              flush=True)


if __name__ == "__main__":
    main()
