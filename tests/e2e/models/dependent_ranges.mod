// expect: status=OPTIMAL objective=12
// expect-solution: x_1=1 x_2=2 x_3=0 x_4=1
// derivation: enumeration of every integer point (oracles/enumerated_small.py)
// Dependent ranges in forall and sum (suffixes i..n, pairs j in i+1..n with a filter), a nested
// sum with a filter over both loop variables, and empty domains: a sum over nothing and a forall
// over nothing whose body could never hold.
int n = 4;
range N = 1..n;
float p[N] = [2, 3, 1, 4];

dvar int x[N] in 0..2;

maximize sum(i in N) p[i] * x[i];

subject to {
  forall(i in N)
    tail: sum(j in i..n) x[j] <= n - i + 1;
  forall(i in 1..n - 1, j in i + 1..n : j - i != 2)
    near: x[i] + x[j] <= 3;
  nest: sum(i in N) sum(j in N : j < i && i - j == 2) (x[i] + x[j]) <= 5;
  none: sum(i in N, j in i + 5..n) x[j] <= 0;
  forall(i in 5..n) never: x[1] >= 3;
}
