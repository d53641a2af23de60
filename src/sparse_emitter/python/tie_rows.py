"""The reading of a condition's big-M rows as the condition itself, for the check at whole values
(integrality_check.py).

A big-M row `a.x + M z <= M + t` states `a.x <= t` at z = 1. Where M is near 1e10 and t near
2e4, the float M + t keeps no digit below 2e-6, and neither does the sum a.x + M z: a point one
step of 2^-20 short of the threshold holds the row as written, for HiGHS and for a check of that
row alike. The generator knows each such row's 0/1 column, the value of it at which the row
states the condition, and the condition's threshold. Where the column is at that value (rounded),
the row is read without its column's term against the threshold: its other terms are of the
condition's own size, so over integer columns their sum is exact up to its rounding, and a break
there is a broken row like any other, which the search mends by branching (the row's own column
among the columns it branches on). Elsewhere the row is read as written, as the relaxed row it
then is.
"""
import numpy as np
from scipy.sparse import csr_matrix

from whole_values import breaking_rows


class TieRows:
    """The rows of A_ub that state a condition at one value of their 0/1 column, as (row,
    column, value, threshold); the tables the check reads them by are made at its first read."""

    def __init__(self, rows):
        self.rows = rows
        self.terms = None

    def _read(self, program):
        if self.terms is not None:
            return
        table = np.array(self.rows, dtype=float).reshape(-1, 4)
        self.at, self.column = table[:, 0].astype(np.int64), table[:, 1].astype(np.int64)
        self.value, self.threshold = table[:, 2], table[:, 3]
        # The tie rows without their columns' terms.
        terms = csr_matrix(program.A_ub[self.at], copy=True)
        terms.data[terms.indices == np.repeat(self.column, np.diff(terms.indptr))] = 0.0
        terms.eliminate_zeros()
        self.terms = terms
        self.place = {int(r): k for k, r in enumerate(self.at)}

    def broken_rows(self, program, x, broken):
        """`broken` (the rows as written that break at `x`, whose integer columns are whole, as
        broken_rows gives them) with the tie rows whose column is at the value that makes them
        their condition read as that condition instead."""
        self._read(program)
        at = np.flatnonzero(x[self.column] == self.value)
        read = set(self.at[at].tolist())
        out = [item for item in broken if item[3] != 'A_ub' or item[2] not in read]
        bad, gaps, mixed = breaking_rows(self.terms[at], self.threshold[at], False, x, program.cont)
        for k, gap, m in zip(bad, gaps, mixed):
            out.append((float(gap), program.A_ub, int(self.at[at[k]]), 'condition', bool(m)))
        return out

    def said(self, program, broken):
        """What the worst of the broken rows, a condition of a tie row, says."""
        self._read(program)
        gap, A, i, kind, _ = broken[0]
        k = self.place[i]
        start, end = self.terms.indptr[k], self.terms.indptr[k + 1]
        names = program.var_names
        terms = ' + '.join(repr(float(a)) + ' ' + names[j] for j, a in list(zip(self.terms.indices[start:end], self.terms.data[start:end]))[:6]) + (' + ...' if end - start > 6 else '')
        return 'row ' + str(i) + ' of A_ub, at ' + names[self.column[k]] + ' = ' + str(int(self.value[k])) + ' the condition ' + terms + ' <= ' + repr(float(self.threshold[k])) + ', breaks by ' + format(gap, '.6g') + (' (and ' + str(len(broken) - 1) + ' more)' if len(broken) > 1 else '')
