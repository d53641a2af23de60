// expect: status=OPTIMAL objective=7
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// Weighted sums of comparisons against fractional thresholds, with "==", ">" and "<", and with
// 0/1 variables in the comparisons.
range R = 1..4;
float w[R] = [1.5, 2, 2.5, 1];
dvar int x[R] in 0..2;
dvar boolean b[R];
dvar int z[R] in 0..3;

maximize sum(i in R) (x[i] + 2 * b[i] - z[i]);

subject to {
  sum(i in R) w[i] * (x[i] >= 2) < 4.5;
  sum(i in R) w[i] * (b[i] == 1) == 3.5;
  sum(i in R) w[i] * (z[i] + x[i] >= 3) > 4;
}
