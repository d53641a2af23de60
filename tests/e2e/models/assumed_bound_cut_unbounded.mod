// expect: status=UNBOUNDED
// derivation: by hand (oracles/by_hand_logic.py)
// v = 6 satisfies the disjunction for every w <= -2 * 10^6, and the objective falls with w.
dvar int w;
dvar int v in 0..10;

minimize w + v;

subject to {
  w <= -2000000;
  w >= 5 || v >= 6;
}
