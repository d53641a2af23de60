"""What the result's message says of a mixed-integer point that its solver did not prove optimal,
in both back ends' scripts.

HiGHS and Gurobi end a mixed-integer search by default once the best bound they have proved lies
within a relative gap of 1e-4 of the best point found, and call that point optimal. The point is
reported with the solver's status; where its bound is farther from it than rounding (PROVEN_GAP
of its objective), the message says that a better point may exist, and how far away the bound
is. The gap is read on the objective without its constant, as the solvers read it (a constant
of 1e9 would make every point within 1e5 of the bound look optimal)."""
from numeric_rules import _ZMR_PROVEN_GAP


def proven(objective, bound):
    """Whether the best bound `bound` proves the objective value `objective` optimal: it lies
    within PROVEN_GAP of the objective (at least 1), or is not a number."""
    return not abs(objective - bound) > _ZMR_PROVEN_GAP * max(1.0, abs(objective))


def unproven_note(solver, objective, bound, constant):
    """The message of a mixed-integer point that `solver` (its name) calls optimal with the
    objective value `objective` and the best bound `bound`, both in the model's sense and without
    the objective's `constant`; '' where the bound lies within PROVEN_GAP of the objective (at
    least 1) or is not a number."""
    if proven(objective, bound):
        return ''
    apart = abs(objective - bound)
    relative = f' ({apart / abs(objective):.3g} of the objective value)' if objective else ''
    return (f'Not proven optimal: {solver} stopped within its relative MIP gap. The best bound '
            f'on the objective is {float(bound + constant)!r}, a gap of {apart:.6g}{relative}: '
            'a better point may exist, up to that bound.')
