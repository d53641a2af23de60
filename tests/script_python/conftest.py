"""Loads the Python text that zelmar embeds in its scripts, as the scripts see it."""
import os
import pathlib
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]

# The modules the scripts carry import each other and the numerical rules by name: their folders,
# and the folder of numeric_rules.py, which the build makes from the table (CTest names it).
MODULE_FOLDERS = [ROOT / "src" / "sparse_emitter" / "python", ROOT / "src" / "grb_emitter" / "python",
                  ROOT / "src" / "shared_types" / "python"]
RULES_FOLDER = pathlib.Path(os.environ.get("ZELMAR_NUMERIC_RULES_DIR")
                            or ROOT / "build" / "src" / "shared_types" / "numeric_rules")
for folder in MODULE_FOLDERS + [RULES_FOLDER]:
    if str(folder) not in sys.path:
        sys.path.insert(0, str(folder))
MARKER = "# zelmar-embed: begin\n"
RULES_TABLE = ROOT / "src" / "shared_types" / "numeric_rules.tsv"


def rule_table():
    """Every rule of src/shared_types/numeric_rules.tsv as (name, value, where), as the build reads
    the table: an int or a float by its type."""
    out = []
    for line in RULES_TABLE.read_text(encoding="utf-8").split("\n"):
        if not line or line.startswith("#"):
            continue
        name, kind, value, where, _ = line.split("\t")
        out.append((name, int(value) if kind == "int" else float(value), where))
    return out


def rules():
    """The constants a Gurobi script carries before its helpers: _ZMR_<NAME> for each rule that
    is not the default back end's alone."""
    return {"_ZMR_" + name: value for name, value, where in rule_table() if where != "cpp"}


def embedded_text(relative):
    """The text of src/<relative> that the programs embed (from its marker line on, if any)."""
    text = (ROOT / "src" / relative).read_text(encoding="utf-8")
    at = text.find(MARKER)
    return text if at < 0 else text[at + len(MARKER):]


def with_placeholders(text, fills):
    """`text` with each placeholder (a _ZMT_... name of the file's lint prelude) replaced by the
    script text given for it, as the generator writes it."""
    for placeholder, script_text in fills.items():
        text = text.replace(placeholder, script_text)
    return text


def load_all(relatives, fills=None, **names):
    """Runs the embedded texts of src/<relative> for each of `relatives`, in order, in one
    namespace that binds `names` first, as a script carries them one after the other; `fills`
    gives the text of their placeholders. Returns that namespace."""
    namespace = {**rules(), **names}
    for relative in relatives:
        text = with_placeholders(embedded_text(relative), fills or {})
        exec(compile(text, str(ROOT / "src" / relative), "exec"), namespace)
    return namespace


def load(relative, **names):
    """Runs the embedded text of src/<relative> in a namespace that binds `names` first (the
    script's own names it reads), and returns that namespace."""
    namespace = {**rules(), **names}
    exec(compile(embedded_text(relative), str(ROOT / "src" / relative), "exec"), namespace)
    return namespace


@pytest.fixture
def script_text():
    return embedded_text


@pytest.fixture
def env():
    """A quiet gurobipy environment for one test (skipped where gurobipy is missing)."""
    gp = pytest.importorskip("gurobipy")
    e = gp.Env(empty=True)
    e.setParam("OutputFlag", 0)
    e.start()
    yield e
    e.dispose()


INCLUDE = "# zelmar-include: "


def composed(relative, pieces=None, fill=None):
    """The embedded text of src/<relative> as the generator writes it: each line ending in
    "# zelmar-include: NAME" stands for the composed text of src/<pieces[NAME]>, indented as that
    line is, and each identifier of `fill` is replaced, as a whole identifier outside strings and
    comments, by its text."""
    pieces = pieces or {}
    lines = []
    for line in embedded_text(relative).split("\n")[:-1]:
        at = line.find(INCLUDE)
        if at < 0:
            lines.append(line)
            continue
        indent = line[:len(line) - len(line.lstrip(" "))]
        for inner in composed(pieces[line[at + len(INCLUDE):]], pieces).split("\n")[:-1]:
            lines.append(indent + inner if inner.strip() else "")
    text = "\n".join(lines) + "\n"
    return filled(text, fill) if fill else text


def filled(text, fill):
    """`text` with each NAME token that `fill` maps replaced by its text."""
    import io
    import tokenize
    rows = text.split("\n")
    edits = [token for token in tokenize.generate_tokens(io.StringIO(text).readline)
             if token.type == tokenize.NAME and token.string in fill]
    for token in reversed(edits):
        (row, col), (_, end) = token.start, token.end
        line = rows[row - 1]
        rows[row - 1] = line[:col] + fill[token.string] + line[end:]
    return "\n".join(rows)


def run(text, **names):
    """Runs `text` in a namespace that binds `names` first, and returns that namespace."""
    namespace = dict(names)
    exec(compile(text, "<composed>", "exec"), namespace)
    return namespace
