// expect: status=OPTIMAL objective=11.25
// derivation: enumeration of every integer point (oracles/enumerated_pinned.py)
// w == -0.75 * x and z == w + 2, stated from z's end, pin z to 2 - 3k/4 (2, 1.25, 0.5, -0.25,
// ...): z < 1.2501 holds from z = 1.25 down, and z != 1.2500001 holds at every point of that
// lattice, so z = 1.25 (x = 1) gives 10 + 1.25. With a margin taken from z's range (about 7.5
// over x's box) the condition would need z <= -6.2499 and the inequality would cut z = 1.25: the
// optimum would be 10 - 6.25.
dvar int x in 0..1000000;
dvar float w in -1000000..1000000;
dvar float z in -1000000..1000000;

maximize 10 * (z < 1.2501) + z;

subject to {
  z == w + 2;
  w == -0.75 * x;
  z != 1.2500001;
}
