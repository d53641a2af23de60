// expect: status=OPTIMAL objective=7
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// "!=" between integer expressions: x and y differ by at least 1, x + y misses 4 on both
// sides, and z misses 2 at the edge of its box.
dvar int x in 0..3;
dvar int y in 0..3;
dvar int z in 2..4;
dvar int u in -2..2;
dvar int v in -2..2;

maximize x + y - z + 2 * u - v;

subject to {
  x != y;
  x + y != 5;
  z != 2;
  u - 2 * v != 4;
  u + v != 1;
}
