"""The default back end's test of a point at whole values and the nodes of its branch and bound
(src/sparse_emitter/python/whole_values.py and node_search.py), on programs small enough to check
by hand."""
import itertools
from types import SimpleNamespace

import numpy as np
import pytest
from scipy.sparse import csr_matrix

import node_search
import solver_answer
from node_search import children, infeasible, node_solve, pruned
from program import Program
from whole_values import branches, node_bounds, slipped


def program(A_ub, b_ub, bounds, integrality, A_eq=None, b_eq=(), options=None):
    """The program of a script with these rows, as the checks after its solve read it."""
    n = len(bounds)
    return Program(np.zeros(n), None if A_ub is None else csr_matrix(np.array(A_ub, dtype=float)),
                   list(b_ub), None if A_eq is None else csr_matrix(np.array(A_eq, dtype=float)),
                   list(b_eq), [list(pair) for pair in bounds], list(integrality), options or {},
                   ["x%d" % j for j in range(n)], "minimize", 0.0)


# A 0/1 column x beside a big coefficient, and a continuous y: 1e6 x + y <= 999999.6.
BIG_ROW = dict(A_ub=[[1e6, 1.0]], b_ub=[999999.6], bounds=[[0, 1], [0, 10]], integrality=[1, 0])


@pytest.mark.parametrize("point, expected", [
    # x = 0.9999995 stands within HiGHS's integrality tolerance of 1: the row holds there
    # (999999.5 <= 999999.6) and breaks by 0.4 with x whole, moved by x's slip alone.
    ([0.9999995, 0.0], [0]),
    # Whole already, and the row breaks: nothing to branch on, but not a point of the model.
    ([1.0, 0.0], []),
    # The row holds at whole values.
    ([0.0, 10.0], None),
    ([2e-7, 10.0], None),
])
def test_slipped_finds_rows_that_break_only_at_whole_values(point, expected):
    assert slipped(program(**BIG_ROW), point, [0]) == expected


def test_slipped_reads_only_the_kept_inequalities_and_every_equality():
    assert slipped(program(**BIG_ROW), [0.9999995, 0.0], []) is None
    # The same row as an equality breaks on either side: 1e6 x + y == 1e6 + 0.4 at x = 1 - 4e-7.
    eq = program(A_ub=None, b_ub=[], bounds=[[0, 1], [0, 10]], integrality=[1, 0],
                 A_eq=[[1e6, 1.0]], b_eq=[1e6 - 0.4])
    assert slipped(eq, [1 - 4e-7, 0.0], []) == [0]
    assert slipped(eq, [1.0, -0.4], []) is None


def test_slipped_gives_the_continuous_terms_the_row_tolerance_of_highs():
    # y <= 1 over a continuous y: 1e-7 * (1 + |y|) of room, and no integer column to blame.
    p = program(A_ub=[[0.0, 1.0]], b_ub=[1.0], bounds=[[0, 1], [0, 10]], integrality=[1, 0])
    assert slipped(p, [0.0, 1.0 + 1.5e-7], [0]) is None
    assert slipped(p, [0.0, 1.0 + 3e-7], [0]) == []


def test_slipped_orders_zero_one_columns_first_then_by_how_far_they_move_the_rows():
    # Columns n (integer, 0..2), x (0/1), m (integer, 0..100); 1e4 n + 10 x + 1e5 m <= -0.5
    # breaks at the rounded point (0 > -0.5). Each slip of 1e-6 moves the row by its coefficient
    # times 1e-6: n by 0.01, x by 1e-5, m by 0.1. The 0/1 column comes first, then m, then n.
    p = program(A_ub=[[1e4, 10.0, 1e5]], b_ub=[-0.5], bounds=[[0, 2], [0, 1], [0, 100]],
                integrality=[1, 1, 1])
    assert slipped(p, [1e-6, 1e-6, 1e-6], [0]) == [1, 2, 0]


def test_a_zero_one_column_is_told_by_its_bounds_also_in_the_runners_array():
    # The runner hands the bounds as an (n, 2) array with NaN for an open side: the column of
    # bounds 0..1 comes first, the open one after it, as over the script's list of pairs.
    rows = dict(A_ub=[[1e5, 10.0]], b_ub=[-0.5], integrality=[1, 1])
    listed = program(bounds=[[None, None], [0, 1]], **rows)
    arrayed = program(bounds=[[None, None], [0, 1]], **rows)
    arrayed.bounds = np.array([[np.nan, np.nan], [0.0, 1.0]])
    for p in (listed, arrayed):
        assert slipped(p, [1e-6, 1e-6], [0]) == [1, 0]
        assert node_bounds(p, {}) == [[None, None], [0.0, 1.0]]
        # Below, above and at the value of the column open on both sides.
        assert branches(p, {}, 0, [-2.2, 0.0]) == [{0: (None, -3)}, {0: (-1, None)}, {0: (-2, -2)}]


@pytest.mark.parametrize("lo, hi, v", [
    (0, 5, 2), (0, 5, 0), (0, 5, 5), (None, None, -3), (None, 4, 4), (-2, None, -2), (3, 3, 3),
])
def test_branches_partition_the_whole_values_of_the_column(lo, hi, v):
    p = program(A_ub=None, b_ub=[], bounds=[[0, 1], [lo, hi]], integrality=[1, 1])
    children = branches(p, {0: (1, 1)}, 1, [1.0, v + 0.3])
    # The value itself last (searched first), each child keeps the node's other columns.
    assert children[-1] == {0: (1, 1), 1: (v, v)}
    assert all(child[0] == (1, 1) for child in children)
    for child in children:
        clo, chi = child[1]
        assert (lo is None or (clo is not None and clo >= lo)) and (hi is None or (chi is not None and chi <= hi))
        assert clo is None or chi is None or clo <= chi
    window = range(v - 10, v + 11)
    inside = [w for w in window if (lo is None or w >= lo) and (hi is None or w <= hi)]
    for w in inside:
        holding = [c for c in children if (c[1][0] is None or c[1][0] <= w) and (c[1][1] is None or w <= c[1][1])]
        assert len(holding) == 1, (w, children)


def test_branches_read_the_nodes_own_bounds_of_the_column():
    p = program(A_ub=None, b_ub=[], bounds=[[0, 10]], integrality=[1])
    assert branches(p, {0: (4, 10)}, 0, [4.4]) == [{0: (5, 10)}, {0: (4, 4)}]


# Three conditions x[i] >= 100 over boxes of 10^6, each a 0/1 column z[i] with its false side
# x[i] - 1e6 z[i] <= 99.9999; rows ask x[1], x[2] >= 100.5 and x[3] >= 50. A point with z[1] and
# z[2] at 5e-7 (0 within HiGHS's integrality tolerance) holds every row as written.
WIDE_CONDITIONS = dict(
    A_ub=[[1, 0, 0, -1e6, 0, 0], [0, 1, 0, 0, -1e6, 0], [0, 0, 1, 0, 0, -1e6],
          [-1, 0, 0, 0, 0, 0], [0, -1, 0, 0, 0, 0], [0, 0, -1, 0, 0, 0]],
    b_ub=[99.9999, 99.9999, 99.9999, -100.5, -100.5, -50.0],
    bounds=[[0, 1e6]] * 3 + [[0, 1]] * 3, integrality=[0, 0, 0, 1, 1, 1])


def keywords_of(p):
    """A node's linprog keywords in `p`, as a search gives them to `children`."""
    return lambda node: p.keywords(node_bounds(p, node))


def test_children_fix_every_slipped_column_that_cannot_stand_at_its_rounded_value():
    p = program(**WIDE_CONDITIONS)
    point = [100.5, 100.5, 50.0, 5e-7, 5e-7, 0.0]
    assert slipped(p, point, list(range(6))) == [3, 4]
    # z[1] = 0 and z[2] = 0 each leave the LP without a point: both are 1 in every point of the
    # node, which is searched again as one node (z[3] is no slipped column and stays free).
    assert children(p, {}, [3, 4], point, keywords_of(p)) == [{3: (1, 1), 4: (1, 1)}]
    # A column the node fixes already is left as it is.
    assert children(p, {3: (1, 1)}, [3, 4], point, keywords_of(p)) == [{3: (1, 1), 4: (1, 1)}]


def test_children_branch_where_no_slipped_column_is_forced():
    # x[1] >= 100.5 dropped: z[1] = 0 holds a point, so the node branches on z[1] as before.
    rows = dict(WIDE_CONDITIONS, A_ub=WIDE_CONDITIONS["A_ub"][:3] + WIDE_CONDITIONS["A_ub"][4:],
                b_ub=WIDE_CONDITIONS["b_ub"][:3] + WIDE_CONDITIONS["b_ub"][4:])
    p = program(**rows)
    point = [100.5, 0.0, 50.0, 5e-7, 0.0, 0.0]
    assert children(p, {}, [3], point, keywords_of(p)) == branches(p, {}, 3, point)


def test_node_bounds_hold_the_nodes_columns_and_leave_the_models_bounds_alone():
    bounds = [[0, 1], [None, 5], [2.5, None]]
    p = program(A_ub=None, b_ub=[], bounds=bounds, integrality=[1, 1, 0])
    assert node_bounds(p, {1: (3, 3), 0: (0, 0)}) == [[0, 0], [3, 3], [2.5, None]]
    assert p.bounds == bounds


@pytest.mark.parametrize("status, fun, bar, expected", [
    (0, 5.0, None, False),           # no point known yet: every feasible node is searched
    (0, 5.0, 6.0, False),            # the relaxation can beat the best point
    (0, 6.0, 6.0, True),             # it cannot: equal
    (0, 6.0 - 1e-12, 6.0, True),     # lower only by rounding (1e-9 of |bar|)
    (0, 6.0 - 1e-8, 6.0, False),     # lower by more than rounding
    (3, None, 6.0, False),           # an unbounded relaxation is searched
])
def test_a_node_is_pruned_where_its_relaxation_cannot_beat_the_best(status, fun, bar, expected):
    p = program(A_ub=None, b_ub=[], bounds=[[0, 1]], integrality=[1])
    relaxation = SimpleNamespace(status=status, fun=fun)
    assert pruned(p, relaxation, {"bounds": [[0, 1]], "method": "highs"}, bar) is expected


@pytest.mark.parametrize("relaxation_status, probe_status, expected", [
    (2, 2, True),    # both solves agree: infeasible
    (2, 0, False),   # a point exists: the infeasible answer is not confirmed
    (2, 3, False),
    (0, 2, False),   # a feasible relaxation is never infeasible
])
def test_infeasible_stands_only_where_a_solve_without_objective_agrees(relaxation_status,
                                                                      probe_status, expected,
                                                                      monkeypatch):
    calls = []

    def stand_in(c, **keywords):
        calls.append((list(c), keywords))
        return SimpleNamespace(status=probe_status)

    monkeypatch.setattr(node_search, "linprog", stand_in)
    p = program(A_ub=None, b_ub=[], bounds=[[0, 1]], integrality=[1])
    keywords = {"bounds": [[0, 1]], "method": "highs"}
    assert infeasible(p, SimpleNamespace(status=relaxation_status), keywords) is expected
    if relaxation_status == 2:
        assert calls == [([0.0], keywords)]
    else:
        assert calls == []


def solved_node(answers, monkeypatch, highs_options=None):
    """The node's solve against a stand-in linprog answering `answers` in turn: the solves it
    made (their objective and options), and its answer and point."""
    calls = []

    def stand_in(c, **keywords):
        calls.append((list(c), keywords.get("options")))
        status, message, x = answers[len(calls) - 1]
        return SimpleNamespace(status=status, message=message, x=x,
                               fun=None if x is None else float(np.dot(c, x)))

    monkeypatch.setattr(node_search, "linprog", stand_in)
    monkeypatch.setattr(solver_answer, "linprog", stand_in)
    p = program(A_ub=None, b_ub=[], bounds=[[0, 1], [0, 1]], integrality=[1, 0],
                options=highs_options)
    p.c = np.array([1.0, 2.0])
    again, point = node_solve(p, {"bounds": [[0, 1], [0, 1]], "method": "highs"})
    return calls, again, point


def test_node_solve_checks_an_infeasible_answer_without_presolve(monkeypatch):
    calls, again, point = solved_node([(2, "infeasible", None), (0, "optimal", [1.0, 0.0])],
                                      monkeypatch)
    assert [options for _, options in calls] == [{}, {"presolve": False}]
    assert again.status == 0 and point == [1.0, 0.0]
    calls, again, point = solved_node([(2, "infeasible", None), (2, "infeasible", None)],
                                      monkeypatch)
    assert len(calls) == 2 and again.status == 2


def test_node_solve_decides_unbounded_or_infeasible_with_a_solve_without_objective(monkeypatch):
    calls, again, point = solved_node([(4, "The problem is unbounded or infeasible", None),
                                       (0, "optimal", [0.5, 1.0])], monkeypatch)
    assert calls[1][0] == [0.0, 0.0]
    assert again.status == 3 and point == [0.5, 1.0]
    calls, again, point = solved_node([(4, "The problem is unbounded or infeasible", None),
                                       (2, "infeasible", None), (0, "optimal", [1.0, 1.0])],
                                      monkeypatch)
    # Infeasible with presolve: solved again without it.
    assert [options for _, options in calls] == [{}, {}, {"presolve": False}]
    assert again.status == 0


def test_node_solve_stops_at_the_first_answer_that_is_not_infeasible(monkeypatch):
    # An optimum found with presolve is checked by a solve without it, whose point the LP at its
    # whole values polishes (no better point here).
    optimal = (0, "optimal", [0.0, 0.0])
    calls, again, _ = solved_node([optimal] * 3, monkeypatch)
    assert [options for _, options in calls] == [{}, {"presolve": False, "time_limit": 1.0},
                                                 None]
    assert again.status == 0
    # Where the check finds a better point that holds (its continuous column as the LP at its
    # whole values gives it), the node's answer is that point.
    calls, again, point = solved_node([(0, "optimal", [1.0, 1.0]), optimal, optimal],
                                      monkeypatch)
    assert len(calls) == 3 and again.status == 0 and list(point) == [0.0, 0.0]
    # Without presolve already (an old SciPy): one solve, whatever it says.
    calls, again, _ = solved_node([(2, "infeasible", None)], monkeypatch,
                                  highs_options={"presolve": False})
    assert len(calls) == 1 and again.status == 2


def test_the_rounded_point_is_checked_against_every_combination_of_whole_values():
    # slipped(point) is None exactly where the rounded point holds every row (a small table,
    # checked against the rows themselves).
    p = program(A_ub=[[3.0, -2.0]], b_ub=[1.0], bounds=[[-3, 3], [-3, 3]], integrality=[1, 1])
    for u, v in itertools.product(range(-3, 4), repeat=2):
        holds = 3 * u - 2 * v <= 1
        assert (slipped(p, [u + 1e-7, v - 1e-7], [0]) is None) is holds
