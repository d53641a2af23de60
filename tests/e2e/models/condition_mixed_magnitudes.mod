// expect: status=OPTIMAL objective=795
// expect-solution: x=5 y=2 b=1
// derivation: by hand (oracles/by_hand_logic.py)
// A condition whose coefficients differ by ten orders of magnitude: at y = 2 it holds from x = 5
// on, each step of x moving it by 2^-20 (about 1e-6, Gurobi's feasibility tolerance). A point
// that misses the threshold by a few steps (x = 0, y = 2, objective 800) is no point of the
// model. The numbers are exact in binary, so the threshold is met exactly at x = 5.
dvar int x in 0..1000000;
dvar int y in 0..10000;
dvar boolean b;

maximize 1000 * b - x - 100 * y;

subject to {
  tie: b == (0.00000095367431640625 * x + 10000 * y >= 20000.00000476837158203125);
}
