// expect: status=OPTIMAL objective=1000
// expect-solution: x=0 y=1000
// derivation: by hand (oracles/by_hand_lattice.py)
// y - x is at most 1000 over the boxes, at x = 0, y = 1000, where the disjunction holds by y >= 2.
// The conjunction is false there, and its second comparison, in the model's units (times 5 * 10^5
// it would reach 10^11), is relaxed by a big-M that its side meets exactly at that corner:
// -0 + 0.911058 * 1000 is 911.058, which M - c rounded one unit of its last place below.
dvar int x in 0..200000;
dvar int y in 0..1000;

maximize y - x;

subject to {
  (0.32566 * x >= 19677.354185 && -x + 0.911058 * y <= -199872.18505) || y >= 2;
}
