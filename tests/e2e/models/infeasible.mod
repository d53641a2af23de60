// expect: status=INFEASIBLE
// derivation: restatement in PuLP, solved by CBC (oracles/restated_b.py)
dvar float+ x;
dvar float+ y;

minimize x + y;

subject to {
  x + y <= 2;
  x + y >= 3;
}
