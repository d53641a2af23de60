"""A strict comparison lhs < rhs or lhs > rhs standing as a row, as a Gurobi script states it: on
the lattice its whole columns give, the one the comparisons read (lattice.py), or refused where a
continuous column keeps a coefficient or the coefficients give no lattice the solver can use.
Written after the helpers of comparisons (rows.py) in scripts that hold such a row."""
# What the script binds before these lines, for Python tools only: the helpers of columns.py,
# lattice.py, rows.py and model_fault.py.
_zmr_terms = _zmr_whole_form = _zmr_row = _zmr_box = _zmr_fault = None
_ZMR_MAX_LATTICE_COEFFICIENT = None
# zelmar-embed: begin

# lhs op rhs for op '<' or '>' over whole columns: the difference gathered by column, refused
# with `refusal` (a ValueError, at `place` in the model: (line, column) of the statement, or
# None) where a continuous column keeps a coefficient, or where the
# coefficients have no exact common lattice (decimals of up to _ZMR_MAX_DECIMAL_PLACES places or
# fractions with small denominators, one column in its own units) or a scaled coefficient passes
# _ZMR_MAX_LATTICE_COEFFICIENT; else the row on that lattice against a whole threshold.
def _zmr_strict(model, lhs, op, rhs, refusal, name, place=None):
    terms, c = _zmr_terms(lhs, rhs)
    if terms:
        if not all(_zmr_box(v)[2] for _, v in terms):
            raise _zmr_fault(refusal, place)
        form = _zmr_whole_form(terms, c)
        if not form or max(abs(a) for a, _ in form[0]) > _ZMR_MAX_LATTICE_COEFFICIENT:
            raise _zmr_fault(refusal, place)
    _zmr_row(model, lhs, op, rhs, name)
