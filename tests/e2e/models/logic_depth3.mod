// expect: status=OPTIMAL objective=12
// expect-solution: a=1 b=1 x=3 y=3
// derivation: enumeration of every integer point (oracles/enumerated_logic.py)
// Conditions nested three deep over 0/1 and integer variables, with strict comparisons.
dvar boolean a;
dvar boolean b;
dvar int x in 0..3;
dvar int y in 0..3;

maximize 2 * x + y + a + 2 * b;

subject to {
  ((a && x < 3) || !(y >= 2)) != (b == (x == y));
  !(!(a || x != 1) && (y < 2 || b));
  !(x > y) || a != b;
}
