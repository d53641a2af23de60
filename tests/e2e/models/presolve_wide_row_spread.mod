// expect: status=OPTIMAL objective=530135
// derivation: by hand (oracles/by_hand_lattice.py)
// z = x + 3 makes 3 z the objective's weight; the last row forbids its comparison (2 > 1), which
// holds from x = 176709 on (there with equality), so x = 176708 at most and b = 1 is free. y = 0
// costs the 2 of y < 2.5, less than any y >= 3 costs, and with y = 0 the disjunction's first side
// holds: -0 + 2 + 3 * 176711 - 2 + 2 = 530135. Its big-M rows put 1.7e6 beside 3e-6 in one row,
// where HiGHS's presolve proved 530133 optimal (y = 4) in a search after the solve.
dvar int x in -201..200000;
dvar int y in 0..1000000;
dvar boolean b;
dvar float z in 0..200000;

maximize -y + 2 * b + 3 * z - 2 * (1.11635 * y < 2.790875) + 2 * (0.000003 * z + 0.000007 * x + 1.707926 * y > 1.413702 || 0.000001 * y - z + x <= -2.999997);

subject to {
  z == x + 3;
  1.88355 * x >= -378.59355;
  ((-(1.45393 * y) + x + 0.53864 * z <= -612515.40975) + (0.6682 * (x + 1) >= -1.3364) + 2 * (1.156877 * z + x + 0.2715 * y <= 402388.162446) >= 1) == true;
  (b) + 2 * (-(1.87956 * z) + 0.000004 * x <= -332140.099884) <= 1;
}
