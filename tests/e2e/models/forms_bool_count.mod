// expect: status=OPTIMAL objective=2
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// 0/1 variables equal to a count threshold, with ">=", ">" and a fractional threshold.
range R = 1..3;
dvar int x[R] in 0..3;
dvar int y[R] in 0..1;
dvar int z[R] in 0..1;
dvar boolean b1;
dvar boolean b2;
dvar boolean b3;

maximize 5 * b1 - sum(i in R) x[i] + sum(i in R) y[i] - 4 * b2 + 3 * b3 - sum(i in R) z[i];

subject to {
  b1 == (sum(i in R) (x[i] >= 2) >= 2);
  b2 == (sum(i in R) (y[i] >= 1) > 1);
  b3 == (sum(i in R) (z[i] >= 1) >= 2.5);
  sum(i in R) z[i] >= 2;
}
