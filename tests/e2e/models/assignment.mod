// expect: status=OPTIMAL objective=9
// expect-solution: x_1_1=0.0 x_1_2=1.0 x_1_3=0.0 x_2_1=1.0 x_2_2=0.0 x_2_3=0.0 x_3_1=0.0 x_3_2=0.0 x_3_3=1.0
// derivation: enumeration of every integer point (oracles/enumerated_small.py)
// Assignment: each worker does one job, each job gets one worker.
int n = 3;
range R = 1..n;
int t[R][R] = [[9, 2, 7],
               [6, 4, 3],
               [5, 8, 1]];

dvar boolean x[R][R];

minimize sum(i in R, j in R) t[i][j] * x[i][j];

subject to {
  forall(i in R) sum(j in R) x[i][j] == 1;
  forall(j in R) sum(i in R) x[i][j] == 1;
}
