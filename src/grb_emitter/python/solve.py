"""The solve of a Gurobi script, after its model is built."""
# What the script binds before these lines, for Python tools only: its imports and its model.
from gurobipy import GRB

model = None
# zelmar-embed: begin
model.optimize()
if model.status == GRB.INF_OR_UNBD:
    model.setParam(GRB.Param.DualReductions, 0)
    model.optimize()

