// expect: status=OPTIMAL objective=92
// derivation: enumeration of every integer point (oracles/enumerated_implied.py)
// z is continuous, but z == x + 3 pins it to whole values, so b == 0 || z > 7 reads z > 7 as
// z >= 8 (margin 1): b = 1 at z = 8 (x = 5) gives 100 - 8. With the continuous margin of its
// range (about 10 over the box of 10^6) z = 8 .. 17 fit neither side and the optimum drops to 83.
dvar int x in 0..1000000;
dvar float z in 0..1000000;
dvar boolean b;

maximize 100 * b - z;

subject to {
  z == x + 3;
  b == 0 || z > 7;
}
