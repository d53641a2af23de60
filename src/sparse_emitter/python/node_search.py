"""The branch and bound of the searches after the solve: the solve of a node, its pruning, and
the loop over the open nodes that both searches run.

HiGHS's presolve has called nodes infeasible that hold a point at whole values: a node whose LP
relaxation is feasible is given up only when a solve without presolve agrees. An unbounded answer
(or "unbounded or infeasible") is decided by a solve for any point (a zero objective), whose point
the search then checks at whole values: without presolve HiGHS has taken a point that holds only
within its integrality tolerance for one of the node. HiGHS has called an unbounded LP
infeasible, so an infeasible relaxation stands where a solve for any point agrees.

HiGHS has also ended the mixed-integer solve of a node in a solve error ("HiGHS Status 4: Solve
error"), with its presolve and without it, where the LP relaxation of the node solves: such a node
is searched by its relaxation instead, branching on its integer column farthest from a whole
value, or, where every integer column is whole within HiGHS's integrality tolerance, taking the
relaxation's point as the node's answer (an LP optimum at whole values is the node's optimum)."""
import numpy as np
from scipy.optimize import linprog

from numeric_rules import (_ZMR_HIGHS_INTEGRALITY_TOLERANCE, _ZMR_OBJECTIVE_IMPROVEMENT,
                           _ZMR_SEARCH_SOLVE_LIMIT)
from solver_answer import small_program_checked
from whole_values import branches, node_bounds

# The most slipped 0/1 columns of a point that `children` tries to fix at once.
FIXED_AT_ONCE = 64


def node_solve(program, keywords):
    """The solve of a node's program (linprog keywords) as a mixed-integer problem, and the point
    to check: where the solve with the program's options is infeasible or ends in a solve error,
    the solve without presolve; where it is an optimum, as small_program_checked leaves it."""
    c, integrality = program.c, program.integrality
    for options in (program.options, {**program.options, 'presolve': False}):
        again = linprog(c, **keywords, integrality=integrality, options=options)
        point = again.x
        if again.status == 3 or (again.status == 4 and 'unbounded or infeasible' in again.message):
            probe = linprog(np.zeros(len(c)), **keywords, integrality=integrality, options=options)
            again.status, point = (3 if probe.status == 0 else probe.status), probe.x
        if again.status not in (2, 4) or options.get('presolve', True) is False:
            break
    if again.status == 0:
        again = small_program_checked(again, c, keywords, integrality, options)
        point = again.x
    return again, point


def solve_error(answer):
    """Whether HiGHS's `answer` is a solve error (not "unbounded or infeasible", which a solve for
    any point decides)."""
    return answer.status == 4 and 'unbounded or infeasible' not in answer.message


def infeasible(program, relaxation, keywords):
    """Whether the LP `relaxation` of a node's program (its keywords) proves it infeasible."""
    return relaxation.status == 2 and linprog(np.zeros(len(program.c)), **keywords).status == 2


def pruned(program, answer, keywords, bar):
    """Whether a node holds no point better than `bar` (the best objective known, or None): its
    LP relaxation (or its own solve) `answer` is infeasible, or solved and no lower than `bar` by
    more than rounding."""
    return infeasible(program, answer, keywords) or (answer.status == 0 and not (
        bar is None or answer.fun < bar - _ZMR_OBJECTIVE_IMPROVEMENT * max(1.0, abs(bar))))


def children(program, node, columns, point, keywords_of):
    """The nodes to search in place of `node`, whose point slipped on `columns` (as
    whole_values.slipped gives them); `keywords_of(node)` gives a node's linprog keywords. A point
    of a model with many conditions over wide boxes may slip on hundreds of 0/1 columns at once,
    each of which a branch would cost a solve of its own; so first each slipped 0/1 column (up to
    FIXED_AT_ONCE) whose rounded value leaves the node's LP relaxation without a point is fixed at
    its other value (every point of the node has it there), and the node so narrowed is searched
    again. Where none is, the node branches on the first column."""
    narrowed, fixed = dict(node), node_bounds(program, node)
    for j in [j for j in columns if fixed[j] == [0, 1]][:FIXED_AT_ONCE]:
        v = int(round(point[j]))
        keywords = keywords_of({**narrowed, j: (v, v)})
        if infeasible(program, linprog(program.c, **keywords), keywords):
            narrowed[j] = (1 - v, 1 - v)
    if len(narrowed) > len(node):
        return [narrowed]
    return branches(program, node, columns[0], point)


class Search:
    """The open nodes of a branch and bound (maps of columns to the (lo, hi) they hold them to; the
    last is searched first), how many mixed-integer solves it has made, whether it stopped at the
    limit of solves, and the least bound (in the solver's sense) of the nodes it settled by their
    mixed-integer solves (None while none is)."""

    def __init__(self):
        self.nodes, self.solves, self.stopped, self.bound = [{}], 0, False, None

    def settle(self, answer):
        """Counts the bound of `answer`, the solve of a node that leaves none of it to search (its
        point taken, or no better than the best known): HiGHS stops a mixed-integer solve within
        its relative gap, so what the node may hold is its best bound (the objective of an LP's
        answer, which is exact)."""
        bound = getattr(answer, 'mip_dual_bound', None)
        if bound is None or not np.isfinite(bound):
            bound = answer.fun
        self.bound = bound if self.bound is None else min(self.bound, bound)


def solved_nodes(program, search, frame_of, bar_of):
    """The open nodes of `search` that its loop reaches, each as (node, keywords, rows, bar,
    answer, point): `frame_of(node)` gives the node's linprog keywords and the rows it keeps,
    `bar_of()` the best objective known. A node whose LP relaxation prunes it, or whose
    mixed-integer solve is infeasible, is passed over; one whose mixed-integer solve ends in a
    solve error is searched by its relaxation (see the module's text); past the limit of solves
    the search stops. The caller adds the children of a node to `search.nodes`."""
    while search.nodes:
        node = search.nodes.pop()
        keywords, rows = frame_of(node)
        bar = bar_of()
        relaxation = linprog(program.c, **keywords)
        if pruned(program, relaxation, keywords, bar):
            continue
        search.solves += 1
        if search.solves > _ZMR_SEARCH_SOLVE_LIMIT:
            search.stopped = True
            return
        answer, point = node_solve(program, keywords)
        if answer.status == 2:
            continue
        if solve_error(answer) and relaxation.status == 0:
            ints = program.ints
            off = abs(relaxation.x[ints] - np.round(relaxation.x[ints]))
            if len(off) and off.max() > _ZMR_HIGHS_INTEGRALITY_TOLERANCE:
                search.nodes += branches(program, node, ints[int(np.argmax(off))], relaxation.x)
                continue
            answer, point = relaxation, relaxation.x
        yield node, keywords, rows, bar, answer, point
