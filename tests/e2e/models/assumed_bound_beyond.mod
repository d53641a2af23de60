// expect: status=OPTIMAL objective=2999994
// expect-solution: w=3000000 u=1500000 v=6
// derivation: by hand (oracles/by_hand_logic.py)
// w and u have no bounds of their own, but the rows bound w by 3 * 10^6 (w <= 1.5e6 + u and
// u <= w / 2), beyond the 10^6 a missing bound would suggest.
dvar int w;
dvar int u;
dvar int v in 0..10;

maximize w - v;

subject to {
  w - u <= 1500000;
  2 * u - w <= 0;
  w <= 20 || v >= 6;
}
