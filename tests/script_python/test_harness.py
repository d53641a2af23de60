"""The solve runner's harness: how it checks an interpreter, reads a program sent as data, writes
the outcome and what it does with a script that fails."""
import errno
import importlib.util
import inspect
import json
import os
import pathlib
import signal
import struct
import subprocess
import sys
import types

import numpy as np
import pytest

import search_result
from conftest import ROOT

HARNESS = ROOT / "src" / "platform" / "solve_runner" / "python" / "harness.py"
PRINTED_TEXT = ROOT / "src" / "shared_types" / "python" / "printed_text.py"


def harness():
    """The harness imported afresh (its module state, such as the solutions it holds pending,
    starts empty for each test); imported, it only defines its functions."""
    spec = importlib.util.spec_from_file_location("harness", HARNESS)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def write_program(folder, c, bounds, ub=None, eq=None, names=(), offset=0.0, integrality=(),
                  sense="minimize", block="", lengths=None):
    """Writes program.json, program.bin and block.py as the host lays them out: each array as
    its int64 or float64 items in this machine's order, starting at a multiple of 8."""
    data, layout = bytearray(), {}

    def add(name, fmt, items):
        layout[name] = [len(data), len(items)]
        data.extend(struct.pack("=%d%s" % (len(items), fmt), *items))
        data.extend(b"\0" * ((8 - len(data) % 8) % 8))

    add("c", "d", c)
    add("offset", "d", [offset])
    add("bounds", "d", [side for pair in bounds for side in pair])
    add("integrality", "q", list(integrality))
    for kind, rows in (("eq", eq), ("ub", ub)):
        triplets = rows[0] if rows else []
        add("A_%s_rows" % kind, "q", [r for r, _, _ in triplets])
        add("A_%s_cols" % kind, "q", [k for _, k, _ in triplets])
        add("A_%s_data" % kind, "d", [v for _, _, v in triplets])
    add("b_eq", "d", eq[1] if eq else [])
    add("b_ub", "d", ub[1] if ub else [])
    text = "\n".join(names).encode("utf-8")
    layout["var_names"] = [len(data), len(text)]
    data.extend(text)
    data.extend(b"\0" * ((8 - len(data) % 8) % 8))
    add("name_lengths", "q", list(lengths or []))
    (folder / "program.bin").write_bytes(bytes(data))
    (folder / "block.py").write_text(block, encoding="utf-8")
    spec = {"arrays": layout, "columns": len(c), "eq_rows": len(eq[1]) if eq else 0,
            "ub_rows": len(ub[1]) if ub else 0, "integrality": bool(integrality),
            "names_split": lengths is None, "sense": sense}
    (folder / "program.json").write_text(json.dumps(spec), encoding="utf-8")


# max x + y  s.t.  x + 2y <= 4,  3x + y <= 6,  x, y >= 0: the two rows meet at (8/5, 6/5),
# objective 14/5 (the other vertices (2, 0) and (0, 2) give 2).
SMALL_LP = dict(c=[-1.0, -1.0], bounds=[(0.0, float("inf")), (0.0, float("inf"))],
                ub=([(0, 0, 1.0), (0, 1, 2.0), (1, 0, 3.0), (1, 1, 1.0)], [4.0, 6.0]),
                names=["x", "y"])

def block_printing_beyond(threshold):
    """A solver block as the generator writes it for a program sent as data: the definitions its
    point prints through first (the generator writes them out: the print threshold, the printable
    form of a name and print_point), then one call fills the solution and prints the point where
    a script has its loop over the columns and the print after it."""
    return ("_ZMR_PRINT_THRESHOLD = %r\n" % threshold + PRINTED_TEXT.read_text(encoding="utf-8")
            + "\n" + inspect.getsource(search_result.print_point) + """
res = linprog(c, A_ub=A_ub, b_ub=b_ub, A_eq=A_eq, b_eq=b_eq, bounds=bounds, method='highs')
solution = {}
if res.status == 0:
    if True:
        __zelmar_fill_solution__(solution, var_names, res, print_point)
results_container['scipy_output'] = {'status': res.status, 'objective': -res.fun,
                                     'solution': solution}
""")


BLOCK = block_printing_beyond(1e-8)


def test_load_program_binds_the_arrays_the_script_lines_bind(tmp_path):
    write_program(tmp_path, offset=2.5, integrality=[1, 0], **SMALL_LP)
    names = harness().load_program(str(tmp_path), np)
    assert names["c"].tolist() == [-1.0, -1.0]
    assert names["objective_offset"] == 2.5
    assert names["b_ub"] == [4.0, 6.0] and type(names["b_ub"]) is list
    assert names["A_ub"].toarray().tolist() == [[1.0, 2.0], [3.0, 1.0]]
    assert names["b_eq"] == [] and names["A_eq"] is None
    assert names["bounds"].shape == (2, 2) and names["bounds"][1].tolist() == [0.0, np.inf]
    assert names["integrality"] == [1, 0]
    assert names["var_names"] == ["x", "y"]
    assert names["sense"] == "minimize"


def test_names_holding_line_feeds_are_cut_at_their_lengths(tmp_path):
    # "a\nb" and "é": lengths in characters, one line feed between names.
    write_program(tmp_path, c=[0.0, 0.0], bounds=[(0.0, 1.0)] * 2, names=["a\nb", "é"],
                  lengths=[3, 1])
    names = harness().load_program(str(tmp_path), np)
    assert names["var_names"] == ["a\nb", "é"]


def test_split_solution_sends_names_and_float64_values_apart():
    ns = harness()
    rest, names, values, distinct = ns.split_solution(
        {"status": "OPTIMAL", "solution": {"x": 1.5, "y": np.float64(-2.0)}})
    assert rest == {"status": "OPTIMAL", "solution": None}
    assert names == b"x\ny" and distinct
    assert struct.unpack("=2d", values) == (1.5, -2.0)


@pytest.mark.parametrize("solution", [
    {"x": 1},              # an int is not sent as a float
    {"x": "one"},
    {1: 1.0},              # a name that is not a string
    {"a\nb": 1.0},         # a name that would split in two
    {},
])
def test_a_solution_that_is_not_names_to_floats_travels_as_json(solution):
    assert harness().split_solution({"solution": solution}) is None


def test_emit_result_writes_the_mapping_and_its_solution_files(tmp_path):
    outcome = str(tmp_path / "outcome.json")
    harness().emit_result(outcome, {"objective": 3.0, "solution": {"x": 0.25, "y": 4.0}},
                             {"mode": "whole"})
    assert json.loads((tmp_path / "outcome.json").read_text()) == {
        "mode": "whole", "kind": "result", "value": {"objective": 3.0, "solution": None},
        "solution": 2, "names_bytes": 3, "distinct": True}
    assert (tmp_path / "outcome.json.names").read_bytes() == b"x\ny"
    assert struct.unpack("=2d", (tmp_path / "outcome.json.values").read_bytes()) == (0.25, 4.0)
    # Written through a temporary beside each file, replaced whole: none is left.
    assert not list(tmp_path.glob("*.part"))


OLD_SCIPY = "SciPy %s is older than 1.15, whose HiGHS is the first that solves every model here right"


@pytest.mark.parametrize("version, problem", [
    ("1.8.2rc1", OLD_SCIPY % "1.8.2rc1"),
    ("1.9.0", OLD_SCIPY % "1.9.0"),
    ("1.10.0", OLD_SCIPY % "1.10.0"),
    ("1.14.1", OLD_SCIPY % "1.14.1"),
    ("1.15.0", None),
    ("1.100.0", None),      # compared as numbers, not as text
    ("2.0.dev0", None),
])
def test_check_reads_the_scipy_version_as_numbers(monkeypatch, version, problem):
    monkeypatch.setitem(sys.modules, "scipy", types.SimpleNamespace(__version__=version))
    assert harness().check("scipy") == problem


def run_harness(folder, line=None, solver="scipy", generated=False, env=None):
    """Runs the harness as the host does ("python -c", the key and the requirement, and
    "generated" for a script generated from a model) and sends it the line that starts the run
    in `folder`; `env`: variables set for it besides ours."""
    line = ("run %s\n" % folder).encode() if line is None else line
    argv = [sys.executable, "-c", HARNESS.read_text(encoding="utf-8"), solver + "_output", solver]
    if generated:
        argv.append("generated")
    return subprocess.run(argv, input=line, capture_output=True, cwd=folder, timeout=60,
                          env=None if env is None else {**os.environ, **env})


def outcome(folder):
    return json.loads((folder / "outcome.json").read_text())


def test_a_script_that_raises_is_reported_with_its_own_traceback(tmp_path):
    (tmp_path / "script.py").write_text("print('before')\n\nraise ValueError('no such row')\n")
    run = run_harness(tmp_path)
    assert outcome(tmp_path) == {"mode": "whole", "kind": "error", "type": "ValueError",
                                 "message": "no such row"}
    assert run.stdout == b"before\n"
    # The traceback starts at the script's frames: no line of the harness is shown.
    err = run.stderr.decode()
    assert err.startswith("Traceback (most recent call last):\n  File \"%s\", line 3"
                          % (tmp_path / "script.py"))
    assert "<string>" not in err
    assert (tmp_path / "outcome.json.started").exists()


def test_a_generated_script_that_raises_shows_no_traceback_and_names_its_line(tmp_path):
    # The host knows where each stretch of its script stands in the model; the user never saw
    # the script.
    (tmp_path / "script.py").write_text("print('before')\n\n"
                                        "def f(d):\n    return d[4]\n\nf({})\n")
    run = run_harness(tmp_path, generated=True)
    assert outcome(tmp_path) == {"mode": "whole", "kind": "error", "type": "KeyError",
                                 "message": "4", "line": 4}
    assert run.stdout == b"before\n"
    assert run.stderr == b""


# gurobipy raising inside one of zelmar's functions that a script carries says nothing of the
# model: the outcome names the function and gurobipy's version, no line. Raised by the model's own
# lines, or raised by anything else, it keeps the line.
GUROBIPY_IN_A_HELPER = ("import gurobipy as gp\n"
                        "def _zmr_binary(state):\n"
                        "    raise gp.GurobiError(10005, 'Variable has not yet been added')\n"
                        "\n"
                        "_zmr_binary(None)\n")


@pytest.mark.parametrize("script, expected", [
    (GUROBIPY_IN_A_HELPER, {"helper": "_zmr_binary"}),
    ("import gurobipy as gp\n\nraise gp.GurobiError(10005, 'Variable has not yet been added')\n",
     {"line": 3}),
])
def test_gurobipy_raising_inside_a_function_of_the_script_names_the_function(tmp_path, script,
                                                                             expected):
    gp = pytest.importorskip("gurobipy")
    (tmp_path / "script.py").write_text(script)
    run = run_harness(tmp_path, solver="gurobi", generated=True)
    version = ".".join(str(part) for part in gp.gurobi.version())
    if "helper" in expected:
        expected = dict(expected, gurobipy=version)
    assert outcome(tmp_path) == dict({"mode": "whole", "kind": "error", "type": "GurobiError",
                                      "message": "Variable has not yet been added"}, **expected)
    assert run.stderr == b""


MODEL_FAULT = ("class Fault(ValueError):\n"
               "    def __init__(self):\n"
               "        super().__init__('Model error at line 7, column 5: no exact form')\n"
               "        self.model_fault = ('no exact form', 7, 5)\n"
               "raise Fault()\n")


@pytest.mark.parametrize("generated", [False, True])
def test_a_fault_of_the_model_goes_as_such_with_its_place(tmp_path, generated):
    (tmp_path / "script.py").write_text(MODEL_FAULT)
    run = run_harness(tmp_path, generated=generated)
    assert outcome(tmp_path) == {"mode": "whole", "kind": "model_fault",
                                 "message": "no exact form", "line": 7, "column": 5}
    assert run.stderr == b""


@pytest.mark.parametrize("fault", ["('no exact form', 7)", "('no exact form', 7, '5')",
                                   "['no exact form', 7, 5]", "(3, 7, 5)"])
def test_anything_else_named_model_fault_is_an_error(tmp_path, fault):
    (tmp_path / "script.py").write_text("e = ValueError('x')\ne.model_fault = %s\nraise e\n"
                                        % fault)
    run_harness(tmp_path, generated=True)
    assert outcome(tmp_path) == {"mode": "whole", "kind": "error", "type": "ValueError",
                                 "message": "x", "line": 3}


# A model past gurobipy's size-limited licence (2000 variables): 1200 + 1 + 900 = 2101 columns,
# 1200 rows x[i] >= 1 and one indicator constraint.
BEYOND_THE_LICENCE = """import gurobipy as gp
model = gp.Model('OPLModel')
model.Params.OutputFlag = 0
x = model.addVars(range(1200), name='x')
y = model.addVar(name='y')
_helpers = model.addVars(range(900))
model.addConstrs(x[i] >= 1 for i in range(1200))
model.addGenConstrIndicator(_helpers[0], True, y >= 1)
label = 'not a column'
model.optimize()
"""


def test_a_model_beyond_the_licence_reports_its_size_without_a_traceback(tmp_path):
    pytest.importorskip("gurobipy")
    (tmp_path / "script.py").write_text(BEYOND_THE_LICENCE)
    run = run_harness(tmp_path, solver="gurobi")
    got = outcome(tmp_path)
    assert (got["kind"], got["type"]) == ("error", "GurobiError")
    assert "size-limited" in got["message"]
    assert got["size_limit"] == {
        "built": {"variables": 2101, "constraints": 1200, "general_constraints": 1},
        "columns": {"x": 1200, "y": 1, "_helpers": 900}}
    assert "Traceback" not in run.stderr.decode()


@pytest.mark.parametrize("script, expected", [
    ("x = 1\n", {"mode": "whole", "kind": "no_result"}),
    ("import sys\nsys.exit(3)\n", {"mode": "whole", "kind": "no_result"}),
    ("results_container['scipy_output'] = {'status': 'OPTIMAL', 'seen': __name__}\n",
     {"mode": "whole", "kind": "result", "value": {"status": "OPTIMAL", "seen": "__main__"}}),
])
def test_a_script_run_as_written(tmp_path, script, expected):
    (tmp_path / "script.py").write_text(script)
    run_harness(tmp_path)
    assert outcome(tmp_path) == expected


@pytest.mark.parametrize("line", [b"", b"stop\n", b"run ", b"run /x"])
def test_any_other_first_line_ends_it_without_an_outcome(tmp_path, line):
    (tmp_path / "script.py").write_text("results_container['scipy_output'] = 1\n")
    assert run_harness(tmp_path, line).returncode == 0
    assert not (tmp_path / "outcome.json").exists()


def test_a_program_sent_as_data_runs_its_block_with_the_solution_filled(tmp_path):
    write_program(tmp_path, block=BLOCK, **SMALL_LP)
    run = run_harness(tmp_path)
    got = outcome(tmp_path)
    assert got["mode"] == "program" and got["kind"] == "result" and got["solution"] == 2
    assert got["value"]["status"] == 0 and got["value"]["objective"] == pytest.approx(2.8)
    # The solution is the program's names in order: only the values go back, and the host pairs
    # them with the names it sent.
    assert got["names"] == "program"
    assert not (tmp_path / "outcome.json.names").exists()
    values = struct.unpack("=2d", (tmp_path / "outcome.json.values").read_bytes())
    assert values == pytest.approx((1.6, 1.2))
    # The filled loop prints the nonzero columns as the written loop does.
    lines = run.stdout.decode().splitlines()
    assert [line.split(":")[0] for line in lines] == ["x", "y"]
    assert [float(line.split(":")[1]) for line in lines] == pytest.approx([1.6, 1.2])


@pytest.mark.parametrize("threshold, printed", [
    # The optimum of SMALL_LP is (8/5, 6/5): beyond 1.5 from 0 only x lies, beyond 1.6 none.
    (1.5, ["x"]),
    (1.7, []),
    (1.3, ["x"]),
    (1.1, ["x", "y"]),
])
def test_the_filled_loop_prints_through_the_blocks_own_print_of_a_point(tmp_path, threshold,
                                                                        printed):
    # The fill prints as the block's print_point does, with the block's threshold: the solution
    # holds both columns all the same.
    write_program(tmp_path, block=block_printing_beyond(threshold), **SMALL_LP)
    run = run_harness(tmp_path)
    assert outcome(tmp_path)["solution"] == 2
    assert [line.split(":")[0] for line in run.stdout.decode().splitlines()] == printed


@pytest.mark.parametrize("x", [np.array([1.5, 0.0, -2.0]), [1.5, 0.0, -2.0]],
                         ids=["HiGHS's vector, left pending", "any other, filled in a loop"])
def test_the_fill_prints_through_the_print_it_is_given(x):
    # A solve's answer whose vector is HiGHS's own is sent from the vector itself; any other is
    # filled as the script's loop fills it. Either way the point is printed once, by the block's
    # print_point, and the loop's names are left as the loop leaves them.
    import scipy.optimize
    ns = harness()
    namespace, printed = {}, []
    fill = ns.solution_filler(namespace)
    res = (scipy.optimize.OptimizeResult(x=x) if isinstance(x, np.ndarray)
           else types.SimpleNamespace(x=x))
    solution = {}
    fill(solution, ["x", "y", "z"], res, lambda names, point: printed.append((names, point)))
    assert len(printed) == 1 and list(printed[0][0]) == ["x", "y", "z"]
    assert list(printed[0][1]) == [1.5, 0.0, -2.0]
    ns.fill_pending(solution)
    assert solution == {"x": 1.5, "y": 0.0, "z": -2.0}
    assert (namespace["i"], namespace["name"]) == (2, "z")


# Names as a model's keys can spell them: quotes, a backslash, spaces, commas, brackets, an empty
# name, non-ASCII letters, a character beyond the Basic Multilingual Plane.
AWKWARD = ["a'b", 'q"r', "back\\slash", "two words", "x[1,2]", "", "é", "\u4e2d\u6587",
           "\U0001f600", "tab\there", "\u2028"]


def test_program_names_cut_their_bytes_at_the_line_feeds_on_demand():
    raw = "\n".join(AWKWARD).encode("utf-8")
    names = harness().ProgramNames(raw, len(AWKWARD), np)
    assert len(names) == len(AWKWARD)
    assert [names[k] for k in range(len(AWKWARD))] == AWKWARD
    assert names[-1] == AWKWARD[-1] and names[np.int64(2)] == AWKWARD[2]
    assert list(names) == AWKWARD
    with pytest.raises(IndexError):
        names[len(AWKWARD)]
    with pytest.raises(ValueError, match="holds 11 names where the program has 12 columns"):
        harness().ProgramNames(raw, 12, np)


# max sum(k * x_k) over x_k in [0, k] with x_0 + ... <= 20 (k = 0..10): the largest coefficients
# fill first, x_10 = 10 and x_9 = 9, then x_8 = 1 (objective 100 + 81 + 8 = 189).
AWKWARD_LP = dict(c=[-float(k) for k in range(len(AWKWARD))],
                  bounds=[(0.0, float(k)) for k in range(len(AWKWARD))],
                  ub=([(0, k, 1.0) for k in range(len(AWKWARD))], [20.0]), names=AWKWARD)
AWKWARD_VALUES = [0.0] * 8 + [1.0, 9.0, 10.0]


@pytest.mark.parametrize("reads_names", [False, True])
def test_a_program_sends_back_its_values_alone_whatever_its_names(tmp_path, reads_names):
    # A block that reads the names after the loop too gets them as a list of str.
    block = BLOCK + ("results_container['scipy_output']['kinds'] = type(var_names).__name__\n"
                     if reads_names else "")
    write_program(tmp_path, block=block, **AWKWARD_LP)
    run = run_harness(tmp_path)
    got = outcome(tmp_path)
    assert (got["kind"], got["names"], got["solution"]) == ("result", "program", len(AWKWARD))
    assert got["value"]["objective"] == pytest.approx(189.0)
    assert got["value"].get("kinds") == ("list" if reads_names else None)
    values = struct.unpack("=%dd" % len(AWKWARD), (tmp_path / "outcome.json.values").read_bytes())
    assert values == pytest.approx(AWKWARD_VALUES)
    # The nonzero columns are printed under their own names, each on a line of its own: the tab
    # of "tab\there" and the line separator are written as their escapes.
    lines = run.stdout.decode().split("\n")[:-1]
    assert [line.rsplit(": ", 1)[0] for line in lines] == ["\U0001f600", "tab\\there", "\\u2028"]


def test_the_module_path_loses_the_working_folder(tmp_path):
    # A json.py in the run folder is not the json module the harness and the script import.
    (tmp_path / "json.py").write_text("raise RuntimeError('shadowed')\n")
    (tmp_path / "script.py").write_text(
        "import json\nresults_container['scipy_output'] = json.dumps([1])\n")
    run_harness(tmp_path)
    assert outcome(tmp_path)["value"] == "[1]"
    assert os.path.exists(tmp_path / "json.py")


@pytest.mark.parametrize("name", ["program.bin", "program.json"])
def test_a_program_file_swapped_for_a_link_is_refused(tmp_path, name):
    write_program(tmp_path, **SMALL_LP)
    target = tmp_path / ("real-" + name)
    os.rename(tmp_path / name, target)
    os.symlink(target, tmp_path / name)
    with pytest.raises(OSError) as raised:
        harness().load_program(str(tmp_path), np)
    assert raised.value.errno == errno.ELOOP


def test_a_link_to_dev_zero_does_not_read_as_a_program(tmp_path):
    write_program(tmp_path, **SMALL_LP)
    os.remove(tmp_path / "program.bin")
    os.symlink("/dev/zero", tmp_path / "program.bin")
    (tmp_path / "block.py").write_text(BLOCK, encoding="utf-8")
    run_harness(tmp_path)
    got = outcome(tmp_path)
    assert (got["kind"], got["type"]) == ("error", "OSError")
    assert "program.bin" in got["message"]


def layout_of(folder):
    return json.loads((folder / "program.json").read_text())


@pytest.mark.parametrize("change, message", [
    # The file cut short: its last array reaches past the end.
    (lambda spec, path: os.truncate(path, os.path.getsize(path) - 8), "does not fit"),
    # Two columns said, three costs stored.
    (lambda spec, path: spec.update(columns=3), "holds 2 items where the program has 3"),
    # A row more than the right-hand sides.
    (lambda spec, path: spec.update(ub_rows=3), "holds 2 items where the program has 3"),
    # An array placed beyond the file.
    (lambda spec, path: spec["arrays"].update(c=[1 << 40, 2]), "does not fit"),
    # Rows and values of different lengths.
    (lambda spec, path: spec["arrays"]["A_ub_rows"].__setitem__(1, 3), "differ in length"),
])
def test_a_layout_that_does_not_match_the_file_is_refused(tmp_path, change, message):
    write_program(tmp_path, **SMALL_LP)
    spec = layout_of(tmp_path)
    change(spec, str(tmp_path / "program.bin"))
    (tmp_path / "program.json").write_text(json.dumps(spec))
    with pytest.raises(ValueError, match=message):
        harness().load_program(str(tmp_path), np)


@pytest.mark.parametrize("number, status", [
    (errno.EACCES, 90), (errno.EPERM, 91), (errno.ENOSPC, 92), (errno.EROFS, 93),
    (errno.EDQUOT, 94), (errno.EIO, 95), (errno.ENAMETOOLONG, 96)])
def test_a_folder_fault_is_told_by_the_exit_status(number, status):
    assert harness().folder_fault_status(number) == status


# The start-up hook that makes the interpreter's writes of its outcome files fail as on a full disk.
DISK_FULL = {"PYTHONPATH": str(pathlib.Path(__file__).resolve().parents[1] / "support" /
                               "harness_faults"),
             "ZELMAR_TEST_DISK_FULL": "refuse"}


@pytest.mark.parametrize("script", [
    "results_container['scipy_output'] = {'solution': {'x': 1.5}}\n",
    "results_container['scipy_output'] = {'status': 'OPTIMAL'}\n",
    "x = 1\n",
    "raise ValueError('no such row')\n",
])
def test_an_outcome_that_meets_a_full_disk_ends_it_with_the_status_of_enospc(tmp_path, script):
    (tmp_path / "script.py").write_text("print('before')\n" + script)
    run = run_harness(tmp_path, generated=True, env=DISK_FULL)
    assert (run.returncode, run.stdout, run.stderr) == (92, b"before\n", b"")
    assert sorted(p.name for p in tmp_path.iterdir()) == ["outcome.json.started", "script.py"]


@pytest.mark.parametrize("generated", [False, True])
def test_a_keyboard_interrupt_ends_it_by_sigint_without_a_traceback(tmp_path, generated):
    (tmp_path / "script.py").write_text("print('before')\nraise KeyboardInterrupt\n")
    run = run_harness(tmp_path, generated=generated)
    assert (run.returncode, run.stdout, run.stderr) == (-signal.SIGINT, b"before\n", b"")
    assert not (tmp_path / "outcome.json").exists()
