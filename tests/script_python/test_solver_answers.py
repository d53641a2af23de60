"""What the scripts make of their solver's answer before they report it (solver_answer.py for the
default back end, answer.py for the Gurobi script, mip_gap.py for both): each solver is a
stand-in that answers as the case says, so that every branch is reached whatever the real
solvers do today."""
import math
import types

import numpy as np
import pytest
from scipy.optimize import OptimizeResult
from scipy.optimize import linprog as real_linprog
from scipy.sparse import csr_matrix

import solver_answer
from mip_gap import unproven_note

OPTIMAL = (0, 'Optimization terminated successfully. (HiGHS Status 7: Optimal)')
INFEASIBLE = (2, 'The problem is infeasible. (HiGHS Status 8: model_status is Infeasible; '
                 'primal_status is None)')
UNBOUNDED = (3, 'The problem is unbounded. (HiGHS Status 10: model_status is Unbounded; '
                'primal_status is Feasible)')
EITHER = (4, 'The problem is unbounded or infeasible. (HiGHS Status 9: model_status is Primal '
             'infeasible or unbounded; primal_status is None)')
SOLVE_ERROR = (4, '(HiGHS Status 4: Solve error)')

BOXED = [[0.0, 4.0], [0, 1]]
OPEN = [[0.0, None], [0, 1]]


class StandIn:
    """linprog as a table of answers: `answers(way)` gives (status, message) for a solve made
    `way`, a tuple (method, presolve on, zero objective); every solve is recorded."""

    def __init__(self, answers):
        self.answers, self.ways = answers, []

    def __call__(self, c, method='highs', options=None, **keywords):
        presolve = (options or {}).get('presolve', True)
        zero = not any(c)
        way = (method, presolve, zero)
        self.ways.append(way)
        status, message = self.answers(way)
        return OptimizeResult(status=status, message=message, success=status == 0,
                              x=[1.0, 0.0] if status == 0 else None,
                              fun=float(c[0]) if status == 0 else None)


def table(first, *later):
    """Answers: `first` for the first solve of the program as the block makes it (HiGHS's own
    method, presolve on, the objective), then by way: `later` holds (way, answer) pairs."""
    rules = dict(later)

    def answers(way):
        if way in rules:
            return rules[way]
        if way == ('highs', True, False):
            return first
        raise AssertionError('a solve the case does not expect: ' + repr(way))
    return answers


AGAIN = ' (HiGHS first called the problem unbounded, but every variable of it is bounded; solved again without presolve.)'
ERRED = ' (HiGHS first ended in (HiGHS Status 4: Solve error); solved again without presolve.)'

# (what, a mixed-integer program, bounds, the solver's answers, the status reported, its message,
# the solves made after the first).
CASES = [
    ("an unbounded answer to a program of bounded columns: solved again without presolve",
     False, BOXED, table(UNBOUNDED, (('highs', False, False), OPTIMAL)),
     0, OPTIMAL[1] + AGAIN, [('highs', False, False)]),
    ("the same in a mixed-integer program",
     True, BOXED, table(UNBOUNDED, (('highs', False, False), OPTIMAL)),
     0, OPTIMAL[1] + AGAIN, [('highs', False, False)]),
    ("an unbounded answer where a column is open stands",
     False, OPEN, table(UNBOUNDED), 3, UNBOUNDED[1], []),
    ("a solve without presolve may find the bounded program infeasible",
     False, BOXED, table(UNBOUNDED, (('highs', False, False), INFEASIBLE)),
     2, INFEASIBLE[1] + AGAIN, [('highs', False, False)]),
    ("a program of bounded columns called unbounded by every solve: no answer",
     False, BOXED,
     table(UNBOUNDED, (('highs', False, False), UNBOUNDED), (('highs-ipm', False, False), UNBOUNDED)),
     4, 'No answer is known: HiGHS calls the problem unbounded, but every variable of it is '
        'bounded, also when solved again without presolve and with HiGHS\'s interior point '
        'method, without presolve. (' + UNBOUNDED[1] + ')',
     [('highs', False, False), ('highs-ipm', False, False)]),
    ("\"unbounded or infeasible\" over bounded columns: the solve for any point finds one, and"
     " the unbounded answer is solved again",
     True, BOXED,
     table(EITHER, (('highs', True, True), OPTIMAL), (('highs', False, False), OPTIMAL)),
     0, OPTIMAL[1] + AGAIN, [('highs', True, True), ('highs', False, False)]),
    ("\"unbounded or infeasible\" where a column is open: unbounded, as the solve for a point says",
     True, OPEN, table(EITHER, (('highs', True, True), OPTIMAL)),
     3, 'The problem is unbounded. (' + EITHER[1] + ' A solve without the objective found a '
        'feasible point.)', [('highs', True, True)]),
    ("a solve error of a mixed-integer program: solved again without presolve, infeasible",
     True, BOXED, table(SOLVE_ERROR, (('highs', False, False), INFEASIBLE)),
     2, INFEASIBLE[1] + ERRED, [('highs', False, False)]),
    ("a solve error of a program without integer columns: the interior point method answers",
     False, OPEN,
     table(SOLVE_ERROR, (('highs', False, False), SOLVE_ERROR), (('highs-ipm', False, False), OPTIMAL)),
     0, OPTIMAL[1] + ' (HiGHS first ended in (HiGHS Status 4: Solve error); solved again with '
        'HiGHS\'s interior point method, without presolve.)',
     [('highs', False, False), ('highs-ipm', False, False)]),
    ("a solve error that every solve repeats: the error, saying what was tried",
     True, BOXED, table(SOLVE_ERROR, (('highs', False, False), SOLVE_ERROR)),
     4, SOLVE_ERROR[1] + ' (No solve gave an answer, also when solved again without presolve.)',
     [('highs', False, False)]),
    ("a solve error answered unbounded again, over bounded columns, is no answer",
     True, BOXED, table(SOLVE_ERROR, (('highs', False, False), UNBOUNDED)),
     4, SOLVE_ERROR[1] + ' (No solve gave an answer, also when solved again without presolve.)',
     [('highs', False, False)]),
    ("a mixed-integer infeasible answer stands only where a solve without presolve agrees",
     True, BOXED, table(INFEASIBLE, (('highs', False, False), OPTIMAL)),
     0, OPTIMAL[1] + ' (with its presolve HiGHS found the problem infeasible; solved again '
        'without it.)', [('highs', False, False)]),
    ("an infeasible answer that the solve without presolve agrees with stands",
     True, BOXED, table(INFEASIBLE, (('highs', False, False), INFEASIBLE)),
     2, INFEASIBLE[1], [('highs', False, False)]),
    ("a mixed-integer optimum is checked by a solve without presolve (its point polished by the"
     " LP at its whole values), and stands where that finds no better point",
     True, BOXED, table(OPTIMAL, (('highs', False, False), OPTIMAL)), 0, OPTIMAL[1],
     [('highs', False, False), ('highs', True, False)]),
    ("an optimum of a program without integer columns is not solved again",
     False, BOXED, table(OPTIMAL), 0, OPTIMAL[1], []),
]


@pytest.mark.parametrize("what, mixed, bounds, answers, status, message, later", CASES,
                         ids=[case[0] for case in CASES])
def test_an_answer_that_is_none_is_solved_again(monkeypatch, what, mixed, bounds, answers,
                                                status, message, later):
    solver = StandIn(answers)
    monkeypatch.setattr(solver_answer, 'linprog', solver)
    keywords = dict(A_ub=None, b_ub=None, A_eq=None, b_eq=None, bounds=bounds)
    integrality = [0, 1] if mixed else None
    options = {} if mixed else None
    first = solver([1.0, 1.0], options=options)
    res = solver_answer.settled_answer(first, [1.0, 1.0], keywords, integrality, options)
    assert (res.status, res.message) == (status, message)
    assert solver.ways[1:] == later
    # An answer that a solve again found is marked so (the result's message then says it); an
    # error is no answer.
    assert getattr(res, 'solved_again', False) == (status != 4 and 'solved again' in message)


def test_an_old_scipy_without_presolve_has_no_solve_again_of_a_mixed_integer_program(monkeypatch):
    # Under SciPy before 1.15 the block solves mixed-integer programs without presolve: a solve
    # error there has no other way to be solved.
    solver = StandIn(lambda way: SOLVE_ERROR)
    monkeypatch.setattr(solver_answer, 'linprog', solver)
    keywords = dict(A_ub=None, b_ub=None, A_eq=None, b_eq=None, bounds=BOXED)
    res = solver_answer.settled_answer(solver([1.0, 1.0]), [1.0, 1.0], keywords, [0, 1],
                                       {'presolve': False})
    assert (res.status, res.message) == SOLVE_ERROR
    assert len(solver.ways) == 1


@pytest.mark.parametrize("bounds, bounded", [
    ([[0, 1], [-2.5, 3.0]], True),
    ([[0, None], [0, 1]], False),
    ([[None, 5]], False),
    ([[0, math.inf]], False),
    # The runner's array: NaN for an open side.
    (__import__('numpy').array([[0.0, 1.0], [math.nan, 2.0]]), False),
    (__import__('numpy').array([[0.0, 1.0], [-1.0, 2.0]]), True),
])
def test_every_column_bounded_reads_both_forms_of_bounds(bounds, bounded):
    assert solver_answer.every_column_bounded(bounds) is bounded


def sparse(rows, form="csr"):
    """The rows (lists of numbers) as the script's sparse matrix, an explicit zero kept."""
    from scipy.sparse import coo_matrix
    r, c, v = zip(*[(i, j, a) for i, row in enumerate(rows) for j, a in enumerate(row)
                    if a is not None])
    return coo_matrix((v, (r, c)), shape=(len(rows), max(len(row) for row in rows))).asformat(form)


@pytest.mark.parametrize("rows, spread", [
    # The big-M row of a comparison of six-place coefficients over a column 10^6 wide.
    ([[-7e-06, -1.707926, -3e-06, 1707929.000001]], 1707929.000001 / 3e-06),
    # Each row read on its own: 1e6 in one row and 1e-6 in another are no spread.
    ([[1e6, 2e6], [1e-6, 3e-6]], 3.0),
    # Signs do not count; an explicit zero and a row without coefficients are passed over.
    ([[-4.0, None, 0.0, 0.5], [None, None, None, None], [2.0, None, None, None]], 8.0),
    ([[5.0]], 1.0),
])
def test_the_spread_of_a_row_is_its_largest_coefficient_over_its_smallest(rows, spread):
    for form in ("csr", "csc"):
        assert solver_answer.row_spread(sparse(rows, form)) == pytest.approx(spread, rel=1e-12)


@pytest.mark.parametrize("A_ub, A_eq, presolve", [
    ([[1.0, 1e-10]], None, True),            # a spread of exactly 1e10 keeps it
    ([[1.0, 9.9e-11]], None, False),         # just beyond
    (None, [[-1707929.0, 3e-06]], False),    # in an equality row as well
    ([[1e6, 1.0]], [[1.0, 1e-6]], True),     # the rows apart
    (None, None, True),                      # no rows
])
def test_presolve_is_off_where_a_row_spans_more_than_the_rule_allows(A_ub, A_eq, presolve):
    options = {"mip_rel_gap": 1e-4}
    chosen = solver_answer.presolve_options(
        options, sparse(A_ub) if A_ub else None, sparse(A_eq) if A_eq else None)
    assert chosen == (options if presolve else {"mip_rel_gap": 1e-4, "presolve": False})
    assert options == {"mip_rel_gap": 1e-4}


GAP = ('Not proven optimal: {solver} stopped within its relative MIP gap. The best bound on the '
       'objective is {bound}, a gap of {gap}{share}: a better point may exist, up to that bound.')


@pytest.mark.parametrize("objective, bound, constant, said", [
    # A proven optimum meets its bound, up to rounding.
    (401200.0, 401200.0, 0.0, ''),
    (401200.0, 401199.99999999994, 0.0, ''),
    (0.0, 0.0, 5.0, ''),
    # Stopped 21 above the bound: 21 / 401216 of the objective.
    (401216.0, 401195.0, 0.0,
     GAP.format(solver='HiGHS', bound='401195.0', gap='21', share=' (5.23e-05 of the objective value)')),
    # A maximisation stopped 41 below its bound; the constant is added to the bound named, and
    # the share is read on the objective without it.
    (259.0, 300.0, 1e9,
     GAP.format(solver='HiGHS', bound='1000000300.0', gap='41', share=' (0.158 of the objective value)')),
    # An objective of 0 has no share.
    (0.0, -2.0, 0.0, GAP.format(solver='HiGHS', bound='-2.0', gap='2', share='')),
    # A bound that is not a number says nothing.
    (5.0, math.nan, 0.0, ''),
])
def test_a_point_short_of_its_bound_is_said_not_to_be_proven(objective, bound, constant, said):
    assert unproven_note('HiGHS', objective, bound, constant) == said


def scipy_optimum(fun, bound, again=False):
    res = OptimizeResult(status=0, message=OPTIMAL[1], fun=fun, mip_dual_bound=bound, success=True)
    if again:
        res.message += AGAIN
        res.solved_again = True
    return res


@pytest.mark.parametrize("sense, res, offset, mixed, message", [
    # minimize: HiGHS's dual bound is a lower bound of its objective.
    ('minimize', scipy_optimum(401216.0, 401195.0), 0.0, True,
     GAP.format(solver='HiGHS', bound='401195.0', gap='21', share=' (5.23e-05 of the objective value)')),
    # maximize: the script negates the objective; HiGHS's -259 and its bound -300 are 259 and
    # 300 of the model, the constant 10^9 added to the bound.
    ('maximize', scipy_optimum(-259.0, -300.0), 1e9, True,
     GAP.format(solver='HiGHS', bound='1000000300.0', gap='41', share=' (0.158 of the objective value)')),
    # Proven: nothing to say, no message.
    ('minimize', scipy_optimum(401200.0, 401200.0), 0.0, True, None),
    # A program without integer columns has no MIP gap.
    ('minimize', scipy_optimum(5.0, 0.0), 0.0, False, None),
    # An optimum found by a solve again says so, and its gap as well.
    ('minimize', scipy_optimum(3.0, 3.0, again=True), 0.0, True, OPTIMAL[1] + AGAIN),
    ('minimize', scipy_optimum(4.0, 3.0, again=True), 0.0, True,
     OPTIMAL[1] + AGAIN + ' ' + GAP.format(solver='HiGHS', bound='3.0', gap='1',
                                           share=' (0.25 of the objective value)')),
])
def test_the_message_of_an_optimum_says_how_it_was_found(capsys, sense, res, offset, mixed,
                                                         message):
    results = {'status': 'OPTIMAL'}
    solver_answer.say_how_found(results, res, sense, offset, mixed)
    assert results.get('message') == message
    assert capsys.readouterr().out == ('' if message is None else message + '\n')


# The Gurobi script's answers, on a stand-in model.
GRB_OPTIMAL, GRB_INFEASIBLE, GRB_INF_OR_UNBD, GRB_UNBOUNDED = 2, 3, 4, 5


class StandInModel:
    """A gurobipy model as far as answer.py reads it: its variables' bounds, its status, which a
    solve sets from `statuses(parameters)`, and the parameters set on it."""

    def __init__(self, bounds, status, statuses=None, is_mip=1, objective=None, bound=None,
                 constant=0.0):
        self.bounds, self.status, self.statuses = bounds, status, statuses
        self.Params = types.SimpleNamespace(Presolve=-1, MIPGap=1e-4, MIPGapAbs=1e-10)
        self.set, self.solves, self.resets = {}, 0, 0
        self.IsMIP, self.ObjVal, self.ObjBound = is_mip, objective, bound
        self.ObjCon = constant

    def getVars(self):
        return list(range(len(self.bounds)))

    def getAttr(self, name, columns):
        return [self.bounds[j][0 if name == 'LB' else 1] for j in columns]

    def setParam(self, name, value):
        self.set[name] = value

    def reset(self):
        self.resets += 1

    def optimize(self):
        self.solves += 1
        self.status = self.statuses(self.Params.Presolve, self.set)


class SearchOn(StandInModel):
    """A mixed-integer model whose search, given the relative gaps it is run at, ends at the
    (objective, bound) pairs of `stops` in turn: the first is where the script's solve ended."""

    def __init__(self, constant, stops):
        super().__init__([], GRB_OPTIMAL, constant=constant)
        self.stops, self.gaps = list(stops), []
        self.ObjVal, self.ObjBound = self.stops.pop(0)

    def optimize(self):
        self.solves += 1
        self.gaps.append(self.Params.MIPGap)
        self.ObjVal, self.ObjBound = self.stops.pop(0)


@pytest.fixture
def answer():
    """answer.py, importable where gurobipy is."""
    pytest.importorskip("gurobipy")
    import answer as module
    return module


INF = 1e100


@pytest.mark.parametrize("what, bounds, status, statuses, note, solves, final", [
    ("unbounded over bounded variables: solved again without presolve", [(0, 4), (0, 1)],
     GRB_UNBOUNDED, lambda presolve, set: GRB_OPTIMAL if presolve == 0 else GRB_UNBOUNDED,
     ' (Gurobi first called the problem unbounded, but every variable of it is bounded; solved '
     'again without presolve.)', 1, GRB_OPTIMAL),
    ("infeasible or unbounded over bounded variables, solved again without dual reductions too",
     [(-3, 4)], GRB_INF_OR_UNBD,
     lambda presolve, set: GRB_INFEASIBLE if set else GRB_INF_OR_UNBD,
     ' (Gurobi first called the problem infeasible or unbounded, but every variable of it is '
     'bounded; solved again without presolve.)', 2, GRB_INFEASIBLE),
    ("a variable open above: the unbounded answer stands", [(0, INF), (0, 1)], GRB_UNBOUNDED,
     None, '', 0, GRB_UNBOUNDED),
    ("a variable open below: the same", [(-INF, 0)], GRB_INF_OR_UNBD, None, '', 0,
     GRB_INF_OR_UNBD),
    ("an optimum is not solved again", [(0, 1)], GRB_OPTIMAL, None, '', 0, GRB_OPTIMAL),
])
def test_gurobi_solves_a_bounded_model_called_unbounded_again(answer, what, bounds, status,
                                                              statuses, note, solves, final):
    model = StandInModel(bounds, status, statuses)
    assert answer._zma_solve_again_if_bounded(model) == note
    assert (model.solves, model.status) == (solves, final)
    if solves:
        assert model.Params.Presolve == 0 and model.resets == 1


def test_gurobi_reports_no_answer_where_the_solve_again_says_the_same(answer, capsys):
    results = {}
    answer._zma_no_answer(results)
    message = ('No answer is known: Gurobi calls the problem unbounded, but every variable of it '
               'is bounded, also when solved again without presolve.')
    assert results == {'status': 'ERROR', 'message': message, 'objective_value': None}
    assert capsys.readouterr().out == 'Optimization failed: ' + message + '\n'


@pytest.mark.parametrize("model, first, again, message", [
    # Gurobi's objective holds the constant 10^9: 254 against a bound of 292 without it.
    (StandInModel([], GRB_OPTIMAL, objective=1000000254.0, bound=1000000292.0, constant=1e9),
     [], '',
     GAP.format(solver='Gurobi', bound='1000000292.0', gap='38', share=' (0.15 of the objective value)')),
    (StandInModel([], GRB_OPTIMAL, objective=1000000292.0, bound=1000000292.0, constant=1e9),
     [], '', None),
    # A minimisation stopped 13 above its bound.
    (StandInModel([], GRB_OPTIMAL, objective=401208.0, bound=401195.0), [], '',
     GAP.format(solver='Gurobi', bound='401195.0', gap='13', share=' (3.24e-05 of the objective value)')),
    # A continuous model has no MIP gap.
    (StandInModel([], GRB_OPTIMAL, is_mip=0, objective=2.0, bound=1.0), [], '', None),
    (StandInModel([], GRB_OPTIMAL, objective=2.0, bound=2.0), [], ' (note.)',
     'Solved again without presolve. (note.)'),
    (StandInModel([], GRB_OPTIMAL, objective=2.0, bound=2.0), [(0.5, "constraint 'c0'")], '',
     "Solved again at tighter tolerances. (the first optimum found: constraint 'c0' breaks by 0.5 "
     "at whole values of its integer columns; solved again with IntFeasTol 1e-09 and "
     "FeasibilityTol 1e-09 and NumericFocus 3.)"),
])
def test_gurobi_says_how_its_optimum_was_found(answer, capsys, model, first, again, message):
    results = {'status': 'OPTIMAL'}
    answer._zma_say(results, model, first, again)
    assert results.get('message') == message
    assert capsys.readouterr().out == ('' if message is None else message + '\n')


@pytest.mark.parametrize("what, constant, stops, gaps", [
    # Stopped at 10^9 + 254 against 10^9 + 292: within 1e-4 of 10^9, 38 from the bound where 1e-4
    # of 254 allows 0.0254. The search goes on at that gap, relative to the objective with the
    # constant, and ends at the optimum.
    ("a large constant", 1e9, [(1000000254.0, 1000000292.0), (1000000292.0, 1000000292.0)],
     [1e-4 * 254 / 1000000254]),
    # The next stop, 10^9 + 280, is still 12 from the bound: once more, at 1e-4 of 280.
    ("twice", 1e9, [(1000000254.0, 1000000292.0), (1000000280.0, 1000000292.0),
                    (1000000292.0, 1000000292.0)],
     [1e-4 * 254 / 1000000254, 1e-4 * 280 / 1000000280]),
    # A bound that comes no closer ends the search.
    ("no closer", 1e9, [(1000000254.0, 1000000292.0), (1000000254.0, 1000000292.0)],
     [1e-4 * 254 / 1000000254]),
    # A constant that cancels most of the objective made the gap narrower: nothing to do.
    ("a cancelling constant", -10999990.0, [(6.0, 6.0005)], []),
    ("no constant", 0.0, [(401208.0, 401195.0)], []),
])
def test_gurobi_searches_on_where_the_constant_widened_its_gap(answer, what, constant, stops,
                                                              gaps):
    model = SearchOn(constant, stops)
    answer._zma_gap_without_constant(model)
    assert model.gaps == pytest.approx(gaps, rel=1e-12)
    assert not model.stops


class Checking:
    """linprog for small_program_checked: the check's answer (status, objective, point) to a
    mixed-integer solve, and the options of each such solve; an LP (no integrality, the polish of
    a point at its whole values) is solved by linprog itself."""

    def __init__(self, status, fun, x):
        self.answer, self.options = (status, fun, x), []

    def __call__(self, c, options=None, integrality=None, **keywords):
        if integrality is None:
            return real_linprog(c, **keywords)
        self.options.append(options)
        status, fun, x = self.answer
        return OptimizeResult(status=status, fun=fun, x=x, success=status == 0,
                              message='Time limit reached. (HiGHS Status 13: Reached time limit)'
                              if status == 1 else OPTIMAL[1])


# x + y <= 1.5 over x in 0..1 and y in 0..1; minimize -x - y: -1.5 at x = 1, y = 0.5, where the
# first solve found -1 (x = 0, y = 1). TIGHT asks x + y >= 1.5 instead.
HALF = dict(A_ub=[[1.0, 1.0]], b_ub=[1.5], bounds=[[0, 1], [0, 1]])
TIGHT = dict(A_ub=[[-1.0, -1.0]], b_ub=[-1.5], bounds=[[0, 1], [0, 1]])
FOUND = OptimizeResult(status=0, fun=-1.0, x=[0.0, 1.0], success=True, message=OPTIMAL[1])
CHECKED = ' (with its presolve HiGHS stopped at a worse point; solved again without it.)'


@pytest.mark.parametrize("what, rows, options, integrality, check, taken, note", [
    ("a better point that holds at whole values is taken", HALF, {}, [1, 0],
     (0, -1.5, [1.0, 0.5]), (-1.5, [1.0, 0.5]), CHECKED),
    ("a better point the check's time limit stopped at is taken, saying so", HALF, {}, [1, 0],
     (1, -1.5, [1.0, 0.5]), (-1.5, [1.0, 0.5]),
     ' (with its presolve HiGHS stopped at a worse point; solved again without it, which '
     'stopped at its time limit.)'),
    ("a point leaning on HiGHS's tolerances is taken as the LP at its whole values gives it",
     HALF, {}, [1, 0], (0, -1.5000003, [1.0 - 1e-7, 0.5000003]), (-1.5, [1.0, 0.5]), CHECKED),
    ("a point better only by a continuous column within HiGHS's tolerance is none", HALF, {},
     [1, 0], (0, -1.0000003, [0.0, 1.0000003]), None, None),
    ("a point whose continuous column the LP at its whole values improves is taken",
     HALF, {}, [1, 0], (0, -1.0, [1.0, 0.0]), (-1.5, [1.0, 0.5]), CHECKED),
    ("a point at other whole values no better than the first is none", HALF, {}, [1, 1],
     (0, -1.0 - 1e-10, [1.0, 1e-10]), None, None),
    ("a point of integer columns that breaks a row once rounded is none", HALF, {}, [1, 1],
     (0, -1.5, [0.6, 0.9]), None, None),
    ("whole values that no continuous point completes are none", TIGHT, {}, [1, 0],
     (0, -1.3, [0.4, 0.9]), None, None),
    ("no check where presolve is off", HALF, {'presolve': False}, [1, 0], None, None, None),
    ("no check of a program without integer columns", HALF, None, None, None, None, None),
    ("the check finding no point leaves the optimum", HALF, {}, [1, 0], (1, math.nan, None),
     None, None),
])
def test_a_small_programs_optimum_found_with_presolve_is_checked_without_it(
        monkeypatch, what, rows, options, integrality, check, taken, note):
    solver = Checking(*(check or (0, -9.0, [1.0, 1.0])))
    monkeypatch.setattr(solver_answer, 'linprog', solver)
    keywords = dict(A_ub=csr_matrix(np.array(rows['A_ub'])), b_ub=rows['b_ub'], A_eq=None,
                    b_eq=None, bounds=rows['bounds'])
    found = OptimizeResult(**FOUND)
    res = solver_answer.small_program_checked(found, [-1.0, -1.0], keywords, integrality, options)
    assert solver.options == ([] if check is None else
                              [{'presolve': False, 'time_limit': 1.0}])
    if taken:
        assert (res.status, res.success) == (0, True)
        assert res.fun == pytest.approx(taken[0], abs=1e-12)
        assert list(res.x) == pytest.approx(taken[1], abs=1e-12)
        assert res.message.endswith(note) and res.solved_again
    else:
        assert res is found and res.fun == -1.0


def test_a_program_of_more_nonzeros_than_the_rule_allows_is_not_checked(monkeypatch):
    solver = Checking(1, math.nan, None)
    monkeypatch.setattr(solver_answer, 'linprog', solver)
    n = solver_answer._ZMR_SMALL_PROGRAM_NONZEROS
    for count, checked in ((n, True), (n + 1, False)):
        solver.options.clear()
        A = csr_matrix(np.ones((1, count)))
        keywords = dict(A_ub=A, b_ub=[count], A_eq=None, b_eq=None, bounds=[[0, 1]] * count)
        solver_answer.small_program_checked(FOUND, [-1.0] * count, keywords, [1] * count, {})
        assert bool(solver.options) is checked


@pytest.mark.parametrize("c, x, integrality, fun, noise", [
    # Whole columns only: OBJECTIVE_IMPROVEMENT of the objective (at least 1), or HiGHS's row
    # tolerance, whichever is more.
    ([1.0, 1.0], [2.0, 3.0], [1, 1], 5.0, 1e-7),
    ([1.0, 1.0], [2.0, 3.0], [1, 1], 1e9, 1.0),
    # A continuous column adds its coefficient times its value (at least 1) to the tolerance's.
    ([3.0, 1.0], [2.0, 3.0], [0, 1], 9.0, 1e-7 * (1 + 3 * 2)),
    ([-0.5, 1.0], [0.25, 3.0], [0, 1], 2.875, 1e-7 * (1 + 0.5)),
])
def test_a_point_is_better_only_beyond_what_the_tolerances_move(c, x, integrality, fun, noise):
    res = OptimizeResult(x=x, fun=fun)
    ints = np.asarray(integrality) > 0
    assert solver_answer.objective_noise(res, c, ints) == pytest.approx(noise, rel=1e-12)


SEARCHED = ' (HiGHS stopped within its relative MIP gap; searched on without presolve to a gap of zero.)'


@pytest.mark.parametrize("what, options, integrality, check, taken, note", [
    ("the search on finds a better point", {}, [1, 0], (0, -1.5, [1.0, 0.5]), -1.5, SEARCHED),
    ("the search on proves the point it had", {}, [1, 0], (0, -1.0, [0.0, 1.0]), -1.0, SEARCHED),
    ("a better point its time limit stopped at is taken, saying so", {}, [1, 0],
     (1, -1.5, [1.0, 0.5]), -1.5,
     ' (HiGHS stopped within its relative MIP gap; searched on without presolve to a gap of zero,'
     ' which stopped at its time limit.)'),
    ("the same point, not proven within the time limit, leaves the answer", {}, [1, 0],
     (1, -1.0, [0.0, 1.0]), None, None),
    # Over HALF with y continuous every point polishes to -1 or -1.5: a worse point needs y whole.
    ("a worse point, even proven, leaves the answer", {}, [1, 1], (0, 0.0, [0.0, 0.0]), None,
     None),
    ("without presolve already, the search on runs too", {'presolve': False}, [1, 0],
     (0, -1.5, [1.0, 0.5]), -1.5, SEARCHED),
])
def test_a_small_program_stopped_within_its_gap_is_searched_on_to_a_gap_of_zero(
        monkeypatch, what, options, integrality, check, taken, note):
    # The first solve stopped at -1 with its bound at -1.5: short of it.
    solver = Checking(*check)
    monkeypatch.setattr(solver_answer, 'linprog', solver)
    keywords = dict(A_ub=csr_matrix(np.array(HALF['A_ub'])), b_ub=HALF['b_ub'], A_eq=None,
                    b_eq=None, bounds=HALF['bounds'])
    found = OptimizeResult(**FOUND, mip_dual_bound=-1.5)
    res = solver_answer.small_program_checked(found, [-1.0, -1.0], keywords, integrality,
                                              options)
    assert solver.options == [{**options, 'presolve': False, 'time_limit': 1.0,
                               'mip_rel_gap': 0.0, 'mip_abs_gap': 5e-10}]
    if taken is None:
        assert res is found
    else:
        assert res.fun == pytest.approx(taken, abs=1e-12) and res.status == 0
        assert res.message.endswith(note) and res.solved_again


class GapClosing(StandInModel):
    """A mixed-integer model of `nonzeros` nonzeros whose solves end at the (status, objective,
    bound) triples of `stops` in turn, recording the (MIPGap, TimeLimit) each ran at."""

    def __init__(self, objective, bound, stops, nonzeros=100, is_mip=1, constant=0.0):
        super().__init__([], GRB_OPTIMAL, is_mip=is_mip, objective=objective, bound=bound,
                         constant=constant)
        self.Params.TimeLimit = INF
        self.NumNZs, self.stops, self.runs = nonzeros, list(stops), []

    def optimize(self):
        self.runs.append((self.Params.MIPGap, self.Params.TimeLimit))
        self.status, self.ObjVal, self.ObjBound = self.stops.pop(0)


GRB_TIME_LIMIT = 9


@pytest.mark.parametrize("what, model, runs, final", [
    ("a small model short of its bound searches on at a gap of zero for a second",
     GapClosing(401208.0, 401195.0, [(GRB_OPTIMAL, 401200.0, 401200.0)]),
     [(0.0, 1.0)], (GRB_OPTIMAL, 401200.0)),
    ("where that stops at its time limit, the search resumes at its own gap: an optimum again",
     GapClosing(401208.0, 401195.0, [(GRB_TIME_LIMIT, 401204.0, 401196.0),
                                     (GRB_OPTIMAL, 401204.0, 401196.0)]),
     [(0.0, 1.0), (1e-4, INF)], (GRB_OPTIMAL, 401204.0)),
    ("the gap is read without the objective's constant",
     GapClosing(1000000254.0, 1000000292.0, [(GRB_OPTIMAL, 1000000292.0, 1000000292.0)],
                constant=1e9),
     [(0.0, 1.0)], (GRB_OPTIMAL, 1000000292.0)),
    ("a proven optimum is left", GapClosing(6.0, 6.0, []), [], (GRB_OPTIMAL, 6.0)),
    ("so is a model of more nonzeros than the rule allows",
     GapClosing(401208.0, 401195.0, [], nonzeros=10001), [], (GRB_OPTIMAL, 401208.0)),
    ("and a continuous one", GapClosing(2.0, 1.0, [], is_mip=0), [], (GRB_OPTIMAL, 2.0)),
])
def test_gurobi_searches_a_small_model_on_to_a_gap_of_zero(answer, what, model, runs, final):
    answer._zma_small_gap_closed(model)
    assert model.runs == runs and not model.stops
    assert (model.status, model.ObjVal) == final
    assert (model.Params.MIPGap, model.Params.TimeLimit) == (1e-4, INF)
