"""Continuous columns that equality rows pin to a lattice offset + step * k (k whole), which the
comparisons over them then read as moving on that lattice. The script carries these lines only
where a top-level equality reads a continuous column, after margins.py: the whole-column test of
lattice.py asks _zmr_pinned, and the forms of lattice.py and margins.py (_zmr_whole_form,
_zmr_norm_terms) are extended here to the lattices that are not whole."""
# What the script binds before these lines, for Python tools only: its imports and the helpers of
# columns.py, lattice.py and margins.py.
import math
from fractions import Fraction as _zmrF

_zmr_box = _zmr_exact = _zmr_whole_form = _zmr_norm_terms = None
_zmr_lattice = _zmr_whole_columns = None
_zmr_cols = {}
_zmr_model = [None]
# zelmar-embed: begin
# Continuous columns that the equality rows pin to a lattice, as MIP presolvers find them:
# a*v + sum(c*u) == r with every u an integer column or a column on a lattice o + g*k puts v
# on the lattice of offset (r - sum(c*o)) / a and step gcd(|c*g|) / |a| (a row of v alone
# fixes it: step 1 through its value), in exact fractions of the written decimals, run to a
# fixed point (u == x / 3; v == 2 * u + 0.5 puts v on 0.5 + 2k/3). A lattice finer than 1e-6,
# or whose fractions pass 10**15, is left alone. Columns on a whole lattice count as whole
# (_zmr_pins); comparisons over the others are read over their counts k (_zmr_pin_form). On
# a lattice finer than the continuous margin of large terms, that margin would cut the lattice
# points next to the threshold. Rows are read again only once they have doubled; each row is
# looked at once all but one of its columns are known to be on a lattice.
_zmr_pins = set()
_zmr_pin_lat = {}
_zmr_pin_rows = []
_zmr_pin_of = {}
_zmr_pin_seen = [0, 0]

# f where its numerator and denominator stay within 10**15, else None.
def _zmr_pin_small(f):
    if f is None or abs(f.numerator) > 10**15 or f.denominator > 10**15:
        return None
    return f

# The lattice (offset in [0, step), step) of a continuous column, or None: integer columns
# are on 0 + 1*k.
def _zmr_pin_lattice_of(u):
    if _zmr_box(u)[2]:
        return 0, 1
    return _zmr_pin_lat.get(u)

# The column row i pins and its lattice (v, offset, step), or None.
def _zmr_pin_row(i):
    entry = _zmr_pin_rows[i]
    if entry[0] != 1:
        return None
    acc, rhs = entry[1], entry[2]
    v = next(u for u in acc if _zmr_pin_lattice_of(u) is None)
    a = _zmr_exact(acc[v])
    base = _zmr_exact(rhs)
    if a is None or a == 0 or base is None:
        return None
    step = _zmrF(0)
    for u, c in acc.items():
        if u is v:
            continue
        f = _zmr_exact(c)
        if f is None:
            return None
        o, g = _zmr_pin_lattice_of(u)
        moves = abs(f * g)
        base = _zmr_pin_small(base - f * o)
        step = _zmr_pin_small(_zmrF(math.gcd(step.numerator * moves.denominator,
                                             moves.numerator * step.denominator),
                                    step.denominator * moves.denominator))
        if base is None or step is None:
            return None
    base = _zmr_pin_small(base / a)
    step = _zmr_pin_small(step / abs(a)) if step else _zmrF(1)
    if base is None or step is None or step < 1e-6:
        return None
    return v, base - math.floor(base / step) * step, step

def _zmr_pin_read():
    model = _zmr_model[0]
    model.update()
    n = model.NumConstrs
    if n <= _zmr_pin_seen[0] or n < _zmr_pin_seen[1]:
        return
    # Rows of one column wait until no other row is ready: a column that a row fixes is on
    # every lattice through its value, and a lattice of another row says more (a plain row
    # v == 6.7499995 beside v == 0.5 * x + 0.25 is off the lattice of that row).
    ready, fixing = [], []
    for con in model.getConstrs()[_zmr_pin_seen[0]:]:
        if con.Sense != '=':
            continue
        row = model.getRow(con)
        acc = {}
        for k in range(row.size()):
            u = row.getVar(k)
            acc[u] = acc.get(u, 0.0) + row.getCoeff(k)
        acc = {u: c for u, c in acc.items() if c != 0.0}
        open_cols = [u for u in acc if _zmr_pin_lattice_of(u) is None]
        if not open_cols:
            continue
        i = len(_zmr_pin_rows)
        _zmr_pin_rows.append([len(open_cols), acc, con.RHS])
        for u in open_cols:
            _zmr_pin_of.setdefault(u, []).append(i)
        if len(open_cols) == 1:
            (fixing if len(acc) == 1 else ready).append(i)
    _zmr_pin_seen[0], _zmr_pin_seen[1] = n, 2 * n
    while ready or fixing:
        found = _zmr_pin_row(ready.pop() if ready else fixing.pop())
        if found is None:
            continue
        u, offset, step = found
        _zmr_pin_lat[u] = (offset, step)
        if offset.denominator == 1 and step.denominator == 1:
            _zmr_pins.add(u)
        for i in _zmr_pin_of.get(u, ()):
            _zmr_pin_rows[i][0] -= 1
            if _zmr_pin_rows[i][0] == 1:
                ready.append(i)

# Whether the rows pin the continuous column v to whole values.
def _zmr_pinned(v):
    _zmr_pin_read()
    return v in _zmr_pins

# The lattice form of terms + c, as _zmr_whole_form gives it, where a column is pinned to a
# lattice that is not whole: each such column v = o + g*k stated as its count k, the terms are
# sum(a*g*k) + sum(a*o); the factor s that makes every a*g whole (their least common
# denominator; for one column, 1/|a*g|) makes s * terms take the values phi + a whole number,
# phi the fractional part of s * sum(a*o). Returned as (s * terms, s * c + phi, s, phi): the
# second entry is the constant beside the whole part, which _zmr_norm_terms states on a whole
# threshold before it takes phi off again. None where a column is continuous on no lattice,
# or the scaled coefficients pass 1e9: the comparison then takes the continuous margin, as
# over any continuous column.
def _zmr_pin_form(terms, c):
    if all(_zmr_box(v)[2] for _, v in terms):
        return None
    _zmr_pin_read()
    exact, counts = [], []
    shift = _zmrF(0)
    fine = False
    for a, v in terms:
        f = _zmr_exact(a)
        lattice = _zmr_pin_lattice_of(v)
        if f is None or lattice is None:
            return None
        o, g = (0, 1) if v in _zmr_pins else lattice
        fine = fine or g != 1 or o != 0
        exact.append(f)
        counts.append(f * g)
        shift += f * o
    if not fine:
        return None
    if len(counts) == 1 and counts[0].denominator != 1:
        s = 1 / abs(counts[0])
    else:
        s = 1
        for q in counts:
            s = s * q.denominator // math.gcd(s, q.denominator)
            if s > 10**12:
                return None
    if max(abs(s * f) for f in exact + counts) > 1e9:
        return None
    phi = s * shift - math.floor(s * shift)
    cf = _zmr_exact(c)
    const = float(s * cf + phi) if cf is not None else float(s) * c + float(phi)
    return [(float(s * f), v) for f, (_, v) in zip(exact, terms)], const, float(s), float(phi)

# The forms of lattice.py and margins.py, extended to the pinned lattices: the form over whole
# columns first, the form over pinned lattices where there is none.
_zmr_whole_form_of_types = _zmr_whole_form
_zmr_norm_terms_of_types = _zmr_norm_terms

def _zmr_whole_form(terms, c):
    return _zmr_whole_form_of_types(terms, c) or _zmr_pin_form(terms, c)

def _zmr_norm_terms(terms, c, op, form=False):
    if form is False:
        form = _zmr_whole_form(terms, c)
    if not form or len(form) == 3:
        return _zmr_norm_terms_of_types(terms, c, op, form)
    scaled, c, _, phi = form
    terms, c, op, g = _zmr_lattice(scaled, c, op)
    _zmr_whole_columns(terms, c - phi)
    return terms, c - phi, op, g
