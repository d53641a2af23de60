"""A strict comparison d < 0 over whole columns as a Gurobi script states it: its terms gathered by
column, a continuous column refused, and the row k*d <= -1 on the lattice of scale k."""
# What the script binds before these lines, for Python tools only: its imports and its model. The
# lines import where they stand in the script (inside a loop, possibly).
# ruff: noqa: E402
#
# Filled in by the generator: _ZMT_DIFFERENCE, the expression d; _ZMT_REFUSAL, the message that
# refuses a continuous column; _ZMT_NAME, the row's name.
import math

import gurobipy as gp
from gurobipy import GRB

model = None
_ZMT_DIFFERENCE = _ZMT_REFUSAL = _ZMT_NAME = None
# zelmar-embed: begin
from fractions import Fraction as _zmsF
_zms_d = gp.LinExpr(_ZMT_DIFFERENCE)
_zms_c = {}
for _zms_t in range(_zms_d.size()):
    _zms_v = _zms_d.getVar(_zms_t)
    _zms_c[_zms_v] = _zms_c.get(_zms_v, 0.0) + _zms_d.getCoeff(_zms_t)
if any(_zms_a != 0 and _zms_v.VType == GRB.CONTINUOUS for _zms_v, _zms_a in _zms_c.items()):
    raise ValueError(_ZMT_REFUSAL)
_zms_k = math.lcm(1, *(_zmsF(_zms_a).limit_denominator(1000000).denominator for _zms_a in _zms_c.values()))
model.addConstr(_zms_k * gp.quicksum(_zms_a * _zms_v for _zms_v, _zms_a in _zms_c.items()) <= math.ceil(-_zms_k * _zms_d.getConstant() - 1e-09) - 1, name=_ZMT_NAME)
