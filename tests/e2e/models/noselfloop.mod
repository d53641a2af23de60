// expect: status=OPTIMAL objective=14
// expect-solution: x_1_1=0.0 x_1_2=1.0 x_1_3=0.0 x_1_4=0.0 x_2_1=1.0 x_2_2=0.0 x_2_3=0.0 x_2_4=0.0 x_3_1=0.0 x_3_2=0.0 x_3_3=0.0 x_3_4=1.0 x_4_1=0.0 x_4_2=0.0 x_4_3=1.0 x_4_4=0.0
// derivation: enumeration of every integer point (oracles/enumerated_tuples.py)
// Two-dimensional data with a filtered sum: pick one outgoing and one incoming arc per node,
// never a self loop (an assignment without fixed points).
int n = ...;
range N = 1..n;
float d[N][N] = ...;

dvar boolean x[N][N];

minimize sum(i in N, j in N : i != j) d[i][j] * x[i][j];

subject to {
  forall(i in N) out: sum(j in N : j != i) x[i][j] == 1;
  forall(j in N) inn: sum(i in N : i != j) x[i][j] == 1;
  forall(i in N) noSelf: x[i][i] == 0;
}
