// expect: status=OPTIMAL objective=5
// expect-solution: x=5 y=0
// derivation: by hand (oracles/enumerated_logic.py)
// A disjunction over a continuous variable: x stays out of the open interval (2, 5), and x may
// exceed 4 only when y is 0.
dvar float x in 0..10;
dvar float y in 0..1;

minimize x - y;

subject to {
  x <= 2 || x >= 5;
  x >= 3;
  x < 4 || y <= 0;
}
