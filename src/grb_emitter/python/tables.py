"""Large tables of numbers in a Gurobi script's data.

Python compiles a literal of a million numbers into a syntax tree of a million nodes (about 2 KB
each, a peak of gigabytes for a table the running script holds in a few megabytes); the script
writes such a table as one text of the numbers' literals instead, read back here.
"""


def _zm_numbers(text, shape=(), floats=None):
    """The numbers of `text`, their Python literals separated by spaces, in order: a list, or the
    nested lists of `shape` (the length of each level, outermost first). `floats`: every number
    is a float (True) or an int (False); None: each is read as its literal says (a float's has a
    '.', an 'e', or is inf or nan)."""
    if floats is None:
        values = [float(t) if ('.' in t or 'e' in t or 'n' in t) else int(t)
                  for t in text.split()]
    else:
        values = list(map(float if floats else int, text.split()))
    for size in reversed(shape[1:]):
        values = [values[k:k + size] for k in range(0, len(values), size)]
    return values
