// expect: status=OPTIMAL objective=-15
// expect-solution: x=4 y=4 z=0
// derivation: enumeration of every integer point (oracles/enumerated_logic.py)
// Equivalence of comparisons ("==" between conditions): x is at least 2 exactly when y is at
// least 3, and z is 0 exactly when x + y >= 5.
dvar int x in 0..4;
dvar int y in 0..4;
dvar int z in 0..3;

minimize -4 * x + y + 3 * z - 3;

subject to {
  (x >= 2) == (y >= 3);
  (z == 0) == (x + y >= 5);
  x - y <= 0;
}
