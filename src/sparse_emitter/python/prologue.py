"""The head of every script: its imports, and the mapping it leaves its result in, which a caller
that runs the script in a namespace of its own may bind first."""
# The imports are for the lines that follow in the script, not for these: for Python tools only.
__all__ = ['np', 'time', 'linprog', 'csr_matrix']
# zelmar-embed: begin
import numpy as np
import time
from scipy.optimize import linprog
from scipy.sparse import csr_matrix
try:
    results_container
except NameError:
    results_container = {}
