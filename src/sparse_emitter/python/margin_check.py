"""The lines after the solver block of a model whose continuous comparisons hold by a margin.

A strict comparison over continuous variables (`x > 5`) is stated as `x >= 5 + m`, and the false
side of a non-strict one (`x >= 5` false) as `x <= 5 - m`, with the margin m of the comparison: a
point closer than m to the threshold fits neither side. Where the model pins a point inside the
margin (x == 5.00005 with m = 1e-4), the answer INFEASIBLE rests on the margin, which the model
does not state. So on an INFEASIBLE answer the script solves once more with every margin taken
off (each such row relaxed by its margin); where that program holds a point, the message says that
the model is infeasible only because of the margins that point needs (the rows it holds only
without them) and names their constraints.

The generator fills in the model's `margin_rows` as (row, margin, index in `margin_places` of its
constraint) and `margin_places`, and the result variable's name in place of `results`.
"""
# What the script binds before these lines, for Python tools only: the script's lists and the
# solver block's names, and what the generator fills in.
import numpy as np
from scipy.optimize import linprog

c = A_ub = b_ub = A_eq = b_eq = bounds = integrality = None
highs_options, results = {}, {}
margin_rows, margin_places = [], []
# zelmar-embed: begin

# Rows a continuous comparison's margin tightens (row, margin, constraint).
def margin_check(rows, where):
    b = np.asarray(b_ub, dtype=float)
    for r, m, w in rows:
        b[r] += m
    integers = {'integrality': integrality} if any(integrality) else {}
    again = linprog(np.zeros(len(c)), A_ub=A_ub, b_ub=b, A_eq=A_eq, b_eq=b_eq if b_eq else None, bounds=bounds, method='highs', options=highs_options, **integers)
    if again.status != 0:
        return
    # The margins that point needs: the rows it holds only with their margin taken off.
    given = np.asarray(b_ub, dtype=float)
    beyond = A_ub @ np.asarray(again.x, dtype=float) - given
    needed = [(r, m, w) for r, m, w in rows if beyond[r] > 1e-7 * (1.0 + abs(given[r]))]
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
if results.get('status') == 'INFEASIBLE':
    try:
        margin_check(margin_rows, margin_places)
    except Exception as e:
        results['message'] += ' (The check of the margins failed: ' + str(e) + ')'
