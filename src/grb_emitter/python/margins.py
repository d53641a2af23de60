"""A comparison in the normal form the truth columns state: on its lattice with margin 1, or with
the continuous margin read from the bounds of its terms."""
import math

from columns import _zmr_box, _zmr_range, _zmr_terms
from implied_bounds import _zmr_propagate
from lattice import _zmr_lattice, _zmr_lattice_reach, _zmr_whole_columns, _zmr_whole_form
from numeric_rules import (_ZMR_MAX_LATTICE_COEFFICIENT, _ZMR_MAX_LATTICE_RANGE,
                           _ZMR_STRICT_MARGIN, _ZMR_STRICT_MARGIN_PER_SIZE)


# The most sum |a x| can be over the columns' bounds where terms + c = 0 (the size of the row at
# its threshold, which sets the continuous margin): |c| for one term; else the least of the
# largest sizes of the terms, 2 * (the most they fall below 0) - c and 2 * (the most they rise
# above 0) + c, as the terms sum to -c there; infinite where that is open. `implied`: the bounds
# the rows imply, where given.
def _zmr_size_at_threshold(state, terms, c, implied=None):
    if math.isinf(c) or math.isnan(c):
        return math.inf
    above = below = largest = 0.0
    count = 0
    for a, v in terms:
        if a == 0.0:
            continue
        count += 1
        lo, hi = _zmr_range(state, [(a, v)], 0.0, implied)
        above += max(0.0, hi)
        below += max(0.0, -lo)
        largest += max(abs(lo), abs(hi))
    if count <= 1:
        return abs(c)
    size = min(largest, 2.0 * below - c, 2.0 * above + c)
    return math.inf if math.isnan(size) else max(size, abs(c))

# lhs op rhs as terms + c op' 0 (op' '<=', '>=', '==' or 'never') and the margin g by
# which its negation misses 0: 1 on an integer lattice, else the continuous margin.
def _zmr_norm(state, lhs, op, rhs):
    terms, c = _zmr_terms(state, lhs, rhs)
    return _zmr_norm_terms(state, terms, c, op)

# The same for terms + c op 0; form, where given, is _zmr_whole_form(state, terms, c). A form
# over a pinned lattice that is not whole (pins.py) holds a fourth entry, the constant phi beside
# the whole part: stated on a whole threshold, phi is taken off again.
def _zmr_norm_terms(state, terms, c, op, form=False):
    if form is False:
        form = _zmr_whole_form(state, terms, c)
    # A row scaled up to its lattice whose numbers would reach beyond _ZMR_MAX_LATTICE_RANGE, or
    # whose coefficients would pass _ZMR_MAX_LATTICE_COEFFICIENT, is unsafe in the solver: the
    # same threshold on the row as written, with a margin of one step of the expression.
    if form and len(form) == 4:
        scaled, sc, s, phi = form
        stated, sc, op, g = _zmr_lattice(scaled, sc, op)
        if _zmr_lattice_reach(state, terms, c, s) > _ZMR_MAX_LATTICE_RANGE:
            return terms, (sc - phi) / s, op, g / s
        _zmr_whole_columns(state, stated)
        return stated, sc - phi, op, g
    if form:
        scaled, sc, k = form
        stated, sc, op, g = _zmr_lattice(scaled, sc, op)
        if (max((abs(a) for a, _ in stated), default=0.0) <= _ZMR_MAX_LATTICE_COEFFICIENT
                and _zmr_lattice_reach(state, terms, c, k) <= _ZMR_MAX_LATTICE_RANGE):
            _zmr_whole_columns(state, stated)
            return stated, sc, op, g
        return terms, sc / k, op, g / k
    size = _zmr_size_at_threshold(state, terms, c)
    if _ZMR_STRICT_MARGIN_PER_SIZE * size > _ZMR_STRICT_MARGIN and len(terms) > 1:
        # Only large terms widen the margin: read their size from the bounds the rows imply.
        _zmr_propagate(state)
        size = _zmr_size_at_threshold(state, terms, c, state.implied)
    if math.isinf(size):
        m = _ZMR_STRICT_MARGIN
    else:
        m = max(_ZMR_STRICT_MARGIN, _ZMR_STRICT_MARGIN_PER_SIZE * size)
    if terms and all(_zmr_box(state, v)[2] for _, v in terms):
        # Integer columns whose coefficients have no exact reading: the expression moves in
        # steps that may be finer than the margin, which is then no larger than the smallest
        # coefficient (a margin wider than a step would cut the points one step away).
        m = min(m, min(abs(a) for a, _ in terms))
    if op == '<':
        return terms, c + m, '<=', m
    if op == '>':
        return terms, c - m, '>=', m
    return terms, c, op, m

