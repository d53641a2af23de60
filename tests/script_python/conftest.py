"""Loads the Python text that zelmar embeds in its scripts, as the scripts see it."""
import pathlib

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
MARKER = "# zelmar-embed: begin\n"


def embedded_text(relative):
    """The text of src/<relative> that the programs embed (from its marker line on, if any)."""
    text = (ROOT / "src" / relative).read_text(encoding="utf-8")
    at = text.find(MARKER)
    return text if at < 0 else text[at + len(MARKER):]


def filled(text, fills):
    """`text` with each placeholder (a _ZMT_... name of the file's lint prelude) replaced by the
    script text given for it, as the generator writes it."""
    for placeholder, script_text in fills.items():
        text = text.replace(placeholder, script_text)
    return text


def load_all(relatives, fills=None, **names):
    """Runs the embedded texts of src/<relative> for each of `relatives`, in order, in one
    namespace that binds `names` first, as a script carries them one after the other; `fills`
    gives the text of their placeholders. Returns that namespace."""
    namespace = dict(names)
    for relative in relatives:
        text = filled(embedded_text(relative), fills or {})
        exec(compile(text, str(ROOT / "src" / relative), "exec"), namespace)
    return namespace


def load(relative, **names):
    """Runs the embedded text of src/<relative> in a namespace that binds `names` first (the
    script's own names it reads), and returns that namespace."""
    namespace = dict(names)
    exec(compile(embedded_text(relative), str(ROOT / "src" / relative), "exec"), namespace)
    return namespace


@pytest.fixture
def script_text():
    return embedded_text
