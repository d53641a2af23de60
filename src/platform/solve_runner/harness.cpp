#include "platform/solve_runner/harness.hpp"

namespace zelmar::platform::detail {

const std::string_view kHarnessSource = R"PY(import builtins
import json
import os
import sys
import traceback


def emit(path, outcome):
    text = json.dumps(outcome, default=str)
    part = path + '.part'
    with open(part, 'w', encoding='ascii') as f:
        f.write(text)
    os.replace(part, path)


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


# Names whose presence in a segment means that compiling the script in segments could differ from
# compiling it whole (future statements, module annotations).
UNSAFE_NAMES = ('__future__', '__annotations__', '__annotate__', '__conditional_annotations__')


def prepare_plan(script_path, source, plan_path, literals_path):
    """The steps of the plan, or None when the script must run as written."""
    with open(plan_path, 'rb') as f:
        plan = json.loads(f.read())
    steps = []
    for seg in plan:
        if seg[0] == 'c':
            text = source[seg[1]:seg[2]].decode('utf-8')
            if seg[3] > 1:
                # 'pass' keeps a leading string from becoming a docstring; the line feeds keep
                # line numbers those of the script.
                text = 'pass' + '\n' * (seg[3] - 1) + text
            code = compile(text, script_path, 'exec', dont_inherit=True)
            for name in code.co_names:
                if name in UNSAFE_NAMES:
                    return None
            steps.append((None, code))
        else:
            steps.append((seg[1], seg[2]))
    with open(literals_path, 'rb') as f:
        values = json.loads(f.read())
    return [(name, item if name is None else values[item]) for name, item in steps]


def print_script_error(error, script_path):
    # The traceback as running the script directly shows it: from the script's own frames on.
    tb = error.__traceback__
    while tb is not None and tb.tb_frame.f_code.co_filename != script_path:
        tb = tb.tb_next
    traceback.print_exception(type(error), error, tb, file=sys.stderr)
    sys.stderr.flush()


def main():
    script_path, outcome_path, key, requirement, plan_path, literals_path = sys.argv[1:7]
    try:
        problem = check(requirement)
    except Exception as e:
        problem = type(e).__name__ + ': ' + str(e)
    if problem is not None:
        emit(outcome_path, {'kind': 'unsuitable', 'reason': problem})
        return
    open(outcome_path + '.started', 'w').close()
    # What the script sees when run directly: its own name as the only argument.
    sys.argv = [script_path]

    results_container = {}
    namespace = {'__name__': '__main__', '__doc__': None, '__package__': None,
                 '__spec__': None, '__file__': script_path, '__builtins__': builtins,
                 'results_container': results_container}
    try:
        with open(script_path, 'rb') as f:
            source = f.read()
        steps = None
        if plan_path:
            try:
                steps = prepare_plan(script_path, source, plan_path, literals_path)
            except Exception:
                steps = None
        if steps is None:
            code = compile(source, script_path, 'exec', dont_inherit=True)
            del source
            exec(code, namespace)
        else:
            del source
            for name, item in steps:
                if name is None:
                    exec(item, namespace)
                else:
                    namespace[name] = item
            del steps
    except SystemExit:
        pass
    except KeyboardInterrupt:
        raise
    except BaseException as e:
        sys.stdout.flush()
        print_script_error(e, script_path)
        emit(outcome_path, {'kind': 'error', 'type': type(e).__name__, 'message': str(e)})
        return
    sys.stdout.flush()
    if key not in results_container:
        emit(outcome_path, {'kind': 'no_result'})
        return
    try:
        emit(outcome_path, {'kind': 'result', 'value': results_container[key]})
    except Exception as e:
        emit(outcome_path, {'kind': 'unencodable', 'message': type(e).__name__ + ': ' + str(e)})


def remove_run_folder():
    # Ctrl-C reaches the host as well, which may be gone by now: the harness removes the private
    # run folder it lives in (and only such a folder).
    import shutil
    folder = os.path.dirname(os.path.abspath(__file__))
    if os.path.basename(folder).startswith('zelmar-run-'):
        shutil.rmtree(folder, ignore_errors=True)


try:
    main()
except KeyboardInterrupt:
    remove_run_folder()
    raise
)PY";

}  // namespace zelmar::platform::detail
