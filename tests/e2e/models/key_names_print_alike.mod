// expect-error: is named like an earlier column, so the two could not be told apart in the solution
// Keys that print alike: z["a,b"]["a"] and z["a"]["b,a"] are both z[a,b,a] in the Gurobi
// script, z["a_b"]["a"] and z["a"]["b_a"] both z_a_b_a in the SciPy one. Either would lose a
// column from the solution, so both back ends refuse the model, naming the duplicate.
{string} S = {"a", "a,b", "b,a", "a_b", "b_a"};
dvar int z[S][S] in 0..1;

maximize sum(i in S, j in S) z[i][j];

subject to {
  forall(i in S, j in S) z[i][j] <= 1;
}
