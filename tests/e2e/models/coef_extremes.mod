// expect: status=OPTIMAL objective=11
// expect-solution: x=10 y=1
// derivation: restatement in PuLP, solved by CBC (oracles/restated_a.py)
// Coefficients 1e-9 and 1e9 in one row, and data as large as 1e308 as a limit that never binds.
float big = 1e308;
float tiny = 1e-9;

dvar float x in 0..10;
dvar float y in 0..10;

maximize x + y;

subject to {
  tiny * x + 1e9 * y <= 1e9;
  x + y <= big;
}
