// expect: status=OPTIMAL objective=-4
// derivation: enumeration of every integer point (oracles/enumerated_pinned.py)
// z == 0.5 * x + 3 pins z to the multiples of 0.5 from 3 on, so z > 5.9999 holds from z = 6
// (x = 6): b = 1 there gives 6 - 10. With a margin taken from z's wide range (5 over 10^6) b
// would need z >= 10.9999, that is z = 11, and the optimum would be 1.
dvar int x in 0..1000000;
dvar float z in 0..1000000;
dvar boolean b;

minimize z - 10 * b;

subject to {
  z == 0.5 * x + 3;
  b == (z > 5.9999);
}
