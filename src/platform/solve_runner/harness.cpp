#include "platform/solve_runner/harness.hpp"

namespace zelmar::platform::detail {

const std::string_view kHarnessSource = R"PY(import builtins
import gc
import sys

# Run as "python -c", the interpreter puts the working folder first on the module path: a
# numpy.py or json.py lying there must not be imported in place of the real one.
if sys.path and sys.path[0] in ('', '.'):
    del sys.path[0]

import json
import os
import traceback

# The private run folder, named by the host when it says "run".
RUN_FOLDER = None


def write_file(path, data):
    part = path + '.part'
    with open(part, 'wb') as f:
        f.write(data)
    os.replace(part, path)


def emit(path, outcome):
    write_file(path, json.dumps(outcome, default=str).encode('ascii'))


def check(requirement):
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
    if tuple(parts) < (1, 9):
        return 'SciPy ' + scipy.__version__ + ' is older than 1.9'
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


# Names whose presence in a segment means that compiling the script in segments could differ from
# compiling it whole (future statements, module annotations).
UNSAFE_NAMES = ('__future__', '__annotations__', '__annotate__', '__conditional_annotations__')

# Kind codes of the leaves of a literal with several kinds.
NONE, BOOL, INT, FLOAT, TEXT = range(5)


def column_values(buf, col):
    """The leaves of one column of a literal, as a list."""
    kind = col[0]
    if kind == 'n':
        return [None] * col[1]
    if kind == 'b':
        return list(map(bool, buf[col[1]:col[1] + col[2]]))
    if kind == 'i':
        return buf[col[1]:col[1] + 8 * col[2]].cast('q').tolist()
    if kind == 'f':
        return buf[col[1]:col[1] + 8 * col[2]].cast('d').tolist()
    if kind == 's':
        return bytes(buf[col[1]:col[1] + col[2]]).decode('ascii').split('\n') if col[3] else []
    raise ValueError('unknown column kind %r' % (kind,))


def leaf_codes(buf, leaves, np):
    """The kind code of every leaf, as a NumPy array."""
    if leaves[0] == 'm':
        return np.frombuffer(buf, dtype=np.uint8, count=leaves[2], offset=leaves[1])
    code = {'n': NONE, 'b': BOOL, 'i': INT, 'f': FLOAT, 's': TEXT}[leaves[0]]
    return np.full(leaves[-1], code, dtype=np.uint8)


def flat_leaves(buf, leaves, np):
    """The leaves in order: a list, or (several kinds, NumPy loaded) an object array."""
    if leaves[0] != 'm':
        return column_values(buf, leaves)
    kinds_at, count, columns = leaves[1], leaves[2], leaves[3]
    if np is not None:
        out = np.empty(count, dtype=object)
        codes = leaf_codes(buf, leaves, np)
        for code, col in columns:
            out[codes == code] = column_values(buf, col)
        return out
    kinds = buf[kinds_at:kinds_at + count]
    out = [None] * count
    for code, col in columns:
        values = iter(column_values(buf, col))
        for i, k in enumerate(kinds):
            if k == code:
                out[i] = next(values)
    return out


def nest(flat, shape):
    """The nested lists of `shape` holding the list `flat` in row-major order."""
    if len(shape) == 1:
        return flat
    inner = shape[1:]
    step = 1
    for d in inner:
        step *= d
    if len(inner) == 1:
        return [flat[i:i + step] for i in range(0, shape[0] * step, step)] if step else [
            [] for _ in range(shape[0])]
    return [nest(flat[i * step:(i + 1) * step], inner) for i in range(shape[0])]


def rebuild(buf, spec, np):
    """The value of a literal sent as typed arrays: the same lists Python builds from its text."""
    shape, leaves = spec[1], spec[2]
    if leaves[0] == 'c':
        # Rows of a few items, sent position by position: the positions zipped into rows.
        columns = [as_list(flat_leaves(buf, part, np)) for part in leaves[1]]
        return nest(list(map(list, zip(*columns))), shape[:-1])
    if np is not None and len(shape) > 1:
        if leaves[0] in ('i', 'f'):
            dtype = np.int64 if leaves[0] == 'i' else np.float64
            flat = np.frombuffer(buf, dtype=dtype, count=leaves[2], offset=leaves[1])
            return flat.reshape(shape).tolist()
        flat = flat_leaves(buf, leaves, np)
        if isinstance(flat, list):
            array = np.empty(len(flat), dtype=object)
            array[:] = flat
            flat = array
        return flat.reshape(shape).tolist()
    return nest(as_list(flat_leaves(buf, leaves, np)), shape)


def as_list(values):
    return values if isinstance(values, list) else values.tolist()


KIND_CODES = {'n': NONE, 'b': BOOL, 'i': INT, 'f': FLOAT, 's': TEXT}


class ProgramArrays:
    """What NumPy makes of a list of the program (numbers, and None only in nested lists), made
    from its typed arrays instead of element by element, each array when first asked for."""

    def __init__(self, buf, spec, np):
        self.np = np
        self.buf = buf
        self.shape, leaves = spec[1], spec[2]
        self.parts = leaves[1] if leaves[0] == 'c' else [leaves]
        size = 1
        for d in self.shape:
            size *= d
        self.rows = size // len(self.parts) if self.parts else 0
        present = set()
        for part in self.parts:
            if part[0] == 'm':
                present.update(code for code, _ in part[3])
            elif part[-1]:
                present.add(KIND_CODES[part[0]])
        self.kinds = present
        if NONE in present:
            self.natural = np.dtype(object)
        elif present <= {INT} and size > 0:
            self.natural = np.dtype(np.int64)
        else:
            self.natural = np.dtype(np.float64)
        self.made = {}

    @staticmethod
    def usable(spec):
        """Whether the literal holds only numbers (and None) and arrays can stand for it."""
        leaves = spec[2]
        parts = leaves[1] if leaves[0] == 'c' else [leaves]
        for part in parts:
            if part[0] == 'm':
                if not all(code in (NONE, INT, FLOAT) for code, _ in part[3]):
                    return False
            elif part[0] not in ('i', 'f') and not (part[0] == 'n' and (part[1] == 0 or
                                                                         leaves[0] == 'c')):
                return False
        return True

    def values(self, col):
        if col[0] in ('i', 'f'):
            dtype = self.np.int64 if col[0] == 'i' else self.np.float64
            return self.np.frombuffer(self.buf, dtype=dtype, count=col[2], offset=col[1])
        return self.np.nan

    def make(self, kind):
        """The float64, int64 or object array of the whole list."""
        np = self.np
        width = len(self.parts)
        if kind == 'f':
            out = np.empty((self.rows, width), dtype=np.float64)
            for j, part in enumerate(self.parts):
                if part[0] != 'm':
                    out[:, j] = self.values(part)
                    continue
                codes = np.frombuffer(self.buf, dtype=np.uint8, count=part[2], offset=part[1])
                column = out[:, j]
                for code, col in part[3]:
                    column[codes == code] = self.values(col)
        elif kind == 'i':
            out = np.empty((self.rows, width), dtype=np.int64)
            for j, part in enumerate(self.parts):
                out[:, j] = self.values(part)
        else:
            out = np.empty((self.rows, width), dtype=object)
            for j, part in enumerate(self.parts):
                out[:, j] = flat_leaves(self.buf, part, np)
        return out.reshape(self.shape)

    def get(self, kind):
        if kind not in self.made:
            self.made[kind] = self.make(kind)
        return self.made[kind]

    def array(self, rows, dtype):
        np = self.np
        wanted = self.natural if dtype is None else np.dtype(dtype)
        if wanted == self.natural and wanted == np.dtype(object):
            return self.get('o').copy()
        if wanted == np.float64:
            return self.get('f').copy()
        if self.natural == np.int64 and wanted.kind in 'iu':
            ints = self.get('i')
            info = np.iinfo(wanted)
            if ints.size == 0 or (int(ints.min()) >= info.min and int(ints.max()) <= info.max):
                return ints.astype(wanted)
        # Anything else NumPy works out from the elements, as for any list.
        return np.array(list(rows), dtype=dtype)


class ProgramList(list):
    """A list of the program that hands NumPy (and so SciPy) its arrays directly."""

    __slots__ = ('_zelmar_arrays',)

    def __array__(self, dtype=None, copy=None):
        if copy is False:
            raise ValueError('Unable to avoid copy while creating an array as requested.')
        return self._zelmar_arrays.array(self, dtype)


def program_list(value, arrays):
    made = ProgramList(value)
    made._zelmar_arrays = arrays
    return made


def load_literals(plan, literals_path, binary_path, np):
    """The value of every literal segment, in plan order."""
    json_values = None
    buf = None
    values = []
    for seg in plan:
        if seg[0] != 'l':
            continue
        spec = seg[2]
        if spec[0] == 'j':
            if json_values is None:
                with open(literals_path, 'rb') as f:
                    json_values = json.loads(f.read())
            values.append(json_values[spec[1]])
            continue
        if buf is None:
            with open(binary_path, 'rb') as f:
                buf = memoryview(f.read())
        value = rebuild(buf, spec, np)
        if seg[3] and np is not None and ProgramArrays.usable(spec):
            value = program_list(value, ProgramArrays(buf, spec, np))
        values.append(value)
    return values


# The solution loop of the generated solver block and the line that stands in for it.
LOOP_LINES = ['        for i, name in enumerate(var_names):',
              '            solution[name] = res.x[i]',
              '            if abs(res.x[i]) > 1e-8:',
              "                print(f'{name}: {res.x[i]}')"]
FILL_NAME = '__zelmar_fill_solution__'
FILL_LINE = '        ' + FILL_NAME + '(solution, var_names, res)'


# Solutions the solver block left to be filled from (names, values), by the dict's identity.
PENDING_SOLUTION = {}


def fill_pending(solution):
    """Fills `solution` if it is a solution left pending (the script goes on reading it)."""
    pending = PENDING_SOLUTION.pop(id(solution), None)
    if pending is not None and pending[0] is solution:
        solution.update(zip(pending[1], pending[2]))


def solution_filler(namespace):
    """Does what the solution loop does, reading the solution vector once instead of three times
    per column and printing only the columns it prints."""
    def fill(solution, var_names, res):
        np = sys.modules.get('numpy')
        optimize = sys.modules.get('scipy.optimize')
        result_type = getattr(optimize, 'OptimizeResult', None)
        x = res.x if result_type is not None and type(res) is result_type else None
        if (np is None or type(var_names) is not list or type(x) is not np.ndarray or
                x.ndim != 1 or x.dtype != np.float64 or len(x) < len(var_names)):
            try:
                for i, name in enumerate(var_names):
                    solution[name] = res.x[i]
                    if abs(res.x[i]) > 1e-8:
                        print(f'{name}: {res.x[i]}')
            finally:
                if 'i' in locals():
                    namespace['i'] = i
                    namespace['name'] = name
            return
        n = len(var_names)
        head = x[:n]
        # Nothing of the script reads `solution` before it is stored as the result: its entries
        # are sent from the names and the vector themselves (see split_solution).
        PENDING_SOLUTION[id(solution)] = (solution, var_names, head)
        for i in np.flatnonzero(np.abs(head) > 1e-8).tolist():
            print(f'{var_names[i]}: {x[i]}')
        if n:
            namespace['i'] = n - 1
            namespace['name'] = var_names[-1]
    return fill


def solver_block_code(text, loop_line, namespace, script_path, first_line):
    """The solver block with its solution loop filled in one pass, or None to run it as
    written."""
    lines = text.split('\n')
    if lines[loop_line:loop_line + 4] != LOOP_LINES:
        return None
    if any(name in namespace for name in ('print', 'abs', 'enumerate', FILL_NAME)):
        return None
    lines[loop_line:loop_line + 4] = [FILL_LINE, '', '', '']
    try:
        return compile_segment('\n'.join(lines), script_path, first_line)
    except SyntaxError:
        return None


def compile_segment(text, script_path, first_line):
    if first_line > 1:
        # 'pass' keeps a leading string from becoming a docstring; the line feeds keep line
        # numbers those of the script.
        text = 'pass' + '\n' * (first_line - 1) + text
    code = compile(text, script_path, 'exec', dont_inherit=True)
    for name in code.co_names:
        if name in UNSAFE_NAMES:
            return None
    return code


# The kinds of step of a plan: run code, bind a name, run the solver block.
CODE, BIND, BLOCK = range(3)


def prepare_plan(script_path, source, plan_path, literals_path, binary_path):
    """The steps of the plan, or None when the script must run as written."""
    with open(plan_path, 'rb') as f:
        plan = json.loads(f.read())
    np = sys.modules.get('numpy')
    steps = []
    for seg in plan:
        if seg[0] in ('c', 't'):
            text = source[seg[1]:seg[2]].decode('utf-8')
            code = compile_segment(text, script_path, seg[3])
            if code is None:
                return None
            if seg[0] == 't':
                steps.append((BLOCK, (code, text, seg[4], seg[3])))
            else:
                steps.append((CODE, code))
        else:
            steps.append((BIND, seg[1]))
    # Building the values makes millions of objects none of which can be part of a cycle: the
    # cyclic collector would only walk them again and again.
    enabled = gc.isenabled()
    gc.disable()
    try:
        values = iter(load_literals(plan, literals_path, binary_path, np))
        steps = [(kind, (item, next(values)) if kind == BIND else item) for kind, item in steps]
    finally:
        if enabled:
            gc.enable()
    if enabled and hasattr(gc, 'freeze'):
        gc.freeze()
    return steps


def run_steps(steps, namespace, script_path, report):
    for kind, item in steps:
        if kind == CODE:
            exec(item, namespace)
        elif kind == BIND:
            namespace[item[0]] = item[1]
        else:
            code, text, loop_line, first_line = item
            fast = solver_block_code(text, loop_line, namespace, script_path, first_line)
            if fast is None:
                exec(code, namespace)
                continue
            namespace[FILL_NAME] = solution_filler(namespace)
            report['mode'] = 'solver block'
            try:
                exec(fast, namespace)
            finally:
                namespace.pop(FILL_NAME, None)


def split_solution(value):
    """(the mapping without its solution, the names, the values as float64 bytes, whether the
    names are known to differ) when the solution maps names to floats; None when it travels as
    JSON with the rest."""
    if type(value) is not dict or type(value.get('solution')) is not dict:
        return None
    solution = value['solution']
    pending = PENDING_SOLUTION.get(id(solution))
    if pending is not None and pending[0] is solution and not solution and pending[1]:
        # A solution the solver block left pending: its names and vector as they are (a repeated
        # name is resolved by the reader as the dict would, the later value in the first place).
        _, names, head = pending
        joined = '\n'.join(names)
        if joined.count('\n') == len(names) - 1:
            try:
                encoded = joined.encode('utf-8')
            except UnicodeEncodeError:
                encoded = None
            if encoded is not None:
                rest = dict(value)
                rest['solution'] = None
                distinct = len(set(names)) == len(names)
                return rest, encoded, head.astype('<f8', copy=False).tobytes(), distinct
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
    write_file(outcome_path + '.names', names)
    write_file(outcome_path + '.values', values)
    emit(outcome_path, dict(report, kind='result', value=rest, solution=len(values) // 8,
                            distinct=distinct))


def print_script_error(error, script_path):
    # The traceback as running the script directly shows it: from the script's own frames on.
    tb = error.__traceback__
    while tb is not None and tb.tb_frame.f_code.co_filename != script_path:
        tb = tb.tb_next
    traceback.print_exception(type(error), error, tb, file=sys.stderr)
    sys.stderr.flush()


def main():
    global RUN_FOLDER
    key, requirement = sys.argv[1:3]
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
    script_path, outcome_path, plan_path, literals_path, binary_path = (
        os.path.join(RUN_FOLDER, name) for name in
        ('script.py', 'outcome.json', 'plan.json', 'literals.json', 'literals.bin'))
    if problem is not None:
        emit(outcome_path, {'kind': 'unsuitable', 'reason': problem})
        return
    # From here on the standard input is what a script run by the host finds there: nothing.
    null = os.open(os.devnull, os.O_RDONLY)
    os.dup2(null, 0)
    os.close(null)
    open(outcome_path + '.started', 'w').close()
    # What the script sees when run directly: its own name as the only argument.
    sys.argv = [script_path]

    # How the script ran: 'whole' as written, in 'segments' with its literals rebuilt from arrays,
    # or with the generated 'solver block' run in one pass as well.
    report = {'mode': 'whole'}
    results_container = {}
    namespace = {'__name__': '__main__', '__doc__': None, '__package__': None,
                 '__spec__': None, '__file__': script_path, '__builtins__': builtins,
                 'results_container': results_container}
    try:
        with open(script_path, 'rb') as f:
            source = f.read()
        steps = None
        if plan_path and os.path.exists(plan_path):
            try:
                steps = prepare_plan(script_path, source, plan_path, literals_path, binary_path)
            except Exception:
                steps = None
        if steps is None:
            code = compile(source, script_path, 'exec', dont_inherit=True)
            del source
            exec(code, namespace)
        else:
            del source
            report['mode'] = 'segments'
            run_steps(steps, namespace, script_path, report)
            del steps
    except SystemExit:
        pass
    except KeyboardInterrupt:
        raise
    except BaseException as e:
        sys.stdout.flush()
        print_script_error(e, script_path)
        emit(outcome_path, dict(report, kind='error', type=type(e).__name__, message=str(e)))
        return
    sys.stdout.flush()
    if key not in results_container:
        emit(outcome_path, dict(report, kind='no_result'))
        return
    try:
        emit_result(outcome_path, results_container[key], report)
    except Exception as e:
        emit(outcome_path, {'kind': 'unencodable', 'message': type(e).__name__ + ': ' + str(e)})
    if report['mode'] == 'solver block':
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


if __name__ == '__main__':
    try:
        main()
    except KeyboardInterrupt:
        remove_run_folder()
        raise
)PY";

}  // namespace zelmar::platform::detail
