"""The integer lattice of a comparison over whole columns: coefficients read as exact
fractions, their least common denominator, and the threshold on the lattice."""
import math
from fractions import Fraction as _zmrF

from columns import _zmr_box, _zmr_range
from numeric_rules import (_ZMR_BIG_M_DEFAULT, _ZMR_DECIMAL_ULPS, _ZMR_FRACTION_TOLERANCE,
                           _ZMR_GUROBI_LEAST_INT_FEAS_TOL, _ZMR_INTEGRALITY_SLIP_SHARE,
                           _ZMR_MAX_COMMON_SCALE, _ZMR_MAX_DECIMAL_PLACES, _ZMR_MAX_DENOMINATOR,
                           _ZMR_WHOLE_TOLERANCE)

# A factor k making k * (sum of terms) whole at every integer point, or 0 when there is none
# (a continuous column, or a coefficient that is neither a decimal of up to
# _ZMR_MAX_DECIMAL_PLACES places nor a fraction with a denominator up to
# _ZMR_MAX_DENOMINATOR). A coefficient the script computed (2e-06 * 5 is
# 9.999999999999999e-06) counts as the decimal it is within a few units of its last place.
def _zmr_decimal(a):
    for p in range(_ZMR_MAX_DECIMAL_PLACES + 1):
        s = a * 10**p
        if abs(s - round(s)) <= _ZMR_DECIMAL_ULPS * math.ulp(s):
            return _zmrF(int(round(s)), 10**p)
    return None

# a as the exact fraction of its written decimals (or one with a denominator up to
# _ZMR_MAX_DENOMINATOR within rounding), or None.
def _zmr_exact(a):
    f = _zmrF(repr(a))
    if f.denominator > 10**_ZMR_MAX_DECIMAL_PLACES:
        f = _zmr_decimal(a)
    if f is None:
        f = _zmrF(a).limit_denominator(_ZMR_MAX_DENOMINATOR)
        if abs(float(f) - a) > _ZMR_FRACTION_TOLERANCE * max(1.0, abs(a)):
            return None
    return f

def _zmr_scale(state, terms):
    k = 1
    for a, v in terms:
        # A column of an integer type, or one the rows pin to whole values (pins.py).
        if not (_zmr_box(state, v)[2] or (state.pins is not None and state.pins.pinned(state, v))):
            return 0
        f = _zmr_exact(a)
        if f is None:
            return 0
        k = k * f.denominator // math.gcd(k, f.denominator)
        if k > _ZMR_MAX_COMMON_SCALE:
            return 0
    return k

# The lattice holds only while the integer columns are whole: a column off by the integrality
# tolerance moves the scaled row by |a| times it. Where the model's columns (not the truth
# columns, which the rows tie to whole values) could move it by a quarter step, the model's
# tolerance is tightened (to 1e-9 at least, Gurobi's least): at the default, 100001 x - 200003 y
# >= 1 holds at x = 1e-5, y = 0, which Gurobi takes for the whole point (0, 0) where it fails.
def _zmr_whole_columns(state, terms):
    spread = sum(abs(a) for a, v in terms if v not in state.cols)
    if spread * state.int_tol > _ZMR_INTEGRALITY_SLIP_SHARE:
        state.int_tol = max(_ZMR_GUROBI_LEAST_INT_FEAS_TOL, _ZMR_INTEGRALITY_SLIP_SHARE / spread)
        state.model.Params.IntFeasTol = state.int_tol

# terms + c op 0 over whole terms: a whole threshold by floor/ceil, margin 1. The threshold
# is whole within rounding noise only (0.1 * 30, a few hundred units in its last place):
# 5181799999.4, 0.6 steps from a whole number, stays where it is.
def _zmr_lattice(terms, c, op):
    whole = abs(c - round(c)) <= _ZMR_WHOLE_TOLERANCE * max(1.0, abs(c))
    if whole:
        c = float(round(c))
    if op == '<=':
        return terms, -float(math.floor(-c)), '<=', 1.0
    if op == '<':
        return terms, -float(math.ceil(-c) - 1), '<=', 1.0
    if op == '>=':
        return terms, -float(math.ceil(-c)), '>=', 1.0
    if op == '>':
        return terms, -float(math.floor(-c) + 1), '>=', 1.0
    return terms, c, ('==' if whole else 'never'), 1.0

# What terms + c, scaled by k to its lattice, reaches: k times the most |terms + c| is over the
# columns' boxes, or |c|, an open side read as the _ZMR_BIG_M_DEFAULT that the default back end's
# big-M rows assume there. 0 for a row of one column, which is in its own units, and for one not
# scaled up, which is as written: neither is ever scaled past _ZMR_MAX_LATTICE_RANGE.
def _zmr_lattice_reach(state, terms, c, k):
    if not k > 1 or sum(1 for a, _ in terms if a != 0.0) < 2:
        return 0.0
    lo, hi = _zmr_range(state, terms, c)
    size = [abs(e) if math.isfinite(e) else _ZMR_BIG_M_DEFAULT for e in (lo, hi)]
    return k * max(size + [abs(c)])

# terms + c times a factor k > 0 that makes the coefficients whole over integer columns,
# as (scaled terms, k * c, k), or None. One column with a fractional coefficient a is that
# column in its own units (k = 1 / |a|): scaled to a whole coefficient, a six-place a over
# a column near 10^4 gives values near 10^10, which the solver resolves to a few units.
# Where the script reads pinned lattices (pins.py) and there is no such form, the form over
# them.
def _zmr_whole_form(state, terms, c):
    if len(terms) == 1 and _zmr_box(state, terms[0][1])[2] and not float(terms[0][0]).is_integer():
        a, v = terms[0]
        return [(math.copysign(1.0, a), v)], c / abs(a), 1.0 / abs(a)
    k = _zmr_scale(state, terms)
    if k:
        # Divided by the common factor of the whole coefficients (26 x + 52 y as x + 2 y): on the
        # row of that factor a margin of 1 is no step of the row. Beyond 2^53 a float holds no
        # odd number, and the coefficients are left as they are.
        whole = [round(a * k) for a, _ in terms]
        g = math.gcd(*whole) if all(abs(w) <= 9e15 for w in whole) else 1
        if g > 1:
            k = k / g
            whole = [w // g for w in whole]
        return [(float(w), v) for w, (_, v) in zip(whole, terms)], c * k, k
    if state.pins is not None:
        return state.pins.form(state, terms, c)
    return None

