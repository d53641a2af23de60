"""A hostile neighbour of the solve runner's harness, for tests. Python imports this module at its
start when its folder is on PYTHONPATH; with ZELMAR_TEST_SWAP="TRIGGER:TARGET:KIND" set, the
moment the harness has put the file TRIGGER in place in its run folder (os.replace, which it
writes every file with), the file TARGET of that folder is swapped for:

  zero     a symbolic link to /dev/zero;
  outside  a symbolic link to a copy of it outside the run folder (beside the mark);
  sparse   a sparse file of 1 TiB;
  fifo     a FIFO.

The harness goes on as if nothing happened; the host reads the folder only once the harness has
written its outcome, so it always meets the swapped file. Once swapped, the file
ZELMAR_TEST_SWAP_MARK is created; while it exists, nothing more is swapped (one swap per mark)."""
import os

SPEC = os.environ.get('ZELMAR_TEST_SWAP', '')
MARK = os.environ.get('ZELMAR_TEST_SWAP_MARK', '')

# A size no read of a whole file can reach in memory.
SPARSE_BYTES = 1 << 40

real_replace = os.replace


def swap(path, kind):
    if kind == 'outside':
        outside = MARK + '.outside'
        real_replace(path, outside)
        os.symlink(outside, path)
        return
    os.unlink(path)
    if kind == 'zero':
        os.symlink('/dev/zero', path)
    elif kind == 'sparse':
        with open(path, 'wb') as f:
            f.truncate(SPARSE_BYTES)
    elif kind == 'fifo':
        os.mkfifo(path, 0o600)
    else:
        raise ValueError('unknown swap ' + kind)


if SPEC and MARK:
    TRIGGER, TARGET, KIND = SPEC.split(':')

    def replace(src, dst, *args, **kwargs):
        real_replace(src, dst, *args, **kwargs)
        if os.path.basename(dst) != TRIGGER or os.path.exists(MARK):
            return
        swap(os.path.join(os.path.dirname(dst), TARGET), KIND)
        open(MARK, 'w').close()

    os.replace = replace
