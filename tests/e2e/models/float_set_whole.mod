// expect: status=OPTIMAL objective=17
// expect-solution: x_2.0=2 x_0.5=2 x_-0.0=3 y_2_2.0=1 y_1_2.0=0 y_2_0.5=1 y_1_0.5=0
// derivation: restatement in PuLP, solved by CBC (oracles/restated_b.py)
// A set of floats whose elements are whole numbers (2.0, -0.0) indexes variables in one and two
// dimensions; loop variables and the literals 2, 2.0 and 0 all reach those columns.
{float} F = {2.0, 0.5, -0.0};

dvar int x[F] in 0..3;
dvar int y[1..2][F] in 0..1;

maximize sum(f in F) (f + 1) * x[f] + sum(i in 1..2, f in F) i * f * y[i][f];

subject to {
  x[2] + x[0.5] <= 4;
  x[2.0] <= 2;
  x[0] >= 1;
  forall(f in F) sum(i in 1..2) y[i][f] <= 1;
}
