// expect: status=OPTIMAL objective=10
// expect-solution: w=10
// derivation: by hand (oracles/by_hand_logic.py)
// w has no bounds: the count holds for w <= 8 and for w = 10, so the largest w is 10.
dvar int w;

maximize w;

subject to {
  (w <= 8) + (w == 10) >= 1;
}
