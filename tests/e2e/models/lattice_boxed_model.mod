// expect: status=OPTIMAL objective=-200246
// derivation: by hand (oracles/by_hand_lattice.py)
// Every column is bounded, so the model has an optimum (no answer may be UNBOUNDED). b = 0 leaves
// the disjunction's row: y <= (200246.999999 + 0.999999 x) / 1.000001, whose right side grows by
// less than 1 as x grows by 1, so x - y is least at x = 0, y = floor(200246.999999 / 1.000001) =
// 200246; any z meets z >= 0.5 b, and x + y >= 1000 holds: 0 - 200246 + 3 * 0 = -200246. The row
// scaled to whole numbers (10^6 y - 999999 x <= 200246999999 on a lattice of 10^-6) reaches
// beyond 10^11.
dvar int x in 0..1000000;
dvar int y in 0..999999;
dvar boolean b;
dvar float z in 0..10;

minimize x - y + 3 * b;

subject to {
  b == 0;
  1.000001 * y - 0.999999 * x <= 200246.999999 || b == 1;
  z >= 0.5 * b;
  (0.000003 * x + 1.999997 * z >= 2.5) || x + y >= 1000;
}
