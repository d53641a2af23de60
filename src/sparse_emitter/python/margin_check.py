"""The check after the solve of a model whose continuous comparisons hold by a margin.

A strict comparison over continuous variables (`x > 5`) is stated as `x >= 5 + m`, and the false
side of a non-strict one (`x >= 5` false) as `x <= 5 - m`, with the margin m of the comparison: a
point closer than m to the threshold fits neither side. Where the model pins a point inside the
margin (x == 5.00005 with m = 1e-4), the answer INFEASIBLE rests on the margin, which the model
does not state. So on an INFEASIBLE answer the script solves once more with every margin taken
off (each such row relaxed by its margin); where that program holds a point, the message says that
the model is infeasible only because of the margins that point needs (the rows it holds only
without them) and names their constraints.

The rows are given as (row, margin, index in `where` of its constraint), with the constraints'
names `where`.
"""
import numpy as np
from scipy.optimize import linprog

from whole_values import breaking_rows


def check_margins(results, program, rows, where):
    """Where `results` holds the answer INFEASIBLE, says in its message whether the model is
    infeasible only because of the margins of `rows`."""
    if results.get('status') != 'INFEASIBLE':
        return
    try:
        margin_check(results, program, rows, where)
    except Exception as e:
        results['message'] += ' (The check of the margins failed: ' + str(e) + ')'


def margin_check(results, program, rows, where):
    """The check of `check_margins`."""
    b = np.asarray(program.b_ub, dtype=float)
    for r, m, w in rows:
        b[r] += m
    integers = {'integrality': program.integrality} if any(program.integrality) else {}
    again = linprog(np.zeros(len(program.c)), A_ub=program.A_ub, b_ub=b, A_eq=program.A_eq, b_eq=program.b_eq if program.b_eq else None, bounds=program.bounds, method='highs', options=program.options, **integers)
    if again.status != 0:
        return
    # The margins that point needs: the rows it holds only with their margin taken off (rows over
    # continuous terms, whole_values.breaking_rows).
    at = [r for r, m, w in rows]
    given = np.asarray(program.b_ub, dtype=float)[at]
    x = np.asarray(again.x, dtype=float)
    bad = set(breaking_rows(program.A_ub[at], given, False, x, np.ones(len(x)))[0].tolist())
    needed = [row for k, row in enumerate(rows) if k in bad]
    if not needed:
        return
    margins = {}
    for r, m, w in needed:
        margins.setdefault(w, set()).add(m)
    named = [' or '.join(repr(m) for m in sorted(margins[w])) + ' of ' + where[w] for w in sorted(margins)]
    if len(named) == 1:
        said = 'the margin ' + named[0]
    else:
        said = 'the margins ' + ', '.join(named[:-1]) + ' and ' + named[-1]
    results['message'] += ' (The model is infeasible only because of ' + said + ': with ' + ('it' if len(named) == 1 else 'them') + ' taken off it is feasible, at a point closer than that to the threshold of a comparison over continuous variables.)'
    print('Infeasible only because of ' + said + '.')
