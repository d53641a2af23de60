// expect: status=OPTIMAL objective=1
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// Counts against fractional thresholds: ">= 2.5" is ">= 3", "<= 1.5" is "<= 1", and so on.
range R = 1..4;
dvar int x[R] in 0..1;
dvar int y[R] in 0..2;
dvar int z[R] in 0..1;
dvar int w[R] in 0..1;

minimize sum(i in R) (x[i] - y[i] + z[i] - w[i]);

subject to {
  sum(i in R) (x[i] >= 1) >= 2.5;
  sum(i in R) (y[i] >= 1) <= 1.5;
  sum(i in R) (z[i] >= 1) > 1.5;
  sum(i in R) (w[i] >= 1) < 2.5;
}
