"""Bounds that the rows of a Gurobi script's model imply, by interval propagation, for the
continuous margin of its comparisons."""
# What the script binds before these lines, for Python tools only: its imports and the truth
# columns' helpers (columns.py).
import math

_zmr_box = None
# zelmar-embed: begin
# Bounds the rows built so far imply (a few rounds of interval propagation, as MIP presolvers
# do), for the continuous margin only: a point pinned by equalities inside a wide box
# keeps the small margin of its real range. Run again only once the rows have doubled.
_zmr_implied = {}
_zmr_rows_seen = [0]

def _zmr_propagate(model):
    model.update()
    n = model.NumConstrs
    if n == 0 or n < 2 * _zmr_rows_seen[0] or n > 100000:
        return
    _zmr_rows_seen[0] = n
    rows = []
    for con in model.getConstrs():
        row = model.getRow(con)
        rows.append(([(row.getCoeff(k), row.getVar(k)) for k in range(row.size())],
                     con.Sense, con.RHS))
    def bounds(v):
        l, u, _ = _zmr_box(v)
        if v in _zmr_implied:
            l, u = max(l, _zmr_implied[v][0]), min(u, _zmr_implied[v][1])
        return l, u
    for _ in range(5):
        changed = False
        for terms, sense, rhs in rows:
            for sgn in ((1,) if sense == '<' else (-1,) if sense == '>' else (1, -1)):
                # sgn * (sum a x) <= sgn * rhs: each term is at most the rest's least
                # value away.
                lows = []
                for a, v in terms:
                    l, u = bounds(v)
                    b = sgn * a
                    lows.append(b * l if b > 0 else b * u)
                open_terms = sum(1 for t in lows if math.isinf(t))
                finite = sum(t for t in lows if not math.isinf(t))
                for (a, v), low in zip(terms, lows):
                    if open_terms - (1 if math.isinf(low) else 0) > 0:
                        continue
                    rest = finite - (0.0 if math.isinf(low) else low)
                    b = sgn * a
                    lim = (sgn * rhs - rest) / b
                    lim += 1e-9 * max(1.0, abs(lim)) * (1 if b > 0 else -1)
                    l, u = bounds(v)
                    if b > 0 and lim < u - 1e-9 * max(1.0, abs(u)):
                        _zmr_implied[v] = (l, lim)
                        changed = True
                    elif b < 0 and lim > l + 1e-9 * max(1.0, abs(l)):
                        _zmr_implied[v] = (lim, u)
                        changed = True
        if not changed:
            break

