"""The program a SciPy script solved, as the checks and searches after its solve read it."""
from functools import cached_property

import numpy as np


class Program:
    """The script's lists and matrices (`c`, `A_ub`, `b_ub`, `A_eq`, `b_eq`, `bounds`,
    `integrality`), HiGHS's `options` for its mixed-integer solves, and what a point of it is
    reported with (`var_names`, `sense`, `objective_offset`). What the checks derive from them is
    made when they first read it: a check that does not run costs nothing."""

    def __init__(self, c, A_ub, b_ub, A_eq, b_eq, bounds, integrality, options, var_names, sense,
                 objective_offset):
        self.c, self.A_ub, self.b_ub, self.A_eq, self.b_eq = c, A_ub, b_ub, A_eq, b_eq
        self.bounds, self.integrality, self.options = bounds, integrality, options
        self.var_names, self.sense, self.objective_offset = var_names, sense, objective_offset

    @cached_property
    def b(self):
        """b_ub as floats: a copy, in which a search may state a row again."""
        return np.array(self.b_ub, dtype=float)

    @cached_property
    def be(self):
        """b_eq as floats."""
        return np.asarray(self.b_eq, dtype=float)

    @cached_property
    def ints(self):
        """The integer columns."""
        return [j for j in range(len(self.c)) if self.integrality[j]]

    @cached_property
    def cont(self):
        """1.0 at each continuous column, 0.0 at each integer one."""
        cont = np.ones(len(self.c))
        cont[self.ints] = 0.0
        return cont

    @cached_property
    def sides(self):
        """Each column's (lower, upper), None for an open side, whether the bounds are the
        script's list of pairs or the runner's array (NaN for an open side)."""
        return [tuple(None if side is None or side != side else side for side in pair)
                for pair in self.bounds]

    def keywords(self, bounds, keep=None):
        """The keywords of linprog for the rows of the program (of A_ub, those of the list `keep`
        where given) within `bounds`."""
        if keep is None:
            A, b = (self.A_ub, self.b) if len(self.b) else (None, None)
        else:
            A, b = (self.A_ub[keep], self.b[keep]) if keep else (None, None)
        return dict(A_ub=A, b_ub=b, A_eq=self.A_eq, b_eq=self.b_eq if self.b_eq else None,
                    bounds=bounds, method='highs')
