// expect: status=OPTIMAL objective=13
// expect-solution: x=4 y=6 z=1
// derivation: enumeration of every integer point (oracles/enumerated_small.py)
// Constants and variables on both sides of rows, and strict '<' and '>' on integer rows (an
// absolute value |x - 3| through two '>=' rows on a free variable).
dvar int x in 0..10;
dvar int y in 0..10;
dvar float z;

maximize 2 * x + y - z;

subject to {
  3 + x <= 2 * y - 1;
  x + y + 4 <= 20 - y;
  z >= x - 3;
  z >= 3 - x;
  x < y;
  y > 2;
  10 - x > 3;
}
