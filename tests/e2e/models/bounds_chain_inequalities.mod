// expect: status=OPTIMAL objective=10
// derivation: by hand (oracles/by_hand_bounds.py)
// Forty columns chained by pairs of inequalities, stated from the far end, with w[1] between 0.9
// and 1.1: w[k + 1] - w[k] is exactly 0.5, so w[40] = w[1] + 19.5 lies in 20.4..20.6. Then
// w[40] >= 20.7 is false and w[40] > 20.3 true: b = 0, c = 1, objective 10. With margins taken
// from the declared box (a range of 10^6), 10, no point would fit either condition's false or
// strict side: infeasible.
dvar float w[1..40] in -500000..500000;
dvar boolean b;
dvar boolean c;

maximize 10 * c + b;

subject to {
  forall(i in 1..39) w[41 - i] - w[40 - i] <= 0.5;
  forall(i in 1..39) w[40 - i] - w[41 - i] <= -0.5;
  w[1] >= 0.9;
  w[1] <= 1.1;
  b == (w[40] >= 20.7);
  c == (w[40] > 20.3);
}
