// expect: status=OPTIMAL objective=4.833333333333333
// derivation: enumeration of every integer point (oracles/enumerated_pinned.py)
// u == x / 3 pins u to thirds, and z == 2 * u + 0.5 pins z to 0.5 + 2k/3 (0.5, 1.1667, ...,
// 4.5, 5.1667): z > 4.5 holds from z = 5.1667 on (x = 7), so b = 1 there gives 10 - 31/6 = 29/6.
// With the continuous margin (10 over z's box) b = 1 would need z >= 14.5, and b = 0 at z = 0.5
// (-0.5) would be best.
dvar int x in 0..1000000;
dvar float u in 0..1000000;
dvar float z in 0..1000000;
dvar boolean b;

maximize 10 * b - z;

subject to {
  u == x / 3;
  z == 2 * u + 0.5;
  b == (z > 4.5);
}
