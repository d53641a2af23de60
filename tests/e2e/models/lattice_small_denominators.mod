// expect: status=OPTIMAL objective=2999
// expect-solution: x=50 y=51 z=3
// derivation: enumeration of every integer point (oracles/enumerated_lattice.py)
// Comparisons on the lattice of their whole columns, read alike by both back ends:
// x / 101 - y / 103 < 0 is 103 x - 101 y <= -1 (the common denominator 10403, past 10^4), met at
// x = 50, y = 51 where the difference is -1/10403, inside a continuous margin of 1e-4; and
// z < 3.0000000005 allows z = 3 (the threshold is 5e-10 past 3, no rounding noise).
// Objective 103 * 50 - 101 * 51 + 1000 * 3 = -1 + 3000.
dvar int x in 0..100;
dvar int y in 0..100;
dvar int z in 0..10;

maximize 103 * x - 101 * y + 1000 * z;

subject to {
  x / 101 - y / 103 < 0 || z >= 11;
  z < 3.0000000005;
}
