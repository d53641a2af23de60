// expect: status=OPTIMAL objective=7
// expect-solution: x_1=2 x_2=-2 x_3=2 y=3
// derivation: enumeration of every integer point (oracles/enumerated_tuples.py)
// Signs and scaling in linear rows: a coefficient times a difference inside a sum, a sum
// subtracted inside brackets, a negated bracket divided by a number, a conditional choosing a
// variable, a product of two brackets of data and variables, a nested sum of differences, a sum
// of negated terms, a constant inside a sum body, and a bracket times a number in the objective.
range R = 1..3;
float c[R] = [2, -1, 3];
dvar int x[R] in -2..3;
dvar int y in 0..4;
maximize 2 * x[1] + x[2] + 3 * x[3] + y - (y - 1) * 2;
subject to {
  a: sum(i in R) c[i] * (x[i] - y) <= 1;
  b: 5 - (y - sum(i in R) x[i]) <= 4 + y;
  c_: -(x[1] + x[2]) / 2 >= x[3] - 2;
  d: sum(i in R) (i <= 2 ? x[i] : y) <= 3;
  e: (x[1] - x[2]) * (2 - 4) <= 1;
  f: sum(i in R) sum(j in R : j > i) (x[i] - x[j]) >= -1;
  g: y - sum(i in R) -x[i] <= 6;
  h: sum(i in R) (x[i] + 1) >= 2;
}
