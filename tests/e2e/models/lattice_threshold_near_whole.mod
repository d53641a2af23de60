// expect: status=OPTIMAL objective=244444
// derivation: enumeration of every integer point (oracles/enumerated_lattice.py)
// Both thresholds lie 6.6e-06 steps above 244442 (times 20000: 15009 * x against 3668829978.1),
// a whole number only within 1e-09 of its size: x = 244442 misses the first comparison and
// y = 244442 meets the second.
dvar int x in 0..1000000;
dvar int y in 0..1000000;

minimize 2 * x - y;

subject to {
  (0.75045 * x >= 183441.498905) || x >= 900000;
  (0.75045 * y < 183441.498905) || y <= 0;
}
