// expect: status=OPTIMAL objective=-1
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// Count thresholds out of reach: "> 3" over three comparisons forces the 0/1 variable to 0,
// ">= 0" forces it to 1, whatever the objective wants; c[k] in a forall with a filter.
range R = 1..3;
range K = 1..3;
int k0[K] = [0, 1, 4];
dvar int x[R] in 0..2;
dvar boolean high;
dvar boolean low;
dvar boolean c[K];

maximize 4 * high - 4 * low + sum(k in K) 2 * c[k] - sum(i in R) x[i];

subject to {
  high == (sum(i in R) (x[i] >= 1) > 3);
  low == (sum(i in R) (x[i] >= 2) >= 0);
  forall(k in K : k0[k] <= 3) c[k] == (sum(i in R) (x[i] >= 1) >= k0[k]);
  forall(k in K : k0[k] > 3) c[k] == 0;
}
