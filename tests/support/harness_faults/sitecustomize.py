"""Faults the solve runner's harness meets during a solve, for tests. Python imports this module at
its start when its folder is on PYTHONPATH.

ZELMAR_TEST_DISK_FULL: the moment the harness opens a file of its outcome to write it
(outcome.json and the files beside it, each written first under its name plus ".part"),
  fill:FILE  FILE is written until the disk it lies on holds no more (FILE on a small file system
             that holds the run folder too): the harness's writes then meet a disk that is full;
  refuse     the open itself fails with ENOSPC, where no small file system can be mounted.

ZELMAR_TEST_HOLD=1: when the harness compiles the script or the solver block, just before it runs
it, the interpreter prints "holding" on its standard error and then waits in Python code for up to
ten minutes, as it runs Python code through much of a solve (reading the program, building the
matrices, SciPy's own checks): a stop signal then meets the interpreter there, not inside the
solver."""
import builtins
import errno
import os
import sys
import time

DISK_FULL = os.environ.get('ZELMAR_TEST_DISK_FULL', '')
HOLD = os.environ.get('ZELMAR_TEST_HOLD', '') == '1'

real_open = builtins.open
real_compile = builtins.compile
filled = []


def fill(path):
    # Ever smaller pieces, down to a byte: the last block of the disk is taken too.
    with real_open(path, 'ab', buffering=0) as f:
        for piece in (1 << 20, 4096, 1):
            block = b'\0' * piece
            try:
                while True:
                    f.write(block)
            except OSError as e:
                if e.errno not in (errno.ENOSPC, errno.EDQUOT):
                    raise


def is_outcome_part(file, mode):
    if not isinstance(file, str) or 'w' not in mode:
        return False
    name = os.path.basename(file)
    return name.startswith('outcome.json') and name.endswith('.part')


def open_in_a_full_disk(file, mode='r', *args, **kwargs):
    if is_outcome_part(file, mode):
        if DISK_FULL == 'refuse':
            raise OSError(errno.ENOSPC, os.strerror(errno.ENOSPC), file)
        if DISK_FULL.startswith('fill:') and not filled:
            filled.append(True)
            fill(DISK_FULL[len('fill:'):])
    return real_open(file, mode, *args, **kwargs)


def compile_and_hold(source, filename, *args, **kwargs):
    if os.path.basename(str(filename)) in ('script.py', 'block.py'):
        sys.stderr.write('holding\n')
        sys.stderr.flush()
        time.sleep(600)
    return real_compile(source, filename, *args, **kwargs)


if DISK_FULL:
    builtins.open = open_in_a_full_disk
if HOLD:
    builtins.compile = compile_and_hold
