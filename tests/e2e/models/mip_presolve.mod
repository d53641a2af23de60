// expect: status=OPTIMAL objective=-13.166666666666666
// expect-solution: v=0 amt=2.1666666666666665 r=-2
// derivation: restatement in PuLP, solved by CBC (oracles/restated_c.py)
// A tiny mixed-integer model on which HiGHS's MIP presolve (as bundled with SciPy 1.10) stops at
// amt = 2 and reports it optimal; the optimum is amt = 13/6.
dvar int v in 0..0;
dvar float amt in 0..3;
dvar float r in -2..0;

minimize 5.5 * r - amt + v;

subject to {
  6 * amt + 3 * r <= 7;
  2 * r <= -4;
}
