"""Peak memory of a run whose model reads a large array of data through computed indexes.

The model reads d[i + 1] and d[n + 1 - i] under a filter over i in 1..n - 1, so that few rows
stand; what the run holds is the array itself. Each run of `zelmar solve` (both back ends, for
each program given) is watched as a whole process tree: the peak is the largest sum of the
resident sets of the program and its interpreter, read every few milliseconds. The objective is
checked against the one worked out here from the data.

    data_memory.py --zelmar PATH [--reference PATH] [--sizes 1000000,3000000] [--smoke]
"""

import argparse
import json
import os
import random
import subprocess
import sys
import tempfile
import time

# The array over an inline range (the script holds it as a list) and over a named one (a mapping).
MODELS = {
    'inline': """int n = ...;
float d[1..n] = ...;
dvar float+ x;
minimize x;
subject to {
  forall(i in 1..n - 1 : d[i + 1] + d[n + 1 - i] > 1.99) x >= d[i + 1] + d[n + 1 - i];
}
""",
    'named': """int n = ...;
range I = 1..n;
float d[I] = ...;
dvar float+ x;
minimize x;
subject to {
  forall(i in 1..n - 1 : d[i + 1] + d[n + 1 - i] > 1.99) x >= d[i + 1] + d[n + 1 - i];
}
""",
}


def write_data(path, n, seed=1):
    """Writes the data file; returns the optimum: the largest sum that passes the filter."""
    rng = random.Random(seed)
    # Thousandths: exact as decimals, so the filter reads what the data says.
    d = [rng.randrange(1000) for _ in range(n)]
    with open(path, 'w') as f:
        f.write(f'n = {n};\nd = [')
        f.write(', '.join(f'{v / 1000}' for v in d))
        f.write('];\n')
    best = 0
    for i in range(1, n):
        s = d[i] + d[n - i]  # d[i + 1] + d[n + 1 - i] with d 1-based
        if s > 1990:
            best = max(best, s)
    return best / 1000


def tree_rss(pid):
    """The resident set of `pid` and its descendants, in bytes."""
    children = {}
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open(f'/proc/{entry}/stat') as f:
                fields = f.read().rsplit(')', 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except OSError:
            continue
    total, todo = 0, [pid]
    page = os.sysconf('SC_PAGE_SIZE')
    while todo:
        p = todo.pop()
        try:
            with open(f'/proc/{p}/statm') as f:
                total += int(f.read().split()[1]) * page
        except OSError:
            pass
        todo.extend(children.get(p, []))
    return total


def run(zelmar, mod, dat, solver):
    """(peak bytes, seconds, result) of one `zelmar solve`."""
    start = time.monotonic()
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        proc = subprocess.Popen([zelmar, 'solve', mod, dat, '--solver', solver],
                                stdout=out, stderr=err)
        peak = 0
        while proc.poll() is None:
            peak = max(peak, tree_rss(proc.pid))
            time.sleep(0.005)
        seconds = time.monotonic() - start
        out.seek(0)
        err.seek(0)
        try:
            result = json.loads(out.read())
        except ValueError:
            result = {'status': f'exit {proc.returncode}', 'error': err.read().decode()[-500:]}
    return peak, seconds, result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--zelmar', required=True)
    parser.add_argument('--reference')
    parser.add_argument('--sizes', default='1000000,3000000')
    parser.add_argument('--smoke', action='store_true', help='one small size; checks only')
    args = parser.parse_args()
    sizes = [50000] if args.smoke else [int(s) for s in args.sizes.split(',')]
    programs = [('this', args.zelmar)] + ([('reference', args.reference)] if args.reference else [])
    failed = False
    with tempfile.TemporaryDirectory() as folder:
        for shape, model in MODELS.items():
            mod = os.path.join(folder, f'reads_{shape}.mod')
            with open(mod, 'w') as f:
                f.write(model)
            for n in sizes:
                dat = os.path.join(folder, f'reads_{n}.dat')
                optimum = write_data(dat, n)
                peaks = {}
                for label, program in programs:
                    for solver in ('highs', 'gurobi'):
                        peak, seconds, result = run(program, mod, dat, solver)
                        if 'no Python 3 interpreter with gurobipy' in result.get('error', ''):
                            print('skipped: no interpreter has gurobipy')
                            return 77
                        value = result.get('objective_value')
                        ok = result.get('status') == 'OPTIMAL' and abs(value - optimum) < 1e-9
                        failed = failed or (label == 'this' and not ok)
                        if not ok and 'error' in result:
                            print(result['error'])
                        peaks[(label, solver)] = peak
                        print(f'{shape:6} n={n} {label:9} {solver:6} peak '
                              f'{peak / 2**20:8.1f} MiB {seconds:6.2f} s objective {value} '
                              f'(expected {optimum}){"" if ok else "  WRONG"}')
                for label, _ in programs:
                    ratio = peaks[(label, 'gurobi')] / max(peaks[(label, 'highs')], 1)
                    print(f'{shape:6} n={n} {label:9} gurobi / highs peak: {ratio:.2f}x')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
