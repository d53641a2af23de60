"""A comparison in the normal form the truth columns state: on its lattice with margin 1, or with
the continuous margin read from the bounds of its terms."""
# What the script binds before these lines, for Python tools only: its imports and the helpers of
# columns.py, implied_bounds.py and lattice.py.
import math

_zmr_terms = _zmr_range = _zmr_propagate = _zmr_box = None
_zmr_whole_form = _zmr_lattice = _zmr_whole_columns = None
_zmr_model = [None]
_zmr_implied = {}
_ZMR_MAX_LATTICE_COEFFICIENT = _ZMR_STRICT_MARGIN = _ZMR_STRICT_MARGIN_PER_SIZE = None
# zelmar-embed: begin
# The most sum |a x| can be over the columns' bounds where terms + c = 0 (the size of the row at
# its threshold, which sets the continuous margin): |c| for one term; else the least of the
# largest sizes of the terms, 2 * (the most they fall below 0) - c and 2 * (the most they rise
# above 0) + c, as the terms sum to -c there; infinite where that is open.
def _zmr_size_at_threshold(terms, c, implied=None):
    if math.isinf(c) or math.isnan(c):
        return math.inf
    above = below = largest = 0.0
    count = 0
    for a, v in terms:
        if a == 0.0:
            continue
        count += 1
        lo, hi = _zmr_range([(a, v)], 0.0, implied)
        above += max(0.0, hi)
        below += max(0.0, -lo)
        largest += max(abs(lo), abs(hi))
    if count <= 1:
        return abs(c)
    size = min(largest, 2.0 * below - c, 2.0 * above + c)
    return math.inf if math.isnan(size) else max(size, abs(c))

# lhs op rhs as terms + c op' 0 (op' '<=', '>=', '==' or 'never') and the margin g by
# which its negation misses 0: 1 on an integer lattice, else the continuous margin.
def _zmr_norm(lhs, op, rhs):
    terms, c = _zmr_terms(lhs, rhs)
    return _zmr_norm_terms(terms, c, op)

# The same for terms + c op 0; form, where given, is _zmr_whole_form(terms, c).
def _zmr_norm_terms(terms, c, op, form=False):
    if form is False:
        form = _zmr_whole_form(terms, c)
    if form:
        scaled, c, k = form
        terms, c, op, g = _zmr_lattice(scaled, c, op)
        if max((abs(a) for a, _ in terms), default=0.0) <= _ZMR_MAX_LATTICE_COEFFICIENT:
            _zmr_whole_columns(terms, c)
            return terms, c, op, g
        # Scaled coefficients that large are unsafe in the solver: the same threshold on
        # the row as written, with a margin of one step of the expression.
        return [(a / k, v) for a, v in terms], c / k, op, 1.0 / k
    size = _zmr_size_at_threshold(terms, c)
    if _ZMR_STRICT_MARGIN_PER_SIZE * size > _ZMR_STRICT_MARGIN and len(terms) > 1:
        # Only large terms widen the margin: read their size from the bounds the rows imply.
        _zmr_propagate(_zmr_model[0])
        size = _zmr_size_at_threshold(terms, c, _zmr_implied)
    if math.isinf(size):
        m = _ZMR_STRICT_MARGIN
    else:
        m = max(_ZMR_STRICT_MARGIN, _ZMR_STRICT_MARGIN_PER_SIZE * size)
    if terms and all(_zmr_box(v)[2] for _, v in terms):
        # Integer columns whose coefficients have no exact reading: the expression moves in
        # steps that may be finer than the margin, which is then no larger than the smallest
        # coefficient (a margin wider than a step would cut the points one step away).
        m = min(m, min(abs(a) for a, _ in terms))
    if op == '<':
        return terms, c + m, '<=', m
    if op == '>':
        return terms, c - m, '>=', m
    return terms, c, op, m

