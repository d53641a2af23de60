"""Independent oracle for the models of tests/e2e whose continuous columns are pinned by
equalities (implied_int_*.mod): each continuous column is computed from the integer ones, so
every integer point is enumerated; decimals are read as exact fractions, and no margin is
assumed."""
from fractions import Fraction as F
from itertools import product

from oracle import best, enumeration, imp


@enumeration("implied_int_disjunct")
def implied_int_disjunct():
    # z = x + 3.
    pts = ((x + 3, b) for x in range(0, 1000001) for b in (0, 1))
    return best(pts, lambda p: 100 * p[1] - p[0], lambda p: p[1] == 0 or p[0] > 7,
                maximize=True)


@enumeration("implied_int_chain")
def implied_int_chain():
    # u = x, z = u + 3, inside z's box 0..10^6.
    pts = (x + 3 for x in range(0, 1000001) if x + 3 <= 1000000)
    return best(pts, lambda z: z, lambda z: (z >= 12) + (z <= 8) == 0, maximize=True)


@enumeration("implied_int_half_step")
def implied_int_half_step():
    # z = x + 1/2.
    pts = ((x + F(1, 2), b, c) for x in range(0, 101) for b, c in product((0, 1), repeat=2))
    return best(pts, lambda p: 100 * p[1] + 10 * p[2] - p[0],
                lambda p: imp(p[1], p[0] > 7) and p[2] == (p[0] == F("7.5")), maximize=True)


@enumeration("implied_int_objective")
def implied_int_objective():
    # 0.5 * z = x + 1.5, so z = 2x + 3, inside z's box 0..10^6.
    pts = ((x + F("1.5")) / F("0.5") for x in range(0, 500001))
    return best((z for z in pts if z <= 1000000), lambda z: z + 20 * (F("0.3") * z <= 3))
