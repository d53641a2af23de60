"""Bounds that the rows of a Gurobi script's model imply, by interval propagation, for the
continuous margin of its comparisons."""
import math

from columns import _zmr_box
from numeric_rules import (_ZMR_PROPAGATION_MIN_STEP, _ZMR_PROPAGATION_ROUNDING,
                           _ZMR_PROPAGATION_SUM_ROUNDING, _ZMR_PROPAGATION_WORK_FLOOR,
                           _ZMR_PROPAGATION_WORK_PER_NONZERO)


# The rows of the model as (terms (coefficient, column), sense, right-hand side).
def _zmr_row_lists(model):
    try:
        a = model.getA().tocsr()
        cols = model.getVars()
        starts, idx, vals = a.indptr.tolist(), a.indices.tolist(), a.data.tolist()
        rows = [[(vals[k], cols[idx[k]]) for k in range(starts[i], starts[i + 1])]
                for i in range(len(starts) - 1)]
    except Exception:
        # getA needs SciPy; without it each row is read on its own.
        rows = []
        for con in model.getConstrs():
            row = model.getRow(con)
            rows.append([(row.getCoeff(k), row.getVar(k)) for k in range(row.size())])
    cons = model.getConstrs()
    return [(terms, con.Sense, con.RHS) for terms, con in zip(rows, cons)]


# Bounds every row of the model implies (interval propagation, as MIP presolvers do), for the
# continuous margin only: the size that the terms of a comparison over several columns can
# have at its threshold is read from the values the rows leave them (y - w > 5 with y pinned
# at 3 inside a wide box keeps a small margin). The rows are read once the model is complete
# (the comparisons wait for it), and propagated to their fixed point by a queue of the rows
# whose columns narrowed: a chain of equalities in any order of its rows is followed to its
# end, and the bounds do not depend on that order. The work is bounded, as in the generator's
# own propagation, by a number of row nonzeros visited linear in the nonzeros; where that
# bound is spent the script says which columns were still narrowing (in `state.implied`).
def _zmr_propagate(state):
    model = state.model
    model.update()
    n = model.NumConstrs
    if n == state.rows_read:
        return
    state.rows_read = n
    state.implied.clear()
    rows = _zmr_row_lists(model)
    box = {}
    rows_of = {}
    for i, (terms, _, _) in enumerate(rows):
        for _, v in terms:
            if v not in box:
                box[v] = _zmr_box(state, v)
            rows_of.setdefault(v, []).append(i)
    lb = {v: b[0] for v, b in box.items()}
    ub = {v: b[1] for v, b in box.items()}
    queue = list(range(len(rows)))
    queued = [True] * len(rows)
    head = 0
    # The work bound of the generator's own propagation: nonzeros of the rows visited.
    budget = (_ZMR_PROPAGATION_WORK_PER_NONZERO * sum(len(t) for t, _, _ in rows)
              + _ZMR_PROPAGATION_WORK_FLOOR)
    work = 0
    crossed = False
    while head < len(queue) and work <= budget and not crossed:
        i = queue[head]
        head += 1
        queued[i] = False
        terms, sense, rhs = rows[i]
        work += len(terms)
        narrowed = []
        for sgn in ((1,) if sense == '<' else (-1,) if sense == '>' else (1, -1)):
            # sgn * (sum a x) <= sgn * rhs: each term is at most the rest's least value away.
            lows = [sgn * a * lb[v] if sgn * a > 0 else sgn * a * ub[v] for a, v in terms]
            open_terms = sum(1 for t in lows if math.isinf(t))
            if open_terms > 1:
                continue
            finite = math.fsum(t for t in lows if not math.isinf(t))
            # The magnitude of the sum, whose rounding a bound divides by its coefficient.
            size = abs(rhs) + math.fsum(abs(t) for t in lows if not math.isinf(t))
            for (a, v), low in zip(terms, lows):
                if open_terms and not math.isinf(low):
                    continue
                rest = finite - (0.0 if math.isinf(low) else low)
                b = sgn * a
                lim = (sgn * rhs - rest) / b
                if not math.isfinite(lim):
                    continue
                # A little wide, for the rounding of the sums: never a cut of a value the row
                # allows. Only an integer column's bound is then rounded in, to a whole value.
                lim += (_ZMR_PROPAGATION_ROUNDING * max(1.0, abs(lim))
                        + _ZMR_PROPAGATION_SUM_ROUNDING * size / abs(b)) * (1 if b > 0 else -1)
                whole = box[v][2]
                if whole:
                    lim = math.floor(lim) if b > 0 else math.ceil(lim)
                # A continuous column's bound moves by a share of its width at least: a cycle of
                # rows closing in on a limit would take ever smaller steps without end.
                width = ub[v] - lb[v]
                step = 0.0 if whole or not math.isfinite(width) else (
                    _ZMR_PROPAGATION_MIN_STEP * max(1.0, width))
                if b > 0 and lim < ub[v] - step:
                    ub[v] = lim
                elif b < 0 and lim > lb[v] + step:
                    lb[v] = lim
                else:
                    continue
                if lb[v] > ub[v] + _ZMR_PROPAGATION_ROUNDING * max(1.0, abs(ub[v])):
                    # The bounds cross: the model is infeasible, which the solver says.
                    crossed = True
                narrowed.append(v)
        for v in narrowed:
            for j in rows_of[v]:
                if not queued[j]:
                    queued[j] = True
                    queue.append(j)
    for v in box:
        if lb[v] > box[v][0] or ub[v] < box[v][1]:
            state.implied[v] = (min(lb[v], ub[v]), max(lb[v], ub[v]))
    if head < len(queue) and not crossed:
        wide = {}
        for i in queue[head:]:
            for _, v in rows[i][0]:
                wide.setdefault(v, None)
        wide = list(wide)
        names = []
        for v in wide[:10]:
            try:
                names.append(v.VarName)
            except Exception:
                names.append('C' + str(v.index))
        print('Warning: the bounds the rows imply were still narrowing when the work bound of '
              'their propagation was spent; margins over these columns are read from wider '
              'bounds: ' + ', '.join(names) + (' and others' if len(wide) > 10 else ''))
