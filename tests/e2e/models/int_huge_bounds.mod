// expect: status=OPTIMAL objective=1500000000000
// expect-solution: x=999999999999 y=500000000001
// derivation: by hand (oracles/by_hand.py)
// Integer variables with bounds near 1e12, an int+ without an upper bound, and a row whose
// limit is odd so that the integer optimum sits half a unit inside the linear one.
dvar int x in -1000000000000..1000000000000;
dvar int+ y;

maximize x + y;

subject to {
  x + 2 * y <= 2000000000001;
  x <= 999999999999;
}
