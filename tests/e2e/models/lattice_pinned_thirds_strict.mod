// expect: status=OPTIMAL objective=96.41666666666667
// derivation: enumeration of every integer point (oracles/enumerated_pinned.py)
// 3 * z == x + 0.75 pins z to 1/4 + k/3 (0.25, 0.5833, ..., 3.25, 3.5833): z > 3.5833 holds from
// z = 43/12 = 3.58333... on (x = 10), just past the threshold, so b = 1 there gives 100 - 43/12 =
// 1157/12. With the continuous margin (10 over z's box) b = 1 would need z >= 13.5833, that is
// z = 163/12, and the optimum would be 100 - 163/12 = 86.4167.
dvar int x in 0..1000000;
dvar float z in 0..1000000;
dvar boolean b;

maximize 100 * b - z;

subject to {
  3 * z == x + 0.75;
  b == (z > 3.5833);
}
