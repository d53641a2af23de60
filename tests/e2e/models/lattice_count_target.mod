// expect: status=OPTIMAL objective=-2
// derivation: by hand (oracles/by_hand_lattice.py)
// A count of two comparisons with six-decimal coefficients over x in 0..10^6 asks both, and a
// bonus of 2 for a third. y >= 0 and the bonus bound the objective below by -2; y = 0 with x in
// 884498..10^6 meets all three: 1.934385 x > 1585411.98155 from x = 819595, 1.322567 x >=
// 1037861.102556 from 784733, 0.745975 x > 659813.170136 from 884498. Scaled to whole numbers
// (times 10^6) their rows reach 1.9e12, where HiGHS skipped the bonus (0) in every order.
dvar int x in 0..1000000;
dvar int y in 0..100;

minimize y - 2 * (-0.745975 * x - 0.701187 * y < -659813.170136);

subject to {
  (-1.934385 * x - 0.660111 * y < -1585411.98155) + (-1.322567 * x + 1.556097 * y <= -1037861.102556) >= 2;
}
