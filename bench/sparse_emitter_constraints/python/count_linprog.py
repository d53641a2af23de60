"""Runs the script named by argv[1] as `python script.py` would, with every linprog call
counted, and prints "lp mip seconds status objective"."""
import contextlib
import io
import sys
import time

import scipy.optimize
calls = {'lp': 0, 'mip': 0}
linprog = scipy.optimize.linprog
def counted(*args, **kwargs):
    flags = kwargs.get('integrality')
    calls['mip' if flags is not None and any(flags) else 'lp'] += 1
    return linprog(*args, **kwargs)
scipy.optimize.linprog = counted
path = sys.argv[1]
code = compile(open(path).read(), path, 'exec')
namespace = {'__name__': '__main__', 'results_container': {}}
start = time.perf_counter()
with contextlib.redirect_stdout(io.StringIO()):
    exec(code, namespace)
seconds = time.perf_counter() - start
result = namespace['results_container']['scipy_output']
print(calls['lp'], calls['mip'], '%.3f' % seconds, result.get('status'),
      repr(result.get('objective_value')))
