// expect: status=OPTIMAL objective=0.3
// expect-solution: n=2
// derivation: restatement in PuLP, solved by CBC (oracles/restated_c.py)
// A mixed-integer model whose continuous columns have no bounds of their own (free columns, which
// HiGHS's MIP solver has mishandled). By hand: for fixed n, a >= |2n - 3| and
// a + b >= max(0.5, 2a - 4.5), so a + b = 0.5 for n = 1, 2 (a in [1, 2.5]) and 1.5 for n = 0, 3;
// with -0.1 n the optimum is 0.5 - 0.2 = 0.3 at n = 2.
dvar int n in 0..3;
dvar float a;
dvar float b;

minimize a + b - 0.1 * n;

subject to {
  a >= 2 * n - 3;
  a >= 3 - 2 * n;
  b >= 0.5 - a;
  b >= a - 4.5;
}
