// expect: status=OPTIMAL objective=2
// derivation: by hand (oracles/by_hand_logic.py)
// w has no bounds. Both left disjuncts cannot hold at once; the cheapest way out keeps
// w <= -3 * 10^6 and pays t = 2, at a w that big-Ms of 10^6 on the open sides would cut.
dvar int w;
dvar int v in 0..10;
dvar int t in 0..10;

minimize v + t;

subject to {
  w <= -3000000 || v >= 6;
  w >= -1500000 || t >= 2;
}
