// expect: status=OPTIMAL objective=29
// expect-solution: x_1=1 x_2=1 x_3=2
// derivation: enumeration of every integer point (oracles/enumerated_small.py)
// Indexed dexprs whose own sums use the iterator names of the rows that read them (j inside s[j]
// under forall(j ...) and under sum(j ...)), and a dexpr built on another one.
range R = 1..3;
int c[R] = [3, 1, 2];
dvar int x[R] in 0..3;
dexpr int s[i in R] = sum(j in R : j <= i) x[j];
dexpr int t[j in R] = sum(i in R : i >= j) c[i] * x[i] + s[j];
maximize sum(j in R) s[j] + sum(i in R) t[i] - x[3];
subject to {
  forall(j in R) a: s[j] <= j + 1;
  forall(i in R, j in R : j == 4 - i) b: t[j] - s[i] <= 8;
  forall(j_ in R) cc: sum(j in R : j >= j_) s[j] <= 7;
}
