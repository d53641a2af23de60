"""Continuous columns that equality rows pin to a lattice offset + step * k (k whole), which the
comparisons over them then read as moving on that lattice. The script carries these lines only
where a top-level equality reads a continuous column, and then says so (_zmr_read_pins) before its
first row: the whole-column test of lattice.py asks the pinning too, and the forms of lattice.py
(_zmr_whole_form) take the lattices that are not whole where they find no other."""
import math
from fractions import Fraction as _zmrF

from columns import _zmr_box, _zmr_state
from lattice import _zmr_exact
from numeric_rules import (_ZMR_LATTICE_FINEST_STEP, _ZMR_LATTICE_LARGEST_PART,
                           _ZMR_MAX_COMMON_SCALE, _ZMR_MAX_LATTICE_COEFFICIENT)

# Continuous columns that the equality rows pin to a lattice, as MIP presolvers find them:
# a*v + sum(c*u) == r with every u an integer column or a column on a lattice o + g*k puts v
# on the lattice of offset (r - sum(c*o)) / a and step gcd(|c*g|) / |a| (a row of v alone
# fixes it: step 1 through its value), in exact fractions of the written decimals, run to a
# fixed point (u == x / 3; v == 2 * u + 0.5 puts v on 0.5 + 2k/3). A lattice finer than
# _ZMR_LATTICE_FINEST_STEP, or whose fractions pass _ZMR_LATTICE_LARGEST_PART, is left alone. Columns on a whole lattice count as whole
# (_zmr_pins); comparisons over the others are read over their counts k (_zmr_pin_form). On
# a lattice finer than the continuous margin of large terms, that margin would cut the lattice
# points next to the threshold. Rows are read again only once they have doubled; each row is
# looked at once all but one of its columns are known to be on a lattice.
class _ZmrPins:
    """The pinned lattices of a model as the script has read them: the columns pinned to whole
    values, each pinned column's lattice (offset, step), the equality rows read (the count of
    their columns on no lattice yet, their terms, their right-hand side) and each column's rows,
    and how many rows were read and how many the next reading waits for."""

    def __init__(self):
        self.whole = set()
        self.lattice = {}
        self.rows = []
        self.rows_of = {}
        self.seen, self.next = 0, 0

    # Whether the rows pin the continuous column v to whole values.
    def pinned(self, state, v):
        return _zmr_pinned(state, v)

    # The form of terms + c over the pinned lattices (_zmr_pin_form).
    def form(self, state, terms, c):
        return _zmr_pin_form(state, terms, c)


# The script's reading of the pinned lattices of `model`, where an equality may pin a continuous
# column: the comparisons over the model read them from here on.
def _zmr_read_pins(model):
    _zmr_state(model).pins = _ZmrPins()

# f where its numerator and denominator stay within _ZMR_LATTICE_LARGEST_PART, else None.
def _zmr_pin_small(f):
    if (f is None or abs(f.numerator) > _ZMR_LATTICE_LARGEST_PART
            or f.denominator > _ZMR_LATTICE_LARGEST_PART):
        return None
    return f

# The lattice (offset in [0, step), step) of a continuous column, or None: integer columns
# are on 0 + 1*k.
def _zmr_pin_lattice_of(state, u):
    if _zmr_box(state, u)[2]:
        return 0, 1
    return state.pins.lattice.get(u)

# The column row i pins and its lattice (v, offset, step), or None.
def _zmr_pin_row(state, i):
    entry = state.pins.rows[i]
    if entry[0] != 1:
        return None
    acc, rhs = entry[1], entry[2]
    v = next(u for u in acc if _zmr_pin_lattice_of(state, u) is None)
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
        o, g = _zmr_pin_lattice_of(state, u)
        moves = abs(f * g)
        base = _zmr_pin_small(base - f * o)
        step = _zmr_pin_small(_zmrF(math.gcd(step.numerator * moves.denominator,
                                             moves.numerator * step.denominator),
                                    step.denominator * moves.denominator))
        if base is None or step is None:
            return None
    base = _zmr_pin_small(base / a)
    step = _zmr_pin_small(step / abs(a)) if step else _zmrF(1)
    if base is None or step is None or step < _ZMR_LATTICE_FINEST_STEP:
        return None
    return v, base - math.floor(base / step) * step, step

def _zmr_pin_read(state):
    pins, model = state.pins, state.model
    model.update()
    n = model.NumConstrs
    if n <= pins.seen or n < pins.next:
        return
    # Rows of one column wait until no other row is ready: a column that a row fixes is on
    # every lattice through its value, and a lattice of another row says more (a plain row
    # v == 6.7499995 beside v == 0.5 * x + 0.25 is off the lattice of that row).
    ready, fixing = [], []
    for con in model.getConstrs()[pins.seen:]:
        if con.Sense != '=':
            continue
        row = model.getRow(con)
        acc = {}
        for k in range(row.size()):
            u = row.getVar(k)
            acc[u] = acc.get(u, 0.0) + row.getCoeff(k)
        acc = {u: c for u, c in acc.items() if c != 0.0}
        open_cols = [u for u in acc if _zmr_pin_lattice_of(state, u) is None]
        if not open_cols:
            continue
        i = len(pins.rows)
        pins.rows.append([len(open_cols), acc, con.RHS])
        for u in open_cols:
            pins.rows_of.setdefault(u, []).append(i)
        if len(open_cols) == 1:
            (fixing if len(acc) == 1 else ready).append(i)
    pins.seen, pins.next = n, 2 * n
    while ready or fixing:
        found = _zmr_pin_row(state, ready.pop() if ready else fixing.pop())
        if found is None:
            continue
        u, offset, step = found
        pins.lattice[u] = (offset, step)
        if offset.denominator == 1 and step.denominator == 1:
            pins.whole.add(u)
        for i in pins.rows_of.get(u, ()):
            pins.rows[i][0] -= 1
            if pins.rows[i][0] == 1:
                ready.append(i)

# Whether the rows pin the continuous column v to whole values.
def _zmr_pinned(state, v):
    _zmr_pin_read(state)
    return v in state.pins.whole

# The lattice form of terms + c, as _zmr_whole_form gives it, where a column is pinned to a
# lattice that is not whole: each such column v = o + g*k stated as its count k, the terms are
# sum(a*g*k) + sum(a*o); the factor s that makes every a*g whole (their least common
# denominator; for one column, 1/|a*g|) makes s * terms take the values phi + a whole number,
# phi the fractional part of s * sum(a*o). Returned as (s * terms, s * c + phi, s, phi): the
# second entry is the constant beside the whole part, which _zmr_norm_terms states on a whole
# threshold before it takes phi off again. None where a column is continuous on no lattice,
# or the scaled coefficients pass _ZMR_MAX_LATTICE_COEFFICIENT: the comparison then takes the continuous margin, as
# over any continuous column.
def _zmr_pin_form(state, terms, c):
    if all(_zmr_box(state, v)[2] for _, v in terms):
        return None
    _zmr_pin_read(state)
    exact, counts = [], []
    shift = _zmrF(0)
    fine = False
    for a, v in terms:
        f = _zmr_exact(a)
        lattice = _zmr_pin_lattice_of(state, v)
        if f is None or lattice is None:
            return None
        o, g = (0, 1) if v in state.pins.whole else lattice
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
            if s > _ZMR_MAX_COMMON_SCALE:
                return None
    if max(abs(s * f) for f in exact + counts) > _ZMR_MAX_LATTICE_COEFFICIENT:
        return None
    phi = s * shift - math.floor(s * shift)
    cf = _zmr_exact(c)
    const = float(s * cf + phi) if cf is not None else float(s) * c + float(phi)
    return [(float(s * f), v) for f, (_, v) in zip(exact, terms)], const, float(s), float(phi)
