// expect: status=OPTIMAL objective=103.25
// derivation: enumeration of every integer point (oracles/enumerated_pinned.py)
// z == 0.5 * x + 0.25 pins z to 0.25 + 0.5 k: z > 6.2 holds from z = 6.25, and z == 6.75 is
// reachable (x = 13), so b = c = 1 at z = 6.75 gives 100 + 10 - 6.75. Read with a margin taken
// from its range (about 5), b would need z >= 11.2 and could not stand beside c.
dvar int x in 0..1000000;
dvar float z in 0..1000000;
dvar boolean b;
dvar boolean c;

maximize 100 * b + 10 * c - z;

subject to {
  z == 0.5 * x + 0.25;
  b => z > 6.2;
  c == (z == 6.75);
}
