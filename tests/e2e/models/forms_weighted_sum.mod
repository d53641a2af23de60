// expect: status=OPTIMAL objective=2
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// Weighted sums of comparisons against thresholds, the weights from data and on either side of
// the product.
range R = 1..3;
int w[R] = [2, 3, 4];
int cost[R] = [1, 3, 2];
dvar int x[R] in 0..3;
dvar int y[R] in 0..2;

minimize sum(i in R) cost[i] * x[i] - sum(i in R) y[i];

subject to {
  sum(i in R) w[i] * (x[i] >= 2) >= 5;
  sum(i in R) (y[i] >= 1) * w[i] <= 6;
}
