"""A comparison in the normal form the truth columns state: on its lattice with margin 1, or with
the continuous margin read from the bounds of its terms."""
import math

from columns import _zmr_box, _zmr_range, _zmr_terms
from implied_bounds import _zmr_propagate
from lattice import _zmr_lattice, _zmr_whole_columns, _zmr_whole_form
from numeric_rules import (_ZMR_MAX_LATTICE_COEFFICIENT, _ZMR_STRICT_MARGIN,
                           _ZMR_STRICT_MARGIN_PER_RANGE)

# lhs op rhs as terms + c op' 0 (op' '<=', '>=', '==' or 'never') and the margin g by
# which its negation misses 0: 1 on an integer lattice, else the continuous margin.
def _zmr_norm(state, lhs, op, rhs):
    terms, c = _zmr_terms(lhs, rhs)
    return _zmr_norm_terms(state, terms, c, op)

# The same for terms + c op 0; form, where given, is _zmr_whole_form(state, terms, c). A form
# over a pinned lattice that is not whole (pins.py) holds a fourth entry, the constant phi beside
# the whole part: stated on a whole threshold, phi is taken off again.
def _zmr_norm_terms(state, terms, c, op, form=False):
    if form is False:
        form = _zmr_whole_form(state, terms, c)
    if form and len(form) == 4:
        scaled, c, _, phi = form
        terms, c, op, g = _zmr_lattice(scaled, c, op)
        _zmr_whole_columns(state, terms, c - phi)
        return terms, c - phi, op, g
    if form:
        scaled, c, k = form
        terms, c, op, g = _zmr_lattice(scaled, c, op)
        if max((abs(a) for a, _ in terms), default=0.0) <= _ZMR_MAX_LATTICE_COEFFICIENT:
            _zmr_whole_columns(state, terms, c)
            return terms, c, op, g
        # Scaled coefficients that large are unsafe in the solver: the same threshold on
        # the row as written, with a margin of one step of the expression.
        return [(a / k, v) for a, v in terms], c / k, op, 1.0 / k
    lo, hi = _zmr_range(state, terms, c)
    if not (math.isinf(lo) or math.isinf(hi)) and max(abs(lo), abs(hi), hi - lo) > _ZMR_STRICT_MARGIN / _ZMR_STRICT_MARGIN_PER_RANGE:
        # Only a wide range widens the margin: read it from the bounds the rows imply.
        _zmr_propagate(state)
        lo, hi = _zmr_range(state, terms, c, state.implied)
    if math.isinf(lo) or math.isinf(hi):
        m = _ZMR_STRICT_MARGIN
    else:
        m = max(_ZMR_STRICT_MARGIN, _ZMR_STRICT_MARGIN_PER_RANGE * max(abs(lo), abs(hi), hi - lo))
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

