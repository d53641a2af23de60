// expect: status=OPTIMAL objective=795
// expect-solution: x=5 y=2 b=1
// derivation: by hand (oracles/by_hand_logic.py)
// condition_mixed_magnitudes with y's box a hundred times wider: the big-M of the condition's rows
// grows to about 1e10, beside which a row in floating point keeps no digit for a step of x
// (2^-20), so the point x = 4, y = 2, one step short of the threshold, holds the rows as written.
// It is no point of the model: at y = 2 the condition holds from x = 5 on.
dvar int x in 0..1000000;
dvar int y in 0..1000000;
dvar boolean b;

maximize 1000 * b - x - 100 * y;

subject to {
  tie: b == (0.00000095367431640625 * x + 10000 * y >= 20000.00000476837158203125);
}
