"""Independent oracle for the models of tests/e2e whose continuous columns equalities pin to a
lattice (lattice_pinned_*.mod): each continuous column is computed from the integer one, so every
integer point is enumerated (far enough to pass every threshold), decimals read as exact
fractions, and no margin assumed."""
from fractions import Fraction as F
from itertools import product

from oracle import best, enumeration, imp


@enumeration("lattice_pinned_half_step")
def lattice_pinned_half_step():
    # z = x / 2 + 3; beyond x = 100 z only grows, and b is then free to be 1 already.
    pts = ((F(x, 2) + 3, b) for x in range(0, 101) for b in (0, 1))
    return best(pts, lambda p: p[0] - 10 * p[1], lambda p: p[1] == (p[0] > F("5.9999")))


@enumeration("lattice_pinned_offset")
def lattice_pinned_offset():
    # z = x / 2 + 1/4.
    pts = ((F(x, 2) + F(1, 4), b, c) for x in range(0, 101) for b, c in product((0, 1), repeat=2))
    return best(pts, lambda p: 100 * p[1] + 10 * p[2] - p[0],
                lambda p: imp(p[1], p[0] > F("6.2")) and p[2] == (p[0] == F("6.75")),
                maximize=True)


@enumeration("lattice_pinned_thirds")
def lattice_pinned_thirds():
    # u = x / 3, z = 2u + 1/2.
    pts = ((2 * F(x, 3) + F(1, 2), b) for x in range(0, 101) for b in (0, 1))
    return best(pts, lambda p: 10 * p[1] - p[0], lambda p: p[1] == (p[0] > F("4.5")),
                maximize=True)


@enumeration("lattice_pinned_thirds_strict")
def lattice_pinned_thirds_strict():
    # z = (x + 3/4) / 3; beyond x = 100 z only grows, and b is then free to be 1 already.
    pts = (((x + F("0.75")) / 3, b) for x in range(0, 101) for b in (0, 1))
    return best(pts, lambda p: 100 * p[1] - p[0], lambda p: p[1] == (p[0] > F("3.5833")),
                maximize=True)


@enumeration("lattice_pinned_falling_chain")
def lattice_pinned_falling_chain():
    # w = -3x/4, z = w + 2; beyond x = 100 z only falls, and the condition already holds.
    pts = (-F(3, 4) * x + 2 for x in range(0, 101))
    return best(pts, lambda z: 10 * (z < F("1.2501")) + z, lambda z: z != F("1.2500001"),
                maximize=True)
