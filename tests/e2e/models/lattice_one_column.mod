// expect: status=OPTIMAL objective=6
// expect-solution: n=6
// derivation: enumeration of every integer point (oracles/enumerated_lattice.py)
// 2e-06 * n moves in steps of 2e-06 over n in 0..10^6: n > 5 holds from n = 6 on, and no margin
// wider than a step may cut n = 6 from either side of the disjunction.
dvar int n in 0..1000000;

minimize n;

subject to {
  2e-06 * n > 1e-05 || n >= 999999;
}
