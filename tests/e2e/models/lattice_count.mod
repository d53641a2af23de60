// expect: status=OPTIMAL objective=6
// derivation: by hand (oracles/by_hand_logic.py)
// A count of comparisons with six-decimal coefficients over integer variables in 0..10^6: each
// x[i] counts from 3 on (1.000001 * 3 = 3.000003 > 2.000003), and at least two must count.
range I = 1..3;
dvar int x[I] in 0..1000000;

minimize sum(i in I) x[i] - (x[1] >= 4);

subject to {
  sum(i in I) (1.000001 * x[i] > 2.000003) >= 2;
}
