// expect: status=OPTIMAL objective=0.31623
// expect-solution: x=0 y=1
// derivation: by hand (oracles/by_hand_logic.py)
// x == y asks y >= 871929, so the cheapest point keeps x and y apart (y = 1). The truth column of
// `==` stands beside coefficients near 1.8e10, where HiGHS's point had a 0/1 column at 1e-10 off
// its value: that moves a row by two units, and x = y = 0 passed for a point of the model.
dvar int x in 0..1000000;
dvar int+ y in 0..999999;

minimize 0.5 * x + 0.31623 * y;

subject to {
  0.8981 * (x) == 0.8981 * (y) => 0.977168 * y >= 852021.117072;
}
