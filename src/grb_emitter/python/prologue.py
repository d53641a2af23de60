"""The prologue of a Gurobi script: its imports, the results container a host may bind, and the
lookup of data with a default."""
# The imports serve the lines after these, which Python tools read in their own files.
# ruff: noqa: F401
# zelmar-embed: begin
import gurobipy as gp
from gurobipy import GRB
import itertools  # needed for multi-index forall
import math  # for math.sqrt and friends
try:
    results_container
except NameError:
    results_container = {}

def _safe_get(container, key, default=0):
    try:
        return container[key]
    except Exception:
        return default

