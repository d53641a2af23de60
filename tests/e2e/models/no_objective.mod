// expect: status=OPTIMAL objective=0
// expect-solution: x=4
// derivation: restatement in PuLP, solved by CBC (oracles/restated_c.py)
// No objective: any feasible point, here the only one.
dvar int x in 0..9;

subject to {
  x >= 4;
  x <= 4;
}
