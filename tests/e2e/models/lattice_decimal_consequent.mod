// expect: status=OPTIMAL objective=2031622
// expect-solution: n=50000 m=31622 y=1
// derivation: enumeration of every integer point (oracles/enumerated_lattice.py)
// 0.31623 * n > 0.5 * m over integers at n = 50000 holds up to m = 31622, a difference of 0.5:
// less than a margin taken from the range of the box (about 5), and exact on the lattice of
// 31623 n - 50000 m.
dvar int n in 0..1000000;
dvar int m in 0..1000000;
dvar int y in 0..1;

maximize m + 2000000 * y;

subject to {
  n == 50000;
  y == 1 => 0.31623 * n > 0.5 * m;
}
