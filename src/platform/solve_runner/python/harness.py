"""The harness the solve runner starts as "python -c": checks the interpreter, binds
`results_container`, runs the script (or the solver block on a program sent as data) and writes
what happened as JSON into a file of the private run folder (see harness.hpp)."""
import builtins
import sys

# Run as "python -c", the interpreter puts the working folder first on the module path: a
# numpy.py or json.py lying there must not be imported in place of the real one.
if sys.path and sys.path[0] in ('', '.'):
    del sys.path[0]

import errno
import json
import os
import stat
import traceback

# The private run folder, named by the host when it says "run".
RUN_FOLDER = None


def write_file(path, data):
    part = path + '.part'
    try:
        with open(part, 'wb') as f:
            f.write(data)
        os.replace(part, path)
    except OSError as e:
        leave_unwritten(e, part)


def leave_unwritten(error, part):
    """Ends the harness when a file of the run folder cannot be written (its disk filled during the
    solve, say): the exit status tells the host the error, which it reports with the folder (see
    FOLDER_FAULTS); a traceback would only hide that."""
    try:
        os.unlink(part)
    except OSError:
        pass
    raise SystemExit(folder_fault_status(error.errno))


def emit(path, outcome):
    write_file(path, json.dumps(outcome, default=str).encode('ascii'))


# The oldest SciPy the runner takes: 1.15 is the first whose HiGHS solves every model of zelmar's
# tests right (older ones give wrong optima with presolve on or off, and some abort).
SOUND_SCIPY = (1, 15)


def check(requirement):
    """Why this interpreter cannot run a script of `requirement` ('scipy' or 'gurobi'); None where
    it can."""
    if sys.version_info < (3, 6):
        return 'Python %d.%d is too old' % sys.version_info[:2]
    if requirement == 'gurobi':
        import gurobipy  # noqa: F401
        return None
    import numpy  # noqa: F401
    import scipy
    parts = []
    for field in scipy.__version__.split('.')[:2]:
        digits = ''
        for ch in field:
            if not ch.isdigit():
                break
            digits += ch
        parts.append(int(digits or '0'))
    if tuple(parts) < SOUND_SCIPY:
        return ('SciPy %s is older than %d.%d, whose HiGHS is the first that solves every model '
                'here right' % ((scipy.__version__,) + SOUND_SCIPY))
    return None


def preload(requirement):
    # The modules a generated script imports first, loaded while the host still writes it.
    # Failures are left for the script's own import to report.
    if requirement != 'scipy':
        return
    try:
        import scipy.optimize  # noqa: F401
        import scipy.sparse  # noqa: F401
    except Exception:
        pass


def open_beneath(folder_fd, name):
    """A file object of the regular file `name` of the run folder, opened without following a
    link: a program file swapped for a link (to /dev/zero, say) is refused, not read."""
    fd = os.open(name, os.O_RDONLY | os.O_NOFOLLOW | os.O_CLOEXEC, dir_fd=folder_fd)
    f = os.fdopen(fd, 'rb')
    if not stat.S_ISREG(os.fstat(fd).st_mode):
        f.close()
        raise OSError(errno.EINVAL, 'not a regular file of the run folder', name)
    return f


# The item size of each array of program.bin, and how many items the program's sizes say it has.
ARRAY_ITEMS = {
    'c': (8, lambda s: s['columns']),
    'offset': (8, lambda s: 1),
    'bounds': (8, lambda s: 2 * s['columns']),
    'integrality': (8, lambda s: s['columns'] if s['integrality'] else 0),
    'b_eq': (8, lambda s: s['eq_rows']),
    'b_ub': (8, lambda s: s['ub_rows']),
    'var_names': (1, None),
    'name_lengths': (8, lambda s: 0 if s['names_split'] else s['columns']),
    **{'A_%s_%s' % (kind, part): (8, None) for kind in ('eq', 'ub')
       for part in ('rows', 'cols', 'data')},
}


def check_layout(spec, size):
    """Refuses a layout that does not fit program.bin's `size` bytes or the program's sizes (an
    array read past the end would come back short, or from another array)."""
    layout = spec['arrays']
    if set(layout) != set(ARRAY_ITEMS):
        raise ValueError('program.json names the arrays %s' % sorted(layout))
    triplets = {}
    for name, (item, expected) in ARRAY_ITEMS.items():
        offset, count = layout[name]
        if (type(offset) is not int or type(count) is not int or offset < 0 or count < 0 or
                offset % 8 or offset + item * count > size):
            raise ValueError('the array %s (%r) does not fit in program.bin (%d bytes)'
                             % (name, layout[name], size))
        if expected is not None and count != expected(spec):
            raise ValueError('the array %s holds %d items where the program has %d'
                             % (name, count, expected(spec)))
        if name.startswith('A_'):
            triplets.setdefault(name[:4], set()).add(count)
    for prefix, counts in triplets.items():
        if len(counts) != 1:
            raise ValueError('the row, column and value arrays of %s differ in length' % prefix)


def load_program(folder, np, names_read=True):
    """The names the solver block reads, bound to what the script's own lines bind them to: the
    program's lists as NumPy reads them, the matrices made by the same calls. `names_read`: whether
    the block reads `var_names` beyond the fill of its solution (else the names stay one block of
    bytes)."""
    folder_fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
    try:
        with open_beneath(folder_fd, 'program.json') as f:
            spec = json.loads(f.read())
        data = open_beneath(folder_fd, 'program.bin')
    finally:
        os.close(folder_fd)
    with data:
        return bind_program(spec, data, np, names_read)


def bind_program(spec, data, np, names_read=True):
    check_layout(spec, os.fstat(data.fileno()).st_size)
    layout = spec['arrays']

    def array(name, dtype):
        offset, count = layout[name]
        data.seek(offset)
        values = np.fromfile(data, dtype=dtype, count=count)
        if len(values) != count:
            raise ValueError('program.bin ended inside the array ' + name)
        return values

    import time
    from scipy.optimize import linprog
    from scipy.sparse import csr_matrix
    n = spec['columns']
    names = {'np': np, 'time': time, 'linprog': linprog, 'csr_matrix': csr_matrix,
             'sense': spec['sense']}
    # linprog reads the objective as np.array(c, dtype=float): the array is what it makes of the
    # list.
    names['c'] = array('c', np.float64)
    names['objective_offset'] = float(array('offset', np.float64)[0])
    for kind in ('eq', 'ub'):
        # The block tests the right-hand sides for truth: they stay a list of floats.
        side = array('b_' + kind, np.float64).tolist()
        names['b_' + kind] = side
        matrix = None
        if len(side) > 0:
            # The arrays NumPy makes of the triplet lists (an empty list reads as floats).
            parts = [array('A_%s_%s' % (kind, part), dtype) for part, dtype in
                     (('data', np.float64), ('rows', np.int64), ('cols', np.int64))]
            parts = [part if len(part) else np.array([]) for part in parts]
            matrix = csr_matrix((parts[0], (parts[1], parts[2])), shape=(spec[kind + '_rows'], n))
            del parts
        names['A_' + kind] = matrix
    # Every use of the bounds reads them as np.array(bounds, dtype=float), which makes of a list of
    # [lower, upper] pairs (None as NaN) the same numbers as this (n, 2) array; linprog then reads
    # NaN and an infinite side alike, as an open side. The array spares it a pass over n pairs.
    names['bounds'] = array('bounds', np.float64).reshape(n, 2)
    if spec['integrality']:
        names['integrality'] = array('integrality', np.int64).tolist()
    offset, count = layout['var_names']
    data.seek(offset)
    raw = data.read(count)
    if len(raw) != count:
        raise ValueError('program.bin ended inside the array var_names')
    if spec['names_split'] and not names_read:
        # Nothing of the block reads a name but the fill of its solution, which prints those of
        # the nonzero columns: the names stay bytes until one is asked for.
        names['var_names'] = ProgramNames(raw, n, np)
        return names
    text = raw.decode('utf-8')
    del raw
    if spec['names_split']:
        names['var_names'] = text.split('\n')
    else:
        # Some name holds a line feed: the names are cut at their lengths.
        var_names, at = [], 0
        for length in array('name_lengths', np.int64).tolist():
            var_names.append(text[at:at + length])
            at += length + 1
        names['var_names'] = var_names
    del text
    return names


def run_program(folder, namespace, block_path, report):
    """Runs the solver block the host wrote for the program it sent, whose solution is filled by
    one call of the function FILL_NAME binds (the block calls it where a script fills `solution`
    in a loop over the columns)."""
    global PROGRAM_NAMES
    import numpy as np
    folder_fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
    try:
        with open_beneath(folder_fd, os.path.basename(block_path)) as f:
            text = f.read().decode('utf-8')
        with open_beneath(folder_fd, 'program.json') as f:
            spec = json.loads(f.read())
    finally:
        os.close(folder_fd)
    names_read = any('var_names' in line and FILL_NAME not in line for line in text.split('\n'))
    names = load_program(folder, np, names_read)
    if spec['names_split'] is True:
        # The host cuts the names it sent at their line feeds alone.
        PROGRAM_NAMES = names['var_names']
    namespace.update(names)
    del names
    code = compile(text, block_path, 'exec', dont_inherit=True)
    del text
    namespace[FILL_NAME] = solution_filler(namespace)
    report['mode'] = 'program'
    try:
        exec(code, namespace)
    finally:
        namespace.pop(FILL_NAME, None)


class ProgramNames:
    """The program's column names as the solution loop reads them (their number, one by its
    index), cut from the bytes the host sent only when one is asked for: the block of a big model
    prints a few thousand names, and millions of str objects would cost the interpreter seconds
    and more memory than the solve's own arrays."""

    def __init__(self, raw, count, np):
        ends = np.flatnonzero(np.frombuffer(raw, dtype=np.uint8) == 10)
        if len(ends) != count - 1:
            raise ValueError('program.bin holds %d names where the program has %d columns'
                             % (len(ends) + 1, count))
        self._raw = raw
        self._ends = ends
        self._count = count

    def __len__(self):
        return self._count

    def __getitem__(self, at):
        if type(at) is not int:
            at = at.__index__()
        if at < 0:
            at += self._count
        if not 0 <= at < self._count:
            raise IndexError('list index out of range')
        start = int(self._ends[at - 1]) + 1 if at else 0
        end = int(self._ends[at]) if at < self._count - 1 else len(self._raw)
        return self._raw[start:end].decode('utf-8')

    def __iter__(self):
        return (self[at] for at in range(self._count))


# The names the program sent as data binds to `var_names`: a solution filled from them is sent
# back as its values alone, which the host pairs with the names it sent.
PROGRAM_NAMES = None


# What the block of a program sent as data calls to fill its solution (the host writes the call
# where a script has its loop over the columns).
FILL_NAME = '__zelmar_fill_solution__'


# Solutions the solver block left to be filled from (names, values), by the dict's identity.
PENDING_SOLUTION = {}


def fill_pending(solution):
    """Fills `solution` if it is a solution left pending (the script goes on reading it)."""
    pending = PENDING_SOLUTION.pop(id(solution), None)
    if pending is not None and pending[0] is solution:
        solution.update(zip(pending[1], pending[2]))


def solution_filler(namespace):
    """Does what the solution loop and the print after it do: fills `solution` from the names and
    `res.x` (where both are what the block's solve gives, by leaving it pending, without a Python
    loop over the columns) and prints the point through `print_point`, the block's own definition
    passed in."""
    def fill(solution, var_names, res, print_point):
        np = sys.modules.get('numpy')
        optimize = sys.modules.get('scipy.optimize')
        result_type = getattr(optimize, 'OptimizeResult', None)
        x = res.x if result_type is not None and type(res) is result_type else None
        if (np is None or type(var_names) not in (list, ProgramNames) or
                type(x) is not np.ndarray or
                x.ndim != 1 or x.dtype != np.float64 or len(x) < len(var_names)):
            try:
                for i, name in enumerate(var_names):
                    solution[name] = res.x[i]
            finally:
                if 'i' in locals():
                    namespace['i'] = i
                    namespace['name'] = name
            print_point(var_names, res.x)
            return
        n = len(var_names)
        head = x[:n]
        # Nothing of the script reads `solution` before it is stored as the result: its entries
        # are sent from the names and the vector themselves (see split_solution).
        PENDING_SOLUTION[id(solution)] = (solution, var_names, head)
        print_point(var_names, x)
        if n:
            namespace['i'] = n - 1
            namespace['name'] = var_names[-1]
    return fill


def split_solution(value):
    """(the mapping without its solution, the names, the values as float64 bytes, whether the
    names are known to differ) when the solution maps names to floats; None when it travels as
    JSON with the rest. The names are None where they are the program's own, in its order: the
    host has them already."""
    if type(value) is not dict or type(value.get('solution')) is not dict:
        return None
    solution = value['solution']
    pending = PENDING_SOLUTION.get(id(solution))
    if pending is not None and pending[0] is solution and not solution and pending[1]:
        _, names, head = pending
        rest = dict(value)
        rest['solution'] = None
        values = head.astype('<f8', copy=False).tobytes()
        if names is PROGRAM_NAMES and len(names) == len(head):
            # The host made the names distinct, and knows them.
            return rest, None, values, True
        # A solution the solver block left pending: its names and vector as they are (a repeated
        # name is resolved by the reader as the dict would, the later value in the first place).
        joined = '\n'.join(names)
        if joined.count('\n') == len(names) - 1:
            try:
                encoded = joined.encode('utf-8')
            except UnicodeEncodeError:
                encoded = None
            if encoded is not None:
                distinct = len(set(names)) == len(names)
                return rest, encoded, values, distinct
        fill_pending(solution)
    else:
        fill_pending(solution)
    if not solution:
        return None
    np = sys.modules.get('numpy')
    float_types = {float, np.float64} if np is not None else {float}
    if not set(map(type, solution.values())) <= float_types or set(map(type, solution)) != {str}:
        return None
    names = '\n'.join(solution)
    if names.count('\n') != len(solution) - 1:
        return None
    try:
        names = names.encode('utf-8')
    except UnicodeEncodeError:
        return None
    import array
    rest = dict(value)
    rest['solution'] = None
    return rest, names, array.array('d', solution.values()).tobytes(), True


def emit_result(outcome_path, value, report):
    split = split_solution(value)
    if split is None:
        emit(outcome_path, dict(report, kind='result', value=value))
        return
    rest, names, values, distinct = split
    if names is None:
        write_file(outcome_path + '.values', values)
        emit(outcome_path, dict(report, kind='result', value=rest, solution=len(values) // 8,
                                names='program'))
        return
    write_file(outcome_path + '.names', names)
    write_file(outcome_path + '.values', values)
    # The host reads each file only when it has the size the outcome gives.
    emit(outcome_path, dict(report, kind='result', value=rest, solution=len(values) // 8,
                            names_bytes=len(names), distinct=distinct))


def print_script_error(error, script_path):
    # The traceback as running the script directly shows it: from the script's own frames on.
    tb = error.__traceback__
    while tb is not None and tb.tb_frame.f_code.co_filename != script_path:
        tb = tb.tb_next
    traceback.print_exception(type(error), error, tb, file=sys.stderr)
    sys.stderr.flush()


def script_line(error, script_path):
    """The line of the script where `error` was raised: its innermost frame in the script's own
    code, or None when it has none."""
    line = None
    tb = error.__traceback__
    while tb is not None:
        if tb.tb_frame.f_code.co_filename == script_path:
            line = tb.tb_lineno
        tb = tb.tb_next
    return line


def model_fault(error):
    """(message, line, column) of a fault of the model that the script found where the model's
    text says it (the generators' checks that only the script can make); None for any other
    error."""
    fault = getattr(error, 'model_fault', None)
    if (type(fault) is tuple and len(fault) == 3 and type(fault[0]) is str and
            all(type(n) is int for n in fault[1:])):
        return fault
    return None


def gurobipy_in_helper(error, script_path):
    """(the function, gurobipy's version) where gurobipy raised `error` inside a function that the
    script defines (zelmar's own functions, which a generated script carries: its model's lines
    stand outside any); None for any other error."""
    gp = sys.modules.get('gurobipy')
    if gp is None or not isinstance(error, gp.GurobiError):
        return None
    function = None
    tb = error.__traceback__
    while tb is not None:
        if tb.tb_frame.f_code.co_filename == script_path:
            function = tb.tb_frame.f_code.co_name
        tb = tb.tb_next
    if function is None or function == '<module>':
        return None
    try:
        version = '.'.join(str(part) for part in gp.gurobi.version())
    except Exception:
        version = '?'
    return function, version


def error_outcome(error, script_path, generated, show_traceback=True):
    """The outcome of a script that raised. A generated script's own lines mean nothing to the
    user: its error goes without a traceback, with the line it stopped at, which the host knows
    the model's place of; where gurobipy raised it inside one of zelmar's functions, which says
    nothing of the model, with that function and gurobipy's version instead of a line. A fault of
    the model goes as the model's fault, at its place. Any other script shows its traceback,
    unless `show_traceback` is false."""
    fault = model_fault(error)
    if fault is not None:
        return {'kind': 'model_fault', 'message': fault[0], 'line': fault[1], 'column': fault[2]}
    outcome = {'kind': 'error', 'type': type(error).__name__, 'message': str(error)}
    if generated:
        helper = gurobipy_in_helper(error, script_path)
        line = script_line(error, script_path)
        if helper is not None:
            outcome['helper'], outcome['gurobipy'] = helper
        elif line is not None:
            outcome['line'] = line
    elif show_traceback:
        print_script_error(error, script_path)
    return outcome


# gurobipy's error number for a model beyond its size-limited licence (GRB.Error.SIZE_LIMIT_EXCEEDED).
SIZE_LIMIT_EXCEEDED = 10010


def size_limit_report(error, namespace):
    """What the host needs to tell the user about gurobipy's refusal of a model beyond its
    size-limited licence: the size the script built (gurobipy's model `model`: its variables,
    constraints and general constraints) and how many columns each of the script's names holds (a
    Var, or a tupledict of them), among which the host finds the model's own decision variables.
    None for any other error; a size that cannot be read is left out."""
    gp = sys.modules.get('gurobipy')
    if (gp is None or not isinstance(error, gp.GurobiError) or
            getattr(error, 'errno', None) != SIZE_LIMIT_EXCEEDED):
        return None
    report = {}
    model = namespace.get('model')
    if isinstance(model, gp.Model):
        try:
            report['built'] = {'variables': model.NumVars, 'constraints': model.NumConstrs,
                               'general_constraints': model.NumGenConstrs}
        except Exception:
            pass
    columns = {}
    for name, value in list(namespace.items()):
        if isinstance(value, gp.Var):
            columns[name] = 1
        elif isinstance(value, gp.tupledict):
            count = sum(1 for v in value.values() if isinstance(v, gp.Var))
            if count:
                columns[name] = count
    report['columns'] = columns
    return report


# The errors of a run folder that cannot be written, at the start or when the outcome is written,
# told to the host as the exit status 90 + their place here (96: another error); nothing else of
# the harness or of Python exits with these.
FOLDER_FAULTS = ('EACCES', 'EPERM', 'ENOSPC', 'EROFS', 'EDQUOT', 'EIO')


def folder_fault_status(number):
    for at, name in enumerate(FOLDER_FAULTS):
        if getattr(errno, name, None) == number:
            return 90 + at
    return 90 + len(FOLDER_FAULTS)


def main():
    global RUN_FOLDER
    key, requirement = sys.argv[1:3]
    # "generated": the script is one the host generated from a model, not the user's own.
    generated = sys.argv[3:4] == ['generated']
    try:
        problem = check(requirement)
    except Exception as e:
        problem = type(e).__name__ + ': ' + str(e)
    if problem is None:
        preload(requirement)
    # The host says when the script is in place and in which folder (it may still be generating
    # it); anything else means it gave up.
    line = sys.stdin.buffer.readline()
    if not line.startswith(b'run ') or not line.endswith(b'\n') or len(line) < 6:
        return
    RUN_FOLDER = os.fsdecode(line[4:-1])
    script_path, outcome_path, block_path = (
        os.path.join(RUN_FOLDER, name) for name in ('script.py', 'outcome.json', 'block.py'))
    try:
        if problem is not None:
            emit(outcome_path, {'kind': 'unsuitable', 'reason': problem})
            return
        open(outcome_path + '.started', 'w').close()
    except OSError as e:
        # Nothing has run: the host tells the user which folder failed and why, not that the
        # interpreter is unsuitable.
        sys.exit(folder_fault_status(e.errno))
    # From here on the standard input is what a script run by the host finds there: nothing.
    null = os.open(os.devnull, os.O_RDONLY)
    os.dup2(null, 0)
    os.close(null)
    # A program sent as data runs its solver block; anything else is a script, run as written.
    program = os.path.exists(os.path.join(RUN_FOLDER, 'program.json'))
    # What the script sees when run directly: its own name as the only argument.
    sys.argv = [script_path]

    # How the run went: 'whole', a script as written, or 'program', the solver block on the
    # program sent as data.
    report = {'mode': 'whole'}
    results_container = {}
    namespace = {'__name__': '__main__', '__doc__': None, '__package__': None,
                 '__spec__': None, '__file__': script_path, '__builtins__': builtins,
                 'results_container': results_container}
    try:
        if program:
            run_program(RUN_FOLDER, namespace, block_path, report)
        else:
            with open(script_path, 'rb') as f:
                source = f.read()
            code = compile(source, script_path, 'exec', dont_inherit=True)
            del source
            exec(code, namespace)
    except SystemExit:
        pass
    except KeyboardInterrupt:
        raise
    except BaseException as e:
        sys.stdout.flush()
        # A model beyond the licence is no fault of the script: the host says what was built
        # and how to lift the limit, and the script's traceback would only hide that.
        size = size_limit_report(e, namespace)
        outcome = error_outcome(e, block_path if program else script_path, generated,
                                show_traceback=size is None)
        if size is not None:
            outcome['size_limit'] = size
        emit(outcome_path, dict(report, **outcome))
        return
    sys.stdout.flush()
    if key not in results_container:
        emit(outcome_path, dict(report, kind='no_result'))
        return
    try:
        emit_result(outcome_path, results_container[key], report)
    except Exception as e:
        emit(outcome_path, {'kind': 'unencodable', 'message': type(e).__name__ + ': ' + str(e)})
    if report['mode'] == 'program':
        leave_quickly()


def leave_quickly():
    # A generated script holds nothing that needs finalising, only millions of objects whose
    # freeing one by one takes longer than the interpreter takes to start: what an ordinary exit
    # does that can be seen (exit handlers, flushed streams) is done, then the process ends.
    import atexit
    atexit._run_exitfuncs()
    for stream in (sys.stdout, sys.stderr):
        try:
            stream.flush()
        except Exception:
            pass
    # The end of the output tells the host that everything is written; the kernel's freeing of
    # the process's memory need not hold it up.
    os.closerange(0, 3)
    os._exit(0)


def remove_run_folder():
    # Ctrl-C reaches the host as well, which may be gone by now: the harness removes the private
    # run folder it lives in (and only such a folder).
    import shutil
    folder = RUN_FOLDER
    if folder and os.path.basename(folder).startswith('zelmar-run-'):
        shutil.rmtree(folder, ignore_errors=True)


def end_interrupted():
    """Ends the harness after a Ctrl-C (or the host's SIGINT on a stop) without a traceback: the
    host reports the stop itself. The process ends by SIGINT, as an uncaught KeyboardInterrupt
    ends Python."""
    import signal
    signal.signal(signal.SIGINT, signal.SIG_IGN)  # a second Ctrl-C meanwhile changes nothing
    remove_run_folder()
    for stream in (sys.stdout, sys.stderr):
        try:
            stream.flush()
        except Exception:
            pass
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    os.kill(os.getpid(), signal.SIGINT)
    os._exit(128 + signal.SIGINT)


if __name__ == '__main__':
    try:
        main()
    except KeyboardInterrupt:
        end_interrupted()
