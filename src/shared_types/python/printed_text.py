"""How both back ends' scripts print a text of the model's data: the names of the columns above
all, which come from the data's sets and may hold any character."""


def _zm_printable(text):
    """`text` as a script prints it: each character that is not printable (a line feed, a
    carriage return, an escape, any other control character) written as a Python string literal
    writes it (\\n, \\r, \\x1b, \\u2028), so that no text of the data can write a line of its own
    or move a terminal's cursor; the other characters as they are."""
    if text.isprintable():
        return text
    return ''.join(c if c.isprintable() else repr(c)[1:-1] for c in text)
