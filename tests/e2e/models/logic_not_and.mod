// expect: status=OPTIMAL objective=14
// expect-solution: x=5 y=2 b=1
// derivation: enumeration of every integer point (oracles/enumerated_logic.py)
// A negated conjunction (not both large) and a 0/1 variable that may only be set when one of two
// conditions holds.
dvar int x in 0..5;
dvar int y in 0..5;
dvar boolean b;

maximize 2 * x + y + 2 * b;

subject to {
  !(x >= 3 && y >= 3);
  !b || (x + y <= 7 && y >= 2);
}
