"""Continuous columns that equality rows pin to whole values, which the lattice of a comparison
may then count as whole. The script carries these lines only where a top-level equality reads a
continuous column (before lattice.py, whose whole-column test then asks _zmr_pinned)."""
# What the script binds before these lines, for Python tools only: the truth columns' helpers
# (columns.py) and the exact reading of coefficients (lattice.py, written after these lines and
# called only once it is).
_zmr_box = _zmr_exact = None
_zmr_model = [None]
# zelmar-embed: begin
# Continuous columns that the equality rows built so far pin to whole values:
# a*v + sum(c*u) == k with every c/a and k/a whole (exact fractions of the
# written decimals) and every u whole, run to a fixed point, as MIP presolvers
# find them. Comparisons over them take the lattice's margin 1: the continuous
# margin over a wide box would exceed 1 and cut the whole points next to the
# threshold. Rows are read again only once they have doubled (or when asked,
# before the objective); each row is looked at once all but one of its columns
# are known whole.
_zmr_pins = set()
_zmr_pin_rows = []
_zmr_pin_of = {}
_zmr_pin_seen = [0, 0]

def _zmr_pin_row(i):
    entry = _zmr_pin_rows[i]
    if entry[0] != 1:
        return None
    acc, rhs = entry[1], entry[2]
    v = next(u for u in acc if not _zmr_box(u)[2] and u not in _zmr_pins)
    a = _zmr_exact(acc[v])
    if a is None or a == 0:
        return None
    for f in [rhs] + [c for u, c in acc.items() if u is not v]:
        g = _zmr_exact(f)
        if g is None or (g / a).denominator != 1:
            return None
    return v

def _zmr_pinned(v):
    model = _zmr_model[0]
    model.update()
    n = model.NumConstrs
    if n > _zmr_pin_seen[0] and n >= _zmr_pin_seen[1]:
        ready = []
        for con in model.getConstrs()[_zmr_pin_seen[0]:]:
            if con.Sense != '=':
                continue
            row = model.getRow(con)
            acc = {}
            for k in range(row.size()):
                u = row.getVar(k)
                acc[u] = acc.get(u, 0.0) + row.getCoeff(k)
            acc = {u: c for u, c in acc.items() if c != 0.0}
            open_cols = [u for u in acc if not _zmr_box(u)[2] and u not in _zmr_pins]
            if not open_cols:
                continue
            i = len(_zmr_pin_rows)
            _zmr_pin_rows.append([len(open_cols), acc, con.RHS])
            for u in open_cols:
                _zmr_pin_of.setdefault(u, []).append(i)
            if len(open_cols) == 1:
                ready.append(i)
        _zmr_pin_seen[0], _zmr_pin_seen[1] = n, 2 * n
        while ready:
            u = _zmr_pin_row(ready.pop())
            if u is None:
                continue
            _zmr_pins.add(u)
            for i in _zmr_pin_of.get(u, ()):
                _zmr_pin_rows[i][0] -= 1
                if _zmr_pin_rows[i][0] == 1:
                    ready.append(i)
    return v in _zmr_pins

