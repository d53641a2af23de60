// expect: status=OPTIMAL objective=6
// derivation: by hand (oracles/by_hand_logic.py)
// w has no lower bound and lies at -2 * 10^6 or below, so w >= 5 is false and v >= 6 must hold;
// a big-M of 10^6 on the open side would cut every such w and leave no feasible point.
dvar int w;
dvar int v in 0..10;

minimize v;

subject to {
  w <= -2000000;
  w >= 5 || v >= 6;
}
