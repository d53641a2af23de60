// expect: status=OPTIMAL objective=155215
// expect-solution: x=155215 n=200000 y=1000000
// derivation: by hand (oracles/by_hand.py)
// A plain row whose six-place coefficients put its optimum exactly on the threshold: with n and y
// at their largest, 0.000002 * x must make up 0.31043, so x = 155215. A coefficient that small
// turns the rounding noise of the other terms into a bound just above 155215 where the row is
// handed to the solver as written.
dvar int x in 0..200000;
dvar int n in 0..200000;
dvar int y in 0..1000000;

minimize x;

subject to {
  1.516329 * n + 0.000002 * x + 0.143103 * y >= 446369.11043;
}
