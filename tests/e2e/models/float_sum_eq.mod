// expect: status=OPTIMAL objective=4.300000000000001
// expect-solution: x=2 y=2 r=0.30000000000000004
// derivation: enumeration of every integer point (oracles/enumerated_small.py)
// Equality rows over float data whose sums do not come out exact in binary (0.1 + 0.2): with
// integer variables (0.1x + 0.2y = 0.6, so x + 2y = 6) and with a continuous one.
float a = 0.1;
float b = 0.2;
float s = a + b;

dvar int x in 0..5;
dvar int y in 0..5;
dvar float r;

maximize x + y + r;

subject to {
  a * x + b * y == 2 * s;
  x <= 2;
  r == s;
}
