"""Bounds that the rows of a Gurobi script's model imply, by interval propagation, for the
continuous margin of its comparisons."""
# What the script binds before these lines, for Python tools only: its imports and the truth
# columns' helpers (columns.py).
import math

_zmr_box = None
# zelmar-embed: begin
# Bounds every row of the model implies (interval propagation, as MIP presolvers do), for the
# continuous margin only: a point pinned by equalities inside a wide box keeps the small
# margin of its real range. The rows are read once the model is complete (the comparisons
# wait for it), and propagated to their fixed point by a queue of the rows whose columns
# narrowed: a chain of equalities in any order of its rows is followed to its end, and the
# bounds do not depend on that order. The work is bounded by a few passes over the nonzeros;
# where that bound is spent the script says which columns were still narrowing.
_zmr_implied = {}
_zmr_rows_read = [-1]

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

def _zmr_propagate(model):
    model.update()
    n = model.NumConstrs
    if n == _zmr_rows_read[0]:
        return
    _zmr_rows_read[0] = n
    _zmr_implied.clear()
    rows = _zmr_row_lists(model)
    box = {}
    rows_of = {}
    for i, (terms, _, _) in enumerate(rows):
        for _, v in terms:
            if v not in box:
                box[v] = _zmr_box(v)
            rows_of.setdefault(v, []).append(i)
    lb = {v: b[0] for v, b in box.items()}
    ub = {v: b[1] for v, b in box.items()}
    queue = list(range(len(rows)))
    queued = [True] * len(rows)
    head = 0
    budget = 16 * sum(len(t) for t, _, _ in rows) + 1000
    while head < len(queue) and budget > 0:
        i = queue[head]
        head += 1
        queued[i] = False
        terms, sense, rhs = rows[i]
        budget -= 2 * len(terms) + 1
        narrowed = []
        for sgn in ((1,) if sense == '<' else (-1,) if sense == '>' else (1, -1)):
            # sgn * (sum a x) <= sgn * rhs: each term is at most the rest's least value away.
            lows = [sgn * a * lb[v] if sgn * a > 0 else sgn * a * ub[v] for a, v in terms]
            open_terms = sum(1 for t in lows if math.isinf(t))
            if open_terms > 1:
                continue
            finite = math.fsum(t for t in lows if not math.isinf(t))
            for (a, v), low in zip(terms, lows):
                if open_terms and not math.isinf(low):
                    continue
                rest = finite - (0.0 if math.isinf(low) else low)
                b = sgn * a
                lim = (sgn * rhs - rest) / b
                # A little wide, for the rounding of the sums.
                lim += 1e-9 * max(1.0, abs(lim), abs(rest) / abs(b)) * (1 if b > 0 else -1)
                if box[v][2] and math.isfinite(lim):
                    lim = math.floor(lim + 1e-6) if b > 0 else math.ceil(lim - 1e-6)
                # A step of a thousandth of the width at least: a box narrowed a little at a
                # time by each link of a chain would cost a pass over the chain per step.
                step = 1e-3 * (ub[v] - lb[v]) if math.isfinite(ub[v] - lb[v]) else 0.0
                if b > 0 and lim < ub[v] - max(step, 1e-9 * max(1.0, abs(ub[v]))):
                    ub[v] = max(lim, lb[v])
                    narrowed.append(v)
                elif b < 0 and lim > lb[v] + max(step, 1e-9 * max(1.0, abs(lb[v]))):
                    lb[v] = min(lim, ub[v])
                    narrowed.append(v)
        for v in narrowed:
            for j in rows_of[v]:
                if not queued[j]:
                    queued[j] = True
                    queue.append(j)
    for v in box:
        if lb[v] > box[v][0] or ub[v] < box[v][1]:
            _zmr_implied[v] = (lb[v], ub[v])
    if head < len(queue):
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
