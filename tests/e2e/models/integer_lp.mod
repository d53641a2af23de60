// expect: status=OPTIMAL objective=20
// expect-solution: x=4.0 y=0.0
// derivation: enumeration of every integer point (oracles/enumerated_small.py)
// A small pure integer program whose LP relaxation is fractional.
dvar int+ x;
dvar int+ y;

maximize 5 * x + 4 * y;

subject to {
  c1: 6 * x + 4 * y <= 24;
  c2: x + 2 * y <= 6;
  c3: y - x <= 1;
}
