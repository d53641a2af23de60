// expect: status=OPTIMAL objective=1
// expect-solution: x_1=0 x_2=1 x_3=2 y=2 z=2
// derivation: enumeration of every integer point (oracles/enumerated_tuples.py)
// Strict comparisons over integer variables with whole coefficients and a fractional constant:
// x[i] < i - 0.5 allows x[i] <= i - 1, y > 1.25 needs y >= 2, and z < 0.1 * 30 (3 up to rounding)
// allows z <= 2. Objective 0 + 1 + 2 - 2 + 2 - 2 = 1.
float tenth = 0.1;

dvar int x[1..3] in 0..5;
dvar int y in 0..5;
dvar int z in 0..5;

maximize sum(i in 1..3) x[i] - y + z - 2;

subject to {
  forall(i in 1..3) x[i] + 0.5 < i;
  y - 0.25 > 1;
  z < tenth * 30;
}
