// expect: status=OPTIMAL objective=11
// expect-solution: x_1=2 x_2=1 x_3=1 x_4=0
// derivation: enumeration of every integer point (oracles/enumerated_small.py)
// Indexed dexprs over dependent domains (prefix sums 1..i, suffix sums by a filter), a dexpr
// that is never used, and a two-dimensional dexpr indexed by expressions of data.
int n = 4;
range R = 1..n;
float c[R] = [3, -1, 2, 5];

dvar int x[R] in 0..3;

dexpr int pre[i in R] = sum(j in 1..i) x[j];
dexpr int filt[i in R] = sum(j in R : j >= i) x[j];
dexpr float unused = sum(i in R) x[i] * 100;
dexpr float w[i in R][k in 1..2] = k * x[i] - c[i];

maximize sum(i in R) c[i] * x[i] + w[2][2] - w[n - 1][1];

subject to {
  forall(i in R) prefix: pre[i] <= i + 1;
  forall(i in R : i > 1) suffix: filt[i] <= 4 - i;
  same: pre[n] == filt[1];
}
