// expect: status=OPTIMAL objective=102.5
// derivation: enumeration of every integer point (oracles/enumerated_implied.py)
// z == x + 0.5 pins z to half steps, not to whole values: z > 7 holds at z = 7.5, and so does
// z == 7.5, so b = c = 1 at z = 7.5 gives 100 + 10 - 7.5. Read on the integer lattice, z > 7
// would be z >= 8 and z == 7.5 never true (optimum 91.5).
dvar int x in 0..100;
dvar float z in 0..1000000;
dvar boolean b;
dvar boolean c;

maximize 100 * b + 10 * c - z;

subject to {
  z == x + 0.5;
  b => z > 7;
  c == (z == 7.5);
}
