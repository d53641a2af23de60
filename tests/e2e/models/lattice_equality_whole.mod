// expect: status=OPTIMAL objective=82144
// derivation: enumeration (oracles/enumerated_lattice.py)
// 1.19596 * x == 196481.87648 holds at x = 164288 (119596 * 164288 == 19648187648), a whole
// threshold that the division 196481.87648 / 1.19596 gives as 164288.00000000003.
dvar int+ x in 0..999999;

minimize 0.5 * x;

subject to {
  (!(1.19596 * x != 196481.87648) || -(1.67431 * x) <= -1589760.69362) == true;
}
