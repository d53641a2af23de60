// expect: status=OPTIMAL objective=19
// expect-solution: x_1=0 x_2=0 x_3=3 s=0
// derivation: restatement in PuLP, solved by CBC (oracles/restated_a.py)
// Sums of data as coefficients (in brackets before a variable, after one, divided), as constants
// on either side, inside a coefficient's sum over the outer iterator, and as a '?:' condition in
// the objective.
range R = 1..3;
int c[R] = [2, 4, 3];
float share[R] = [0.5, 0.25, 0.25];
dvar int x[R] in 0..4;
dvar float+ s;
maximize sum(i in R) (sum(j in R : j != i) c[j]) * x[i] - s + (sum(j in R) c[j] > 8 ? 1 : 0);
subject to {
  cap: (sum(j in R) c[j]) * x[1] + x[2] * (sum(j in R) share[j]) * 6 <= 30;
  frac: sum(i in R) x[i] * c[i] * share[i] <= 3;
  tot: sum(i in R) x[i] + sum(j in R) c[j] <= 15;
  rhs: x[3] <= sum(j in 1..2) c[j] / c[3] + 1;
  cost: s >= sum(i in R) share[i] * x[i] * (sum(j in R : j > i) c[j]);
}
