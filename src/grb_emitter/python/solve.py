"""The solve of a Gurobi script, after its model is built, and the check of its optimum against
the model's rows (point_check.py), which solves again where a row breaks."""
# What the script binds before these lines, for Python tools only: its imports, its model and the
# check's helpers.
from gurobipy import GRB

model = None
_zmk_recheck = None
# The comparisons whose truth columns the check reads (truth.py's list, in scripts that have
# them), filled in by the generator.
_ZMT_TIES = ()
# zelmar-embed: begin
model.optimize()
if model.status == GRB.INF_OR_UNBD:
    model.setParam(GRB.Param.DualReductions, 0)
    model.optimize()
_zmk_first, _zmk_left = _zmk_recheck(model, _ZMT_TIES)

