// expect: status=OPTIMAL objective=7
// derivation: enumeration of every integer point (oracles/enumerated_logic.py)
// Implications and disjunctions inside forall blocks with filters and data.
int n = 4;
range R = 1..n;
int need[R] = [2, 0, 3, 1];
dvar int x[R] in 0..3;
dvar boolean skip[R];

minimize sum(i in R) x[i] + 5 * sum(i in R) skip[i];

subject to {
  forall(i in R : need[i] > 0) (x[i] >= need[i] || skip[i]);
  forall(i in R, j in R : i < j) (x[i] == 3 => x[j] <= 2) == true;
  forall(i in 1..n-1) !(skip[i] && skip[i + 1]);
  x[2] + x[4] >= 2;
}
