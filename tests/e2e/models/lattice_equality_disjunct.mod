// expect: status=OPTIMAL objective=335
// derivation: enumeration (oracles/enumerated_lattice.py)
// x is -335, so the disjunct x == -334.999999 never holds: x - 1 < n must, and n >= -335.
dvar int x in -400..200000;
dvar int n in -820..50000;

maximize -n;

subject to {
  x >= -335;
  x <= -335;
  !(0.550186 * (x - 1) >= 0.550186 * (n)) || x == -334.999999;
}
