// expect: status=OPTIMAL objective=-330
// derivation: enumeration (oracles/enumerated_lattice.py)
// x == 334.999999 never holds for an integer x, so b is 0 and x sits at 330. Read by its rows
// with x at the solver's integrality tolerance, x = 334.999999 would pass for 335 with b = 1.
dvar int x in 330..340;
dvar boolean b;

maximize 10 * b - x;

subject to {
  b == (x == 334.999999);
}
