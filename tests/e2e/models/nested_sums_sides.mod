// expect: status=OPTIMAL objective=13
// expect-solution: x_1=1 x_2=0 x_3=3 y_1=0 y_2=0 y_3=-1
// derivation: enumeration of every integer point (oracles/enumerated_tuples.py)
// Sums nested two and three deep whose filters read the outer sums' iterators, several sums on
// both sides of one row, and sums over empty domains (a filter that never holds, a range 4..3)
// on either side.
range R = 1..3;
int a[R] = [1, 2, 3];
dvar int x[R] in 0..3;
dvar int y[R] in -1..2;
maximize sum(i in R) (a[i] * x[i] - i * y[i]);
subject to {
  s1: sum(i in R) sum(j in R : j >= i && a[j] - a[i] <= 1) x[j] <= 7;
  s2: sum(i in R) x[i] + sum(i in R : i > 1) y[i] <= sum(i in R) y[i] + sum(j in R : j == 2) x[j] + 4;
  s3: sum(i in R : i > 5) x[i] + 2 >= sum(i in R) y[i];
  s4: sum(i in R) y[i] >= sum(i in 4..3) x[i] - 1;
  s5: sum(i in R) sum(j in R : j != i) sum(k in R : k > i && k != j) y[k] >= -2;
}
