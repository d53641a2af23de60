// expect: status=OPTIMAL objective=6
// expect-solution: x=999996 y=1000000
// derivation: by hand (oracles/by_hand.py)
// At y = 10^6 the row leaves 0.000002 * x <= 1.999992, so x <= 999996. The threshold lies 8e-6
// from a whole number, which a window relative to its size (1e-9 of 2e6) took for rounding noise
// and read as 1974722, letting x reach 999999.
dvar int x in 0..999999;
dvar int y in 0..1000000;

maximize x + 10 * y - 10999990;

subject to {
  1.97472 * y + 0.000002 * x <= 1974721.999992;
}
