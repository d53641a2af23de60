// expect: status=OPTIMAL objective=0.5
// expect-solution: y=0 n=1 b=0
// derivation: by hand (oracles/by_hand_logic.py)
// The count needs two: (n <= 221444) holds for small n, so either b (cost 2) or n - 1 == y (n = 1,
// y = 0: cost 0.5). The `==` condition's big-M spans 2 * 10^6, where a 0/1 column within HiGHS's
// integrality tolerance would let it hold two units off (n = 0 at a cost of 1e-6).
dvar int y in 0..1000000;
dvar int+ n in 0..1000000;
dvar boolean b;

minimize y + 0.5 * n + 2 * b;

subject to {
  ((-(1.93225 * n) >= -427887.10125) + 2 * (b) + (1 * (n - 1) == 1 * (y)) >= 2) == true;
  (1.301073 * y >= 1117737.502497 || 1.61159 * n < 1611585.16523) == true;
}
