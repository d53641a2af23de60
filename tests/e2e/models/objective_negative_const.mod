// expect: status=OPTIMAL objective=-8
// expect-solution: x=3 y=-2
// derivation: restatement in PuLP, solved by CBC (oracles/restated_c.py)
// A maximised objective whose constant part is negative, part of it inside a dexpr.
dvar float x in 0..3;
dvar int y in -2..2;

dexpr float d = 2 * x + 4;

maximize d - 20 - y;

subject to {
  x + y <= 1.5;
}
