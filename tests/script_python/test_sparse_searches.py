"""The default back end's solver block and the checks and searches after it
(src/sparse_emitter/python), run end to end on programs whose optimum is worked out by hand."""
from types import SimpleNamespace

import numpy as np
import pytest
from scipy.optimize import linprog
from scipy.sparse import csr_matrix

import assumed_bound_search as assumed_module
import margin_check as margin_module
import node_search
import solver_answer
from assumed_bound_search import cut_nothing, search_past_assumed_bounds
from integrality_check import check_at_whole_values
from margin_check import check_margins
from program import Program
from tie_rows import TieRows

@pytest.fixture
def highs(monkeypatch):
    """Puts a stand-in in the place of linprog for the checks and searches after the solve (and
    for the check of a small program's answer that the solve of a node makes)."""
    def install(solver):
        for module in (node_search, assumed_module, margin_module, solver_answer):
            monkeypatch.setattr(module, "linprog", solver)
    return install


def program_of(names):
    """The Program of the script's names, as the lines after its solver block make it."""
    return Program(names["c"], names["A_ub"], names["b_ub"], names["A_eq"], names["b_eq"],
                   names["bounds"], names.get("integrality", [0] * len(names["c"])),
                   names.get("highs_options", {}), names["var_names"], names["sense"],
                   names["objective_offset"])


def script_names(c, A_ub, b_ub, bounds, var_names, integrality=None, sense="minimize",
                 offset=0.0):
    """What the script binds before its solver block (c already negated for "maximize")."""
    names = dict(c=list(c), A_ub=csr_matrix(np.array(A_ub, dtype=float)), b_ub=list(b_ub),
                 A_eq=None, b_eq=[], bounds=bounds, var_names=var_names, sense=sense,
                 objective_offset=offset, results_container={})
    if integrality is not None:
        names["integrality"] = integrality
    return names


def integrality_check(names, res, tie_rows=()):
    """Runs the check after a solve that answered `res` (an optimum), as the script does, with the
    condition rows `tie_rows` (row, 0/1 column, value, threshold)."""
    results = {"status": "OPTIMAL", "objective_value": None, "solution": {}, "stats": {}}
    check_at_whole_values(results, res, program_of(names), TieRows(list(tie_rows)) if tie_rows else None)
    return results


# Columns (b, y): b in {0, 1}, y in [0, 10]; y <= 2e6 b; maximize y - 3b. At b = 0, y = 0 (value
# 0); at b = 1, y = 10 (value 7): the optimum is 7. The point b = 5e-6, y = 10 holds the row and is
# worth 10 - 1.5e-5, but b is not whole there: rounded, the row breaks by 10.
BIG_M = dict(c=[3, -1], A_ub=[[-2e6, 1]], b_ub=[0.0], bounds=[[0, 1], [0, 10]],
             var_names=["b", "y"], integrality=[1, 0], sense="maximize")
SLIPPED = SimpleNamespace(x=np.array([5e-6, 10.0]), fun=3 * 5e-6 - 10.0, status=0)


def test_the_integrality_check_finds_the_optimum_at_whole_values():
    out = integrality_check(script_names(**BIG_M), SLIPPED)
    assert out["status"] == "OPTIMAL"
    assert out["objective_value"] == pytest.approx(7.0)
    assert out["solution"] == pytest.approx({"b": 1.0, "y": 10.0})
    assert "integrality tolerance (1e-06)" in out["stats"]["message"]


def test_the_integrality_check_leaves_an_optimum_that_holds_at_whole_values():
    whole = SimpleNamespace(x=np.array([1.0, 10.0]), fun=-7.0, status=0)
    out = integrality_check(script_names(**BIG_M), whole)
    assert out == {"status": "OPTIMAL", "objective_value": None, "solution": {}, "stats": {}}


def test_the_integrality_check_finds_no_point_at_whole_values_infeasible():
    # Also b <= 0 and y = 10: only b = 5e-6 (within the tolerance) would hold y <= 2e6 b.
    names = script_names(c=[3, -1], A_ub=[[-2e6, 1], [1, 0]], b_ub=[0.0, 0.0],
                         bounds=[[0, 1], [10, 10]], var_names=["b", "y"], integrality=[1, 0],
                         sense="maximize")
    out = integrality_check(names, SLIPPED)
    assert out["status"] == "INFEASIBLE" and out["objective_value"] is None
    assert out["message"].startswith("The problem is infeasible. (the point first found held")
    assert "solution" not in out and "stats" not in out


def test_the_integrality_check_stopped_without_a_point_reports_the_limit(highs):
    # A stand-in HiGHS that answers every node with b 5e-6 above its lower bound: the node that
    # fixes b = 0 gives the same slipped point again and again, and the search gives up after
    # 200 solves with no point that holds at whole values: nothing is known, not infeasibility.
    def slipping(c, **program):
        lo = program["bounds"][0][0]
        x = np.array([(lo or 0) + 5e-6, 10.0])
        return SimpleNamespace(status=0, fun=float(np.dot(c, x)) - 1.0, x=x, message="stand-in")

    highs(slipping)
    out = integrality_check(script_names(**BIG_M), SLIPPED)
    assert out["status"] == "ITERATION_LIMIT" and out["objective_value"] is None
    assert out["message"].startswith("No point found: the point first found held its rows")
    assert out["message"].endswith("stopped after 200 solves.")
    assert "solution" not in out and "stats" not in out


def test_the_integrality_check_stopped_after_a_point_reports_it_not_proved(highs):
    # BIG_M with the row y + 2e6 b <= 2e6 + 5 (at b = 1, y <= 5): the optimum is b = 1, y = 5
    # (value 2), against 0 at b = 0. A stand-in HiGHS answers the node b = 0 with (0, 0), which
    # holds at whole values (value 0), and the node b = 1 with b = 1 - 5e-6, y = 10, which holds
    # the rows but breaks the new one with b rounded: that node is solved again and again. The
    # search stops with the best point known, (0, 0), which is not the optimum.
    def stand_in(c, **program):
        lo, hi = program["bounds"][0]
        if hi == 0:
            x, shift = np.array([0.0, 0.0]), 0.0
        else:
            x, shift = np.array([1.0 - 5e-6 if lo == 1 else 5e-6, 10.0]), 1.0
        return SimpleNamespace(status=0, fun=float(np.dot(c, x)) - shift, x=x, message="stand-in",
                               nit=0)

    highs(stand_in)
    names = script_names(**{**BIG_M, "A_ub": [[-2e6, 1], [2e6, 1]], "b_ub": [0.0, 2e6 + 5]})
    out = integrality_check(names, SLIPPED)
    assert out["status"] == "ITERATION_LIMIT"
    assert out["objective_value"] == 0.0
    assert out["solution"] == {"b": 0.0, "y": 0.0}
    assert out["message"].startswith("The best point found is not proved optimal: ")
    assert out["message"].endswith("stopped after 200 solves.")


def solved(names, results="results"):
    """The script's names after its solver block, which solves the program as a mixed-integer
    one and leaves the result mapping in `results` (the results of an optimum, or of no point)."""
    res = linprog(names["c"], A_ub=names["A_ub"], b_ub=names["b_ub"], bounds=names["bounds"],
                  method="highs", integrality=names["integrality"])
    out = {"status": {0: "OPTIMAL", 2: "INFEASIBLE"}[res.status]}
    if res.status == 0:
        value = (-res.fun if names["sense"] == "maximize" else res.fun) + names["objective_offset"]
        out.update(solution=dict(zip(names["var_names"], res.x)), objective_value=value,
                   stats={"status": 0, "message": res.message, "nit": res.nit})
    else:
        out.update(message=res.message, objective_value=None)
    names["results_container"]["scipy_output"] = out
    return dict(names, res=res, **{results: out})


def assumed_bound_search(ns, rows, places, results="results"):
    """Runs the search after the solver block on the names `ns` of the script, as its line after
    the block calls it, and gives the result mapping."""
    out = ns[results]
    search_past_assumed_bounds(out, ns.get("res"), program_of(ns), rows, places)
    return out


# Columns (x, f): x free, f in {0, 1}; f = 1 implies x >= 2e6, tied by the row with an assumed
# big-M of 1e6: -x + 1e6 f <= -1e6 (at f = 0 it states x >= 1e6, the assumption alone). With
# x <= 5 the model as written is infeasible, but the model itself holds every x <= 5 at f = 0:
# maximize f has the optimum 0.
ASSUMED = dict(c=[0, -1], A_ub=[[-1, 1e6], [1, 0]], b_ub=[-1e6, 5], bounds=[[None, None], [0, 1]],
               var_names=["x", "f"], integrality=[0, 1], sense="maximize")


def test_the_assumed_bound_search_finds_the_optimum_beyond_the_bound():
    ns = solved(script_names(**ASSUMED), results="res_map")
    out = assumed_bound_search(ns, [(0, 1, 0)], ["c1"], results="res_map")
    assert out is ns["results_container"]["scipy_output"]
    assert out["status"] == "OPTIMAL"
    assert out["objective_value"] == 0
    assert out["solution"]["f"] == pytest.approx(0.0) and out["solution"]["x"] <= 5 + 1e-9
    assert "the rows of c1 assume the bound 1000000.0 (BIG_M_DEFAULT)" in out["stats"]["message"]


def test_the_assumed_bound_search_confirms_an_infeasible_model():
    # Also x >= 10: no x holds x <= 5 whatever f is.
    names = script_names(**{**ASSUMED, "A_ub": [[-1, 1e6], [1, 0], [-1, 0]],
                            "b_ub": [-1e6, 5, -10]})
    out = assumed_bound_search(solved(names), [(0, 1, 0)], ["c1"])
    assert out["status"] == "INFEASIBLE"
    assert out["message"].endswith("; solved again over the truth values of their conditions "
                                   "without it, none is feasible.)")


def test_the_assumed_bound_search_keeps_an_optimum_the_bound_does_not_cut():
    # Columns (x, f), x free, f in {0, 1}: f = 1 implies x <= 2, tied by x + 1e6 f <= 2 + 1e6
    # (at f = 0 it states x <= 2 + 1e6, the assumption alone); x <= 5; maximize x - f. At f = 0
    # the best is 5, at f = 1 it is 2 - 1 = 1: the optimum is x = 5, f = 0 (value 5), which the
    # first solve finds and the search keeps.
    names = script_names(c=[-1, 1], A_ub=[[1, 1e6], [1, 0]], b_ub=[2 + 1e6, 5],
                         bounds=[[None, None], [0, 1]], var_names=["x", "f"], integrality=[0, 1],
                         sense="maximize")
    out = assumed_bound_search(solved(names), [(0, 1, 0)], ["c1"])
    assert out["status"] == "OPTIMAL"
    assert out["objective_value"] == pytest.approx(5.0)
    assert out["solution"] == pytest.approx({"x": 5.0, "f": 0.0})


# Columns (b, n): b in {0, 1}, n whole in [0, 10]; n <= 2e6 b, 2n <= 7; maximize 2n - 3b. At
# b = 0, n = 0 (value 0); at b = 1, n <= 3 (value 3): the optimum is b = 1, n = 3. The LP
# relaxation of every node but the last ones is fractional (n = 3.5, or b = n / 2e6).
FRACTIONAL = dict(c=[3, -2], A_ub=[[-2e6, 1], [0, 2]], b_ub=[0.0, 7.0],
                  bounds=[[0, 1], [0, 10]], var_names=["b", "n"], integrality=[1, 1],
                  sense="maximize")


def failing_mixed_integer_solves(every):
    """A stand-in HiGHS whose mixed-integer solves end in a solve error (`every` one, or only
    those with presolve on); its LP solves are HiGHS's own."""
    def stand_in(c, **program):
        if "integrality" in program and (every or program["options"].get("presolve", True)):
            return SimpleNamespace(status=4, message="(HiGHS Status 4: Solve error)", x=None,
                                   fun=None, nit=0)
        return linprog(c, **program)
    return stand_in


@pytest.mark.parametrize("every", [False, True], ids=["with-presolve", "every-solve"])
def test_the_searches_find_the_optimum_past_a_solve_error_of_a_node(highs, every):
    # Where HiGHS ends a node's mixed-integer solve in a solve error, the node is solved without
    # presolve, or, where that fails too, searched by its LP relaxation.
    highs(failing_mixed_integer_solves(every))
    start = SimpleNamespace(x=np.array([1.5e-6, 3.0]), fun=3 * 1.5e-6 - 6.0, status=0)
    out = integrality_check(script_names(**FRACTIONAL), start)
    assert out["status"] == "OPTIMAL"
    assert out["objective_value"] == pytest.approx(3.0)
    assert out["solution"] == pytest.approx({"b": 1.0, "n": 3.0})

    ns = solved(script_names(**ASSUMED), results="res_map")
    out = assumed_bound_search(ns, [(0, 1, 0)], ["c1"], results="res_map")
    assert out["status"] == "OPTIMAL" and out["objective_value"] == 0
    assert out["solution"]["f"] == pytest.approx(0.0) and out["solution"]["x"] <= 5 + 1e-9


def bound_short_by(gap):
    """A stand-in HiGHS whose mixed-integer solves answer HiGHS's point with a best bound `gap`
    below it (a solve stopped within its relative gap); its LP solves are HiGHS's own."""
    def stand_in(c, **program):
        res = linprog(c, **program)
        if "integrality" in program and res.status == 0:
            res.mip_dual_bound = res.fun - gap
        return res
    return stand_in


@pytest.mark.parametrize("gap, said", [
    (1.0, "The best bound on the objective is 4.0, a gap of 1 (0.333 of the objective value)"),
    (0.0, None),
], ids=["short-by-one", "proven"])
def test_a_search_whose_nodes_stopped_within_their_gap_says_its_point_is_not_proven(
        highs, gap, said):
    # FRACTIONAL's optimum 3 is found through nodes whose solves (a stand-in) give a bound 1
    # beyond their point: the point stands, but no longer as proven.
    highs(bound_short_by(gap))
    start = SimpleNamespace(x=np.array([1.5e-6, 3.0]), fun=3 * 1.5e-6 - 6.0, status=0)
    out = integrality_check(script_names(**FRACTIONAL), start)
    assert out["status"] == "OPTIMAL" and out["objective_value"] == pytest.approx(3.0)
    if said is None:
        assert "message" not in out
    else:
        assert out["message"].startswith("Not proven optimal: HiGHS stopped within its relative "
                                         "MIP gap. " + said)

    # ASSUMED's optimum 0 (at f = 0) beyond the assumed bound, found the same way.
    ns = solved(script_names(**ASSUMED), results="res_map")
    out = assumed_bound_search(ns, [(0, 1, 0)], ["c1"], results="res_map")
    assert out["status"] == "OPTIMAL" and out["objective_value"] == 0
    if said is None:
        assert "message" not in out
    else:
        assert out["message"].startswith("Not proven optimal: HiGHS stopped within its relative "
                                         "MIP gap. The best bound on the objective is 1.0, a "
                                         "gap of 1:")


def margin_check(rows, places, **program):
    """Runs the check of the margins after a solve that answered INFEASIBLE."""
    results = {"status": "INFEASIBLE", "message": "The problem is infeasible.",
               "objective_value": None}
    names = dict(program, var_names=["x", "y"], sense="minimize", objective_offset=0.0)
    check_margins(results, program_of(names), rows, places)
    return results


def pinned(b_ub, A_ub, b_eq):
    # Columns (x, y) in 0..10, x + y == b_eq; the rows A_ub x <= b_ub carry the margins.
    return dict(c=[0.0, 0.0], A_ub=csr_matrix(np.array(A_ub, dtype=float)), b_ub=b_ub,
                A_eq=csr_matrix(np.array([[1.0, 1.0]])), b_eq=[b_eq],
                bounds=[[0, 10], [0, 10]], integrality=[0, 0])


@pytest.mark.parametrize("b_eq, says", [
    # x >= 5.0001 (x > 5 with margin 1e-4, c1), y >= 3.0002 (y > 3 with margin 2e-4, c2) and
    # y >= 2.9 + 1e-4 (c3), x + y == 8.00005: infeasible (the least sum is 8.0003). Without the
    # margins x >= 5 and y >= 3 leave x in [5, 5.00005] and y = 8.00005 - x in [3, 3.00005]: every
    # such point needs both margins of c1 and c2 off, and none needs that of c3.
    (8.00005, " (The model is infeasible only because of the margins 0.0001 of c1 and 0.0002 of "
              "c2: with them taken off it is feasible"),
    # x + y == 7.9: below 8 even without the margins, so the answer rests on none.
    (7.9, None),
])
def test_the_margin_check_says_when_infeasibility_rests_on_margins(b_eq, says):
    program = pinned([-5.0001, -3.0002, -2.9001], [[-1, 0], [0, -1], [0, -1]], b_eq)
    out = margin_check([(0, 1e-4, 0), (1, 2e-4, 1), (2, 1e-4, 2)], ["c1", "c2", "c3"], **program)
    assert out["status"] == "INFEASIBLE" and out["objective_value"] is None
    if says is None:
        assert out["message"] == "The problem is infeasible."
    else:
        assert out["message"].startswith("The problem is infeasible." + says)


def test_the_assumed_bound_search_stopped_without_a_point_reports_the_limit(highs):
    # ASSUMED with an integer column k in 0..3 and the row -1e6 k <= -5 (k >= 5e-6, so k >= 1 at
    # whole values), after a solve that answered INFEASIBLE. A stand-in HiGHS answers every node
    # with k 5e-6 above its lower bound: the node that fixes k = 0 gives the same slipped point
    # again and again, and the search stops after 200 solves with no point. Infeasibility beyond
    # the bound is not proved, so the answer is the limit, with no point.
    def slipping(c, **program):
        x = np.array([0.0, 0.0, program["bounds"][2][0] + 5e-6])
        return SimpleNamespace(status=0, fun=float(np.dot(c, x)) - 1.0, x=x, message="stand-in",
                               nit=0)

    highs(slipping)
    names = script_names(c=[0, -1, 0], A_ub=[[-1, 1e6, 0], [1, 0, 0], [0, 0, -1e6]],
                         b_ub=[-1e6, 5, -5], bounds=[[None, None], [0, 1], [0, 3]],
                         var_names=["x", "f", "k"], integrality=[0, 1, 1], sense="maximize")
    names["results"] = {"status": "INFEASIBLE", "message": "The problem is infeasible.",
                        "objective_value": None}
    names["res"] = SimpleNamespace(status=2, x=None, fun=None)
    out = assumed_bound_search(names, [(0, 1, 0)], ["c1"])
    assert out["status"] == "ITERATION_LIMIT" and out["objective_value"] is None
    assert out["message"] == (
        "No point found: the rows of c1 assume the bound 1000000.0 (BIG_M_DEFAULT) for a variable"
        " without bounds, and none is feasible within it; the search over the truth values of"
        " their conditions without it stopped after 200 solves, so a point beyond it may be"
        " feasible. Give the variables bounds (dvar ... in lo..hi).")
    assert "solution" not in out and "stats" not in out


@pytest.mark.parametrize("b_x, exact, row", [
    # Columns (x, f): f = 1 implies x <= 2, tied by x + 1e6 f <= 2 + 1e6 (at f = 0, x <= 2 + 1e6,
    # the assumption alone). With the row x <= 5 the LP of the other rows has max x = 5, within
    # 2 + 1e6: the row cuts nothing and is exact as written.
    (5.0, {0}, None),
    # With x <= 2e6 instead the assumption would cut x in (2 + 1e6, 2e6]: the row is stated again
    # with its relaxed side at the LP's bound and a unit beyond it (2e6 + 2, as 2e6 > 10^6), the
    # coefficient of f moving with it: x + 2e6 f <= 2e6 + 2 still says x <= 2 at f = 1.
    (2e6, {0}, (2e6 + 2, 2e6)),
    # With no row bounding x above, the LP is unbounded: nothing is stated again.
    (None, set(), None),
])
def test_an_assumed_row_that_the_other_rows_imply_cuts_nothing(b_x, exact, row):
    A_ub = [[1, 1e6], [1, 0]] if b_x is not None else [[1, 1e6], [-1, 0]]
    b = [2 + 1e6, b_x if b_x is not None else 10.0]
    names = script_names(c=[-1, 1], A_ub=A_ub, b_ub=b, bounds=[[None, None], [0, 1]],
                         var_names=["x", "f"], integrality=[0, 1], sense="maximize")
    program = program_of(names)
    restated = []
    assert cut_nothing(program, [(0, 1, 0)], restated) == (exact, row is not None)
    if row is not None:
        assert (program.b[0], program.A_ub[0, 1]) == pytest.approx(row)
        assert restated == [(0, 1, 1e6)]
    else:
        assert program.A_ub[0, 1] == 1e6 and restated == []


# Columns (x, f): f = 1 implies x >= 2e6, tied by -x + 1e6 f <= -1e6 (at f = 0 it states x >= 1e6,
# the assumption alone), with x <= 5 and x >= -3e6; maximize f. As written the model is infeasible;
# the other rows bound -x by 3e6, so the row is stated again with that bound: f = 0 holds every x
# in [-3e6, 5] and f = 1 none, so the optimum is 0. One LP for the bound, then the model once more
# (its relaxation and one mixed-integer solve), and the model's own row is back in A_ub after.
def test_an_assumed_row_the_other_rows_bound_beyond_the_bound_is_solved_once_more(highs):
    names = script_names(c=[0, -1], A_ub=[[-1, 1e6], [1, 0], [-1, 0]], b_ub=[-1e6, 5, 3e6],
                         bounds=[[None, None], [0, 1]], var_names=["x", "f"], integrality=[0, 1],
                         sense="maximize")
    ns = solved(names)
    calls = []

    def counted(*args, **kwargs):
        calls.append(kwargs.get("integrality") is not None)
        return linprog(*args, **kwargs)

    highs(counted)
    out = assumed_bound_search(ns, [(0, 1, 0)], ["c1"])
    assert out is ns["results_container"]["scipy_output"]
    assert out["status"] == "OPTIMAL"
    assert out["objective_value"] == 0
    assert out["solution"]["f"] == pytest.approx(0.0)
    assert -3e6 - 1e-6 <= out["solution"]["x"] <= 5 + 1e-9
    assert "the other rows bound what they read" in out["stats"]["message"]
    # One mixed-integer solve, and the solve without presolve that checks a small program's
    # answer (with the LP that polishes its point).
    assert calls.count(True) == 2 and len(calls) <= 5
    assert ns["A_ub"][0, 1] == 1e6


# Columns (x, y), integer, x in 0..10, y in 0..3: STEP x + 10^6 y >= 2 * 10^6 + 5 STEP (steps of
# 2^-20, exact in binary), minimize x + 100 y. At y = 2 the row holds from x = 5 on (205); y = 3,
# x = 0 gives 300, y <= 1 nothing: the optimum is 205 at (5, 2). HiGHS holds rows within 1e-7 of
# the rows as it scales them: a stand-in HiGHS answers (4, 2), whole, one step short (about
# 9.5e-7), wherever the node's bounds allow it.
STEP = 0.00000095367431640625
MIXED = dict(c=[1, 100], A_ub=[[-STEP, -1e6]], b_ub=[-(2e6 + 5 * STEP)], bounds=[[0, 10], [0, 3]],
             var_names=["x", "y"], integrality=[1, 1])


def one_step_short(c, **program):
    (xlo, xhi), (ylo, yhi) = program["bounds"]
    if program.get("integrality") is not None and xlo <= 4 <= xhi and ylo <= 2 <= yhi:
        return SimpleNamespace(status=0, fun=204.0, x=np.array([4.0, 2.0]), message="stand-in",
                               nit=0, success=True)
    return linprog(c, **program)


def test_the_integrality_check_searches_where_a_row_breaks_at_whole_values(highs):
    highs(one_step_short)
    short = SimpleNamespace(x=np.array([4.0, 2.0]), fun=204.0, status=0)
    out = integrality_check(script_names(**MIXED), short)
    assert out["status"] == "OPTIMAL"
    assert out["objective_value"] == pytest.approx(205.0)
    assert out["solution"] == pytest.approx({"x": 5.0, "y": 2.0})
    assert "the point first found broke a row at whole values of its integer columns: row 0 of " \
           "A_ub (-9.5367431640625e-07 x + -1000000.0 y <= -2000000.0000047684) breaks by " \
           "9.53674e-07; searched again over the integer columns of the rows that broke." in out["stats"]["message"]


def test_the_integrality_check_takes_no_rounding_for_a_break():
    # 0.1 x + 0.2 y <= 0.6 at (2, 2) is 0.6000000000000001 in floats: the optimum stands.
    names = script_names(c=[-1, -1], A_ub=[[0.1, 0.2]], b_ub=[0.6], bounds=[[0, 10], [0, 2]],
                         var_names=["x", "y"], integrality=[1, 1])
    whole = SimpleNamespace(x=np.array([2.0, 2.0]), fun=-4.0, status=0)
    out = integrality_check(names, whole)
    assert out == {"status": "OPTIMAL", "objective_value": None, "solution": {}, "stats": {}}


def test_the_integrality_check_proves_no_optimum_beside_a_row_it_cannot_mend(highs):
    # Columns (b, v): b in {0, 1}, v in [0, 10] continuous; v <= 10 b, maximize v. The optimum is
    # 10 at b = 1. A stand-in HiGHS answers b = 5e-7, v = 10 first (the row breaks with b rounded),
    # then, with b fixed at 1, v = 10.5,
    # which breaks the row by 0.5 with b whole, and at b = 0 the point (0, 0). The part b = 1 is
    # left unsearched: the best point found (0) is no optimum, nor is the model infeasible.
    def stand_in(c, **program):
        lo, hi = program["bounds"][0]
        if hi == 0:
            x = np.array([0.0, 0.0])
        elif lo == 1:
            x = np.array([1.0, 10.5])
        else:
            x = np.array([5e-7, 10.0])
        return SimpleNamespace(status=0, fun=float(np.dot(c, x)), x=x, message="stand-in", nit=0,
                               success=True)

    highs(stand_in)
    names = script_names(c=[0, -1], A_ub=[[-10, 1]], b_ub=[0.0], bounds=[[0, 1], [0, 10]],
                         var_names=["b", "v"], integrality=[1, 0], sense="maximize")
    first = SimpleNamespace(x=np.array([5e-7, 10.0]), fun=-10.0, status=0)
    out = integrality_check(names, first)
    assert out["status"] == "ERROR" and out["objective_value"] is None
    assert "solution" not in out and "stats" not in out
    assert out["message"].startswith("No optimum is proved: ")
    assert "with every integer column of it fixed, row 0 of A_ub (-10.0 b + 1.0 v <= 0.0) breaks " \
           "by 0.5." in out["message"]
    assert out["message"].endswith("The best point found that holds every row has objective 0.0, "
                                   "and a better one may exist.")


# Columns (x, y, z), integer, x and y in 0..10^6, z in {0, 1}: z is the truth of STEP x + 10^4 y
# >= T with T = 20000 + 5 STEP, tied by two big-M rows with M = 10^10 + 10^6 STEP + 1 (the range
# of the difference, and 1): at z = 1 the first row states STEP x + 10^4 y >= T, at z = 0 the
# second states STEP x + 10^4 y <= T - STEP. Maximize 1000 z - x - 100 y. At y = 2 the condition
# holds from x = 5 on (795); y >= 3 with x = 0 gives at most 700, z = 0 at most 0, y <= 1 cannot
# meet it: the optimum is 795 at (5, 2, 1). The first row's right-hand side M - T keeps no digit
# for a step of 2^-20, so (4, 2, 1), one step short, holds both rows as written, and HiGHS stops
# there.
T = 20000 + 5 * STEP
TIE_M = 1e10 + 1e6 * STEP + 1
TIED = dict(c=[1, 100, -1000], A_ub=[[-STEP, -1e4, TIE_M], [STEP, 1e4, -TIE_M]],
            b_ub=[TIE_M - T, T - STEP], bounds=[[0, 1e6], [0, 1e6], [0, 1]],
            var_names=["x", "y", "z"], integrality=[1, 1, 1], sense="maximize")
TIE = (0, 2, 1, -T)


@pytest.mark.parametrize("first, objective, point", [
    # One step short: the first row read as its condition breaks, and the search finds x = 5.
    ((4.0, 2.0, 1.0), 795.0, {"x": 5.0, "y": 2.0, "z": 1.0}),
    # The optimum itself stands.
    ((5.0, 2.0, 1.0), None, {}),
    # At z = 0 the first row is relaxed and read as written; the second holds (20000 <= T - STEP),
    # so the point stands, though it is no optimum (the check proves points, not optimality).
    ((0.0, 2.0, 0.0), None, {}),
])
def test_the_integrality_check_reads_a_condition_row_as_its_condition(first, objective, point):
    x = np.array(first)
    A, b = np.array(TIED["A_ub"]), np.array(TIED["b_ub"])
    assert np.all(A @ x <= b)  # every row holds as written
    res = SimpleNamespace(x=x, fun=float(np.dot(TIED["c"], x)), status=0)
    out = integrality_check(script_names(**TIED), res, [TIE])
    assert out["status"] == "OPTIMAL"
    assert out["objective_value"] == (None if objective is None else pytest.approx(objective))
    assert out["solution"] == pytest.approx(point)
    if objective is not None:
        assert "the point first found broke a row at whole values of its integer columns: row 0 " \
               "of A_ub, at z = 1 the condition -9.5367431640625e-07 x + -10000.0 y <= " \
               "-20000.00000476837, breaks by 9.53674e-07; searched again" in out["stats"]["message"]
