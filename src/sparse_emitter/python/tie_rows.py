"""The reading of a condition's big-M rows as the condition itself, for the integrality check
(integrality_check.py includes it inside its function, after broken_rows and said).

A big-M row `a.x + M z <= M + t` states `a.x <= t` at z = 1. Where M is near 1e10 and t near
2e4, the float M + t keeps no digit below 2e-6, and neither does the sum a.x + M z: a point one
step of 2^-20 short of the threshold holds the row as written, for HiGHS and for a check of that
row alike. The generator knows each such row's 0/1 column, the value of it at which the row
states the condition, and the condition's threshold, and lists them as `tie_rows` (row of A_ub,
column, value, threshold). Where the column is at that value (rounded), the row is read without
its column's term against the threshold: its other terms are of the condition's own size, so
over integer columns their sum is exact up to its rounding, and a break there is a broken row
like any other, which the search mends by branching (the row's own column among the columns it
branches on). Elsewhere the row is read as written, as the relaxed row it then is.

`broken_rows(point)` and `said(broken)` are the check's own, wrapped: the first replaces the
readings of those rows, the second names a condition that breaks by its terms and threshold.
"""
# What the check binds before these lines, for Python tools only.
import numpy as np
from scipy.sparse import csr_matrix

A_ub = integrality = None
var_names, ints, cont = [], [], np.zeros(0)
tie_rows = []
broken_rows = said = None
# zelmar-embed: begin
tie_table = np.array(tie_rows, dtype=float).reshape(-1, 4)
tie_at, tie_column = tie_table[:, 0].astype(np.int64), tie_table[:, 1].astype(np.int64)
tie_value, tie_threshold = tie_table[:, 2], tie_table[:, 3]
# The tie rows without their columns' terms.
tie_terms = csr_matrix(A_ub[tie_at], copy=True)
tie_terms.data[tie_terms.indices == np.repeat(tie_column, np.diff(tie_terms.indptr))] = 0.0
tie_terms.eliminate_zeros()
tie_place = {int(r): k for k, r in enumerate(tie_at)}
rows_as_written, said_as_written = broken_rows, said
def broken_rows(point):
    x = np.array(point, dtype=float)
    x[ints] = np.round(x[ints])
    at = np.flatnonzero(x[tie_column] == tie_value)
    read = set(tie_at[at].tolist())
    out = [item for item in rows_as_written(point) if item[3] != 'A_ub' or item[2] not in read]
    T, threshold = tie_terms[at], tie_threshold[at]
    gap = T @ x - threshold
    M = abs(T)
    size = M @ abs(x) + abs(threshold)
    mixed = (M @ cont) > 0
    room = np.where(mixed, 1e-7 * (1.0 + M @ (abs(x) * cont)) + 1e-12 * size, (np.diff(T.indptr) + 2) * 4.5e-16 * size)
    for k in np.flatnonzero(gap > room):
        out.append((float(gap[k]), A_ub, int(tie_at[at[k]]), 'condition', bool(mixed[k])))
    return sorted(out, key=lambda item: -item[0])
def said(broken):
    gap, A, i, kind, _ = broken[0]
    if kind != 'condition':
        return said_as_written(broken)
    k = tie_place[i]
    start, end = tie_terms.indptr[k], tie_terms.indptr[k + 1]
    terms = ' + '.join(repr(float(a)) + ' ' + var_names[j] for j, a in list(zip(tie_terms.indices[start:end], tie_terms.data[start:end]))[:6]) + (' + ...' if end - start > 6 else '')
    return 'row ' + str(i) + ' of A_ub, at ' + var_names[tie_column[k]] + ' = ' + str(int(tie_value[k])) + ' the condition ' + terms + ' <= ' + repr(float(tie_threshold[k])) + ', breaks by ' + format(gap, '.6g') + (' (and ' + str(len(broken) - 1) + ' more)' if len(broken) > 1 else '')
