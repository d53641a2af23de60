// expect: status=OPTIMAL objective=2
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// Counts of comparisons with each comparison operator (each array is its own subproblem).
range R = 1..3;
dvar int a[R] in 0..3;
dvar int b[R] in 0..3;
dvar int c[R] in 0..3;
dvar int d[R] in 0..3;
dvar int e[R] in 0..3;

minimize sum(i in R) (a[i] - b[i] + c[i] - d[i] + e[i]);

subject to {
  sum(i in R) (a[i] >= 2) > 1;
  sum(i in R) (b[i] >= 1) < 2;
  sum(i in R) (c[i] <= 1) <= 1;
  sum(i in R) (d[i] == 2) == 2;
  sum(i in R) (e[i] > 1) >= 2;
}
