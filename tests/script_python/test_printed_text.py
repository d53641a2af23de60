"""printed_text: how the scripts print a text of the data, so that no name writes a line of its
own or moves a terminal's cursor."""
import pytest

from printed_text import _zm_printable


@pytest.mark.parametrize("text, printed", [
    ("x_a", "x_a"),
    ("", ""),
    # Printable characters stay as they are, backslashes and quotes too.
    ("caf\u00e9 \u2211 \u4e2d \U0001f600", "caf\u00e9 \u2211 \u4e2d \U0001f600"),
    ("a'b\"c\\d", "a'b\"c\\d"),
    # A line feed, a carriage return, a tab and an escape as a string literal writes them.
    ("a\nError during solve/export: FORGED", "a\\nError during solve/export: FORGED"),
    ("b\rX", "b\\rX"),
    ("t\tab", "t\\tab"),
    ("c\x1b[31mred", "c\\x1b[31mred"),
    # Other controls: DEL, a C1 control, the line and paragraph separators, a lone surrogate
    # (a byte that was not UTF-8, read back as Python reads it).
    ("\x7f\x85\u2028\u2029\udcff", "\\x7f\\x85\\u2028\\u2029\\udcff"),
])
def test_printable_writes_what_is_not_printable_as_its_escape(text, printed):
    assert _zm_printable(text) == printed
    # Whatever the text, the printed form is one line of printable characters.
    assert _zm_printable(text).isprintable()
