// expect: status=INFEASIBLE
// derivation: by hand (oracles/by_hand_logic.py)
// The count needs two of its comparisons, and at most one holds at any y: the first asks
// y <= 999995, the second y >= 999996, and the third y <= -586 below y's box. The free w of the
// disjunction makes the search drop its assumed row, and there HiGHS, solving for any point
// without presolve, took one whose 0/1 columns stood 1e-6 off their values for a point of the
// node: the model was reported UNBOUNDED.
dvar int+ x in 0..999999;
dvar int y in -585..999999;
dvar int n in 0..1000;
dvar int v in 0..9;
dvar float z in 0..200000;
dvar int w;

maximize 0.5 * x + 2 * y + 2 * v + 3 * w + 2 * (0.382651 * x > 240867.32497) - 3 * (z >= 8.5);

subject to {
  z == 2 * v;
  w <= -21.999994 || 0.74061 * y > 740607.778161 || z >= 2;
  (-(0.000006 * y) >= -5.99997) + (1.35572 * y >= 1355714.57712) + (1.030481 * y < -603.3466255) >= 2;
  0.42331 * y < -247.63635 => z != 10.5;
}
