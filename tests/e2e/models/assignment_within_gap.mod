// expect: status=OPTIMAL objective=401200
// expect-within-gap: both solvers may stop at their default relative MIP gap (1e-4, about 40 here)
// derivation: restatement in PuLP (oracles/restated_answers.py)
// Forty jobs over eight machines, each machine within its capacity, costs near 10,000 a job: the
// solvers' default relative gap of 1e-4 lets them stop up to 40 above the optimum and call the
// point optimal (401216 and 401208 they did); a model this small is searched on to a gap of zero
// for up to a second, which finds the optimum. An answer other than the optimum must say that it
// is not proven optimal and name a best bound at or below the optimum.
range A = 1..8;
range J = 1..40;
int cost[a in A][j in J] = 10000 + (a * 4 + j * 51) mod 100;
int weight[a in A][j in J] = 5 + (a * 90 + j * 30) mod 21;
int cap[a in A] = 80;
dvar boolean x[A][J];
minimize sum(a in A, j in J) cost[a][j] * x[a][j];
subject to {
  forall(j in J) sum(a in A) x[a][j] == 1;
  forall(a in A) sum(j in J) weight[a][j] * x[a][j] <= cap[a];
}
