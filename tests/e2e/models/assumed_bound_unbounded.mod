// expect: status=UNBOUNDED
// derivation: by hand (oracles/by_hand_logic.py)
// w has no bounds: with v >= 6 the disjunction holds whatever w is, and the objective grows
// with w without limit (not up to the big-M a missing bound would suggest).
dvar int w;
dvar int v in 0..10;

maximize w - v;

subject to {
  w <= 20 || v >= 6;
}
