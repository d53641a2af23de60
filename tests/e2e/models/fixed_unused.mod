// expect: status=OPTIMAL objective=-6.75
// expect-solution: x=-3 k=1 f=1.25 y=4 w=-2
// derivation: restatement in PuLP, solved by CBC (oracles/restated_b.py)
// Bound kinds: a symmetric integer range, int+ and float+ raised by rows (an int+ above 0.5 is
// 1), and variables in no row and not in the objective, fixed by equal bounds (one negative),
// which the solution still reports.
dvar int x in -3..3;
dvar int+ k;
dvar float+ f;
dvar float y in 4..4;
dvar int w in -2..-2;

minimize x + 2 * k + f - 7;

subject to {
  k >= 0.5;
  f >= 1.25;
}
