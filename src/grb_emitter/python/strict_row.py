"""A strict comparison lhs < rhs or lhs > rhs standing as a row, as a Gurobi script states it: on
the lattice its whole columns give, the one the comparisons read (lattice.py), or refused where a
continuous column keeps a coefficient or the coefficients give no lattice the solver can use."""
from columns import _zmr_box, _zmr_state, _zmr_terms
from lattice import _zmr_whole_form
from model_fault import _zmr_fault
from numeric_rules import _ZMR_MAX_LATTICE_COEFFICIENT
from rows import _zmr_row


# lhs op rhs for op '<' or '>' over whole columns: the difference gathered by column, refused
# with `refusal` (a ValueError, at `place` in the model: (line, column) of the statement, or
# None) where a continuous column keeps a coefficient, or where the
# coefficients have no exact common lattice (decimals of up to _ZMR_MAX_DECIMAL_PLACES places or
# fractions with small denominators, one column in its own units) or a scaled coefficient passes
# _ZMR_MAX_LATTICE_COEFFICIENT; else the row on that lattice against a whole threshold.
def _zmr_strict(model, lhs, op, rhs, refusal, name, place=None):
    state = _zmr_state(model)
    terms, c = _zmr_terms(state, lhs, rhs)
    if terms:
        if not all(_zmr_box(state, v)[2] for _, v in terms):
            raise _zmr_fault(refusal, place)
        form = _zmr_whole_form(state, terms, c)
        if not form or max(abs(a) for a, _ in form[0]) > _ZMR_MAX_LATTICE_COEFFICIENT:
            raise _zmr_fault(refusal, place)
    _zmr_row(model, lhs, op, rhs, name)
