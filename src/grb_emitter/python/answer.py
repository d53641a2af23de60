"""What the Gurobi script makes of Gurobi's answer before it reports it: the objective's constant,
a model of bounded variables called unbounded, and what the result's message says of an optimum.

Gurobi measures its relative MIP gap (1e-4 by default) against the objective with its constant:
beside a constant of 1e9, every point within 1e5 of the best bound counts as optimal. So where
the search ended within that gap but beyond the gap of the objective without its constant (as
the default back end measures it, its objective offset kept out of the solver's objective), the
search goes on to the narrower gap. The solver's objective keeps its constant: a constant that
cancels most of the objective (x + 10 y - 10999990 near 6) keeps the narrower gap it gives.

A small mixed-integer model (at most SMALL_PROGRAM_NONZEROS nonzeros) where Gurobi stopped within
its gap searches on to a gap of zero for at most SMALL_PROGRAM_SECONDS: such a search takes
milliseconds, and reports the optimum where the default gap would report a point near it.

A model whose every variable is bounded has no unbounded objective. Where Gurobi calls such a
model unbounded (or infeasible or unbounded), it is solved again without presolve and the answer
of that solve is reported, its message saying so; where that solve says the same, no answer is
known."""
from gurobipy import GRB

from mip_gap import proven, unproven_note
from numeric_rules import _ZMR_SMALL_PROGRAM_NONZEROS, _ZMR_SMALL_PROGRAM_SECONDS
from point_check import _zmk_note_of


def _zma_gap_without_constant(model):
    """Where Gurobi ended the mixed-integer search of `model` within its relative gap of the
    objective with its constant but beyond that gap of the objective without it, goes on
    searching, the gap narrowed to what the objective without the constant allows, until the
    bound meets it or comes no closer."""
    if not model.IsMIP or not model.ObjCon:
        return
    constant, share, apart = model.ObjCon, model.Params.MIPGap, None
    while model.status == GRB.OPTIMAL and model.ObjVal:
        value = model.ObjVal
        before, apart = apart, abs(value - model.ObjBound)
        allowed = share * abs(value - constant)
        if apart <= max(allowed, model.Params.MIPGapAbs) or (before is not None and apart >= before):
            return
        model.Params.MIPGap = allowed / abs(value)
        model.optimize()


def _zma_small_gap_closed(model):
    """Where Gurobi ended the mixed-integer search of `model`, a model of at most
    SMALL_PROGRAM_NONZEROS nonzeros, within its relative gap short of its bound, goes on searching
    at a gap of zero for at most SMALL_PROGRAM_SECONDS; where that stops at its time limit, the
    search resumes at the gap it had, which its point and bound already meet, so that the status
    is an optimum again."""
    if not model.IsMIP or model.status != GRB.OPTIMAL or model.NumNZs > _ZMR_SMALL_PROGRAM_NONZEROS:
        return
    constant = model.ObjCon
    if proven(model.ObjVal - constant, model.ObjBound - constant):
        return
    gap, limit = model.Params.MIPGap, model.Params.TimeLimit
    model.Params.MIPGap, model.Params.TimeLimit = 0.0, _ZMR_SMALL_PROGRAM_SECONDS
    model.optimize()
    model.Params.MIPGap, model.Params.TimeLimit = gap, limit
    if model.status != GRB.OPTIMAL:
        model.optimize()


def _zma_every_variable_bounded(model):
    """Whether every variable of `model` has a finite bound on both sides."""
    columns = model.getVars()
    return all(-GRB.INFINITY < lb and ub < GRB.INFINITY
               for lb, ub in zip(model.getAttr('LB', columns), model.getAttr('UB', columns)))


def _zma_solve_again_if_bounded(model):
    """Where Gurobi calls `model` unbounded, or infeasible or unbounded, and every variable of it
    is bounded, solves it again without presolve; the note the result's message adds where it
    did ('' where it did not)."""
    called = {GRB.UNBOUNDED: 'unbounded', GRB.INF_OR_UNBD: 'infeasible or unbounded'}.get(
        model.status)
    if called is None or not _zma_every_variable_bounded(model):
        return ''
    model.Params.Presolve = 0
    model.reset()
    model.optimize()
    if model.status == GRB.INF_OR_UNBD:
        model.setParam(GRB.Param.DualReductions, 0)
        model.optimize()
    return (' (Gurobi first called the problem ' + called + ', but every variable of it is '
            'bounded; solved again without presolve.)')


def _zma_no_answer(results):
    """The result where Gurobi still calls a model unbounded, or infeasible or unbounded, whose
    every variable is bounded, once solved again without presolve."""
    results['status'] = 'ERROR'
    results['message'] = ('No answer is known: Gurobi calls the problem unbounded, but every '
                          'variable of it is bounded, also when solved again without presolve.')
    results['objective_value'] = None
    print('Optimization failed: ' + results['message'])


def _zma_say(results, model, first, again):
    """Says in the message of `results`, which hold the optimum of `model`, what the solve again
    at tighter tolerances (`first`, the rows the first optimum broke) and the solve again of a
    model of bounded variables (`again`, its note) found, and, for a mixed-integer model, that the
    optimum is not proven where its best bound is farther than rounding (the gap read on the
    objective without its constant); prints what it says. Nothing where there is nothing to
    say."""
    parts = []
    if first:
        parts.append('Solved again at tighter tolerances.' + _zmk_note_of(first))
    if again:
        parts.append('Solved again without presolve.' + again)
    if model.IsMIP:
        constant = model.ObjCon
        note = unproven_note('Gurobi', model.ObjVal - constant, model.ObjBound - constant,
                             constant)
        if note:
            parts.append(note)
    if parts:
        results['message'] = ' '.join(parts)
        print(results['message'])
